#pragma once

#include "core/SchemaUpgradeStep.h"

namespace schemaupgrade {

// Element tables fill their pages whole: a database made (or upgraded) while
// they were filled to half, which made imports into large positions dearer,
// gets the default back. Nothing is rewritten: pages fill as rows come.
Step elementPagesStep();

} // namespace schemaupgrade
