#include "core/ProjectFileCommands.h"

#include "core/ProjectContext.h"
#include "core/ProjectFile.h"

void cmdSaveProject()
{
    projectContext().saveProjectFile();
}

void cmdSaveProjectAs()
{
    ProjectContext& ctx = projectContext();
    const QString path = projectfile::askSavePath(ctx.ProjectFilePath);
    if (path.isEmpty())
        return;
    ctx.ProjectFilePath = path;
    ctx.saveProjectFile();
}
