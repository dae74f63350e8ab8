#pragma once

#include <QString>

struct DecimalValue;

// One written form per quantity across every report, so a reader compares
// numbers of different documents digit for digit.
namespace ReportNumbers {

// The mark of a value that is missing (no measurement, no elevation).
QString missing();

// An elevation in metres with at least four decimals, as the drawing's
// labels show it, and every further place of the reading (up to 0.001 mm);
// the server's text of a stored value in, missing() for none, for one that
// is no number, NaN or infinite.
QString elevation(const QString& stored);
QString elevation(double metres);
// The same of a reading's decimal (DecimalValue::of of the metres, invalid
// for none).
QString elevation(const DecimalValue& metres);

// A length or a plan coordinate at fixed places (decimal::fixed);
// missing() for none (a NULL read as NaN or infinity).
QString fixed(double value, int decimals);

} // namespace ReportNumbers
