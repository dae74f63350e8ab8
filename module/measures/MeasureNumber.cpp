#include "measures/MeasureNumber.h"

#include <QRegularExpression>

namespace measurenumber {

bool read(const QString& text, double& value)
{
    // The sign may also be the typographic minus (U+2212) of texts pasted from documents.
    static const QRegularExpression pattern(QStringLiteral("([+\\-\\x{2212}]?(\\d*[\\.\\,])?\\d+)"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return false;
    QString number = match.captured(1);
    number.replace(QLatin1Char(','), QLatin1Char('.'));
    number.replace(kMinusSign, QLatin1Char('-'));
    bool ok = false;
    const double parsed = number.toDouble(&ok);
    if (!ok)
        return false;
    value = parsed;
    return true;
}

} // namespace measurenumber
