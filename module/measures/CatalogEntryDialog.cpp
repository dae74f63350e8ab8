/*
 * Runs the save and cancel paths of a modal row editor. Saving checks the input, then calls the
 * derived write(), and accepts only when both succeed. Cancelling compares the fields with the
 * snapshot taken at the first show. A derived editor supplies write(), and inputFault() where
 * input can be wrong.
 */
#include "measures/CatalogEntryDialog.h"

#include "core/UnsavedInput.h"
#include "measures/CatalogDialogs.h"
#include "measures/CatalogStorage.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

CatalogEntryDialog::CatalogEntryDialog(QWidget* parent)
    : QDialog(parent)
{
}

void CatalogEntryDialog::connectButtons(QPushButton* save, QPushButton* cancel)
{
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(save, &QPushButton::clicked, this, &CatalogEntryDialog::SaveBtn_clicked);
    // The forms place Cancel first, which would otherwise make it the button
    // Enter presses.
    save->setDefault(true);
}

void CatalogEntryDialog::showEvent(QShowEvent* event)
{
    // A dialog can be shown again after being hidden; a second snapshot would take typed text for
    // the original and lose the question on closing.
    if (!m_inputNoted) {
        m_shownInput = inputSnapshot(this);
        m_inputNoted = true;
    }
    QDialog::showEvent(event);
}

void CatalogEntryDialog::reject()
{
    // Without a snapshot there is nothing to compare, so a dialog never shown closes unasked.
    // Saving goes through accept() and does not pass here.
    if (m_inputNoted && !mayDiscardInput(this, m_shownInput))
        return;
    QDialog::reject();
}

QLabel* CatalogEntryDialog::refuseEditing(QPushButton* save, const QString& why)
{
    save->setEnabled(false);
    auto* message = new QLabel(
        why.isEmpty() ? recordNotLoadedText() : QStringLiteral("Запись не прочитана из базы данных: %1").arg(why), this);
    message->setWordWrap(true);
    message->setObjectName(QStringLiteral("LoadError"));
    return message;
}

bool CatalogEntryDialog::startEditing(int id)
{
    m_id = id;
    m_editing = true;
    return true;
}

void CatalogEntryDialog::SaveBtn_clicked()
{
    // Wrong input is said and left to be mended: the dialog stays open.
    const QString fault = inputFault();
    if (!fault.isEmpty()) {
        QMessageBox::warning(this, QStringLiteral("Внимание"), fault);
        return;
    }
    QString error;
    if (!write(&error)) {
        reportWriteFailure(error);
        return;
    }
    accept();
}
