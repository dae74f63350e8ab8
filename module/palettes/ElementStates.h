#pragma once

#include "palettes/ManagerKinds.h"

#include <QString>
#include <libpq-fe.h>

// An element's state follows its latest inspection sheet (the sheet whose
// cycle starts last).

// Sets the element's state from its latest sheet, or to the default state
// without one; for a thermometric well also its depth and height. Returns
// the new state id, or the default state when no row was updated.
QString recomputeElementState(PGconn* conn, const ManagerKind& kind, int elementId, const QString& defaultStateId);

// Sets the state of every element of the kind in the whole database from its
// latest sheet, 'exist' without one. False with the server's message.
bool recomputeKindStates(PGconn* conn, const ManagerKind& kind, QString* error = nullptr);
