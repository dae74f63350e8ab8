#pragma once

#include <QMap>
#include <QString>
#include <QVector>

#include <optional>

// A temperature series of one thermometric well in one cycle: temperature (°C)
// by key, ascending. The key is the depth below the well head (metres) or the
// absolute elevation of the reading (metres), as the caller builds it.
// Non-finite temperatures are kept: they stand for a reading without value.
using TemperatureSeries = QMap<double, double>;

// One pair of the stored text, in stored order.
struct SeriesReading
{
    double depth = 0;
    double temperature = 0;
};

// Reads the stored text "depth:temperature|depth:temperature|…" (the column
// `meas` of `ts_meas`). Each part is split at its colons: the first field is
// the depth, the second the temperature, both with a point as decimal
// separator; a field that is no number (also an empty one, and "nan" as a
// depth, which would break the key order) reads as 0, while "inf" and "nan"
// temperatures are kept. A part without ":" (also an empty part from "||" or a
// trailing "|") is skipped. An empty text gives no readings.
QVector<SeriesReading> parseSeriesReadings(const QString& text);

// The elevation of a reading: z − h − depth, with the well's head elevation z
// and its height h above the ground.
inline double readingElevation(double z, double h, double depth) { return z - h - depth; }

// The readings keyed by depth, or by elevation; a key met again takes the
// later reading.
TemperatureSeries seriesByDepth(const QVector<SeriesReading>& readings);
TemperatureSeries seriesByElevation(const QVector<SeriesReading>& readings, double z, double h);

// The temperature of the deepest reading, as the series by depth holds it
// (of several readings at that depth the later one); none without readings.
std::optional<double> deepestReading(const QVector<SeriesReading>& readings);

// The stored text read straight into a series by depth.
TemperatureSeries parseSeries(const QString& text);

// Linear interpolation at x on the first pair of keys k[i] <= x <= k[i+1]
// (inclusive at both ends: the first and the last key give their readings).
// No value for an empty series, a single key, x outside the keys or not a
// number, or a non-finite temperature at either end of that pair.
std::optional<double> interpolateSeries(const TemperatureSeries& series, double x);
// The same function under the name the section forms use.
inline std::optional<double> interpolateSectionValue(const TemperatureSeries& series, double x)
{
    return interpolateSeries(series, x);
}

// The depth-weighted (trapezoid) mean of a series by depth from `from` down to
// `to`; with `toEnd` the interval runs to the deepest reading whatever `to`
// says. The ends are interpolated. A step with a non-finite reading is left
// out with `toEnd`, and spoils the mean without it. No value for an empty
// series, an interval the readings do not cover (its start above the first
// reading, its end below the last), a collapsed or reversed interval, an end
// that cannot be interpolated, or no width left.
std::optional<double> depthWeightedMeanTemperature(const TemperatureSeries& series, double from, double to,
                                                   bool toEnd);
// The interpolation and the mean above computed exactly on the decimals of
// the readings and keys (core/ExactRatio.h), given back as the double of
// their value to 12 places: a value printed from it is rounded as the exact
// one is (a value of -0.9645 is no -0.96449999…). No value where those have
// none; their value where the exact one leaves the range held.
std::optional<double> interpolateSeriesAsRead(const TemperatureSeries& series, double x);
std::optional<double> depthWeightedMeanAsRead(const TemperatureSeries& series, double from, double to, bool toEnd);

// The same function under the name the difference map form uses.
inline std::optional<double> weightedMeanSeries(const TemperatureSeries& series, double from, double to,
                                                bool toEnd)
{
    return depthWeightedMeanTemperature(series, from, to, toEnd);
}
