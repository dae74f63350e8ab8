#pragma once

#include "core/SchemaUpgradeStep.h"

namespace schemaupgrade {

// Users' rights as the administration dialog now gives them, mended in an
// older project database: no CREATE on the database and no TRUNCATE for any
// user, no one but its owner calls the audit function, which logs the table's
// schema and nothing for a table outside public, and no user creates large
// objects.
Step usersRightsStep();

} // namespace schemaupgrade
