/*
 * Creates a dialog's accept and reject buttons and wires their clicks to its accept() and reject()
 * slots.
 */
#include "core/DialogButtons.h"

#include <QDialog>
#include <QGridLayout>
#include <QPushButton>

DialogButtons addDialogButtons(QDialog& dialog, QGridLayout* grid, const QString& okText, int row, int column)
{
    // Both buttons have the dialog as parent, so the returned pointers are not the caller's to
    // delete.
    auto* ok = new QPushButton(okText, &dialog);
    auto* cancel = new QPushButton(QStringLiteral("Отмена"), &dialog);
    grid->addWidget(ok, row, column);
    grid->addWidget(cancel, row, column + 1);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    return {ok, cancel};
}
