#pragma once

#include "core/SchemaUpgradeStep.h"

namespace schemaupgrade {

// A held drawing and its kept copies survive every statement a writer can
// run: a position whose drawing another live session holds is not deleted
// (nor anything above it with it), a stored drawing deleted with its position
// is kept, kept copies belong to no cascade, only the server writes them and
// the newest ten of a position stay.
Step keptDrawingsStep();

} // namespace schemaupgrade
