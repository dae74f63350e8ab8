#include "measures/MeasureNumber.h"

#include <QRegularExpression>

#include <cmath>

namespace measurenumber {

Cell readCell(const QString& text)
{
    // The sign may also be the typographic minus (U+2212) of texts pasted
    // from documents. A unit starts with no digit, sign, point or exponent
    // letter and holds no digit.
    static const QRegularExpression pattern(
        QStringLiteral("^\\s*([+\\-\\x{2212}]?(?:\\d+(?:[.,]\\d*)?|[.,]\\d+)(?:[eE][+\\-\\x{2212}]?\\d+)?)"
                       "(?:\\s*[^\\d\\s+\\-\\x{2212}.,eE][^\\d]*)?\\s*$"));
    static const QRegularExpression digit(QStringLiteral("\\d"));
    Cell cell;
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch()) {
        if (text.contains(digit)) {
            cell.kind = Cell::Refused;
            cell.reason = QStringLiteral("«%1» — не одно число").arg(text.trimmed());
        }
        return cell;
    }
    QString number = match.captured(1);
    number.replace(QLatin1Char(','), QLatin1Char('.'));
    number.replace(kMinusSign, QLatin1Char('-'));
    bool ok = false;
    const double parsed = number.toDouble(&ok);
    if (!ok || !std::isfinite(parsed)) {
        cell.kind = Cell::Refused;
        cell.reason = QStringLiteral("«%1» — число вне допустимого диапазона").arg(text.trimmed());
        return cell;
    }
    cell.kind = Cell::Number;
    cell.value = parsed;
    return cell;
}

bool read(const QString& text, double& value)
{
    const Cell cell = readCell(text);
    if (cell.kind != Cell::Number)
        return false;
    value = cell.value;
    return true;
}

} // namespace measurenumber
