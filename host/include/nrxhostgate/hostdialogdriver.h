#pragma once

// Answers modal dialogs without a user: tests queue a callback for the next
// modal dialog (QDialog, QMessageBox, QFileDialog, QInputDialog...), the
// script runner installs a handler that reads "@dialog" lines. The driver
// watches the application's active modal widget from a short timer, which
// also runs inside the dialogs' own event loops. An open popup menu counts
// as the active modal widget: it takes the menu answers queued for it, else
// the handler, and is closed when nobody answers it.
//
// Under the offscreen platform a modal dialog that nobody answers is
// rejected after unansweredTimeoutMs() and counted in unanswered(), so that
// a forgotten answer fails a test instead of hanging it.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <deque>
#include <functional>
#include <vector>

class QAbstractItemView;
class QComboBox;
class QMenu;
class QProgressDialog;
class QTimer;

class HostDialogDriver : public QObject {
    Q_OBJECT
public:
    static HostDialogDriver& instance();

    // The callback runs once, with the dialog, when the next modal dialog
    // becomes the active modal widget. It usually ends the dialog.
    void answerNext(std::function<void(QWidget* dialog)> callback);
    int pendingAnswers() const { return int(m_answers.size()); }
    void clearAnswers() { m_answers.clear(); }

    // The callback runs once with the next progress dialog that shows (modal
    // or not), e.g. to cancel it. Progress dialogs never take answerNext
    // callbacks: they do not wait for an answer.
    void answerNextProgress(std::function<void(QProgressDialog* progress)> callback);

    // The callback runs once with the next popup menu that opens. Menus never
    // take answerNext callbacks, nor dialogs menu answers.
    void answerNextMenu(std::function<void(QMenu* menu)> callback);
    int pendingMenuAnswers() const { return int(m_menuAnswers.size()); }
    void clearMenuAnswers() { m_menuAnswers.clear(); }
    void dropLastMenuAnswer()
    {
        if (!m_menuAnswers.empty())
            m_menuAnswers.pop_back();
    }

    // Called on every tick while a modal widget is active and no queued
    // answer applies; returns true when it acted. Null removes it.
    void setHandler(std::function<bool(QWidget* modal)> handler);

    int unanswered() const { return m_unanswered; }
    void resetUnanswered() { m_unanswered = 0; }
    int unansweredTimeoutMs() const { return m_timeoutMs; }
    void setUnansweredTimeoutMs(int ms) { m_timeoutMs = ms; }  // <= 0: never
    // Titles (window titles) of the dialogs seen, in order.
    const QStringList& seenTitles() const { return m_seen; }
    void clearSeen() { m_seen.clear(); }

    // Makes sure the driver watches (called by the host where dialogs start).
    void watch();
    // How many times the window has been shown while the driver watched.
    static int shownCount(const QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    HostDialogDriver();
    void tick();
    void answerProgress();
    // Runs an action on a modal widget; the widget counts as busy meanwhile.
    void actOn(QWidget* modal, const std::function<void()>& action);

    std::deque<std::function<void(QWidget*)>> m_answers;
    std::deque<std::function<void(QProgressDialog*)>> m_progressAnswers;
    std::deque<std::function<void(QMenu*)>> m_menuAnswers;
    std::function<bool(QWidget*)> m_handler;
    QTimer* m_timer = nullptr;
    QPointer<QWidget> m_waiting;   // modal widget waiting since m_waitingSince
    qint64 m_waitingSince = 0;
    int m_unanswered = 0;
    int m_timeoutMs = 3000;
    int m_depth = 0;
    // Modal widgets whose action is still running: an action that pumps events (a long
    // job with a progress text) must not be followed by the next answer meanwhile.
    std::vector<QPointer<QWidget>> m_busy;
    QStringList m_seen;
};

// Actions on a dialog's widgets by object name; the same ones serve scripts.
// Each returns true when done; on failure *error says why (in English, for
// developers).
//
// A name may be qualified as "PLACE/NAME": the widget NAME below an ancestor
// whose object name or window title is PLACE, or below the tab page whose tab
// text is PLACE (a palette of a palette set, a page of a tab widget). Among
// several such widgets a visible one is taken first.
//
// An ITEM of an item view (list, tree or table view, item widgets included)
// is its text, searched in every column and through the whole tree (exact
// text first, else ignoring case), or "#row[,col]" (0-based, below the
// view's root).
namespace HostDialogActions {
// QLineEdit, QTextEdit, QPlainTextEdit, QSpinBox, QDoubleSpinBox,
// QDateEdit/QDateTimeEdit (ISO text), an editable QComboBox; a QInputDialog
// when name is "*".
bool setText(QWidget* dialog, const QString& name, const QString& text, QString* error = nullptr);
bool setWidgetText(QWidget* field, const QString& text, QString* error = nullptr);
// QCheckBox, QRadioButton, a checkable QGroupBox or QAbstractButton.
bool setChecked(QWidget* dialog, const QString& name, bool checked, QString* error = nullptr);
// A QComboBox or QTabWidget item by its text, or "#n" for the n-th
// (0-based); on an item view, a click on ITEM: it becomes current and
// selected, and the view emits pressed and clicked (and activated where the
// style activates on a single click). Name "*": the dialog's first combo box
// or item view (an input dialog's).
bool choose(QWidget* dialog, const QString& name, const QString& item, QString* error = nullptr);
// A double click on ITEM of an item view: as choose, then doubleClicked, and
// either the item's editor opens (when the view edits on a double click and
// the item is editable) or activated is emitted.
bool doubleClick(QWidget* dialog, const QString& name, const QString& item, QString* error = nullptr);
// Ticks or unticks a checkable ITEM of an item view through its model, as its
// check box does (the model's dataChanged / itemChanged follow).
bool checkItem(QWidget* dialog, const QString& name, const QString& item, bool checked,
               QString* error = nullptr);
// Edits the cell ITEM of an item view as a user does: the cell becomes
// current, the view's delegate opens its editor, the editor takes TEXT (as
// setText gives it to a field) and the delegate writes it to the model.
bool editCell(QWidget* dialog, const QString& name, const QString& item, const QString& text,
              QString* error = nullptr);
// Requests the context menu of the widget NAME as a right click does: at the
// current item of an item view, else at the widget's centre; then triggers
// the item of the menu that opens whose text (without "&" and shortcut,
// ignoring case) is ITEM. Fails when no menu opens, or it has no such item
// or the item is disabled (the menu is closed then).
bool contextMenu(QWidget* dialog, const QString& name, const QString& item, QString* error = nullptr);
// The context menu of the horizontal header of the table or tree view NAME,
// requested and answered as contextMenu does.
bool headerMenu(QWidget* dialog, const QString& name, const QString& item, QString* error = nullptr);
// The same as contextMenu on a given widget (NAME only names it in errors).
bool contextMenuOf(QWidget* widget, const QString& name, const QString& item, QString* error = nullptr);
// Selects the ITEMs of an item view as a click on the first and Ctrl+clicks
// on the others do: the first becomes current, the selection holds them all.
// Fails for several items when the view selects one at a time.
bool selectItems(QWidget* dialog, const QString& name, const QStringList& items, QString* error = nullptr);
// The same on a given combo box and item view.
bool chooseInCombo(QComboBox* combo, const QString& item, QString* error = nullptr);
bool clickItem(QAbstractItemView* view, const QString& item, QString* error = nullptr);
// Triggers the item ITEM of an open menu as Enter on it does.
bool triggerMenuItem(QMenu* menu, const QString& item, QString* error = nullptr);
// A button by object name, else by its text without "&" (ignoring case);
// standard buttons also by their role names "Ok", "Cancel", "Yes", "No"...
// On an open menu: triggers its item with that text.
bool click(QWidget* dialog, const QString& nameOrText, QString* error = nullptr);
// Whether click would find that button (or menu item), without clicking.
bool canClick(QWidget* dialog, const QString& nameOrText);
// Ends a dialog: QDialog::accept / reject (for a message box: its default /
// escape button).
bool accept(QWidget* dialog, QString* error = nullptr);
bool reject(QWidget* dialog, QString* error = nullptr);
// The widget with that (possibly qualified) object name inside the dialog
// (the dialog itself when its own name matches), or null.
QWidget* find(QWidget* dialog, const QString& name);
} // namespace HostDialogActions
