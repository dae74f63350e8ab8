#include "palettes/ProjectPropsForm.h"

#include "core/ProjectContext.h"
#include "ui_ProjectPropsForm.h"

ProjectPropsForm::ProjectPropsForm(QWidget* parent) : QWidget(parent), ui(new Ui::Form)
{
    ui->setupUi(this);
}

ProjectPropsForm::~ProjectPropsForm() = default;

void ProjectPropsForm::refresh()
{
    const ProjectContext& ctx = projectContext();
    ui->ProjectName->setText(ctx.ProjectName);
    ui->ProjectCode->setText(ctx.ProjectCode);
    ui->ProjectOrganization->setText(ctx.ProjectOwner);
    ui->ProjectDescriprion->setPlainText(ctx.ProjectLocation);
}

void ProjectPropsForm::btnApplyClick()
{
    ProjectContext& ctx = projectContext();
    ctx.ProjectName = ui->ProjectName->text();
    ctx.ProjectCode = ui->ProjectCode->text();
    ctx.ProjectOwner = ui->ProjectOrganization->text();
    ctx.ProjectLocation = ui->ProjectDescriprion->toPlainText();
    ctx.saveProjectToDb();
    ctx.saveProjectFile();
}
