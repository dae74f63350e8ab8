#pragma once

#include "nrxdbgate/NrxDbGate.h"

#include <QByteArray>
#include <QString>
#include <QVector>
#include <functional>

class TestDatabase;

// Drawings that tests store as a position's drawing (positions_files) for runs
// of the host program, and what they read back from saved DXF files.

// A layer of that name, added when the drawing has none.
void addLayer(NcDbDatabase* db, const QString& name);
// A light polyline through the points in model space, on the layer (made when
// missing; the current layer when empty).
NcDbObjectId addPolyline(NcDbDatabase* db, const QVector<NcGePoint2d>& points, const QString& layer = QString(),
                         bool closed = false);

// A new drawing, made the working drawing while `draw` fills it, saved as DXF
// at `dxfPath` and stored as the position's drawing. False when the save or
// the insert fails.
bool storePositionDrawing(TestDatabase& db, int positionId, const QString& dxfPath,
                          const std::function<void(NcDbDatabase*)>& draw);

QByteArray readFileBytes(const QString& path);
// The entities of a saved drawing as the host reads it back and dumps them;
// false when it cannot be read.
bool dumpSavedDrawing(const QString& path, QString* entities);
// The handle of the first light polyline in a saved DXF file, on the layer
// when one is given.
QString dxfPolylineHandle(const QString& path, const QString& layer = QString());
// The handle of the first entity of the type ("CIRCLE", "POLYLINE") in a saved
// DXF file, on the layer when one is given; with `nth`, of the one after the
// first nth such entities.
QString dxfEntityHandle(const QString& path, const QString& type, const QString& layer = QString(), int nth = 0);
