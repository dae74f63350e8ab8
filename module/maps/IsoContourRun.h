#pragma once

#include "mcgel/NcGePoint.h"

#include <QString>
#include <functional>

class IsoContoursCmdDialog;

// The contour dialog of a map or a section over its points, which the user
// cannot change: `bound` sets its bounds, then the level map is set; on OK the
// contours are built and `built` sees the dialog. False without points or when
// the user cancels.
bool buildIsoContours(const NcGePoint3dArray& points, int levelMapId,
                      const std::function<void(IsoContoursCmdDialog&)>& bound,
                      const std::function<void(IsoContoursCmdDialog&)>& built = {});

// The boundary of a plan map on its layer, as the bounds the user cannot change.
void fixMapBoundary(IsoContoursCmdDialog& dialog, const QString& layer, const NcGePoint3dArray& boundary);
