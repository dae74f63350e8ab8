#pragma once

#include "nrxdbgate/NcDbObjectId.h"

#include <QString>

class ElementRecord;

// Redraws an inspector page's element once its row is written: while the
// type stays `ownCode` the reference is rewritten in place, else it is
// replaced by the new kind's block and *newBlock takes the new reference
// (it starts as `blockId`). False when the drawing did not take the change.
bool redrawInspectedElement(const NcDbObjectId& blockId, ElementRecord& changed, const QString& typeId,
                            const QString& ownCode, int elementId, NcDbObjectId* newBlock);
