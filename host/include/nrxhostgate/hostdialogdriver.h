#pragma once

// Answers modal dialogs without a user: tests queue a callback for the next
// modal dialog (QDialog, QMessageBox, QFileDialog, QInputDialog...), the
// script runner installs a handler that reads "@dialog" lines. The driver
// watches the application's active modal widget from a short timer, which
// also runs inside the dialogs' own event loops.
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
namespace HostDialogActions {
// QLineEdit, QTextEdit, QPlainTextEdit, QSpinBox, QDoubleSpinBox,
// QDateEdit/QDateTimeEdit (ISO text), an editable QComboBox; a QInputDialog
// when name is "*".
bool setText(QWidget* dialog, const QString& name, const QString& text, QString* error = nullptr);
// QCheckBox, QRadioButton, a checkable QGroupBox or QAbstractButton.
bool setChecked(QWidget* dialog, const QString& name, bool checked, QString* error = nullptr);
// A QComboBox (or QListWidget, QTabWidget) item by its text, or "#n" for the
// n-th (0-based); name "*": the dialog's first combo box or list (an input dialog's).
// In a list, table or tree view: "#row[,column]" or the first column's display
// text becomes current and selected, and the view's pressed and clicked fire.
bool choose(QWidget* dialog, const QString& name, const QString& item, QString* error = nullptr);
// Ticks or clears a checkable item of a view ("#row[,column]" or a first-column
// text) through the model, as a user's click does (dataChanged fires).
bool checkItem(QWidget* dialog, const QString& name, const QString& item, bool checked, QString* error = nullptr);
// A button by object name, else by its text without "&" (ignoring case);
// standard buttons also by their role names "Ok", "Cancel", "Yes", "No"...
bool click(QWidget* dialog, const QString& nameOrText, QString* error = nullptr);
// Ends a dialog: QDialog::accept / reject (for a message box: its default /
// escape button).
bool accept(QWidget* dialog, QString* error = nullptr);
bool reject(QWidget* dialog, QString* error = nullptr);
// The widget with that object name inside the dialog (the dialog itself when
// its own name matches), or null.
QWidget* find(QWidget* dialog, const QString& name);
} // namespace HostDialogActions
