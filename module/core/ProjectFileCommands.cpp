#include "core/ProjectFileCommands.h"

#include "core/HostOutput.h"
#include "core/ProjectContext.h"
#include "core/ProjectFile.h"

#include <QDir>

namespace {

// The commands say what was written where; the other saves stay quiet.
void saveAndSay(ProjectContext& ctx)
{
    if (ctx.saveProjectFile())
        hostPrint(QStringLiteral("\nПроект сохранен: %1\n").arg(QDir::toNativeSeparators(ctx.ProjectFilePath)));
}

} // namespace

void cmdSaveProject()
{
    saveAndSay(projectContext());
}

void cmdSaveProjectAs()
{
    ProjectContext& ctx = projectContext();
    const QString path = projectfile::askSavePath(ctx.ProjectFilePath);
    if (path.isEmpty())
        return;
    ctx.ProjectFilePath = path;
    saveAndSay(ctx);
}
