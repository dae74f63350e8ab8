#pragma once

#include "projects/ContourClass.h"

#include <QVector>

class NcDbPolyline;

// The contour points of a picked polyline, one per vertex, by ascending
// param: vertex 0 with param and dist 0, the others with the polyline's
// param and distance at the vertex. A vertex that repeats vertex 0 (closer
// than the single-precision 1e-6) gets the previous vertex's param plus 1,
// so a closing vertex sorts last. The z coordinates are not used.
QVector<ContourPoint> contourPointsOfPolyline(const NcDbPolyline& polyline);
