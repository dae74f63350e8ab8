#include "core/ProjectContext.h"

#include "core/HostOutput.h"
#include "core/PgPassFile.h"
#include "core/ProjectChoices.h"
#include "core/ProjectFile.h"
#include "core/WholeFile.h"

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
    // Written whole or not at all: a full disk leaves the previous file as it
    // was instead of an empty one.
    QString reason;
    if (wholefile::write(ProjectFilePath, projectfile::write(projectfile::fromContext(*this)), &reason))
        return true;
    hostPrint(wholefile::withReason(QStringLiteral("\nНе удалось записать файл проекта %1").arg(ProjectFilePath), reason)
              + QLatin1Char('\n'));
    return false;
}

void keepProjectChoices()
{
    ProjectContext& ctx = projectContext();
    if (!ctx.ProjectFilePath.isEmpty())
        ctx.saveProjectFile();
}
