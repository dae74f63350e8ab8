#pragma once

// What the host's own drawing commands (PLINE, LINE, ERASE, MOVE) do to a drawing, and the undo
// journal of those edits (UNDO, U). Works on the model space of the drawing given; the
// commands only ask for points and pass them here.

#include "NcDbDrawingForgetter.h"
#include "NcDbObjectId.h"
#include "NcGePoint.h"

#include <QString>

#include <vector>

class NcDbDatabase;
class NcDbEntity;

namespace DrawingEdits {

// Appends a new entity to the model space with the drawing's defaults (current layer, colour by
// layer); null id (and the entity deleted) when it cannot be appended.
NcDbObjectId appendToModelSpace(NcDbDatabase* db, NcDbEntity* entity);
// Model-space entities whose extents lie wholly inside the rectangle of two corners (the
// selection by window), in drawing order.
std::vector<NcDbObjectId> entitiesInside(NcDbDatabase* db, const NcGePoint3d& corner1, const NcGePoint3d& corner2);
// Erases the entities; gives those erased (one on a locked layer or already erased is left).
std::vector<NcDbObjectId> erase(const std::vector<NcDbObjectId>& ids);
// Moves the entities by a displacement; gives those moved.
std::vector<NcDbObjectId> move(const std::vector<NcDbObjectId>& ids, const NcGeVector3d& by);
// The object snap: the end point of a line, arc or polyline segment, or the insertion point of a
// block reference, nearest to the point within the tolerance (model space). False when none.
bool snapPoint(NcDbDatabase* db, const NcGePoint3d& at, double tolerance, NcGePoint3d* snapped);

} // namespace DrawingEdits

// The host's edits that UNDO takes back, newest last, kept per drawing until the drawing is
// destroyed.
class DrawingUndoJournal {
public:
    struct Step {
        QString command;                    // "PLINE", "ERASE"...
        NcDbDatabase* db = nullptr;
        std::vector<NcDbObjectId> created;  // erased again by the undo
        std::vector<NcDbObjectId> erased;   // brought back
        std::vector<NcDbObjectId> moved;    // moved back by -displacement
        NcGeVector3d displacement;
        // A command the journal cannot take back changed the drawing here (a module's command,
        // whose drawing changes go with rows of its own): undoing stops at it.
        bool barrier = false;
    };

    // Records an edit; one that changed nothing is not kept.
    void record(const Step& step);
    // Takes back the newest edit of the drawing; false when it has none, or when the newest is a
    // barrier (`*barrier` set; it stays, so that no later undo passes it). The command's name in
    // `command`.
    bool undo(NcDbDatabase* db, QString* command, bool* barrier = nullptr);
    int count(const NcDbDatabase* db) const;

private:
    void forget(const NcDbDatabase* db);

    std::vector<Step> m_steps;
    NcDbDrawingForgetter m_forgetter{[this](const NcDbDatabase* gone) { forget(gone); }};
};
