#pragma once

#include "core/SchemaUpgradeStep.h"

namespace schemaupgrade {

// The audit logs a digest of each binary value beside its size, so that a
// drawing replaced by another of the same size shows in the log.
Step auditDigestStep();

} // namespace schemaupgrade
