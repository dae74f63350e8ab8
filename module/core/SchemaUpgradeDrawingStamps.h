#pragma once

#include "core/SchemaUpgradeStep.h"

namespace schemaupgrade {

// A database of the version that stamped a stored drawing in columns of its
// own (stored_by, stored_from, stored_at) loses them and their trigger: who
// stored a drawing, from which computer and when is the audit log's, which
// that version logged with every store too.
Step drawingStampsStep();

} // namespace schemaupgrade
