#pragma once

#include "core/SchemaUpgradeStep.h"

namespace schemaupgrade {

// A store of the drawing that is stored already writes nothing, and the
// drawings are compressed with lz4 where the server has it.
Step unchangedDrawingsStep();

} // namespace schemaupgrade
