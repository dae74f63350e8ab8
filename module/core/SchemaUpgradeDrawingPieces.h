#pragma once

#include "core/SchemaUpgradeStep.h"

namespace schemaupgrade {

// A position's drawing is stored through positions_files_store in pieces
// (COPY), so that the program never holds a second copy of it; whoever may
// store drawings may write it.
Step drawingPiecesStep();

} // namespace schemaupgrade
