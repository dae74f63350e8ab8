#pragma once

// The outline a polyline draws, as the maps take it: its vertices, and along each of its arcs (a
// vertex with a bulge) points close enough that no chord between them lies farther than half the
// stored precision from the arc. A mark inside the arc then lies inside the chords or within the
// stored precision of them, which counts as inside (core/PointInPolygon.h).

#include "mcgel/NcGePoint.h"

#include <QString>

class NcDbPolyline;

struct PolylineOutline {
    NcGePoint3dArray points;
    // Why the polyline was not taken (its arcs would need more points than an outline may have);
    // empty when it was.
    QString refusal;
};

// The most points the arcs of one outline may add.
constexpr int kMaxOutlineArcPoints = 200000;

PolylineOutline polylineOutline(const NcDbPolyline& polyline);

// How many chords replace an arc of the angle (radians, either sign) over the chord's length.
int arcChordCount(double angle, double chord);
// How many chords replace the segment from vertex i: an arc's count, 1 for a straight segment and
// for the last vertex of an open polyline.
int arcChordCountAt(const NcDbPolyline& polyline, unsigned i);
