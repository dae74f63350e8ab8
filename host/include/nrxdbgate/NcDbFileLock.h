#pragma once

#include <QString>

// Who holds a drawing file open for writing in another live process, in the
// lock file's words ("пользователь U на компьютере H (процесс P)"); empty when
// no other process does. A caller about to write the file itself must not
// write it then: its holder saves over it.
QString ncdbDrawingFileHolder(const QString& path);
