/*
 * Prepares what a host run needs: database rows for one position, a project file pointing at the
 * test database and folders, and a stored password. The usual order is insertHostPosition, then
 * writeHostProject with the id it returned. The overload taking ids builds its data through
 * hostProjectData and passes it to the one that writes.
 */
#include "support/HostProject.h"

#include "core/PgPassFile.h"
#include "core/ProjectContext.h"
#include "support/ScopedPassFile.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>

int insertHostPosition(TestDatabase& db)
{
    // Each insert returns the id that the next one refers to, so the rows go in from project down
    // to position.
    const QString project = db.scalar("INSERT INTO projects (name) VALUES ('Проект') RETURNING project_id");
    const QString object =
        db.scalar(QStringLiteral("INSERT INTO objects (project_id, object) VALUES (%1, 'О') RETURNING object_id").arg(project));
    const QString sub = db.scalar(
        QStringLiteral("INSERT INTO subobjects (object_id, subobject) VALUES (%1, 'П') RETURNING subobject_id").arg(object));
    return db.scalar(QStringLiteral("INSERT INTO positions (subobject_id, position) VALUES (%1, 'Позиция') "
                                    "RETURNING position_id")
                         .arg(sub))
        .toInt();
}

QString writeHostProject(TestDatabase& db, const QString& folder, ProjectFileData d)
{
    const QDir dir(folder);
    for (const char* sub : {"work", "tmp", "templates"})
        dir.mkpath(QLatin1String(sub));
    // These paths and the connection replace whatever the caller set in its copy of the data.
    d.workDir = dir.filePath(QStringLiteral("work"));
    d.tempDir = dir.filePath(QStringLiteral("tmp"));
    d.templateDir = dir.filePath(QStringLiteral("templates"));
    d.sqlHost = db.srv().host;
    d.sqlPort = db.srv().port;
    d.sqlDatabase = db.name();
    d.sqlUser = db.srv().user;
    const QString project = dir.filePath(QStringLiteral("p.velka"));
    QFile f(project);
    if (!f.open(QIODevice::WriteOnly) || f.write(projectfile::write(d)) <= 0)
        return QString();
    // Closed before returning, so the whole file is on disk when the host opens it.
    f.close();
    // store is given no path; this object, alive during the call, stands for the pass file in the
    // folder.
    const ScopedPassFile passFile(dir.filePath(QStringLiteral("pgpass")));
    return pgpass::store(db.srv().host, db.srv().port, db.name(), db.srv().user, db.srv().password) ? project
                                                                                                      : QString();
}

ProjectFileData hostProjectData(int positionId)
{
    ProjectFileData d;
    d.positionId = positionId;
    // The numbering comes from a default-constructed context, so tests follow the module's
    // defaults.
    d.enumerators = ProjectContext().DefaultEnumerators;
    return d;
}

QString writeHostProject(TestDatabase& db, const QString& folder, int positionId, int baseCycleId, int currentCycleId)
{
    ProjectFileData d = hostProjectData(positionId);
    d.baseCycleId = baseCycleId;
    d.currentCycleId = currentCycleId;
    return writeHostProject(db, folder, d);
}
