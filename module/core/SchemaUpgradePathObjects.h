#pragma once

#include "core/SchemaUpgradeStep.h"

namespace schemaupgrade {

// What a user could leave in schema public, the schema every project name
// resolves through, to run as whoever names it: a function, procedure or
// aggregate, an operator (one for the exact types of a comparison wins over
// the system's own), a type, a cast calling a function of his, a table or view
// with a name the project uses or will use, an extension he made there (a
// trusted one needs no administrator). Each is his whatever extension he
// made it a member of: the step first takes every object of a user's out of
// every extension, then moves each to a schema of the administrator's that
// no user may use ("public_of_<owner>"), his extensions whole with what their
// scripts made (one that cannot move is dropped, nothing of his in it any
// more), drops the casts (they hold no data), names each, gives schema public
// to the administrator and takes back every other role's right to create in
// it. Only an administrator (a superuser) may: anyone else's load is refused
// and waits for him. It runs before any other step and before any question
// that names a project object; its own statements resolve nothing outside
// pg_catalog.
Step pathObjectsStep();

} // namespace schemaupgrade
