#pragma once

#include <QStringList>

class QWidget;

// What the input fields below a dialog hold (line edits, spin and date boxes,
// combo boxes, text editors, check boxes), in the order they were made: taken
// when the dialog opens and again when it closes, it tells whether the user
// typed anything.
QStringList inputSnapshot(const QWidget* root);

// Asks "Введенные данные не сохранены…" when the fields below `dialog` no
// longer hold `shown`; true when the dialog may close (nothing changed, or the
// user chose to close without saving).
bool mayDiscardInput(QWidget* dialog, const QStringList& shown);
