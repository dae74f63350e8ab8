#pragma once

#include <QString>

// The one line an import prints when the server connection is gone before it
// could commit: nothing of it is in the database, and how to go on. `reason`
// is the server's or libpq's message.
QString importLostConnectionText(const QString& reason);
