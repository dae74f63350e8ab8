/*
 * A 10 ms timer looks for the modal dialog or popup menu in front and passes it to whoever is to
 * answer it. An application-wide event filter counts how often a window was shown, and the tick
 * compares that count with the last one it handled, so a queued answer is spent once per showing.
 * Queued callbacks come first, then the standing handler; under the offscreen platform a dialog
 * left unanswered is rejected after a timeout. Callbacks run from zero-time single shots, so the
 * timer keeps ticking while one of them sits in a nested event loop.
 */
#include "hostdialogdriver.h"

#include <QApplication>
#include <QDateTime>
#include <QDebug>
#include <QDialog>
#include <QEvent>
#include <QMenu>
#include <QProgressDialog>
#include <QTimer>

#include <algorithm>

namespace {

// The counts are kept as dynamic properties on the window itself, so they go away with it. With
// shown 2 and seen 1 the window has a showing not handled yet; equal counts mean nothing new.
const char* const kShown = "_hostShown";
const char* const kSeen = "_hostSeen";
const char* const kProgressSeen = "_hostProgressSeen";

bool isOffscreen()
{
    return QGuiApplication::platformName() == QLatin1String("offscreen");
}

// Every program using the host library watches its dialogs from the start,
// so that an unanswered dialog under the offscreen platform never hangs.
void startWatching()
{
    HostDialogDriver::instance().watch();
}

} // namespace

// Qt runs this while the application object is being constructed, so qApp exists and the filter
// can be installed.
Q_COREAPP_STARTUP_FUNCTION(startWatching)

HostDialogDriver& HostDialogDriver::instance()
{
    // Lives as long as the process: never destroyed after QApplication.
    static HostDialogDriver* driver = new HostDialogDriver;
    return *driver;
}

HostDialogDriver::HostDialogDriver()
{
    m_timer = new QTimer(this);
    m_timer->setInterval(10);
    connect(m_timer, &QTimer::timeout, this, &HostDialogDriver::tick);
}

void HostDialogDriver::watch()
{
    // Stays false while there is no application object, so that a later call still installs the
    // filter.
    static bool installed = false;
    if (!installed && qApp) {
        qApp->installEventFilter(this);
        installed = true;
    }
    if (!m_timer->isActive())
        m_timer->start();
}

// Gives 0 for null and for a window not shown since the filter was installed.
int HostDialogDriver::shownCount(const QWidget* window)
{
    return window ? window->property(kShown).toInt() : 0;
}

void HostDialogDriver::answerNext(std::function<void(QWidget*)> callback)
{
    m_answers.push_back(std::move(callback));
    watch();
}

void HostDialogDriver::answerNextProgress(std::function<void(QProgressDialog*)> callback)
{
    m_progressAnswers.push_back(std::move(callback));
    watch();
}

void HostDialogDriver::answerNextMenu(std::function<void(QMenu*)> callback)
{
    m_menuAnswers.push_back(std::move(callback));
    watch();
}

void HostDialogDriver::answerProgress()
{
    // All top-level widgets are searched, not just the active modal one, because a progress dialog
    // may be modeless.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* progress = qobject_cast<QProgressDialog*>(w);
        if (!progress || !progress->isVisible() || m_progressAnswers.empty())
            continue;
        if (progress->property(kShown).toInt() == progress->property(kProgressSeen).toInt())
            continue;
        progress->setProperty(kProgressSeen, progress->property(kShown));
        // Taken off the queue before the shot is posted, so a second progress dialog in this loop
        // gets the next callback.
        auto callback = std::move(m_progressAnswers.front());
        m_progressAnswers.pop_front();
        // Becomes null if the dialog is deleted before the shot fires; the answer is then spent
        // without being called.
        QPointer<QProgressDialog> target(progress);
        QTimer::singleShot(0, this, [target, callback]() {
            if (target)
                callback(target);
        });
    }
}

// While the action runs, tick() passes over this widget but still serves a dialog that the action
// opens.
void HostDialogDriver::actOn(QWidget* modal, const std::function<void()>& action)
{
    // Actions nest (an action may answer a dialog it opened), so the last one in ends first.
    m_busy.emplace_back(modal);
    action();
    m_busy.pop_back();
}

// Unlike a queued answer the handler stays set after use; an empty function removes it.
void HostDialogDriver::setHandler(std::function<bool(QWidget*)> handler)
{
    m_handler = std::move(handler);
    if (m_handler)
        watch();
}

bool HostDialogDriver::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* w = static_cast<QWidget*>(watched);
        if (w->isWindow()) {
            // Counted per showing, so a dialog object that is hidden and shown again is answered
            // anew. The Show event also wakes a timer that tick() has stopped.
            w->setProperty(kShown, w->property(kShown).toInt() + 1);
            if (!m_timer->isActive())
                m_timer->start();
        }
    }
    return QObject::eventFilter(watched, event);
}

// Decides on the active modal widget. Actions run from a zero-time single
// shot, outside this timer's activation, so that a dialog they open (a
// nested modal) is watched by the next ticks.
void HostDialogDriver::tick()
{
    if (!m_progressAnswers.empty())
        answerProgress();
    // An open popup menu waits for its answer as a modal dialog does.
    QWidget* modal = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    // A popup that is not a menu, such as a combo box's list, fails the cast and leaves the modal
    // dialog in charge.
    if (!modal)
        modal = QApplication::activeModalWidget();
    if (!modal) {
        m_waiting = nullptr;
        // With nothing queued the timer may rest; the next window shown starts it again.
        if (m_answers.empty() && m_progressAnswers.empty() && m_menuAnswers.empty())
            m_timer->stop();
        return;
    }
    // m_depth counts shots posted but not yet begun. It drops before the callback runs, so it
    // holds back a second answer without blocking nested dialogs.
    if (m_depth > 0 || !modal->isVisible() || qobject_cast<QProgressDialog*>(modal))
        return;
    if (std::find(m_busy.begin(), m_busy.end(), modal) != m_busy.end())
        return;

    const bool fresh = modal->property(kShown).toInt() != modal->property(kSeen).toInt();
    if (fresh) {
        modal->setProperty(kSeen, modal->property(kShown));
        const QString title = modal->windowTitle();
        if (!qobject_cast<QMenu*>(modal))
            m_seen << QString(title.constData(), title.size()); // a copy: the module's literals go with it
    }
    QPointer<QWidget> target(modal);
    if (auto* menu = qobject_cast<QMenu*>(modal); menu && fresh && !m_menuAnswers.empty()) {
        auto callback = std::move(m_menuAnswers.front());
        m_menuAnswers.pop_front();
        QPointer<QMenu> popup(menu);
        ++m_depth;
        QTimer::singleShot(0, this, [this, popup, callback]() {
            --m_depth;
            if (popup)
                actOn(popup, [&]() { callback(popup); });
        });
        m_waiting = nullptr;
        return;
    }
    if (fresh && !m_answers.empty() && !qobject_cast<QMenu*>(modal)) {
        auto callback = std::move(m_answers.front());
        m_answers.pop_front();
        ++m_depth;
        QTimer::singleShot(0, this, [this, target, callback]() {
            --m_depth;
            if (target)
                actOn(target, [&]() { callback(target); });
        });
        m_waiting = nullptr;
        return;
    }
    // Not tied to a fresh showing: the handler is asked again on later ticks for as long as the
    // dialog stays open.
    if (m_handler) {
        ++m_depth;
        QTimer::singleShot(0, this, [this, target]() {
            --m_depth;
            // The handler may have been removed between posting and running.
            if (target && m_handler)
                actOn(target, [&]() {
                    if (m_handler(target))
                        m_waiting = nullptr;
                });
        });
        return;
    }
    // The first tick that finds this widget unanswered starts its clock; another widget in front
    // starts it afresh.
    if (m_waiting != modal) {
        m_waiting = modal;
        m_waitingSince = QDateTime::currentMSecsSinceEpoch();
        return;
    }
    // A limit of zero or less turns the timeout off, and on a real screen the dialog waits for the
    // user.
    if (m_timeoutMs > 0 && isOffscreen()
        && QDateTime::currentMSecsSinceEpoch() - m_waitingSince >= m_timeoutMs) {
        ++m_unanswered;
        qWarning().noquote() << "host: nobody answered the dialog" << modal->metaObject()->className()
                             << modal->objectName() << modal->windowTitle() << "- rejected";
        // If the dialog survives the rejection, the next tick starts a new wait.
        m_waiting = nullptr;
        QTimer::singleShot(0, this, [target]() {
            if (target)
                HostDialogActions::reject(target);
        });
    }
}
