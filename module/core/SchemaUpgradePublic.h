#pragma once

#include "core/SchemaUpgradeStep.h"

#include <QString>

namespace schemaupgrade {

// Only the project's users connect to its database, and no one makes
// temporary tables in it (the module makes none): every login role of the
// server could otherwise read the whole catalogue and fill the disk with
// temporary tables. The roles that hold rights on the project's tables keep
// connecting.
Step publicRightsStep();

// Creating large objects taken from everyone but the server's
// administrators, in the database the statement runs in (no table right
// limits them).
QString largeObjectsRevoke();
// The same, as one statement a session sends on its own: sessions taking the
// rights back at once (two administrators, two hosts) take turns, as the
// server updates the functions' rows without waiting for each other ("tuple
// concurrently updated").
QString largeObjectsRevokeInTurn();

} // namespace schemaupgrade
