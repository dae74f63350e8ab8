/*
 * Asks which cycle to export, where to save it and whether to restrict the positions. The
 * constructor fills the cycle combo and proposes a file, so the dialog can be accepted at once.
 * onBrowse() then replaces that proposal through the base class.
 */
#include "exchange/InspectionsBulkExportDialog.h"

#include "core/ProjectContext.h"
#include "core/SaveFileName.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>

InspectionsBulkExportDialog::InspectionsBulkExportDialog(QWidget* parent)
    : InspectionsBulkDialog(parent, {QStringLiteral("Массовый экспорт инспекций"),
                                     QStringLiteral("Выберите цикл для экспорта:"),
                                     QStringLiteral("Путь для сохранения:"), QStringLiteral("Экспортировать"),
                                     QStringLiteral("ExportBtn"),
                                     QStringLiteral("Только аналитические позиции (type=1)"),
                                     QStringLiteral("AnalyticCheck")})
{
    projectContext().fillCyclesCombo(m_cycleCombo, QStringLiteral(" | "));
    QString folder = projectContext().workDir();
    // Without a working folder the proposal falls back to the process's current directory, so the
    // path still names a folder.
    if (folder.isEmpty())
        folder = QDir::currentPath();
    m_pathEdit->setText(folder + QLatin1String("/inspections_export.json.gz"));

    connect(m_browseButton, &QPushButton::clicked, this, &InspectionsBulkExportDialog::onBrowse);
    // Accepts without testing the path: the field is filled above, and a cancelled choice leaves
    // it unchanged.
    connect(m_actionButton, &QPushButton::clicked, this, &QDialog::accept);
}

bool InspectionsBulkExportDialog::analyticOnly() const
{
    return m_option->isChecked();
}

void InspectionsBulkExportDialog::onBrowse()
{
    takeChosenPath(askSaveFileName(this, QStringLiteral("Сохранить экспорт"), m_pathEdit->text(),
                                   QStringLiteral("GZIP Archive (*.gz);;JSON files (*.json);;All files (*.*)")));
}
