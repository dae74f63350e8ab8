#include "exchange/InspectionsBulkImportDialog.h"

#include "nrxhostgate/hostfiledialogs.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

InspectionsBulkImportDialog::InspectionsBulkImportDialog(QWidget* parent)
    : QDialog(parent),
      m_cycleCombo(new QComboBox(this)),
      m_pathEdit(new QLineEdit(this)),
      m_browseButton(new QPushButton(QStringLiteral("Обзор..."), this)),
      m_importButton(new QPushButton(QStringLiteral("Импортировать"), this)),
      m_cancelButton(new QPushButton(QStringLiteral("Отмена"), this))
{
    setWindowTitle(QStringLiteral("Массовый импорт обследований"));
    setMinimumWidth(400);
    m_cycleCombo->setObjectName(QStringLiteral("CycleCombo"));
    m_pathEdit->setObjectName(QStringLiteral("PathEdit"));
    m_pathEdit->setReadOnly(true);
    m_browseButton->setObjectName(QStringLiteral("BrowseBtn"));
    m_importButton->setObjectName(QStringLiteral("ImportBtn"));
    m_cancelButton->setObjectName(QStringLiteral("CancelBtn"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Выберите цикл для импорта:"), this));
    layout->addWidget(m_cycleCombo);
    layout->addSpacing(10);
    layout->addWidget(new QLabel(QStringLiteral("Выберите JSON файл:"), this));
    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(m_pathEdit);
    pathRow->addWidget(m_browseButton);
    layout->addLayout(pathRow);
    layout->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_importButton);
    buttons->addWidget(m_cancelButton);
    layout->addLayout(buttons);

    connect(m_browseButton, &QPushButton::clicked, this, &InspectionsBulkImportDialog::browseFile);
    connect(m_importButton, &QPushButton::clicked, this, &InspectionsBulkImportDialog::onAccept);
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

QString InspectionsBulkImportDialog::path() const
{
    return m_pathEdit->text();
}

void InspectionsBulkImportDialog::browseFile()
{
    const QString chosen = hostGetOpenFileName(this, QStringLiteral("Выберите JSON файл для импорта"), QString(),
                                               QStringLiteral("JSON Files (*.json *.md);;GZ files (*.gz);;All Files (*.*)"));
    if (!chosen.isEmpty())
        m_pathEdit->setText(chosen);
}

void InspectionsBulkImportDialog::onAccept()
{
    if (!m_pathEdit->text().isEmpty())
        accept();
}
