#pragma once

#include <functional>

class QDialog;
class QString;
class QWidget;

// The opener of the import commands: checks the connection (printing
// "\n Не установлено соединение с базой данных" and returning -1 without one),
// builds the dialog on the centred window wrapper of the host's main window,
// runs it modally and destroys it. Returns the dialog's result.
int runImportCommand(const std::function<QDialog*(QWidget* parent)>& makeDialog);

// The same for any command's dialog, with the command's own text when there
// is no connection.
int runConnectedDialog(const QString& noConnection, const std::function<QDialog*(QWidget* parent)>& makeDialog);

// The frame of a command with dialogs: once the connection works (else the
// text is printed and nothing runs), run gets the window wrapper centred on
// the host's main window.
void runConnectedCommand(const QString& noConnection, const std::function<void(QWidget* wrapper)>& run);
