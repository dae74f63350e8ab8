#pragma once

#include "projects/ContourClass.h"

#include <QString>
#include <QVector>

class NcDbPolyline;

// The contour points of a picked polyline, one per vertex, by ascending
// param: vertex 0 with param and dist 0, the others with the polyline's
// param and distance at the vertex. A vertex that repeats vertex 0 (closer
// than the single-precision 1e-6) gets the previous vertex's param plus 1,
// so a closing vertex sorts last. Along an arc (a vertex with a bulge) the
// points a map's outline takes there are kept too, so that a stored contour
// is mapped along its arcs, not on their chords; none when the arcs would
// need more points than an outline may have (refusal then says why). The z
// coordinates are not used.
QVector<ContourPoint> contourPointsOfPolyline(const NcDbPolyline& polyline, QString* refusal = nullptr);
