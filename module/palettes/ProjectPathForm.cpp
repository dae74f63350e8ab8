#include "palettes/ProjectPathForm.h"

#include "core/FolderChoice.h"
#include "core/ProjectContext.h"
#include "ui_ProjectPathForm.h"

#include "nrxhostgate/hostfiledialogs.h"

ProjectPathForm::ProjectPathForm(QWidget* parent) : QWidget(parent), ui(new Ui::ProjectPathForm)
{
    ui->setupUi(this);
    connect(ui->pushButton, &QPushButton::clicked, this, &ProjectPathForm::btnApplyClick);
    connect(ui->btn_SelectTempPath, &QToolButton::clicked, this, &ProjectPathForm::btn_selectTempPathClick);
    connect(ui->btn_selectWorkPath, &QToolButton::clicked, this, &ProjectPathForm::btn_selectWorkPathClick);
    connect(ui->btn_SelectTemplatePath, &QToolButton::clicked, this, &ProjectPathForm::btn_SelectTemplatePathClick);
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
    if (!ui->TempDir->text().isEmpty())
        ctx.TempDir = ui->TempDir->text();
    if (!ui->WorkingDir->text().isEmpty())
        ctx.WorkDir = ui->WorkingDir->text();
    if (!ui->TemplateDir->text().isEmpty())
        ctx.TemplateDir = ui->TemplateDir->text();
    ctx.saveProjectFile();
}

void ProjectPathForm::btn_selectTempPathClick()
{
    chooseFolderInto(this, ui->TempDir, QStringLiteral("Временные файлы проекта"),
                     ui->TempDir->text().isEmpty() ? QStringLiteral("/temp") : ui->TempDir->text());
}

void ProjectPathForm::btn_selectWorkPathClick()
{
    chooseFolderInto(this, ui->WorkingDir, QStringLiteral("Рабочая папка проекта"),
                     ui->WorkingDir->text().isEmpty() ? QStringLiteral("/work") : ui->WorkingDir->text());
}

void ProjectPathForm::btn_SelectTemplatePathClick()
{
    // A filled template folder starts the dialog in the working folder.
    chooseFolderInto(this, ui->TemplateDir, QStringLiteral("Папка шаблонов проекта"),
                     ui->TemplateDir->text().isEmpty() ? QStringLiteral("/work") : ui->WorkingDir->text());
}

void ProjectPathForm::btn_OpenProjectClick()
{
    QString filter = QStringLiteral("*.velka");
    const QString path = hostGetOpenFileName(this, QStringLiteral("Файл проекта"), projectContext().ProjectFilePath,
                                             QStringLiteral("*.velka"), &filter);
    if (!path.isEmpty())  // a cancelled dialog keeps the file shown
        ui->FileName->setText(path);
}
