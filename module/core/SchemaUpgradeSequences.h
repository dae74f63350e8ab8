#pragma once

#include "core/SchemaUpgradeStep.h"

namespace schemaupgrade {

// No user changes a sequence of the project (setval would reset the row
// versions that shared editing relies on, and is not logged): users keep
// taking and reading next values, as the tables' defaults do.
Step sequenceRightsStep();

} // namespace schemaupgrade
