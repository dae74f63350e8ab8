#pragma once

#include <QString>
#include <QStringList>

#include <memory>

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

class NcDbBlockTableRecord;
class NcDbEntity;

class NcDbHatch;

// A new solid, non-associative hatch of the plan (normal Z, elevation 0,
// normal island style), without loops: the caller appends them.
NcDbHatch* newSolidHatch();

// Appends the entity to the open space, closes it and adds its id to ids; an
// entity the space refuses is deleted.
void appendToSpace(NcDbBlockTableRecord* space, NcDbEntity* entity, NcDbObjectIdArray& ids);

// Puts the entities beneath everything else in model space's draw order.
void moveToBottomOfDrawOrder(const NcDbObjectIdArray& ids);
// Puts a new map (its hatches, then what goes over them: backings, iso-lines) beneath everything else
// in model space's draw order but the hatches and the earlier maps already at its bottom (the
// entities of the groups "VELKA_HATCH_…"): the newest map shows over the earlier ones, their
// iso-lines included.
void moveAboveBottomHatches(const NcDbObjectIdArray& ids);

// Turns the entities about the world Z axis through the base point by the
// current UCS's X-axis angle; an entity that cannot be opened is skipped.
void rotateEntitiesToUcs(const NcDbObjectIdArray& ids, const NcGePoint3d& base);

// False, with "Отсутствует открытый чертеж." on the command line, when no drawing is open.
bool drawingOpen();

class NcDbPolyline;

// What the user answered to a prompt for a line.
enum class EntityPick {
    Escaped,   // no entity picked
    Unnamed,   // a pick the drawing names no object for
    Picked     // an entity; the polyline when it is one
};
// Asks for an entity with the prompt; when it is a lightweight polyline,
// *polyline is that polyline open for read (the caller closes it), else null.
EntityPick pickPolyline(const wchar_t* prompt, NcDbPolyline** polyline);
// Asks for a map's outline with the prompt: a light or a heavy 2D polyline,
// its arcs kept, or a circle (made a closed polyline of two half circles).
// *outline gets a copy, on the picked entity's layer; the command line says
// why another entity is not taken, and *outline is then empty. A hatch is
// refused in words and the outline asked again.
EntityPick pickOutline(const wchar_t* prompt, std::unique_ptr<NcDbPolyline>* outline);
// The outline of the entity as pickOutline takes it: a copy of a light polyline, the shape of a heavy
// 2D polyline, a circle made a closed polyline of two half circles, each on the entity's layer; null
// for any other entity or one that cannot be opened.
std::unique_ptr<NcDbPolyline> outlinePolyline(const NcDbObjectId& id);

// Asks for the insertion point of a profile ("Точка вставки профиля:") and gives
// it in world coordinates (as entered when the conversion fails); false, with
// the message, when none is given.
bool askProfileInsertionPoint(NcGePoint3d& point);
