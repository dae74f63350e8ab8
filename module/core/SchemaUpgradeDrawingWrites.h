#pragma once

#include "core/SchemaUpgradeStep.h"

namespace schemaupgrade {

// The hold on a position's drawing kept by the server: only the holding
// session writes the drawing, and a stored drawing deleted or written over by
// another session is kept in positions_files_replaced whoever did it.
Step heldDrawingWritesStep();

} // namespace schemaupgrade
