/*
 * Counts pattern matches in the source tree and checks them against a hand-kept list. One path
 * goes from folders to a count for each file, the other from the list file to its counts and
 * faults, and the comparison joins the two by path. Both sides use paths relative to the source
 * tree, since the keys must be equal text to match.
 */
#include "support/SourceSweep.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

namespace sourcesweep {

namespace {

const QString kSourceDir = QStringLiteral(VELKA_SOURCE_DIR);

} // namespace

int callsIn(const QRegularExpression& call, const QString& line)
{
    int n = 0;
    for (QRegularExpressionMatchIterator m = call.globalMatch(line); m.hasNext(); m.next())
        ++n;
    return n;
}

QMap<QString, int> countedCalls(const QRegularExpression& call, const QStringList& roots)
{
    QMap<QString, int> counts;
    for (const QString& root : roots) {
        QDirIterator it(QDir(kSourceDir).filePath(root), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            int n = 0;
            // Matching goes line by line, so a call split over two lines is found only if the
            // pattern fits within one of them.
            for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n')))
                n += callsIn(call, line);
            if (n > 0)
                counts.insert(QDir(kSourceDir).relativeFilePath(path), n);
        }
    }
    return counts;
}

List readList(const QString& path)
{
    List list;
    QFile file(QDir(kSourceDir).filePath(path));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        list.faults << QStringLiteral("the list cannot be read");
        return list;
    }
    // At least two spaces must follow the name; other lines starting with # are plain remarks.
    static const QRegularExpression legend(QStringLiteral(R"(^# (\w+) {2,}\S)"));
    static const QRegularExpression entry(QStringLiteral(R"(^(\S+) (\d+): (.+)$)"));
    static const QRegularExpression part(QStringLiteral(R"(^(\w+) (\d+)$)"));
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1Char('#'))) {
            const QRegularExpressionMatch m = legend.match(line);
            // Classes are checked as entries are read, so the legend has to stand above the
            // entries that use it.
            if (m.hasMatch())
                list.classes.insert(m.captured(1));
            continue;
        }
        if (line.isEmpty())
            continue;
        const QRegularExpressionMatch m = entry.match(line);
        if (!m.hasMatch()) {
            list.faults << QStringLiteral("no entry: ") + line;
            continue;
        }
        int sum = 0;
        for (const QString& p : m.captured(3).split(QStringLiteral(", "))) {
            const QRegularExpressionMatch c = part.match(p);
            if (!c.hasMatch() || !list.classes.contains(c.captured(1)))
                list.faults << QStringLiteral("no class of the legend: ") + line;
            sum += c.captured(2).toInt();
        }
        // "src/a.cpp 3: read 2, write 1" adds up, as 2 + 1 is 3; with "write 2" it would be a
        // fault.
        if (sum != m.captured(2).toInt())
            list.faults << QStringLiteral("the classes do not add up: ") + line;
        // An entry with a fault in its classes is still counted, so its path is not also reported
        // as unlisted.
        list.counts.insert(m.captured(1), m.captured(2).toInt());
    }
    return list;
}

QStringList differences(const QMap<QString, int>& found, const List& list)
{
    QStringList out;
    for (auto it = found.constBegin(); it != found.constEnd(); ++it) {
        // A path that is not listed counts as 0, which differs from any count that countedCalls
        // stores.
        const int listed = list.counts.value(it.key(), 0);
        if (listed != it.value())
            out << QStringLiteral("%1: %2 calls, %3 listed").arg(it.key()).arg(it.value()).arg(listed);
    }
    // The second pass catches listed files that no longer hold a match, which the first pass
    // cannot see.
    for (auto it = list.counts.constBegin(); it != list.counts.constEnd(); ++it)
        if (!found.contains(it.key()))
            out << QStringLiteral("%1: no calls, %2 listed").arg(it.key()).arg(it.value());
    return out;
}

} // namespace sourcesweep
