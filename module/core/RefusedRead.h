#pragma once

#include <QString>

class QDialog;
class QWidget;

// A dialog's list the database refused to give (a held table, a lost
// connection), said at once where the user looks: in a message box over
// `parent` and on the command line, so that the command's own record holds it
// too and its door does not say it again. `text` names the list, the refusal
// in the system's words (RowsRead::why, naming who holds what the read waited
// for) and what happens now: "Список прогнозов не прочитан из базы данных:
// <why>. Окно закрыто, ничего не изменено."
void showRefusedRead(QWidget* parent, const QString& text);
// The message box alone, for a form whose command says the holder when it ends.
void warnRefusedRead(QWidget* parent, const QString& text);

// The same for a dialog that cannot be used without the list: said over the
// dialog's parent, and the dialog closes as soon as it is shown (exec gives
// Rejected at once), so that an empty list never passes for the database's.
void closeRefusedDialog(QDialog* dialog, const QString& text);
