#pragma once

// Runs a script of commands and answers, one per line, as the session's
// input source. At the command prompt a line is a command name; inside a
// command the lines answer its prompts (an empty line is an empty answer):
// a point "x,y[,z]", a number, a keyword (local or global), a text, an
// entity "HANDLE [x,y[,z]]" (handle in hex, "#" allowed before it).
// Lines starting with "@" act on dialogs:
//   @dialog set NAME TEXT      text of a line edit, spin box, date or editable combo
//                              (NAME "*": the input dialog's value)
//   @dialog check NAME [on|off]
//   @dialog choose NAME ITEM   combo box item or tab by text, "#n" by index
//   @dialog click NAME-OR-TEXT button by object name, else by its text
//                              (on an open popup menu: its item with that text)
//   @dialog accept | @dialog reject
//   @dialog? click NAME-OR-TEXT   a click that may not be asked for: it clicks
//                              the button of the dialog that waits when it has
//                              one; otherwise (another dialog, a prompt, the
//                              command prompt, the closing question) the line
//                              is passed over. For questions whose coming
//                              depends on others (another engineer's work).
// On list, tree and table views (item widgets included) ITEM is the item's
// text (any column, the whole tree; exact, else ignoring case) or
// "#row[,col]" (0-based, col 0 when left out):
//   @dialog choose VIEW ITEM   a click: the item becomes current and selected,
//                              the view emits pressed and clicked
//   @dialog dclick VIEW ITEM   a double click: as choose, then doubleClicked and
//                              the cell's editor or activated
//   @dialog check VIEW ITEM on|off   ticks or unticks a checkable item
//   @dialog edit VIEW #row,col TEXT  edits the cell through the view's delegate
//                              (TEXT as "set" gives it to the delegate's editor);
//                              the cell may also be an item's text, in double
//                              quotes when it holds blanks: edit VIEW "Новый объект" TEXT
//   @dialog select VIEW ITEM|ITEM...   selects the items as a click on the first
//                              and Ctrl+clicks on the others (the first current)
//   @dialog headermenu VIEW ITEM   the context menu of the view's horizontal
//                              header, answered as "menu" does
//   @dialog menu NAME ITEM     requests the context menu of NAME as a right click
//                              does (at a view's current item, else at the
//                              centre) and triggers its item with the text ITEM;
//                              fails when no menu opens or it has no such item
//   @window set|check|choose|select|dclick|edit|menu|headermenu|click ...   the same on the main
//                              window and its docked palettes, at the command
//                              prompt
// A NAME may be qualified as PLACE/NAME: the widget NAME below the ancestor
// whose object name or window title is PLACE, or below the palette (tab)
// named PLACE; e.g. "@window click Приборы/CreateBTN". PLACE may hold blanks
// ("@window menu Циклы измерений/Cycles Установить текущим"): the shortest
// start of the line that names a widget is the name. The dialog driver
// answers a popup menu as a modal dialog: "@dialog click ITEM" triggers it.
// Other lines:
//   @file PATH | @file cancel  answer of a file dialog
//   @color INDEX | @color R,G,B | @color cancel   answer of a colour dialog
//   @cancel                    ESC at a prompt
//   @rem ...                   comment (ignored anywhere)
// Every message box met is written to the command-line log (the script
// mode's standard output) as "[Title]" and its text before it is answered.
// A dialog the script leaves unanswered (the run fails meanwhile) is written
// likewise: its title and the texts of its visible labels and logs.
// The run fails (non-zero) on an unknown command, when a prompt or a dialog
// waits with the script at its end, or when the next line does not fit what
// waits (a dialog line for a prompt, a prompt answer for a dialog...).
// A command that was refused or failed (OPEN of a file it cannot read, a
// save that did not write) does not stop the run; the run ends with
// kCommandFailedStatus and commandFailures() names each such command.
// The end of the script closes the session (setClosing): the dialog and file
// lines after the last command answer what is asked then (whether to save a
// changed drawing).

#include "nrxhostgate/hostinput.h"

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

class HostScriptRunner : public HostInputSource {
public:
    explicit HostScriptRunner(const QStringList& lines);
    // Reads a UTF-8 file; false with *error when it cannot be read.
    bool static readFile(const QString& path, QStringList* lines, QString* error);

    static constexpr int kCommandFailedStatus = 3;

    // Runs the script to its end or to the first failure. 0 = ran through
    // and every command did its work; 1 = the script failed; kCommandFailedStatus
    // = it ran through but some command was refused or failed.
    int run();
    bool failed() const { return m_failed; }
    QString failure() const { return m_failure; }
    // "command COMMAND of script line N failed: why", one for each refused or failed command.
    QStringList commandFailures() const { return m_commandFailures; }

    HostAnswer read(const HostPrompt& prompt) override;

    // Runs after the last command, while the script still answers dialogs.
    void setClosing(std::function<void()> closing) { m_closing = std::move(closing); }
    // True when the next line answers a dialog.
    bool dialogLineNext();

private:
    bool onlyAnswersLeft() const;
    bool atEnd();
    QString peek();
    QString take();
    void fail(const QString& why);
    bool handleDialog(QWidget* modal);
    // Passes over the optional clicks next that the dialog has no button for;
    // false when the run failed on one.
    bool passUnfitOptionalClicks(QWidget* modal);
    void leaveDialog(QWidget* modal);
    bool applyAction(QWidget* target, const QString& action);

    QStringList m_lines;
    int m_pos = 0;
    bool m_failed = false;
    QString m_failure;
    QStringList m_commandFailures;
    std::function<void()> m_closing;
};
