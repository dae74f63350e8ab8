#include "exchange/ExchangeValues.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <cmath>
#include <libpq-fe.h>

namespace {

bool isIdColumn(const QString& column)
{
    return column.endsWith(QLatin1String("_id")) || column == QLatin1String("id");
}

bool onlyNumberCharacters(const QByteArray& text)
{
    for (const char c : text) {
        if (!(c >= '0' && c <= '9') && c != '.' && c != '-')
            return false;
    }
    return true;
}

// The text by which the JSON writer writes the number.
QByteArray jsonNumberText(double number)
{
    const QByteArray array = QJsonDocument(QJsonArray{number}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

} // namespace

bool isBinaryExportColumn(const QString& column)
{
    return column.contains(QLatin1String("photo")) || column.contains(QLatin1String("content"));
}

QByteArray unescapedBytea(const QByteArray& text)
{
    size_t length = 0;
    unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(text.constData()), &length);
    if (!bytes)
        return text;
    const QByteArray out(reinterpret_cast<const char*>(bytes), int(length));
    PQfreemem(bytes);
    return out;
}

QJsonValue exportValue(const QString& column, const QByteArray& text, bool isNull, bool numberColumn, bool boolColumn)
{
    if (isNull)
        return QJsonValue(QJsonValue::Null);
    if (isBinaryExportColumn(column))
        return QString::fromLatin1(unescapedBytea(text).toBase64());
    const QString asText = QString::fromUtf8(text);
    if (isIdColumn(column))
        return asText;
    // A number column's value is a number in whatever form the server wrote
    // it ("1.50", "1e-06", "1.5e+20"); a text is one only where the file then
    // holds the same text: "007", "1.50", "-0" and 20-digit numbers stay texts.
    if (!text.isEmpty() && (numberColumn || onlyNumberCharacters(text))) {
        bool ok = false;
        const double number = asText.toDouble(&ok);
        if (ok && std::isfinite(number) && (numberColumn || jsonNumberText(number) == text))
            return number;
    }
    // Only a boolean column's "t" and "f" are booleans: a text that reads
    // "true" is a text, and comes back as one.
    if (boolColumn)
        return text == "t" || text == "true";
    return asText;
}

QString exactNumberText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("'NaN'");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("'Infinity'") : QStringLiteral("'-Infinity'");
    if (value == std::floor(value) && std::fabs(value) < 1e18)
        return QString::number(static_cast<long long>(value));
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}
