/*
 * Gives the report engine callbacks instead of values: each call reads the project context afresh,
 * so a project or position chosen after the installation is seen without installing again. It can
 * therefore run in loadModule before any project is open.
 */
#include "app/ReportEnvironmentSetup.h"

#include "core/HostOutput.h"
#include "core/ProjectContext.h"
#include "docx/ReportEnvironment.h"

void installReportEnvironment()
{
    ReportEnvironment::setTemplateFolderProvider([] { return projectContext().TemplateDir; });
    ReportEnvironment::setProjectInfoProvider([] {
        const ProjectContext& ctx = projectContext();
        ReportProjectInfo info;
        info.projectName = ctx.ProjectName;
        info.projectCode = ctx.ProjectCode;
        info.projectOwner = ctx.ProjectOwner;
        info.projectLocation = ctx.ProjectLocation;
        info.objectName = ctx.ObjectName;
        info.subobjectName = ctx.SubobjectName;
        info.positionName = ctx.PositionName;
        info.positionId = ctx.PositionID;
        return info;
    });
    ReportEnvironment::setPrinter(&hostPrint);
}
