#pragma once

#include <QString>

// The texts of the temperature maps and sections. Every number is written with
// a point as decimal separator, without digit grouping, never by the locale.

// A table cell, a coordinate or a key: two decimals ("-1.50", "0.00").
QString tableCellText(double value);

// The value label of the temperature map: "+%1" when t > 0, else "%1" (two decimals).
QString mapValueLabel(double t);

// The labels of the difference map: the base temperature "+%1" / "%1" (plus
// when base >= 0) and the change "d+%1" / "d%1" (plus when delta >= 0).
QString diffBaseLabel(double base);
QString diffDeltaLabel(double delta);

// A temperature on the section sheet: one decimal, "+" when T > 0 ("+1.3",
// "0.0", "-2.4").
QString sheetValueText(double t);
// A distance along the section line: one decimal.
QString sheetDistanceText(double distance);
// A picket offset on the section sheet: "+%1" with one decimal.
QString sheetPicketOffsetText(double offset);
// A ground elevation on the section sheet: two decimals.
QString sheetElevationText(double elevation);
// A label of the vertical scale: general format, up to six significant digits
// ("0.5", "12", "101.5").
QString scaleLabelText(double value);

// Why a section is not drawn: the line took onLine wells (closer than the tolerance, in metres),
// measured of them with readings, and a section runs between wells measured at two places at least.
QString sectionWellsShortageText(int onLine, int measured, double tolerance);

// Why a plan map is not drawn: the marked wells with a value (valuePlace says
// where it was looked for: "на глубине 2.00 м") stand at one place of the
// plan, and a map runs between wells at two places at least.
QString mapWellsShortageText(int withValue, const QString& valuePlace);
