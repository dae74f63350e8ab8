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
    // Only a piece that starts with an apostrophe is read back to another
    // text: a cell without one (nearly every cell of a file) is its own text.
    if (!cell.contains(QLatin1Char('\'')))
        return cell;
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

// Reads the records of a text as RFC 4180 writes them: a field that starts
// with a double quote runs to the quote that closes it (doubled quotes inside
// are one quote; separators and line breaks inside are text); a field that
// only looks quoted (its closing quote followed by other text, or no closing
// quote) keeps its quotes and ends at the next separator or line end.
class RecordScanner
{
public:
    RecordScanner(const QString& text, const QString& separator) : m_text(text), m_separator(separator) {}

    bool atEnd() const { return m_at >= m_text.size(); }

    // The next record and the number (from 1) of the line it starts on;
    // room for `fields` of them is taken at once.
    Record next(int fields = 0)
    {
        Record record;
        record.line = m_line;
        if (fields > 0)
            record.fields.reserve(fields);
        for (;;) {
            record.fields << fromSpreadsheetText(field());
            if (atSeparator()) {
                m_at += m_separator.size();
                continue;
            }
            endLine();
            return record;
        }
    }

private:
    bool atSeparator() const
    {
        if (m_separator.size() == 1)
            return m_at < m_text.size() && m_text.at(m_at) == m_separator.at(0);
        return !m_separator.isEmpty() && m_text.midRef(m_at).startsWith(m_separator);
    }
    bool atLineEnd() const
    {
        return atEnd() || m_text.at(m_at) == QLatin1Char('\n')
            || (m_text.at(m_at) == QLatin1Char('\r') && (m_at + 1 == m_text.size() || m_text.at(m_at + 1) == QLatin1Char('\n')));
    }
    void endLine()
    {
        if (!atEnd() && m_text.at(m_at) == QLatin1Char('\r'))
            ++m_at;
        if (!atEnd() && m_text.at(m_at) == QLatin1Char('\n'))
            ++m_at;
        ++m_line;
    }

    QString field()
    {
        if (!atEnd() && m_text.at(m_at) == QLatin1Char('"')) {
            QString value;
            int at = m_at + 1, lines = 0;
            while (at < m_text.size()) {
                const QChar c = m_text.at(at);
                if (c != QLatin1Char('"')) {
                    lines += c == QLatin1Char('\n');
                    value += c;
                    ++at;
                    continue;
                }
                if (at + 1 < m_text.size() && m_text.at(at + 1) == QLatin1Char('"')) {
                    value += c;
                    at += 2;
                    continue;
                }
                const int before = m_at;
                m_at = at + 1;
                if (atSeparator() || atLineEnd()) {
                    m_line += lines;
                    return value;
                }
                m_at = before;
                break;
            }
        }
        const int start = m_at;
        while (!atSeparator() && !atLineEnd())
            ++m_at;
        return m_text.mid(start, m_at - start);
    }

    const QString& m_text;
    const QString m_separator;
    int m_at = 0;
    int m_line = 1;
};

} // namespace

QStringList split(const QString& line, const QString& separator)
{
    // A field at most a separator: the list grows once, not cell by cell.
    const int separators = separator.isEmpty() ? 0
                         : separator.size() == 1 ? line.count(separator.at(0))
                                                 : line.count(separator);
    return RecordScanner(line, separator).next(separators + 1).fields;
}

QVector<Record> records(const QString& text, const QString& separator)
{
    QVector<Record> out;
    RecordScanner scanner(text, separator);
    while (!scanner.atEnd())
        out << scanner.next();
    return out;
}

} // namespace csvtext
