#pragma once

#include "core/SchemaUpgradeStep.h"

namespace schemaupgrade {

// Two hosts storing a position's first drawing at once each inserted a
// row; a position with two rows could no longer be made current. The
// newest row stays the position's drawing; the others are set aside
// whole in positions_files_duplicates, where they can be taken back.
Step drawingPerPositionStep();

} // namespace schemaupgrade
