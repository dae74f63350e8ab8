#pragma once

#include "core/SchemaUpgradeStep.h"

namespace schemaupgrade {

// The project's functions that name tables and PostGIS's functions without
// their schema resolve them through a path of their own, whatever the path
// of the session calling them.
Step functionPathsStep();

} // namespace schemaupgrade
