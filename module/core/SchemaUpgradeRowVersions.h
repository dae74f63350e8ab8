#pragma once

#include "core/SchemaUpgradeStep.h"

namespace schemaupgrade {

// A row version on every element row, bumped by the server on each change,
// by which a user's save does not overwrite what another saved meanwhile.
Step elementRowVersionsStep();

} // namespace schemaupgrade
