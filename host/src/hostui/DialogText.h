#pragma once

// What a dialog shows, as plain text for the script mode's transcript.

#include <QString>

class QWidget;

// "\n[Title]\ntext" for a message box (its informative text on a further
// line); empty for any other widget.
QString messageBoxText(QWidget* widget);

// "\n[Title]" followed by the texts of the dialog's visible labels and
// text views (logs, such as a connection test's output), one per line, in
// the dialog's order (line edits and other fields left out); for a
// popup menu, the texts of its items. Then, under "Элементы окна (имя для
// @dialog):", every visible field, button, list and tab set with an object
// name: the name, its kind, its label and what it shows, one per line.
QString dialogText(QWidget* dialog);

class QLineEdit;

// A field whose text is not shown as typed (a password).
bool isSecret(const QLineEdit* edit);

// A script line as it may be printed: the value of "@dialog set" or
// "@window set" on a password field (one shown hidden, or named so) is left
// out.
QString withoutSecrets(const QString& line);
