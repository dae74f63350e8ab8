#pragma once

// Line types drawn as the drawing defines them: the dashes, gaps and dots of each line type's
// pattern (its file's groups 49), laid along what an entity draws from its start.

#include <QPointF>
#include <QPolygonF>
#include <QString>

#include <unordered_map>
#include <vector>

class NcDbDatabase;
class NcDbEntity;

// A pattern's elements in drawing units: a dash when positive, a gap when negative, a dot when 0.
// None for a continuous line type.
using LinetypePattern = std::vector<double>;

// The drawing's line types with a pattern, by name in capitals.
std::unordered_map<QString, LinetypePattern> linetypePatterns(const NcDbDatabase* db);

// The entity's own line type scale (its group 48), 1 when it has none.
double entityLinetypeScale(const NcDbEntity* e);

// What a polyline (on the screen) draws in the pattern, its elements `scale` pixels for a unit:
// each dash as a polyline, each dot as a point. False (nothing given) where the pattern would draw
// a continuous line on the screen: none, its repeat under a few pixels, or more dashes than a view
// shows.
bool dashedPieces(const QPolygonF& line, const LinetypePattern& pattern, double scale, std::vector<QPolygonF>* dashes,
                  std::vector<QPointF>* dots);
