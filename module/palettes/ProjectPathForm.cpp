/*
 * Shows the context's project file and three folders in a form and writes the folders back.
 * refresh() copies context to fields, once at construction and again whenever it is called;
 * btnApplyClick() copies the other way and saves.
 */
#include "palettes/ProjectPathForm.h"

#include "core/FolderChoice.h"
#include "core/ProjectContext.h"
#include "ui_ProjectPathForm.h"

#include "nrxhostgate/hostfiledialogs.h"

ProjectPathForm::ProjectPathForm(QWidget* parent) : QWidget(parent), ui(new Ui::ProjectPathForm)
{
    ui->setupUi(this);
    connect(ui->pushButton, &QPushButton::clicked, this, &ProjectPathForm::btnApplyClick);
    // The list alternates a button with the folder field it belongs to, so keep the pairs
    // together.
    connectProjectFolderChoices(this, {ui->btn_selectWorkPath, ui->WorkingDir, ui->btn_SelectTempPath, ui->TempDir,
                                       ui->btn_SelectTemplatePath, ui->TemplateDir});
    connect(ui->btn_OpenProject, &QToolButton::clicked, this, &ProjectPathForm::btn_OpenProjectClick);
    refresh();
}

ProjectPathForm::~ProjectPathForm() = default;

void ProjectPathForm::refresh()
{
    const ProjectContext& ctx = projectContext();
    ui->FileName->setText(ctx.ProjectFilePath);
    ui->TempDir->setText(ctx.TempDir);
    ui->WorkingDir->setText(ctx.WorkDir);
    ui->TemplateDir->setText(ctx.TemplateDir);
}

void ProjectPathForm::btnApplyClick()
{
    ProjectContext& ctx = projectContext();
    // An emptied field does not clear its folder: the context keeps the old value, which the field
    // shows again after the next refresh().
    if (!ui->TempDir->text().isEmpty())
        ctx.TempDir = ui->TempDir->text();
    if (!ui->WorkingDir->text().isEmpty())
        ctx.WorkDir = ui->WorkingDir->text();
    if (!ui->TemplateDir->text().isEmpty())
        ctx.TemplateDir = ui->TemplateDir->text();
    ctx.saveProjectFile();
}

void ProjectPathForm::btn_OpenProjectClick()
{
    QString filter = QStringLiteral("*.velka");
    const QString path = hostGetOpenFileName(this, QStringLiteral("Файл проекта"), projectContext().ProjectFilePath,
                                             QStringLiteral("*.velka"), &filter);
    // Only the field changes; ProjectFilePath in the context stays as it was.
    if (!path.isEmpty())  // a cancelled dialog keeps the file shown
        ui->FileName->setText(path);
}
