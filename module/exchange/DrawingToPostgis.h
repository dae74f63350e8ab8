#pragma once

#include "exchange/DrawingGeometry.h"

#include <libpq-fe.h>

// Writes the point lists into the table geometries in one transaction, each
// insert in a savepoint of its own; a refused list is reported and the rest
// is written. With truncateFirst the table is emptied first, in the same
// transaction. Prints as the command does, ending with how many lists were
// written of how many; true when the transaction was committed.
bool writeGeometries(PGconn* conn, const QVector<PointList>& lists, bool truncateFirst);

// The command VELKA_DWG_TO_PG.
void cmdDrawingToPostgis();
