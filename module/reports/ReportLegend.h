#pragma once

#include <QColor>

class DocxTable;
class LevelMap;

namespace ReportLegend {

// The colour of the first level of the scale with lower <= value < upper;
// false when none holds it (outside the scale, at its maximum, in a gap).
bool levelColour(const LevelMap& scale, double value, QColor* colour);

// Most levels a legend shows as columns; a scale with more is shown one row
// per level, so that its bounds keep a readable width.
constexpr int LevelsInColumns = 8;

// The legend of a scale. Up to LevelsInColumns levels: one column per level
// (columns are appended while the table has too few), lower and upper bounds
// with one decimal in rows 0 and 1, the level's colour as the fill of row 2.
// More levels in a legend template of three rows by two columns: the captions
// of the first column become a header row and each level gets a row of lower
// bound, upper bound and colour.
void writeLegend(DocxTable& table, const LevelMap& scale);

} // namespace ReportLegend
