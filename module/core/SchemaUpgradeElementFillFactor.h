#pragma once

#include "core/SchemaUpgradeStep.h"

namespace schemaupgrade {

// Element pages are filled to half, so that a write moving every mark of a
// page keeps the new row versions on it without new index entries; pages
// already full get the room as they are written anew.
Step elementFillFactorStep();

} // namespace schemaupgrade
