/*
 * Holds the modal steps around a catalogue list: showing its form above a button, deleting an
 * entry, and finding the user's place again after a refill. Deletion counts the measurements that
 * use the row before it asks anything, so the question appears only for a row found unused. The
 * functions share no state; rows are identified by their database id, which list items carry as
 * user data.
 */
#include "measures/CatalogDialogs.h"

#include "core/RefusedRead.h"
#include "measures/CatalogStorage.h"

#include <QDialog>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

bool runCatalogListDialog(QWidget* parent, const QString& title, QWidget* form)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(title);
    auto* layout = new QVBoxLayout(&dialog);
    // The layout makes the form a child of the stack dialog, so the form must be heap-allocated
    // and is gone once this returns.
    layout->addWidget(form);
    auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
    layout->addWidget(ok);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    dialog.resize(form->width(), form->height() + ok->sizeHint().height());
    return dialog.exec() == QDialog::Accepted;
}

bool deleteCatalogEntry(QWidget* parent, const QString& table, const QString& column, int id, const QString& refusal,
                        const QString& question)
{
    const RowsRead<int> users = readMeasurementsUsing(column, id);
    if (!users) {
        showRefusedRead(parent, QStringLiteral("Измерения, в которых указана запись, не прочитаны из базы данных: %1. "
                                               "Запись не удалена.")
                                    .arg(users.why()));
        return false;
    }
    if (*users != 0) {
        QMessageBox::information(parent, QStringLiteral("Внимание"), refusal, QMessageBox::Ok);
        return false;
    }
    if (QMessageBox::question(parent, QStringLiteral("Внимание"), question, QMessageBox::Yes | QMessageBox::No) ==
        QMessageBox::Yes) {
        QString error;
        if (!deleteCatalogRow(table, column, id, &error))
            reportWriteFailure(error);
    }
    // Answering No or a delete the database refuses also ends here, so the caller refreshes in
    // those cases too.
    return true;
}

QString recordNotLoadedText()
{
    return QStringLiteral("Запись не найдена в базе данных.");
}

void restoreCurrentEntry(QListWidget* list, const QVariant& id)
{
    // An invalid id means nothing was current before the refill.
    if (!id.isValid())
        return;
    for (int row = 0; row < list->count(); ++row) {
        if (list->item(row)->data(Qt::UserRole) == id) {
            list->setCurrentRow(row);
            return;
        }
    }
}
