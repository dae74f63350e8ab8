#pragma once

// Where the value labels of a plan map go: their height follows the map's extent, so that they read
// the same printed at the drawing's scale; a label that would lie on one placed before it is moved
// aside, or left out when every place beside its point is taken.

#include "mcgel/NcGePoint.h"

#include <QStringList>

#include <vector>

class NcDbDatabase;

// The text height of labels on a map of that extent (the larger side of its box); 1.8 without one.
double labelHeightForExtent(double extent);
// The factor a legend's sizes are multiplied by on a map of that extent; 1 without one.
double legendScaleForExtent(double extent);
// The larger side of the box of the map hatches in the model space; 0 when there are none.
double mapHatchExtent(NcDbDatabase* db);
// The larger side of the box of the points; 0 for fewer than two.
double pointsExtent(const NcGePoint3dArray& points);

struct LabelBlock {
    double width = 0;    // of the widest row
    double below = 0;    // from the point down to the block's lower edge
    double above = 0;    // from the point up to its upper edge
};

struct LabelPlace {
    bool shown = false;
    double dx = 0, dy = 0;   // the offset from the point, in the frame the boxes are in
};

// Places the blocks at their points (given in the frame of the texts, unturned), in order: at the
// point when free, else beside it (right, left, above, below), else not at all.
std::vector<LabelPlace> placeLabels(const std::vector<NcGePoint3d>& points, const std::vector<LabelBlock>& blocks);

// The width of a row of that many characters at that height, as the labels' font sets it.
double labelRowWidth(int characters, double height);
