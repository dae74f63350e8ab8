#pragma once

#include "core/SchemaUpgradeStep.h"

namespace schemaupgrade {

// Schemas the project did not create (a former owner of the database made
// them, a view of his named like a project table among them) are dropped
// with what they hold: nobody's search path or query reaches them again.
Step foreignSchemasStep();

} // namespace schemaupgrade
