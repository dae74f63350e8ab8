/*
 * Keeps the export folder of a batch in step between the dialog field and the project context. The
 * field is filled from the remembered folder or from the folder dialog, and exportFolder checks it
 * against the disk again when the report is generated.
 */
#include "reports/ReportFolderSelectionWidget.h"

#include "core/ProjectChoices.h"
#include "core/ProjectContext.h"
#include "nrxhostgate/hostfiledialogs.h"
#include "ui_ReportFolderSelectionWidget.h"

#include <QDir>
#include <QFileInfo>

ReportFolderSelectionWidget::ReportFolderSelectionWidget(QWidget* parent)
    : QDialog(parent), ui(new Ui::ReportFolderSelectionWidgetClass)
{
    ui->setupUi(this);
    // The folder is chosen in the folder dialog, never typed.
    ui->ExportPath->setEnabled(false);
    connect(ui->SelectBTN, &QPushButton::clicked, this, &ReportFolderSelectionWidget::chooseFolder);
}

ReportFolderSelectionWidget::~ReportFolderSelectionWidget() = default;

void ReportFolderSelectionWidget::showRememberedFolder()
{
    ProjectContext& ctx = projectContext();
    const QString remembered = ctx.CurrentExportPath.isEmpty() ? QDir::currentPath() : ctx.CurrentExportPath;
    const QFileInfo folder(remembered);
    // A remembered folder that is gone leaves both the field and the remembered path as they were.
    if (folder.exists() && folder.isDir()) {
        ui->ExportPath->setText(folder.absoluteFilePath());
        ctx.CurrentExportPath = folder.absoluteFilePath();
    }
}

void ReportFolderSelectionWidget::chooseFolder()
{
    const QString chosen = hostGetExistingDirectory(this, QStringLiteral("Папка экспорта проекта"), ui->ExportPath->text(),
                                                    QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    const QFileInfo folder(chosen);
    // A cancelled dialog returns an empty path, and the folder shown before stays chosen.
    if (chosen.isEmpty() || !folder.exists() || !folder.isDir())
        return;
    ui->ExportPath->setText(folder.absoluteFilePath());
    projectContext().CurrentExportPath = folder.absoluteFilePath();
    // Called after CurrentExportPath is set, so that the new folder is among the choices kept.
    keepProjectChoices();
}

QString ReportFolderSelectionWidget::exportFolder() const
{
    const QString text = ui->ExportPath->text();
    const QFileInfo folder(text);
    // The folder may have been deleted since it was shown, so it is checked at each call.
    if (text.isEmpty() || !folder.exists() || !folder.isDir())
        return QString();
    return folder.absoluteFilePath();
}

bool ReportFolderSelectionWidget::overwriteFiles() const
{
    return ui->FileOverWrite->isChecked();
}

bool ReportFolderSelectionWidget::mergeFiles() const
{
    return ui->MergeFiles->isChecked();
}
