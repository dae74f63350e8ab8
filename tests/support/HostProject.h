#pragma once

#include "core/ProjectFile.h"

#include <QString>

class TestDatabase;

// The rows a project of one position stands on: the project "Проект", its
// object "О", subobject "П" and position "Позиция"; the position's id.
int insertHostPosition(TestDatabase& db);

// A project of the test database for runs of the real host program: the
// folders "work", "tmp" and "templates" and the project file "p.velka" in
// `folder`, and the password in the folder's "pgpass", where runHostScript
// points libpq. The connection and the folders are filled into `d`, the rest
// is kept. Empty when a file cannot be written.
QString writeHostProject(TestDatabase& db, const QString& folder, ProjectFileData d);

// The values of a new project with the position current and the default
// element numbering, for callers that change some of them.
ProjectFileData hostProjectData(int positionId);

// The usual case: position `positionId` current, the cycles as given.
QString writeHostProject(TestDatabase& db, const QString& folder, int positionId, int baseCycleId = -1,
                         int currentCycleId = -1);
