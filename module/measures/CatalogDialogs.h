#pragma once

#include <QString>
#include <QVariant>

class QWidget;

// Runs a catalogue list form as a modal dialog: the form above a button "OK"
// that accepts; the dialog, sized to the form plus the button, is deleted
// with the form afterwards. True when it was accepted.
bool runCatalogListDialog(QWidget* parent, const QString& title, QWidget* form);

// The delete step of the catalogue lists: refuses with an information box
// "Внимание" when DM or TS measurements use the row (column = id), else asks
// the question and on Yes deletes it, reporting a refusal of the database on
// the command line. False when the guard stopped it (nothing to reload),
// also when the measurements could not be counted (said, naming the holder).
bool deleteCatalogEntry(QWidget* parent, const QString& table, const QString& column, int id, const QString& refusal,
                        const QString& question);

// The message of an edit dialog whose row cannot be read.
QString recordNotLoadedText();

class QListWidget;

// Makes the entry with that id (user data) current again after a refill, so
// that a reload does not lose the user's place; nothing when it is gone.
void restoreCurrentEntry(QListWidget* list, const QVariant& id);
