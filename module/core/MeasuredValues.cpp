/*
 * Turns readings into changes and printed texts by decimal arithmetic, so that the noise of binary
 * subtraction doesn't reach a result: each double is made a DecimalValue first, then subtracted,
 * rounded or shifted. Settlements go through elevationChange and so carry its rounding.
 */
#include "core/MeasuredValues.h"

#include <algorithm>

namespace measured {

DecimalValue elevationChange(double earlier, double later)
{
    return elevationChange(DecimalValue::of(earlier), DecimalValue::of(later));
}

DecimalValue elevationChange(const DecimalValue& earlier, const DecimalValue& later)
{
    return later.minus(earlier).roundedTo(kFinestElevationDecimals);
}

QString settlementMillimetres(double earlier, double later, int minDecimals)
{
    // Shifting the point three places turns metres into millimetres without a multiplication: a
    // change of -0.00125 m becomes -1.25.
    return elevationChange(earlier, later).movedPoint(3).text(minDecimals);
}

QString millimetres(double metres, int minDecimals)
{
    return DecimalValue::of(metres).movedPoint(3).text(minDecimals);
}

int temperatureDecimals(const QMap<double, double>& series)
{
    // Starting from the minimum gives an empty or wholly invalid series kTemperatureDecimals
    // places; readings 4.5 and 4.25 give 2.
    int decimals = kTemperatureDecimals;
    for (double value : series) {
        const DecimalValue d = DecimalValue::of(value);
        if (d.valid)
            decimals = std::max(decimals, d.decimals());
    }
    return std::min(decimals, kFinestTemperatureDecimals);
}

int temperatureDecimals(const QMap<double, double>& earlier, const QMap<double, double>& later)
{
    return std::max(temperatureDecimals(earlier), temperatureDecimals(later));
}

DecimalValue temperature(double value, int decimals)
{
    return DecimalValue::rounded(value, decimals);
}

DecimalValue temperatureChange(double earlier, double later, int decimals)
{
    return DecimalValue::of(later).minus(DecimalValue::of(earlier)).roundedTo(decimals);
}

} // namespace measured
