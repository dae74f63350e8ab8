#include "measures/MeasureNumber.h"

#include <QRegularExpression>

namespace measurenumber {

bool read(const QString& text, double& value)
{
    static const QRegularExpression pattern(QStringLiteral("([+-]?(\\d*[\\.\\,])?\\d+)"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return false;
    QString number = match.captured(1);
    number.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double parsed = number.toDouble(&ok);
    if (!ok)
        return false;
    value = parsed;
    return true;
}

} // namespace measurenumber
