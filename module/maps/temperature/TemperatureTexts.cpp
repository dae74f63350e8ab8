#include "maps/temperature/TemperatureTexts.h"

#include <cmath>

QString tableCellText(double value)
{
    return QString::number(value, 'f', 2);
}

QString mapValueLabel(double t)
{
    return t > 0 ? QStringLiteral("+") + tableCellText(t) : tableCellText(t);
}

QString diffBaseLabel(double base)
{
    return base >= 0 ? QStringLiteral("+") + tableCellText(base) : tableCellText(base);
}

QString diffDeltaLabel(double delta)
{
    return (delta >= 0 ? QStringLiteral("d+") : QStringLiteral("d")) + tableCellText(delta);
}

QString sheetValueText(double t)
{
    const QString text = QString::number(t, 'f', 1);
    return t > 0 ? QStringLiteral("+") + text : text;
}

QString sheetDistanceText(double distance)
{
    return QString::number(distance, 'f', 1);
}

QString sheetPicketOffsetText(double offset)
{
    return QStringLiteral("+") + QString::number(offset, 'f', 1);
}

QString sheetElevationText(double elevation)
{
    return tableCellText(elevation);
}

QString scaleLabelText(double value)
{
    return QString::number(value, 'g', 6);
}

namespace {

// The server reads the bound as a number and compares it with the double
// coordinate, so the text is checked against the value it reads back as.
QString outwardBound(double value, double direction)
{
    if (!std::isfinite(value))
        return tableCellText(value);
    double cents = std::round(value * 100);
    QString text = QString::number(cents / 100, 'f', 2);
    while (direction < 0 ? text.toDouble() > value : text.toDouble() < value) {
        // Far from the origin a cent is below the spacing of the doubles, so
        // adding it changes nothing; the next double then moves the bound on.
        const double next = cents + direction;
        cents = next != cents ? next : std::nextafter(cents, direction * HUGE_VAL);
        text = QString::number(cents / 100, 'f', 2);
    }
    return text;
}

} // namespace

QString lowerBoundText(double value)
{
    return outwardBound(value, -1);
}

QString upperBoundText(double value)
{
    return outwardBound(value, +1);
}
