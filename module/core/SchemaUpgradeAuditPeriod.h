#pragma once

#include "core/SchemaUpgradeStep.h"

namespace schemaupgrade {

// The audit log's rows of a period are read in pages, in the order of their
// change time and key, through one index on both (it replaces the index on
// the time alone, which served the same reads).
Step auditPeriodStep();

} // namespace schemaupgrade
