#pragma once

#include "core/SchemaUpgradeStep.h"

namespace schemaupgrade {

// A project database that an earlier version handed to a user ("Сделать
// владельцем") goes back to the server's administrator, with every setting
// its owner left in it (for the database, and for themselves there); the
// former owner stays the project's owner: full rights they may pass on.
Step databaseOwnerStep();

} // namespace schemaupgrade
