#pragma once

#include <QString>

// Who did something, as the user reads it: the database role, which the
// server vouches for and several engineers may share, and beside it the
// person behind it as the session named itself, which any program may name as
// it likes (the module's sessions are "Velka <user of the computer>@<computer>",
// see sql::applicationName): shown as that program's claim.
//   "velka (по словам его программы: ivanov, компьютер pc-1)"; "velka (по
//   словам его программы: psql)" for another program; "velka" when the
//   session named nothing.
QString personText(const QString& role, const QString& applicationName);
