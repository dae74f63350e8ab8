#include "measures/MeasureBatchArrays.h"

#include <QVarLengthArray>

namespace {

struct Field
{
    int begin = 0;     // the value without its quotes
    int end = 0;
    bool text = false; // quoted: doubled quotes inside
    bool null = false;
};

// A number as QString::number writes it in fixed notation: -12, 101.2346.
bool isNumber(const QString& s, int begin, int end)
{
    int i = begin;
    if (i < end && s[i] == QLatin1Char('-'))
        ++i;
    const int digits = i;
    while (i < end && s[i].isDigit() && s[i].unicode() < 128)
        ++i;
    if (i == digits)
        return false;
    if (i == end)
        return true;
    if (s[i] != QLatin1Char('.'))
        return false;
    const int decimals = ++i;
    while (i < end && s[i].isDigit() && s[i].unicode() < 128)
        ++i;
    return i == end && i > decimals;
}

// Splits the values into fields; false at anything else than the three forms.
bool split(const QString& s, QVarLengthArray<Field, 16>& fields)
{
    int i = 0;
    const int n = s.size();
    for (;;) {
        Field f;
        if (i < n && s[i] == QLatin1Char('\'')) {
            f.text = true;
            f.begin = ++i;
            for (;;) {
                if (i >= n)
                    return false;
                if (s[i] == QLatin1Char('\'')) {
                    if (i + 1 < n && s[i + 1] == QLatin1Char('\'')) {
                        i += 2;
                        continue;
                    }
                    break;
                }
                ++i;
            }
            f.end = i++;
        } else {
            f.begin = i;
            while (i < n && s[i] != QLatin1Char(','))
                ++i;
            f.end = i;
            if (QStringRef(&s, f.begin, f.end - f.begin) == QLatin1String("NULL"))
                f.null = true;
            else if (!isNumber(s, f.begin, f.end))
                return false;
        }
        fields.append(f);
        if (i == n)
            return true;
        if (s[i] != QLatin1Char(','))
            return false;
        ++i;
    }
}

// One element of an array literal: a number as it is, a text in double
// quotes with its quotes and backslashes escaped, NULL bare.
void appendElement(QByteArray& to, const QString& s, const Field& f)
{
    if (f.null) {
        to += "NULL";
        return;
    }
    if (!f.text) {
        for (int i = f.begin; i < f.end; ++i)
            to += char(s[i].unicode());
        return;
    }
    to += '"';
    for (int i = f.begin; i < f.end; ++i) {
        const ushort c = s[i].unicode();
        if (c >= 128) {
            // The rest in UTF-8, the same way.
            QString rest = s.mid(i, f.end - i);
            rest.replace(QStringLiteral("''"), QStringLiteral("'"));
            for (char b : rest.toUtf8()) {
                if (b == '"' || b == '\\')
                    to += '\\';
                to += b;
            }
            break;
        }
        if (c == '\'')
            ++i;  // a doubled quote stands for one
        if (c == '"' || c == '\\')
            to += '\\';
        to += char(c);
    }
    to += '"';
}

} // namespace

MeasureBatchArrays::MeasureBatchArrays(int columns, bool withIds)
    : m_columns(columns), m_withIds(withIds), m_arrays(columns + (withIds ? 1 : 0))
{
}

bool MeasureBatchArrays::add(const QString& values, int id)
{
    QVarLengthArray<Field, 16> fields;
    if (!split(values, fields) || fields.size() != m_columns)
        return false;
    const int first = m_withIds ? 1 : 0;
    const bool more = m_rows > 0;
    if (m_withIds) {
        if (more)
            m_arrays[0] += ',';
        m_arrays[0] += QByteArray::number(id);
    }
    for (int c = 0; c < m_columns; ++c) {
        QByteArray& array = m_arrays[first + c];
        if (more)
            array += ',';
        appendElement(array, values, fields[c]);
    }
    ++m_rows;
    return true;
}

QVector<QByteArray> MeasureBatchArrays::arrays() const
{
    QVector<QByteArray> out;
    out.reserve(m_arrays.size());
    for (const QByteArray& a : m_arrays)
        out << '{' + a + '}';
    return out;
}

QString MeasureCopyRows::copyOptions()
{
    // A quote doubled inside a text stands for one, as in a statement; NULL
    // unquoted is no value, 'NULL' the text.
    return QStringLiteral(" WITH (FORMAT csv, QUOTE '''', NULL 'NULL')");
}

bool MeasureCopyRows::add(const QString& values)
{
    // A backslash could make a line of a text read as the end of the rows.
    QVarLengthArray<Field, 16> fields;
    if (values.contains(QLatin1Char('\\')) || !split(values, fields) || fields.size() != m_columns)
        return false;
    m_text += values.toUtf8();
    m_text += '\n';
    ++m_rows;
    return true;
}
