#pragma once

#include "maps/temperature/TemperatureSeries.h"

#include <QString>

// The texts of the temperature maps and sections. Every number is written with
// a point as decimal separator, without digit grouping, never by the locale.

// A table cell, a coordinate or a key: two decimals ("-1.50", "0.00").
QString tableCellText(double value);

// The places a well's temperatures are shown with on the maps: two at least,
// as many as its most precise reading has (to 0.001 °C), so that a reading is
// never shown coarser than measured; of two series the finer.
int mapTemperatureDecimals(const TemperatureSeries& series);
int mapTemperatureDecimals(const TemperatureSeries& earlier, const TemperatureSeries& later);

// A temperature (a reading, a value interpolated or a mean) at `decimals`
// places, rounded once half away from zero on its decimal digits (-0.965 at 3
// places is "-0.965", at 2 "-0.97"); no sign before a value that rounds to 0.
QString temperatureCellText(double t, int decimals);

// The value label of the temperature map: "+%1" when the value shown is above
// 0, else "%1", the value as temperatureCellText() prints it.
QString mapValueLabel(double t, int decimals);

// The labels of the difference map: the base temperature "+%1" / "%1" (plus
// when the base shown is 0 or above) and the change "d+%1" / "d%1" (plus when
// the change shown is 0 or above), each as temperatureCellText() prints it.
QString diffBaseLabel(double base, int decimals);
QString diffDeltaLabel(double delta, int decimals);

// A temperature on the section sheet: one decimal rounded once on its decimal
// digits as temperatureCellText() rounds, "+" when T > 0 ("+1.3", "0.0",
// "-2.4"; 0.04 is "+0.0", -0.04 "0.0").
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
