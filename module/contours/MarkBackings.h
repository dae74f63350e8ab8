#pragma once

// The element blocks that lie on a map's bands keep readable whatever the band's colour: beneath
// each, above the bands, a solid backing as large as the block with its labels, white under a dark
// block and black under a light one (a blue mark reads on a blue band as it reads on paper).

#include "NcDbObject.h"
#include "mcgel/NcGePoint.h"

#include <QString>

#include <cstdint>
#include <vector>

// The relative luminance (0 black, 1 white) of a colour 0xRRGGBB.
double colorLuminance(std::uint32_t rgb);
// The colour (0xRRGGBB) of the backing under a block drawn in that colour.
std::uint32_t backingColorFor(std::uint32_t blockRgb);

// Draws the backings, on the layer, under the element blocks of model space whose insertion point
// lies in one of the bands (each band the loops of one hatch, filled even-odd); returns their ids.
NcDbObjectIdArray drawMarkBackings(const std::vector<std::vector<NcGePoint3dArray>>& bands, const QString& layer);
