#pragma once

#include "core/SchemaUpgradeStep.h"

namespace schemaupgrade {

// The counts of every position (positions_counts) are read in one pass over
// each counted table instead of ten lookups a position.
Step positionCountsStep();

} // namespace schemaupgrade
