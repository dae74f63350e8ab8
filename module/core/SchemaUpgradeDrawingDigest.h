#pragma once

#include "core/SchemaUpgradeStep.h"

namespace schemaupgrade {

// The digest of each stored position drawing, kept by the server beside it
// whoever writes it, so that a load finds an unchanged working file without
// fetching the drawing.
Step storedDrawingDigestStep();

} // namespace schemaupgrade
