#include "core/CsvText.h"

namespace csvtext {

QString field(const QString& text, const QString& separator)
{
    const bool quoted = text.contains(separator) || text.contains(QLatin1Char('"')) || text.contains(QLatin1Char('\n'))
        || text.contains(QLatin1Char('\r'));
    if (!quoted)
        return text;
    QString escaped = text;
    escaped.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

QString line(const QStringList& fields, const QString& separator)
{
    QStringList out;
    out.reserve(fields.size());
    for (const QString& f : fields)
        out << field(f, separator);
    return out.join(separator);
}

namespace {

// The text of a well-formed quoted field, or a null string.
QString unquoted(const QString& text)
{
    if (text.size() < 2 || !text.startsWith(QLatin1Char('"')) || !text.endsWith(QLatin1Char('"')))
        return QString();
    QString inner = text.mid(1, text.size() - 2);
    if (QString(inner).remove(QStringLiteral("\"\"")).contains(QLatin1Char('"')))
        return QString();
    inner.replace(QStringLiteral("\"\""), QStringLiteral("\""));
    return inner.isNull() ? QStringLiteral("") : inner;
}

} // namespace

QStringList split(const QString& line, const QString& separator)
{
    const QStringList pieces = line.split(separator, Qt::KeepEmptyParts);
    QStringList fields;
    fields.reserve(pieces.size());
    int i = 0;
    while (i < pieces.size()) {
        QString value = pieces.at(i);
        int next = i + 1;
        if (value.startsWith(QLatin1Char('"'))) {
            // The shortest run of pieces that, joined again, is one quoted field.
            QString joined = value;
            for (int j = i; j < pieces.size(); ++j) {
                if (j > i)
                    joined += separator + pieces.at(j);
                const QString text = unquoted(joined);
                if (!text.isNull()) {
                    value = text;
                    next = j + 1;
                    break;
                }
            }
        }
        fields << value;
        i = next;
    }
    return fields;
}

} // namespace csvtext
