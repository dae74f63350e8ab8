#pragma once

#include <QColor>

class DocxTable;
class LevelMap;

namespace ReportLegend {

// The colour of the first level of the scale with lower <= value < upper;
// false when none holds it (outside the scale, at its maximum, in a gap).
bool levelColour(const LevelMap& scale, double value, QColor* colour);

// The legend of a scale: one column per level (columns are appended while
// the table has too few), lower and upper bounds with one decimal in rows 0
// and 1, the level's colour as the fill of row 2.
void writeLegend(DocxTable& table, const LevelMap& scale);

} // namespace ReportLegend
