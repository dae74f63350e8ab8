#pragma once

#include <QString>

// The one line a command prints when it finds no connection to the database
// of the project at host:port (ProjectContext::checkConnectionOr prints it):
// the text as given, its line breaks kept around the whole, then that the
// command wrote nothing and what to do before running it again.
QString noConnectionText(const QString& missing, const QString& host, const QString& port);
