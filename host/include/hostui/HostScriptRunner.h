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
//   @dialog check VIEW ITEM on|off   a checkable item of a table or tree view:
//                              "#row[,column]" or the first column's text
//   @dialog choose NAME ITEM   combo box or list item by text, "#n" by index;
//                              in a table or tree view the row whose first
//                              column shows ITEM ("#row[,column]" by number)
//                              becomes current and selected, as a click
//   @dialog click NAME-OR-TEXT button by object name, else by its text
//   @dialog accept | @dialog reject
//   @window set|check|choose|click ...   the same on the main window and its
//                              palette sets, at the command prompt
//   @file PATH | @file cancel  answer of a file dialog
//   @color INDEX | @color R,G,B | @color cancel   answer of a colour dialog
//   @cancel                    ESC at a prompt
//   @rem ...                   comment (ignored anywhere)
// The run fails (non-zero) on an unknown command, when a prompt or a dialog
// waits with the script at its end, or when the next line does not fit what
// waits (a dialog line for a prompt, a prompt answer for a dialog...).

#include "nrxhostgate/hostinput.h"

#include <QString>
#include <QStringList>

class QWidget;

class HostScriptRunner : public HostInputSource {
public:
    explicit HostScriptRunner(const QStringList& lines);
    // Reads a UTF-8 file; false with *error when it cannot be read.
    bool static readFile(const QString& path, QStringList* lines, QString* error);

    // Runs the script to its end or to the first failure. 0 = ran through.
    int run();
    bool failed() const { return m_failed; }
    QString failure() const { return m_failure; }

    HostAnswer read(const HostPrompt& prompt) override;

private:
    bool atEnd();
    QString peek();
    QString take();
    void fail(const QString& why);
    bool handleDialog(QWidget* modal);
    bool applyAction(QWidget* target, const QString& action);

    QStringList m_lines;
    int m_pos = 0;
    bool m_failed = false;
    QString m_failure;
};
