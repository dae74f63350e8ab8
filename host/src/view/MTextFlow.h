#pragma once

// Where the lines of a multi-line text stand: one below the other at its line spacing, flowing
// from one column into the next where it has columns.

#include "TextCodes.h"

#include <cstddef>
#include <vector>

struct MTextFlow {
    double width = 0;           // that its lines are broken at (a column's), 0 for none
    double columnStep = 0;      // from one column's left edge to the next one's
    double height = 0;          // the text's own height
    double spacing = 1;         // of the normal 1.667 heights from one baseline to the next
    bool exact = false;         // of the text's height for every line, else of each line's (or more)
    bool columns = false;
    // The height of each column, the last one's for those after it; none (0) flows only at a
    // column break.
    std::vector<double> columnHeights;
    std::vector<std::size_t> columnStarts;   // the paragraphs a column break starts
};

class NcDbMText;

// The flow of a multi-line text: its own width, its line spacing and its columns as it keeps them.
MTextFlow mtextFlowOf(const NcDbMText* m);

// A line's column and its baseline's depth below the top of its column.
struct MTextPlace {
    int column = 0;
    double depth = 0;
};

std::vector<MTextPlace> mtextPlaces(const std::vector<MTextLine>& lines, const MTextFlow& flow);

// The depth of the bottom of a multi-line text's box below its top: its lowest line's descenders
// (`descender` of each line's height below its baseline), where a text attached at its bottom
// stands on its point.
double mtextBottom(const std::vector<MTextLine>& lines, const std::vector<MTextPlace>& places, double descender);
