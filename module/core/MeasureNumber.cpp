#include "core/MeasureNumber.h"

#include <QRegularExpression>
#include <QVector>

#include <cmath>

namespace measurenumber {

namespace {

struct UnitWord
{
    const char* text;  // UTF-8
    int exponent;      // the number times 10^exponent is in the column's unit
};

const QVector<UnitWord>& wordsOf(Unit unit)
{
    static const QVector<UnitWord> none;
    static const QVector<UnitWord> metre{{"м", 0}, {"m", 0}, {"см", -2}, {"cm", -2}, {"мм", -3}, {"mm", -3}};
    static const QVector<UnitWord> celsius{{"°C", 0}, {"°С", 0}, {"° C", 0}, {"° С", 0}, {"℃", 0}};
    static const QVector<UnitWord> asWritten{{"м", 0}, {"m", 0}, {"°C", 0}, {"°С", 0}, {"° C", 0}, {"° С", 0}, {"℃", 0}};
    switch (unit) {
    case Unit::Plain:
        return none;
    case Unit::Metre:
        return metre;
    case Unit::Celsius:
        return celsius;
    case Unit::AsWritten:
        break;
    }
    return asWritten;
}

bool isNumberSign(uint c)
{
    const QChar::Category category = QChar::category(c);
    return category == QChar::Number_DecimalDigit || category == QChar::Number_Letter
           || category == QChar::Number_Other;
}

// The text with its spaces (a non-breaking one too) as blanks, its decimal
// digits of every script as ASCII digits and the Arabic decimal separator as
// a point; `numberSigns` tells whether it holds a digit or another number
// sign (a superscript, a fraction) at all.
QString normalised(const QString& text, bool* numberSigns)
{
    *numberSigns = false;
    QString out;
    out.reserve(text.size());
    for (const uint c : text.toUcs4()) {
        if (isNumberSign(c))
            *numberSigns = true;
        if (c < 128) {
            out += QChar(c);
        } else if (QChar::category(c) == QChar::Number_DecimalDigit) {
            out += QChar('0' + QChar::digitValue(c));
        } else if (c == 0x066B) {
            out += QLatin1Char('.');
        } else if (QChar::isSpace(c)) {
            out += QLatin1Char(' ');
        } else {
            out += QString::fromUcs4(&c, 1);
        }
    }
    return out;
}

Cell refused(const QString& reason)
{
    Cell cell;
    cell.kind = Cell::Refused;
    cell.reason = reason;
    return cell;
}

} // namespace

QString unitNames(Unit unit)
{
    QStringList names;
    for (const UnitWord& word : wordsOf(unit)) {
        const QString name = QString::fromUtf8(word.text);
        if (!name.contains(QLatin1Char(' ')) && !names.contains(name))
            names << name;
    }
    return names.join(QStringLiteral(", "));
}

Cell readCell(const QString& text)
{
    return readCell(text, Unit::AsWritten);
}

Cell readCell(const QString& text, Unit unit)
{
    // The sign may also be the typographic minus (U+2212) of texts pasted
    // from documents. A unit starts with no digit, sign, point or exponent
    // letter and holds no digit.
    static const QRegularExpression pattern(
        QStringLiteral("^\\s*([+\\-\\x{2212}]?(?:[0-9]+(?:[.,][0-9]*)?|[.,][0-9]+))(?:[eE]([+\\-\\x{2212}]?[0-9]+))?"
                       "(?:\\s*([^0-9\\s+\\-\\x{2212}.,eE][^0-9]*?))?\\s*$"));
    bool numberSigns = false;
    const QString plain = normalised(text, &numberSigns);
    const QString shown = text.trimmed();
    const QRegularExpressionMatch match = pattern.match(plain);
    if (!match.hasMatch())
        return numberSigns ? refused(QStringLiteral("«%1» — не одно число").arg(shown)) : Cell();
    const QString unitText = match.captured(3);
    int exponent = 0;
    if (!unitText.isEmpty()) {
        bool signs = false;
        normalised(unitText, &signs);
        if (signs)
            return refused(QStringLiteral("«%1» — не одно число").arg(shown));
        bool known = false;
        for (const UnitWord& word : wordsOf(unit)) {
            if (unitText == QString::fromUtf8(word.text)) {
                known = true;
                exponent = word.exponent;
                break;
            }
        }
        if (!known) {
            const QString names = unitNames(unit);
            return refused(names.isEmpty()
                               ? QStringLiteral("«%1» — после числа не может стоять «%2»").arg(shown, unitText)
                               : QStringLiteral("«%1» — единица «%2» не подходит (допустимо: %3)")
                                     .arg(shown, unitText, names));
        }
    }
    QString number = match.captured(1);
    number.replace(QLatin1Char(','), QLatin1Char('.'));
    number.replace(kMinusSign, QLatin1Char('-'));
    // A unit's factor goes into the exponent: the double is the one nearest
    // to the converted decimal, as if the file had written it so.
    QString power = match.captured(2);
    power.replace(kMinusSign, QLatin1Char('-'));
    bool powerOk = true;
    const qint64 wholePower = (power.isEmpty() ? 0 : power.toLongLong(&powerOk)) + exponent;
    if (powerOk && (exponent != 0 || !power.isEmpty()))
        number += QLatin1Char('e') + QString::number(wholePower);
    bool ok = false;
    const double parsed = number.toDouble(&ok);
    if (!powerOk || !ok || !std::isfinite(parsed))
        return refused(QStringLiteral("«%1» — число вне допустимого диапазона").arg(shown));
    Cell cell;
    cell.kind = Cell::Number;
    cell.value = parsed;
    return cell;
}

} // namespace measurenumber
