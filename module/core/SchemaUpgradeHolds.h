#pragma once

#include "core/SchemaUpgradeStep.h"

namespace schemaupgrade {

// One writer of a position's drawing at a time (the holds table), the person
// and computer behind a logged row change (a store's included), and stored
// drawings that a replace took out of the way kept whole.
Step drawingHoldsStep();

} // namespace schemaupgrade
