#pragma once

#include "nrxdbgate/NcDbObjectId.h"
#include "nrxdbgate/ncdb.h"

#include <QtGlobal>

class NcDbEntity;
class NcGePoint3d;

// Marks of the synchronisation commands: circles and crosses around element
// points on the layer "VELKA_ERROR_SYNC" (colour 1) of the working drawing.
// The layer stays locked between marks so that they are not picked by accident.

extern const wchar_t* const kErrorSyncLayer;

// Creates the layer (colour 1, unlocked) when the working drawing lacks it.
void ensureErrorSyncLayer();
// A circle with normal (0, 0, 1) centred on the point.
void markErrorCircle(const NcGePoint3d& point, double radius);

// While one lives, the circles drawn leave the error layer unlocked until it ends: a run that
// draws a circle for each of thousands of elements unlocks and locks the layer once, not once a
// circle. Runs nest; the outermost one locks the layer again.
class ErrorCircleRun
{
public:
    ErrorCircleRun();
    ~ErrorCircleRun();
    Q_DISABLE_COPY(ErrorCircleRun)
};
// Two lines at elevation 0 through (x, y), half-width sqrt(size): the rising
// one first, then the falling one.
void markErrorCross(const NcGePoint3d& point, double size);

// The combinations of the drawing-to-database analysis.
void markNotInDatabase(const NcGePoint3d& point);   // cross 5
void markNotInPosition(const NcGePoint3d& point);   // cross 5, circle 5
void markDuplicateName(const NcGePoint3d& point);   // circles 5, 5.5
void markDuplicateId(const NcGePoint3d& point);     // circles 5, 5.5, 6

// Erases every entity on the error layer (unlocking it meanwhile).
void clearErrorSyncLayer();

// Appends a new entity to the working drawing's model space and closes it;
// the drawing status (eOk on success). After success the entity belongs to the
// drawing; after a failure it stays with the caller, who deletes it.
Nc::ErrorStatus appendToModelSpace(NcDbEntity* entity, NcDbObjectId& id);
