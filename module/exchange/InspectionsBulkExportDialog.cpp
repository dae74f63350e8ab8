#include "exchange/InspectionsBulkExportDialog.h"

#include "core/ProjectContext.h"
#include "core/SaveFileName.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

InspectionsBulkExportDialog::InspectionsBulkExportDialog(QWidget* parent)
    : QDialog(parent),
      m_cycleCombo(new QComboBox(this)),
      m_pathEdit(new QLineEdit(this)),
      m_analyticCheck(new QCheckBox(QStringLiteral("Только аналитические позиции (type=1)"), this)),
      m_browseButton(new QPushButton(QStringLiteral("Обзор..."), this)),
      m_exportButton(new QPushButton(QStringLiteral("Экспортировать"), this)),
      m_cancelButton(new QPushButton(QStringLiteral("Отмена"), this))
{
    setWindowTitle(QStringLiteral("Массовый экспорт инспекций"));
    setMinimumWidth(400);
    m_cycleCombo->setObjectName(QStringLiteral("CycleCombo"));
    m_pathEdit->setObjectName(QStringLiteral("PathEdit"));
    m_pathEdit->setReadOnly(true);
    m_analyticCheck->setObjectName(QStringLiteral("AnalyticCheck"));
    m_browseButton->setObjectName(QStringLiteral("BrowseBtn"));
    m_exportButton->setObjectName(QStringLiteral("ExportBtn"));
    m_cancelButton->setObjectName(QStringLiteral("CancelBtn"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Выберите цикл для экспорта:"), this));
    projectContext().fillCyclesCombo(m_cycleCombo, QStringLiteral(" | "));
    layout->addWidget(m_cycleCombo);
    layout->addWidget(new QLabel(QStringLiteral("Путь для сохранения:"), this));
    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(m_pathEdit);
    pathRow->addWidget(m_browseButton);
    layout->addLayout(pathRow);
    layout->addWidget(m_analyticCheck);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_exportButton);
    buttons->addWidget(m_cancelButton);
    layout->addLayout(buttons);

    QString folder = projectContext().workDir();
    if (folder.isEmpty())
        folder = QDir::currentPath();
    m_pathEdit->setText(folder + QLatin1String("/inspections_export.json.gz"));

    connect(m_browseButton, &QPushButton::clicked, this, &InspectionsBulkExportDialog::onBrowse);
    connect(m_exportButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

QString InspectionsBulkExportDialog::path() const
{
    return m_pathEdit->text();
}

bool InspectionsBulkExportDialog::analyticOnly() const
{
    return m_analyticCheck->isChecked();
}

void InspectionsBulkExportDialog::onBrowse()
{
    const QString chosen = askSaveFileName(this, QStringLiteral("Сохранить экспорт"), m_pathEdit->text(),
                                               QStringLiteral("GZIP Archive (*.gz);;JSON files (*.json);;All files (*.*)"));
    if (!chosen.isEmpty())
        m_pathEdit->setText(chosen);
}
