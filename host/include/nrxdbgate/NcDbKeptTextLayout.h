#pragma once

// What a text keeps as read beside what the host makes of it, for the view to lay it out as CAD
// programs do: a multi-line attribute's text (the multi-line text embedded in it), a multi-line
// text's line spacing and its columns.

#include <memory>
#include <vector>

class NcDbMText;
class NcDbText;
struct NcDbForeignPair;

// The multi-line text an attribute or attribute definition embeds (after its "101"), placed in the
// world as read; null where it embeds none. `kept`: the groups the text keeps, where the caller
// has them already.
std::unique_ptr<NcDbMText> ncdbEmbeddedMText(const NcDbText* text);
std::unique_ptr<NcDbMText> ncdbEmbeddedMText(const NcDbText* text, const std::vector<NcDbForeignPair>& kept);

// A text's mirror flags as read (its group 71: 2 backward, 4 upside down), 0 for none: the text's own,
// not an attribute's 71 (whether it is of several lines) nor its embedded text's. `kept`: the
// groups the text keeps, where the caller has them already.
int ncdbTextMirror(const NcDbText* text);
int ncdbTextMirror(const std::vector<NcDbForeignPair>& kept);

// A multi-line text's line spacing: its factor (44) of the normal spacing, 1.667 times the text's
// height, and whether it is exactly that (style 2, 73) or at least that for a taller line (1).
struct NcDbMTextSpacing {
    double factor = 1;
    bool exact = false;
};
NcDbMTextSpacing ncdbMTextSpacing(const std::vector<NcDbForeignPair>& kept);   // the groups the text keeps

// A multi-line text's columns, as its embedded object (files of R2018) or its extended data (files
// before) give them: none (0), static (1) or dynamic
// (2); their count, width and the gap between them; the height of all (`height`) or of each
// (`heights`, a dynamic text's set by hand).
struct NcDbMTextColumns {
    int type = 0;
    int count = 0;
    double width = 0, gutter = 0, height = 0;
    std::vector<double> heights;
};
NcDbMTextColumns ncdbMTextColumns(const NcDbMText* mtext);
NcDbMTextColumns ncdbMTextColumns(const NcDbMText* mtext, const std::vector<NcDbForeignPair>& kept);
