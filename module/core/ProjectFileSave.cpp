#include "core/ProjectContext.h"

#include "core/HostOutput.h"
#include "core/PgPassFile.h"
#include "core/ProjectFile.h"

#include <QSaveFile>

bool ProjectContext::saveProjectFile()
{
    if (ProjectFilePath.isEmpty())
        ProjectFilePath = projectfile::askSavePath(ProjectFilePath);
    projectfile::useUtf8Locale();
    if (ProjectFilePath.isEmpty())
        return false;
    // The password goes to libpq's password file first: the project file
    // written below no longer carries it.
    if (!SQLPass.isEmpty() && !pgpass::store(SQLHost, SQLPort, SQLDatabase, SQLUser, SQLPass))
        hostPrint(QStringLiteral("\nНе удалось сохранить пароль в файле %1\n").arg(pgpass::filePath()));
    QSaveFile file(ProjectFilePath);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(projectfile::write(projectfile::fromContext(*this)));
    return file.commit();
}
