#pragma once

#include "core/SchemaUpgradeStep.h"

namespace schemaupgrade {

// The audit logs the rows of a statement all at once (three statement
// triggers a table in place of its row trigger), so that a bulk write costs
// little more than without it; the log's rows stay as they were.
Step auditStatementsStep();

} // namespace schemaupgrade
