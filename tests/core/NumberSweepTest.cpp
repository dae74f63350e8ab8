// Every place in module/ and host/ where a text becomes a number is listed
// with its class (tests/core/NumberSweep.txt): a new place fails until it is
// said what it reads.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QTextStream>

#include <gtest/gtest.h>

namespace {

const QString kSourceDir = QStringLiteral(VELKA_SOURCE_DIR);

// The calls that make a number of a text or a held value.
const QRegularExpression& numberCall()
{
    static const QRegularExpression re(QStringLiteral(
        R"(\.to(Double|Float|Int|UInt|Long|LongLong|ULongLong|Short|UShort)\(|)"
        R"(\b(strtod|stod|stof|stoi|stol|stoll|atof|atoi|atol|strtol|strtoll|strtoul|sscanf)\b)"));
    return re;
}

// The calls of each source file under module/ and host/, by its path.
QMap<QString, int> countedCalls()
{
    QMap<QString, int> counts;
    for (const QString& root : {QStringLiteral("module"), QStringLiteral("host")}) {
        QDirIterator it(QDir(kSourceDir).filePath(root), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            int n = 0;
            for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
                QRegularExpressionMatchIterator m = numberCall().globalMatch(line);
                while (m.hasNext()) {
                    m.next();
                    ++n;
                }
            }
            if (n > 0)
                counts.insert(QDir(kSourceDir).relativeFilePath(path), n);
        }
    }
    return counts;
}

struct Sweep
{
    QSet<QString> classes;          // named in the legend
    QMap<QString, int> counts;      // by path
    QStringList faults;             // lines that do not read
};

Sweep readSweep()
{
    Sweep sweep;
    QFile file(QDir(kSourceDir).filePath(QStringLiteral("tests/core/NumberSweep.txt")));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        sweep.faults << QStringLiteral("the list cannot be read");
        return sweep;
    }
    static const QRegularExpression legend(QStringLiteral(R"(^# (\w+) {2,}\S)"));
    static const QRegularExpression entry(QStringLiteral(R"(^(\S+) (\d+): (.+)$)"));
    static const QRegularExpression part(QStringLiteral(R"(^(\w+) (\d+)$)"));
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1Char('#'))) {
            const QRegularExpressionMatch m = legend.match(line);
            if (m.hasMatch())
                sweep.classes.insert(m.captured(1));
            continue;
        }
        if (line.isEmpty())
            continue;
        const QRegularExpressionMatch m = entry.match(line);
        if (!m.hasMatch()) {
            sweep.faults << QStringLiteral("no entry: ") + line;
            continue;
        }
        int sum = 0;
        for (const QString& p : m.captured(3).split(QStringLiteral(", "))) {
            const QRegularExpressionMatch c = part.match(p);
            if (!c.hasMatch() || !sweep.classes.contains(c.captured(1)))
                sweep.faults << QStringLiteral("no class of the legend: ") + line;
            sum += c.captured(2).toInt();
        }
        if (sum != m.captured(2).toInt())
            sweep.faults << QStringLiteral("the classes do not add up: ") + line;
        sweep.counts.insert(m.captured(1), m.captured(2).toInt());
    }
    return sweep;
}

} // namespace

TEST(NumberSweep, EveryPlaceATextBecomesANumberIsListedWithItsClass)
{
    const Sweep sweep = readSweep();
    EXPECT_TRUE(sweep.faults.isEmpty()) << sweep.faults.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(sweep.classes.contains(QStringLiteral("reader")));

    const QMap<QString, int> found = countedCalls();
    ASSERT_FALSE(found.isEmpty());
    QStringList differences;
    for (auto it = found.constBegin(); it != found.constEnd(); ++it) {
        const int listed = sweep.counts.value(it.key(), 0);
        if (listed != it.value())
            differences << QStringLiteral("%1: %2 calls, %3 listed").arg(it.key()).arg(it.value()).arg(listed);
    }
    for (auto it = sweep.counts.constBegin(); it != sweep.counts.constEnd(); ++it)
        if (!found.contains(it.key()))
            differences << QStringLiteral("%1: no calls, %2 listed").arg(it.key()).arg(it.value());
    EXPECT_TRUE(differences.isEmpty()) << "tests/core/NumberSweep.txt is behind the sources:\n"
                                       << differences.join(QLatin1Char('\n')).toStdString();
}

// The sweep finds what it is meant to find: each kind of call, several on a
// line, and no look-alike.
TEST(NumberSweep, TheSweepCountsEveryKindOfCall)
{
    const struct
    {
        const char* line;
        int calls;
    } cases[] = {
        {"const double v = text.toDouble(&ok);", 1},
        {"e.color = rgb(f[2].toInt(&ok[2]), f[3].toInt(&ok[3]), f[4].toUInt(&ok[4], 16));", 3},
        {"x = std::strtod(p, nullptr) + atof(q) + std::stoll(s);", 3},
        {"v = r.toLongLong(0, 1) + s.toFloat() + t.toULongLong() + u.toShort();", 4},
        {"sscanf(text, \"%d\", &n);", 1},
        {"const QString s = QString::number(v); toDouble(x); restod(y);", 0},
    };
    for (const auto& c : cases) {
        int n = 0;
        QRegularExpressionMatchIterator m = numberCall().globalMatch(QString::fromUtf8(c.line));
        while (m.hasNext()) {
            m.next();
            ++n;
        }
        EXPECT_EQ(n, c.calls) << c.line;
    }
}
