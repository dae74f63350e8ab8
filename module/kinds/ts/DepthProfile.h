#pragma once

#include "core/ExactRatio.h"

#include <QList>
#include <QMap>
#include <QString>

// One series measured along a well: a value (for a thermometric well the
// ground temperature, °C) at each depth (metres below the head), in ascending
// order of depth. +infinity stands for a value that was not measured.
// Stored as text: "0.50:-1.20|1.00:-1.35" (see TSMeasure).
using DepthProfile = QMap<double, double>;

// Reads the text form into the profile. An empty text returns false and leaves
// the profile as it was; otherwise the profile is cleared and refilled. Pairs
// that do not split into exactly a depth and a value, that do not read as
// numbers, whose value is infinite or whose depth is not a number are skipped;
// a later pair of the same depth wins. True when the profile holds an entry.
bool parseDepthProfile(DepthProfile& profile, const QString& text);

// Linear interpolation at a depth, on the first step [d(i), d(i+1)] holding it
// (at an inner depth, the step that ends there). False outside the depths, with
// fewer than two depths, for a non-finite value at either end of that step and
// for a depth that is not a number; `value` is written only on success.
bool interpolateDepthProfile(const DepthProfile& profile, double depth, double& value);

// As above, but on the first step with d(i) <= depth < d(i+1): at an inner
// depth the step that starts there, and the last depth itself gives false.
bool interpolateDepthProfileStrict(const DepthProfile& profile, double depth, double& value);

// The depth-weighted (trapezoid) mean of the interpolated series from `from`
// (shallower) down to `to`, clipped to the depths of the series. Equal ends
// give the interpolation there. False for an empty profile, an interval that
// collapses or is reversed after clipping, a depth that is not a number, or a
// non-finite value at an end of any step the interval overlaps.
bool weightedMeanDepthProfile(double& mean, const DepthProfile& profile, double from, double to);

// The interpolations and the weighted mean above computed exactly on the
// decimals of the readings and depths (core/ExactRatio.h), for a value that
// is judged or printed: it is rounded once, where it is printed. The same
// rules and the same failures; also false where the exact value leaves the
// range held.
bool interpolateDepthProfileExact(const DepthProfile& profile, double depth, ExactRatio& value);
bool interpolateDepthProfileStrictExact(const DepthProfile& profile, double depth, ExactRatio& value);
bool weightedMeanDepthProfileExact(ExactRatio& mean, const DepthProfile& profile, double from, double to);
// How far weightedMeanDepthProfile's mean over [from, to] may lie from the
// exact one on the readings' decimals, with a hundredfold margin; +infinity
// when no bound is given (a single depth, steps too narrow for their depths,
// a value that is not finite): only the exact mean can tell then.
double weightedMeanDepthProfileSlack(const DepthProfile& profile, double from, double to);

// Whether the depths of the series cover the interval from `from` down to
// `to` (its start not above the first, its end not below the last). A mean
// judged or printed for a well is taken only over an interval it covers:
// otherwise it has none ("--"), never the mean of the part it reaches.
bool coversDepthInterval(const DepthProfile& profile, double from, double to);

// Removes the entries whose value is infinite or not a number.
void dropNonFiniteDepthValues(DepthProfile& profile);

// Every depth of the given profiles once (0 and -0 count as one), ascending.
QList<double> unionDepthProfileKeys(const QMap<int, DepthProfile>& profiles);
QList<double> unionDepthProfileKeys(const QList<DepthProfile>& profiles);
