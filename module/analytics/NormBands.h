#pragma once

#include "core/DecimalValue.h"

#include <QStringList>

class PositionAttributes;

// The one rule by which a measured quantity is judged against a position's
// norm, and the words that print the norm's bands. Every verdict (state
// analytics, passports, state report, summary, statistics) goes through the
// verdict functions and every printed norm through the texts, so a reader
// can check each verdict against the printed bound:
// - the quantity is the one value the reports print (MeasuredValues.h): a
//   displacement exactly as the difference of its readings, a mean
//   temperature rounded once to the places of its readings, a relative
//   settlement to six decimals; the limit exactly as the user entered it;
// - a value equal to a printed bound lies on the side the words give:
//   "не более 2.00 см" holds 2.00 cm, "более 2.00 см" does not.
// A limit that is not set (infinite) gives no verdict: NoNorms.
namespace normbands {

// Decimals at which a relative settlement is compared, as the reports print it.
constexpr int kRelativeDecimals = 6;
// The places a norm's temperature bound is printed with at least.
constexpr int kTemperatureDecimals = 1;  // °C

// A mark's state by its displacement (metres, signed) against averagediff
// (cm): Normal up to the limit, Limited up to 1.1 times it, Fail beyond.
// The double stands for its decimal (DecimalValue::of).
int settlementState(const DecimalValue& displacement, double averagediff);
int settlementState(double displacement, double averagediff);
// A profile's state by its largest relative settlement against relativediff:
// Normal up to a quarter of the limit, Limited up to 0.8 of it, LimitedII up
// to the limit, Fail beyond. A limit of 0 is no norm.
int relativeSettlementState(double relative, double relativediff);
// A well's state by its mean temperature over the criterion interval and
// its temperature at the base depth (°C, each as printed), against
// temperature_h (th) and temperature_bf (tbf): Normal for a mean up to th,
// Limited up to tbf; beyond tbf LimitedII while the base is not above tbf,
// else Fail. An invalid mean or base is no measurement.
int groundState(const DecimalValue& mean, const DecimalValue& base, double th, double tbf);
// Whether the limit gives verdicts at all.
bool isNorm(double limit);
// Whether the position's norms give any verdict: its attributes loaded with
// an average-settlement limit, a relative limit other than 0, or both
// temperature limits. What "Нормы заданы" answers.
bool anyNorm(const PositionAttributes* attributes);

// The bands' texts, in the columns "Р", "ОР", "Н"; "--" three times for a
// limit that is not set. The bounds are printed as entered, with at least
// the quantity's usual decimals.
QStringList settlementTexts(double averagediff);
QStringList relativeSettlementTexts(double relativediff);
QStringList groundTemperatureTexts(double th, double tbf);

// The bound's number as the texts print it.
QString boundText(double limit, int minDecimals);

} // namespace normbands
