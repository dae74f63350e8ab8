#pragma once

#include "core/SchemaUpgradeStep.h"

namespace schemaupgrade {

// One name for each element of a kind on a position, as the import and the
// element dialogs expect it; a name two elements shared stays with the oldest.
Step elementNamesStep();

} // namespace schemaupgrade
