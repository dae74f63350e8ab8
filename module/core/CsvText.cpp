#include "core/CsvText.h"

#include <QRegularExpression>

namespace csvtext {

namespace {

// The first characters that make a spreadsheet read a cell as a formula.
bool opensFormula(QChar c)
{
    return c == QLatin1Char('=') || c == QLatin1Char('+') || c == QLatin1Char('-') || c == QLatin1Char('@')
        || c == QLatin1Char('\t') || c == QLatin1Char('\r');
}

// "-", "--": the module's own marks for a missing value, no formula.
bool onlyDashes(const QString& text)
{
    return !text.isEmpty() && text.count(QLatin1Char('-')) == text.size();
}

bool isNumber(const QString& text)
{
    static const QRegularExpression number(
        QStringLiteral("^[+-]?(\\d+([.,]\\d*)?|[.,]\\d+)([eE][+-]?\\d+)?$"));
    return number.match(text).hasMatch();
}

} // namespace

namespace {

// A spreadsheet opening the file may split it at either common separator,
// whatever the file uses, so each piece between them is a cell it may
// compute.
const QRegularExpression& separators()
{
    static const QRegularExpression any(QStringLiteral("[,;]"));
    return any;
}

// The pieces of a text between commas and semicolons, each passed through
// `change`, joined again with the separators they had.
template <typename Change>
QString eachPiece(const QString& text, Change change)
{
    QString out;
    out.reserve(text.size() + 1);
    int start = 0;
    QRegularExpressionMatchIterator it = separators().globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out += change(text.mid(start, m.capturedStart() - start)) + m.captured();
        start = m.capturedEnd();
    }
    return out + change(text.mid(start));
}

QString markedPiece(const QString& text)
{
    if (text.isEmpty())
        return text;
    const QChar first = text.at(0);
    const bool formula = opensFormula(first) && !onlyDashes(text) && !isNumber(text);
    // An apostrophe already there before such a character gets one more, so
    // that reading back takes exactly one away.
    const bool marked = first == QLatin1Char('\'') && text.size() > 1
        && (opensFormula(text.at(1)) || text.at(1) == QLatin1Char('\''));
    return formula || marked ? QLatin1Char('\'') + text : text;
}

QString unmarkedPiece(const QString& cell)
{
    const bool marked = cell.size() > 1 && cell.at(0) == QLatin1Char('\'')
        && (opensFormula(cell.at(1)) || cell.at(1) == QLatin1Char('\''));
    return marked ? cell.mid(1) : cell;
}

} // namespace

QString spreadsheetText(const QString& text)
{
    return isNumber(text) ? text : eachPiece(text, markedPiece);
}

QString fromSpreadsheetText(const QString& cell)
{
    return isNumber(cell) ? cell : eachPiece(cell, unmarkedPiece);
}

QString field(const QString& value, const QString& separator)
{
    const QString text = spreadsheetText(value);
    // A number with a decimal comma stays as it is: no spreadsheet computes it.
    const bool quoted = text.contains(separator) || text.contains(QLatin1Char('"')) || text.contains(QLatin1Char('\n'))
        || text.contains(QLatin1Char('\r')) || (text.contains(separators()) && !isNumber(text));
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
        fields << fromSpreadsheetText(value);
        i = next;
    }
    return fields;
}

} // namespace csvtext
