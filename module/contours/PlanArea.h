#pragma once

#include "NcArray.h"
#include "NcGePoint.h"

// Twice the signed plan area of the loop (last vertex joined to the first; positive counter-clockwise),
// exact to the rounding of the loop's own size wherever it lies.
double twicePlanArea(const NcGePoint3dArray& loop);
