#pragma once

// Unsaved edits are never left behind without a question. Before the window
// closes, and before OPEN or NEW replace a changed drawing, the host asks as CAD
// programs do: "Сохранить изменения в <file>?" with "Да" (the drawing is saved
// under its name, a new one under the name the user chooses), "Нет" (the edits
// are given up) and "Отмена" (nothing happens). A module may name a drawing in
// these questions by its meaning instead of its file: the main window's
// property "drawingSubjects" maps a file path to the words read after "в"
// ("чертеже позиции «ПК 10»"); the file itself keeps its name.

#include <QString>

#include <functional>

class NcApDocument;
class QWidget;

namespace UnsavedDrawings {

enum class Answer { Save, Discard, Cancel, Unanswered };

// "Сохранить изменения в <file>?"
QString question(const QString& file);
// The question in a message box titled as the program, with the buttons "Да",
// "Нет" and "Отмена" (ESC).
Answer ask(QWidget* parent, const QString& file);

// Who answers the question for a file.
using Asker = std::function<Answer(const QString& file)>;

// Settles a document that is about to be left: true when it has no unsaved
// edits, when it was saved, or when its edits were given up (*discarded set);
// false when the user cancels or the save fails (the command line says why).
// Unanswered (a script that ended): the file is kept as it is, the command
// line says the edits were not saved, and true.
bool settle(NcApDocument* doc, const Asker& ask, bool* discarded = nullptr);

// Every open document with unsaved edits, the current one first. With
// cancelStops, the first cancel (or failed save) ends the round with false;
// without it (the end of a script run) such a drawing is noted as not saved
// and the others are still asked about.
bool settleAll(const Asker& ask, bool cancelStops);

// OPEN and NEW: `openOther` runs once the current drawing is settled (asked in
// a message box); when it opened another drawing and the edits of the previous
// one were given up, that one is closed. False when cancelled or not opened.
bool replaceCurrent(const std::function<bool()>& openOther);

} // namespace UnsavedDrawings
