/*
 * Judges displacements, relative settlements and ground temperatures against a position's limits,
 * and words the same limits for print. Each verdict function first rules out a missing norm, then
 * a missing measurement, and then tests the bands in a fixed order, the first that holds deciding.
 * Doubles become DecimalValue before they are compared or multiplied, so the factors 1.1, 0.25 and
 * 0.8 act on decimals in the verdicts and the texts alike. No state is kept between calls.
 */
#include "analytics/NormBands.h"

#include "analytics/AnalyticsState.h"
#include "projects/PositionAttributes.h"

#include <cmath>

namespace normbands {

namespace {

QStringList noNorm()
{
    return {QStringLiteral("--"), QStringLiteral("--"), QStringLiteral("--")};
}

// Whether the measured value lies within the bound ("не более").
bool within(const DecimalValue& value, const DecimalValue& bound)
{
    return value.compare(bound) <= 0;
}

} // namespace

bool isNorm(double limit)
{
    return std::isfinite(limit);
}

bool anyNorm(const PositionAttributes* a)
{
    // One temperature limit alone does not count, because groundState gives NoNorms unless both
    // are finite.
    return a && a->loaded
           && (isNorm(a->averagediff) || (isNorm(a->relativediff) && a->relativediff != 0)
               || (isNorm(a->temperature_h) && isNorm(a->temperature_bf)));
}

QString boundText(double limit, int minDecimals)
{
    return DecimalValue::of(limit).text(minDecimals);
}

int settlementState(const DecimalValue& displacement, double averagediff)
{
    if (!isNorm(averagediff))
        return NoNorms;
    if (!displacement.valid)
        return NoMeasures;
    // The displacement in metres against the limit in cm: both in cm.
    const DecimalValue d = displacement.abs().movedPoint(2);
    const DecimalValue limit = DecimalValue::of(averagediff);
    if (within(d, limit))
        return Normal;
    // With a limit of 2 cm, 0.0215 m is 2.15 cm: above 2 but within 2.2, so Limited. 0.0221 m is
    // 2.21 cm and gives Fail.
    return within(d, limit.times(11, 1)) ? Limited : Fail;
}

int settlementState(double displacement, double averagediff)
{
    return settlementState(DecimalValue::of(displacement), averagediff);
}

int relativeSettlementState(double relative, double relativediff)
{
    if (!isNorm(relativediff) || relativediff == 0)
        return NoNorms;
    if (!std::isfinite(relative))
        return NoMeasures;
    // Rounding comes before the comparison: against a limit of 0.002, a ratio of 0.0020004 becomes
    // 0.002000 and is LimitedII, not Fail.
    const DecimalValue v = DecimalValue::rounded(relative, kRelativeDecimals);
    const DecimalValue limit = DecimalValue::of(relativediff);
    if (within(v, limit.times(25, 2)))
        return Normal;
    if (within(v, limit.times(8, 1)))
        return Limited;
    return within(v, limit) ? LimitedII : Fail;
}

int groundState(const DecimalValue& mean, const DecimalValue& base, double th, double tbf)
{
    if (!isNorm(th) || !isNorm(tbf))
        return NoNorms;
    // An invalid base gives NoMeasures even where the mean alone would settle the state.
    if (!mean.valid || !base.valid)
        return NoMeasures;
    const DecimalValue upper = DecimalValue::of(tbf);
    if (within(mean, DecimalValue::of(th)))
        return Normal;
    if (within(mean, upper))
        return Limited;
    // The base counts only once the mean is above tbf. With th -1 and tbf -0.5, a mean of -0.3
    // gives LimitedII for a base of -0.6 and Fail for a base of -0.4.
    return within(base, upper) ? LimitedII : Fail;
}

QStringList settlementTexts(double averagediff)
{
    if (!isNorm(averagediff))
        return noNorm();
    const DecimalValue a = DecimalValue::of(averagediff);
    const QString limit = a.text(2);
    const QString upper = a.times(11, 1).text(2);
    return {QStringLiteral("не более %1 см").arg(limit), QStringLiteral("более %1 см, не более %2 см").arg(limit, upper),
            QStringLiteral("более %1 см").arg(upper)};
}

QStringList relativeSettlementTexts(double relativediff)
{
    if (!isNorm(relativediff) || relativediff == 0)
        return noNorm();
    const DecimalValue r = DecimalValue::of(relativediff);
    const QString quarter = r.times(25, 2).text(kRelativeDecimals);
    const QString split = r.times(8, 1).text(kRelativeDecimals);
    const QString limit = r.text(kRelativeDecimals);
    // The middle text uses its second marker twice; arg fills both with the 0.8 bound, so the two
    // sub-bands meet without a gap.
    return {QStringLiteral("не более %1").arg(quarter),
            QStringLiteral("ОР I: более %1, не более %2; ОР II: более %2, не более %3").arg(quarter, split, limit),
            QStringLiteral("более %1").arg(limit)};
}

QStringList groundTemperatureTexts(double th, double tbf)
{
    if (!isNorm(th) || !isNorm(tbf))
        return noNorm();
    const QString lower = boundText(th, kTemperatureDecimals);
    const QString upper = boundText(tbf, kTemperatureDecimals);
    return {QStringLiteral("средняя не выше %1 °C").arg(lower),
            QStringLiteral("ОР I: средняя выше %1 °C, не выше %2 °C; ОР II: средняя выше %2 °C, "
                           "у основания не выше %2 °C")
                .arg(lower, upper),
            QStringLiteral("средняя и у основания выше %1 °C").arg(upper)};
}

} // namespace normbands
