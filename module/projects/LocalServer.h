#pragma once

#include <QString>

// The private PostgreSQL server that scripts/run starts for the user: its
// state folder holds the port ("pgport"), the login ("pguser"), the password
// ("pgpassword") and the cluster ("pg", with postmaster.pid while it runs).
namespace localServer {

struct Login
{
    QString host, port, user, password;
};

// VELKA_STATE_DIR when set; else /var/lib/velka for root, else
// $XDG_DATA_HOME/velka or ~/.local/share/velka, as scripts/run decides.
QString stateFolder();

// The server of that folder when it runs: its postmaster.pid names a live
// process listening on the port of "pgport". False when there is none; the
// password stays empty when its file cannot be read.
bool findRunning(const QString& stateFolder, Login* login);

} // namespace localServer
