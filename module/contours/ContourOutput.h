#pragma once

// Writing a plan map into the working drawing: iso-lines and band outlines as light polylines, the
// level bands as solid hatches coloured from the palette, grouped and put beneath everything else,
// with the backings that keep the element blocks on them readable (MarkBackings.h) and the map's
// iso-lines and band outlines just above them, above the earlier maps. A missing layer draws nothing
// of that kind; an existing one is unlocked first.

#include "contours/ContourSet.h"
#include "contours/LevelMap.h"

#include "NcDbObjectId.h"

#include <QString>

NcDbObjectIdArray drawContourPolylines(const QString& layer, const std::vector<NcGePoint3dArray>& lines);
// Returns the bands' hatches (the backings, and the map's lines given, are grouped with them and go
// over them, but are not returned).
NcDbObjectIdArray drawBandHatches(const ContourSet& set, const std::vector<std::vector<NcGePoint3dArray>>& groups,
                                  const QString& layer, const LevelMap& levelMap, const NcDbObjectIdArray& lines = NcDbObjectIdArray());
// Stores the group "VELKA_HATCH_<base-36 time>" (or "…_2", … when that name is taken); returns false.
bool groupHatches(const NcDbObjectIdArray& ids);
