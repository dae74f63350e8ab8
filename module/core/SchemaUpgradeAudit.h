#pragma once

#include "core/SchemaUpgradeStep.h"

namespace schemaupgrade {

// The audit logs binary columns as their size without spelling out their
// bytes first: a stored drawing of a large position was logged in seconds,
// and one over 128 MB could not be stored at all.
Step binaryAuditStep();

} // namespace schemaupgrade
