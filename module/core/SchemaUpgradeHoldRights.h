#pragma once

#include "core/SchemaUpgradeStep.h"

namespace schemaupgrade {

// A hold on a position's drawing is a row only the position's writers may
// write, stamped by the server with the session that holds it; a live
// session's hold is taken over only by the administrator or the project's
// owner. Who stored and who replaced a drawing is stamped by the server too,
// and kept copies of replaced drawings go only by the administrator or owner.
Step drawingHoldRightsStep();


} // namespace schemaupgrade
