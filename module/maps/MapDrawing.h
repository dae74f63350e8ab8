#pragma once

#include <QString>
#include <QStringList>

// Output layers of maps and profiles are chosen among the layers of the
// drawing and never created: true when the working drawing has the layer,
// which is then unlocked for drawing.
bool unlockExistingLayer(const QString& layer);

class NcDbDatabase;

// The names of the working drawing's layers in layer-table order, erased ones left out.
QStringList drawingLayerNames();
// The same for a given drawing (none without one).
QStringList layerNamesOf(NcDbDatabase* db);

#include "NcDbObject.h"

// The angle of the current user coordinate system's X axis from the world X
// axis (radians); 0 when the host cannot give the system.
double currentUcsAngle();

// Puts the entities beneath everything else in model space's draw order.
void moveToBottomOfDrawOrder(const NcDbObjectIdArray& ids);

// Turns the entities about the world Z axis through the base point by the
// current UCS's X-axis angle; an entity that cannot be opened is skipped.
void rotateEntitiesToUcs(const NcDbObjectIdArray& ids, const NcGePoint3d& base);

// Asks for the insertion point of a profile ("Точка вставки профиля:") and gives
// it in world coordinates (as entered when the conversion fails); false, with
// the message, when none is given.
bool askProfileInsertionPoint(NcGePoint3d& point);
