#pragma once

#include <QString>

// Who did something, as the user reads it: the database role, which several
// engineers may share, and the person behind it as the session named itself
// (the module's sessions are "Velka <user of the computer>@<computer>", see
// sql::applicationName).
//   "velka (ivanov, компьютер pc-1)"; "velka (psql)" for another program;
//   "velka" when the session named nothing.
QString personText(const QString& role, const QString& applicationName);
