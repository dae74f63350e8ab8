#pragma once

#include <QString>

// Numbers written for a reader: every report, passport and table prints a
// value through here, so that one value reads the same wherever it appears.
namespace decimal {

// The value with exactly `decimals` digits after the point, rounded half away
// from zero on its decimal digits: the shortest decimal text that reads back
// as the same double is what is rounded (1.65 is stored as 1.6499999…, yet
// prints "1.7", as an engineer rounding the stored 1.65 by hand writes it).
// A value that rounds to zero prints without a sign ("0.0", never "-0.0");
// the sign is the ASCII hyphen-minus. NaN and infinities print as Qt writes
// them ("nan", "inf", "-inf"); callers print their own mark for a missing value.
QString fixed(double value, int decimals);

// The value as fixed() prints it, read back: what a reader sees, and so what
// a colour or a verdict shown beside the text must agree with.
double rounded(double value, int decimals);

// The value rounded as fixed() rounds it, in units of 10^-decimals: 1.655 at 2
// decimals gives 166. False for NaN, infinities and values beyond 18 digits.
bool scaled(double value, int decimals, qint64& units);

} // namespace decimal
