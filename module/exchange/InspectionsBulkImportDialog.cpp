/*
 * Asks for the file to import and the cycle to put it into. The path starts out empty and the
 * constructor leaves the cycle combo unfilled, so the opener fills it through cycleCombo() before
 * execForCycle(), which otherwise returns 0.
 */
#include "exchange/InspectionsBulkImportDialog.h"

#include "nrxhostgate/hostfiledialogs.h"

#include <QLineEdit>
#include <QPushButton>

InspectionsBulkImportDialog::InspectionsBulkImportDialog(QWidget* parent)
    : InspectionsBulkDialog(parent, {QStringLiteral("Массовый импорт обследований"),
                                     QStringLiteral("Выберите цикл для импорта:"),
                                     QStringLiteral("Выберите JSON файл:"), QStringLiteral("Импортировать"),
                                     QStringLiteral("ImportBtn"), QString(), QString()})
{
    connect(m_browseButton, &QPushButton::clicked, this, &InspectionsBulkImportDialog::browseFile);
    connect(m_actionButton, &QPushButton::clicked, this, &InspectionsBulkImportDialog::onAccept);
}

void InspectionsBulkImportDialog::browseFile()
{
    takeChosenPath(hostGetOpenFileName(this, QStringLiteral("Выберите JSON файл для импорта"), QString(),
                                       QStringLiteral("JSON Files (*.json *.md);;GZ files (*.gz);;All Files (*.*)")));
}

void InspectionsBulkImportDialog::onAccept()
{
    // With no file chosen the click does nothing and the dialog stays open; the field is
    // read-only, so its text comes from browseFile().
    if (!m_pathEdit->text().isEmpty())
        accept();
}
