/*
 * Builds the widgets the export and import dialogs have in common and runs the dialog modally for
 * a cycle id. The constructor connects the cancel button alone, so a derived class connects the
 * browse and action buttons itself. The cycle combo starts out empty and has to be filled before
 * execForCycle(), which turns the outcome into a positive id or 0.
 */
#include "exchange/InspectionsBulkDialog.h"

#include "core/HostOutput.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

const QString kInspectionsNoConnection = QStringLiteral("\nОшибка: Нет соединения с базой данных.\n");

InspectionsBulkDialog::InspectionsBulkDialog(QWidget* parent, const Texts& texts)
    : QDialog(parent),
      m_cycleCombo(new QComboBox(this)),
      m_pathEdit(new QLineEdit(this)),
      m_option(texts.option.isEmpty() ? nullptr : new QCheckBox(texts.option, this)),
      m_browseButton(new QPushButton(QStringLiteral("Обзор..."), this)),
      m_actionButton(new QPushButton(texts.action, this)),
      m_cancelButton(new QPushButton(QStringLiteral("Отмена"), this))
{
    setWindowTitle(texts.title);
    setMinimumWidth(400);
    m_cycleCombo->setObjectName(QStringLiteral("CycleCombo"));
    m_pathEdit->setObjectName(QStringLiteral("PathEdit"));
    m_pathEdit->setReadOnly(true);
    // m_option stays null when the option text is empty, so its uses here are guarded; a derived
    // class may read it only if it passed such a text.
    if (m_option)
        m_option->setObjectName(texts.optionName);
    m_browseButton->setObjectName(QStringLiteral("BrowseBtn"));
    m_actionButton->setObjectName(texts.actionName);
    m_cancelButton->setObjectName(QStringLiteral("CancelBtn"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(texts.cycleLabel, this));
    layout->addWidget(m_cycleCombo);
    if (!m_option)
        layout->addSpacing(10);
    layout->addWidget(new QLabel(texts.pathLabel, this));
    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(m_pathEdit);
    pathRow->addWidget(m_browseButton);
    layout->addLayout(pathRow);
    if (m_option)
        layout->addWidget(m_option);
    else
        layout->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_actionButton);
    buttons->addWidget(m_cancelButton);
    layout->addLayout(buttons);

    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

QString InspectionsBulkDialog::path() const
{
    return m_pathEdit->text();
}

void InspectionsBulkDialog::takeChosenPath(const QString& chosen)
{
    if (!chosen.isEmpty())
        m_pathEdit->setText(chosen);
}

int InspectionsBulkDialog::execForCycle()
{
    if (exec() != QDialog::Accepted)
        return 0;
    // An empty combo gives 0, as does data that toInt() cannot convert, and both end in the
    // message below.
    const int cycleId = m_cycleCombo->count() > 0 ? m_cycleCombo->currentData().toInt() : 0;
    if (cycleId <= 0)
        hostPrint(QStringLiteral("\nОшибка: Цикл не выбран.\n"));
    // A negative id becomes 0, so that callers test one value: 7 stays 7, -1 gives 0.
    return qMax(cycleId, 0);
}
