/*
 * Copies four project properties between the context and the form. refresh() fills the fields and
 * has to be called from outside, since the constructor does not do it; btnApplyClick() stores them
 * in the database first and in the project file after that.
 */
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
    // The organisation field shows ProjectOwner and the description field ProjectLocation;
    // btnApplyClick() must keep the same pairs.
    ui->ProjectOrganization->setText(ctx.ProjectOwner);
    ui->ProjectDescriprion->setPlainText(ctx.ProjectLocation);
}

void ProjectPropsForm::btnApplyClick()
{
    ProjectContext& ctx = projectContext();
    // The restore below picks these by position, so the order matters.
    const QStringList before = {ctx.ProjectName, ctx.ProjectCode, ctx.ProjectOwner, ctx.ProjectLocation};
    ctx.ProjectName = ui->ProjectName->text();
    ctx.ProjectCode = ui->ProjectCode->text();
    ctx.ProjectOwner = ui->ProjectOrganization->text();
    ctx.ProjectLocation = ui->ProjectDescriprion->toPlainText();
    // Takes no arguments, so the context must already hold the new values.
    if (!ctx.saveProjectToDb()) {
        // The database keeps the project as it was, and so do the project and its file; the
        // fields keep what was typed.
        ctx.ProjectName = before.at(0);
        ctx.ProjectCode = before.at(1);
        ctx.ProjectOwner = before.at(2);
        ctx.ProjectLocation = before.at(3);
        return;
    }
    ctx.saveProjectFile();
}
