#pragma once

#include <QPointF>
#include <QStringList>
#include <QString>
#include <QVector>

class NcDbDatabase;
class NcDbEntity;

// The plan geometry of the drawing as point lists, one per line, polyline,
// arc and circle of model space, the way the PostGIS table keeps it.
using PointList = QVector<QPointF>;

// A bound on the points of one curve, so that damaged parameters or a huge circle
// can neither loop forever nor exhaust memory.
constexpr int kMaxStepsPerCurve = 1000000;

// The choice of every layer in the layer dialog.
QString allLayersText();

// The points of one entity; false (nothing added) for any kind not exported.
bool sampleEntity(const NcDbEntity* entity, PointList& points);

// The entities of model space on the layer (every layer for allLayersText()),
// in iterator order.
QVector<PointList> collectDrawingGeometry(NcDbDatabase* db, const QString& layer);

// "INSERT INTO geometries (geom) VALUES (ST_GeomFromText('LINESTRING(x y, …)', 9999));"
// with three decimals.
QString geometryInsertStatement(const PointList& points);
