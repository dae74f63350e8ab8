#pragma once

#include "core/SchemaUpgradeStep.h"

namespace schemaupgrade {

// What a user could plant on the project's tables to run as whoever writes
// them (an administrator's upgrade included): a trigger that does not call
// the project's own function (a server's own trigger function given a user's
// arguments stops every write), or whose condition calls what is not the
// project's or the server's, a rule, a policy and row security, a
// default or check calling a function not the project's own. The step removes
// them before any other step writes a row, naming each; a user who may not
// remove them upgrades nothing until the administrator has.
Step plantedCodeStep();

} // namespace schemaupgrade
