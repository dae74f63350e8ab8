#pragma once

#include "core/SchemaUpgradeStep.h"

namespace schemaupgrade {

// What an owner of the project granted to PUBLIC (every login role of the
// server: connecting to the project, its tables, creating in its schema) is
// taken back, whoever granted it; the project reaches only the users it was
// given to. PostGIS's own tables keep what the extension grants.
Step publicGrantsStep();

} // namespace schemaupgrade
