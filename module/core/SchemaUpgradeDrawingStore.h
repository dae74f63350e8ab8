#pragma once

#include "core/SchemaUpgradeStep.h"

namespace schemaupgrade {

// A drawing's store costs about what sending its bytes does: the writer names
// the digest of the drawing it stores, which the server checks (a writer that
// does not name it, an older host's, gets it computed), and positions_files
// is logged row by row, its bytes read in place instead of copied into the
// statement's transition tables.
Step drawingStoreStep();

} // namespace schemaupgrade
