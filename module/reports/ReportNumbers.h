#pragma once

#include <QString>

// One written form per quantity across every report, so a reader compares
// numbers of different documents digit for digit.
namespace ReportNumbers {

// The mark of a value that is missing (no measurement, no elevation).
QString missing();

// An elevation in metres with four decimals, as the drawing's labels show it;
// the server's text of a stored value in, missing() for none, for one that
// is no number, NaN or infinite.
QString elevation(const QString& stored);
QString elevation(double metres);

// A value with one decimal and its sign: "+" before a positive one, none
// before zero, so that "+0.0" and "-0.0" never appear.
QString signedOneDecimal(double value);

// The value as signedOneDecimal() writes it, read back: what a reader sees,
// and so what a cell's colour must agree with (0 for "0.0").
double shownOneDecimal(double value);

} // namespace ReportNumbers
