#pragma once

#include "core/DecimalValue.h"

#include <QMap>

// Quantities derived from readings, as every analytics, passport, report and map
// takes them: a change is the exact difference of the two readings' decimals
// and keeps the places of the finer reading (a settlement from readings to
// 0.01 mm is a number of 0.01 mm); an interpolated or mean temperature is
// rounded once, half away from zero, to the places of the readings it comes
// from. Neither ever has fewer places than its readings, nor more than the
// finest an instrument gives, where a value of more places is rounded once.
namespace measured {

// The finest places kept: 0.001 mm of an elevation in metres, 0.001 °C.
constexpr int kFinestElevationDecimals = 6;
constexpr int kFinestTemperatureDecimals = 3;
// The places a temperature is printed with at least, as a report always has.
constexpr int kTemperatureDecimals = 1;

// The change from one elevation reading to another (metres, the later minus
// the earlier); invalid when either is no finite number.
DecimalValue elevationChange(double earlier, double later);
// The same of the readings' decimals (DecimalValue::of), for a reading that
// takes part in several changes.
DecimalValue elevationChange(const DecimalValue& earlier, const DecimalValue& later);

// A settlement, the change from one elevation reading to another (metres,
// the later minus the earlier), in millimetres as the maps and profiles print
// it: exact, with at least `minDecimals` places and every place it holds, no
// sign before 0; empty when either is no finite number.
QString settlementMillimetres(double earlier, double later, int minDecimals);

// A displacement (metres) in millimetres as the state tables print it: with
// at least `minDecimals` places and every place it holds.
QString millimetres(double metres, int minDecimals);

// The places of a series' temperatures (by depth or by elevation): those of
// its most precise reading, at least kTemperatureDecimals, at most
// kFinestTemperatureDecimals.
int temperatureDecimals(const QMap<double, double>& series);
// The same for the two series of a change.
int temperatureDecimals(const QMap<double, double>& earlier, const QMap<double, double>& later);

// A temperature derived from readings (interpolated, a mean), rounded once to
// `decimals` places; invalid when it is no finite number.
DecimalValue temperature(double value, int decimals);

// The change from one temperature to another (°C, the later minus the
// earlier) at `decimals` places: exact for two readings, rounded once for
// interpolated values.
DecimalValue temperatureChange(double earlier, double later, int decimals);

} // namespace measured
