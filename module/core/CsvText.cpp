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

} // namespace csvtext
