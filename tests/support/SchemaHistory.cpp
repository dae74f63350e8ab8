/*
 * Replays a folder of schema files in name order over one running script: a .sql file replaces the
 * script, a .diff is applied to it, and the result after each file is kept. The first file that
 * cannot be opened or does not fit ends the replay with an empty list and a message.
 */
#include "support/SchemaHistory.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace {

QList<QByteArray> linesOf(const QByteArray& text)
{
    QList<QByteArray> lines = text.split('\n');
    // The newline that ends the text leaves an empty last part, which would otherwise count as a
    // line.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

bool applyChanges(const QByteArray& before, const QByteArray& diff, QByteArray* after)
{
    static const QRegularExpression hunk(QStringLiteral("^@@ -(\\d+)(?:,(\\d+))? \\+\\d+(?:,\\d+)? @@"));
    // The lines are copied out first and the result is written only on success, so `after` may
    // point at `before`, as schemaHistory does.
    const QList<QByteArray> old = linesOf(before);
    QList<QByteArray> out;
    int next = 0; // the first line of `old` not yet copied
    for (const QByteArray& line : linesOf(diff)) {
        const QRegularExpressionMatch m = hunk.match(QString::fromLatin1(line));
        if (m.hasMatch()) {
            const int start = m.captured(1).toInt();
            const int count = m.captured(2).isEmpty() ? 1 : m.captured(2).toInt();
            // A hunk that removes nothing adds its lines after line `start`.
            const int first = count == 0 ? start : start - 1;
            // For "@@ -5,2 +5 @@" first is 4: lines up to index 3 are copied, then next becomes 6.
            // Hunks that overlap, run backwards or pass the end are refused.
            if (first < next || first + count > old.size())
                return false;
            while (next < first)
                out << old[next++];
            next += count;
        } else if (line.startsWith('+')) {
            out << line.mid(1);
        } else if (!line.startsWith('-') && !line.startsWith('\\')) {
            return false;
        }
    }
    while (next < old.size())
        out << old[next++];
    *after = out.join('\n') + '\n';
    return true;
}

QVector<HistoricSchema> schemaHistory(QString* error)
{
    QVector<HistoricSchema> out;
    const QDir dir(QStringLiteral(VELKA_SOURCE_DIR "/tests/schema/history"));
    const QStringList files = dir.entryList({QStringLiteral("*.sql"), QStringLiteral("*.diff")}, QDir::Files, QDir::Name);
    QByteArray script;
    for (const QString& name : files) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("cannot read %1").arg(file.fileName());
            return {};
        }
        const QByteArray text = file.readAll();
        if (name.endsWith(QLatin1String(".sql"))) {
            script = text;
        } else if (!applyChanges(script, text, &script)) {
            *error = QStringLiteral("%1 does not fit the schema before it").arg(name);
            return {};
        }
        out.append({name.section(QLatin1Char('.'), 0, 0), script});
    }
    return out;
}
