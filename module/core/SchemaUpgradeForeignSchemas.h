#pragma once

#include "core/SchemaUpgradeStep.h"

namespace schemaupgrade {

// Schemas the project did not create (a former owner of the database made
// them, a view of his named like a project table among them) are moved out
// of reach with what they hold, never dropped: renamed, every right on them
// taken back, handed to the administrator; nobody's search path or query
// reaches them again, and the administrator may give them back.
Step foreignSchemasStep();

} // namespace schemaupgrade
