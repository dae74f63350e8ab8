#pragma once

#include "core/SchemaUpgradeStep.h"

namespace schemaupgrade {

// The audit's switch as a row only administrators write (databases of the
// first versions read a database setting any owner could change), and a
// TRUNCATE of every table logged. It comes first: every later step's audit
// reads the switch.
Step auditSwitchStep();

} // namespace schemaupgrade
