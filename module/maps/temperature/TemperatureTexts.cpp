/*
 * Formats the numbers and the "not drawn" messages of the temperature maps and sections.
 * Temperatures go through measured::temperature, and their digits come from the decimal value it
 * returns; distances, elevations and scale labels go straight through QString::number, which
 * ignores the locale. The label functions take the number of places as an argument, and
 * mapTemperatureDecimals works it out from the series.
 */
#include "maps/temperature/TemperatureTexts.h"

#include "core/MeasuredValues.h"

#include <algorithm>
#include <cmath>

namespace {

// The maps' own places of a temperature.
constexpr int kMapTemperatureDecimals = 2;
// The places of the section sheet's values.
constexpr int kSheetDecimals = 1;

// "+" before a value shown as 0 or above too.
QString plusFromZero(double t, int decimals)
{
    // The sign is asked of the rounded value, so -0.004 at 2 places becomes "+0.00".
    const DecimalValue shown = measured::temperature(t, decimals);
    return (shown.sign() >= 0 ? QStringLiteral("+") : QString()) + shown.text(decimals);
}

} // namespace

QString tableCellText(double value)
{
    return QString::number(value, 'f', 2);
}

int mapTemperatureDecimals(const TemperatureSeries& series)
{
    // Two places are a floor: readings to 0.001 give 3, readings to 0.1 still give 2.
    return std::max(kMapTemperatureDecimals, measured::temperatureDecimals(series));
}

int mapTemperatureDecimals(const TemperatureSeries& earlier, const TemperatureSeries& later)
{
    return std::max(kMapTemperatureDecimals, measured::temperatureDecimals(earlier, later));
}

QString temperatureCellText(double t, int decimals)
{
    return measured::temperature(t, decimals).text(decimals);
}

QString mapValueLabel(double t, int decimals)
{
    return measured::temperature(t, decimals).signedText(decimals);
}

QString diffBaseLabel(double base, int decimals)
{
    return plusFromZero(base, decimals);
}

QString diffDeltaLabel(double delta, int decimals)
{
    return QStringLiteral("d") + plusFromZero(delta, decimals);
}

QString sheetValueText(double t)
{
    const QString text = measured::temperature(t, kSheetDecimals).text(kSheetDecimals);
    // The plus is decided by t before rounding, unlike in plusFromZero.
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
    // Trailing zeros drop out, and 1000000 turns to exponent form, "1e+06".
    return QString::number(value, 'g', 6);
}

QString sectionWellsShortageText(int onLine, int measured, double tolerance)
{
    return QStringLiteral("Разрез не построен: на линии профиля (ближе %1 м к ней) скважин %2, из них с замерами %3; "
                          "разрез строится между скважинами, нужны хотя бы две скважины с замерами в разных местах линии")
        .arg(QString::number(tolerance, 'g', 6))
        .arg(onLine)
        .arg(measured);
}

QString mapWellsShortageText(int withValue, const QString& valuePlace)
{
    // arg() fills the lowest marker left, so valuePlace must hold no text like "%1", or the count
    // would land inside it.
    return QStringLiteral("Карта не построена: значение %1 есть у отмеченных скважин только в одном месте плана "
                          "(скважин со значением: %2); карта строится между скважинами, нужны хотя бы две скважины "
                          "со значением в разных местах. Выберите другую глубину или отметьте больше скважин.")
        .arg(valuePlace)
        .arg(withValue);
}
