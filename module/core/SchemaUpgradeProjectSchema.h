#pragma once

#include "core/SchemaUpgradeStep.h"

namespace schemaupgrade {

// Schema public holds the project's tables. In a database PostgreSQL 15 made
// it belongs to pg_database_owner, that is to whoever owns the database, who
// could create in it and drop what it holds: it is given to the
// administrator, never dropped.
Step projectSchemaOwnerStep();

} // namespace schemaupgrade
