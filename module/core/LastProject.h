#pragma once

#include <QString>

// The project file last opened on this computer by this user, kept in the
// user's settings, so that the next start can offer it.
void rememberLastProject(const QString& path);
// The file, or an empty text when none was opened or it is gone.
QString lastProject();
// At the module's start: names the last project and how to open it on the
// command line (nothing when there is none).
void offerLastProject();
