#pragma once

#include "projects/ItemData.h"

#include <QList>
#include <QString>

// Draws the stored geometry of a position into the active drawing on its
// current layer, in this order: contours, deformation profiles, temperature
// profiles, each only when asked for. Without a current document it prints
// "Нет активного документа" and draws nothing.
void drawPositionGeometry(int positionId, bool deformationProfiles, bool thermalProfiles, bool contours);

// The positions below a project-tree item. A position (level 3) is appended
// to the list as it is; for a subobject, object or project (levels 2, 1, 0)
// the list is replaced by the positions found when the query returns rows,
// and left as it was otherwise. Any other level leaves the list alone.
void positionsOfScope(const ItemData& item, QList<int>& positionIds);

// Runs a query on the project connection; when it returns rows, the list is
// replaced by column 0 of every row read as an int. A failed query or one
// without rows leaves the list unchanged.
void appendPositionIds(const QString& query, QList<int>& positionIds);
