// Script and test actions on context menus: the request a right click makes,
// and the choice of a menu item.

#include "hostdialogdriver.h"

#include "dialogactionsupport.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QTableView>
#include <QTreeView>

#include <memory>

namespace HostDialogActions {

namespace {

// An exact match anywhere in the menu wins over an earlier one that differs in case: with "open"
// before "Open", the text "Open" finds the second and "OPEN" the first. Disabled items are found
// too, so that triggerMenuItem can give its own message for them.
QAction* menuAction(QMenu* menu, const QString& item)
{
    const QString wanted = plainText(item);
    QAction* caseless = nullptr;
    for (QAction* action : menu->actions()) {
        if (action->isSeparator() || !action->isVisible())
            continue;
        const QString text = plainText(action->text());
        if (text == wanted)
            return action;
        if (!caseless && text.compare(wanted, Qt::CaseInsensitive) == 0)
            caseless = action;
    }
    return caseless;
}

// Where a right click lands: on an item view at its current item, else at
// the centre (of the viewport for a scroll area, which gets the mouse).
QWidget* clickTarget(QWidget* w, QPoint* pos)
{
    // Item views are scroll areas too, so this test must come before the general one. The position
    // is in the coordinates of the returned viewport.
    if (auto* view = qobject_cast<QAbstractItemView*>(w)) {
        const QModelIndex current = view->currentIndex();
        if (current.isValid()) {
            // visualRect depends on the scroll position, so the item has to be scrolled into view
            // before its place is read.
            view->scrollTo(current);
            *pos = view->visualRect(current).center();
        } else {
            *pos = view->viewport()->rect().center();
        }
        return view->viewport();
    }
    if (auto* area = qobject_cast<QAbstractScrollArea*>(w)) {
        *pos = area->viewport()->rect().center();
        return area->viewport();
    }
    *pos = w->rect().center();
    return w;
}

} // namespace

bool menuHasItem(QMenu* menu, const QString& item) { return menuAction(menu, item) != nullptr; }

bool triggerMenuItem(QMenu* menu, const QString& item, QString* error)
{
    QAction* action = menuAction(menu, item);
    QString why;
    if (!action)
        why = QStringLiteral("the menu has no item %1").arg(item);
    else if (!action->isEnabled())
        why = QStringLiteral("the menu item %1 is disabled").arg(item);
    else if (action->menu())
        why = QStringLiteral("the menu item %1 opens a submenu").arg(item);
    if (!why.isEmpty()) {
        // A refused menu must be closed: left open in exec(), it would go on waiting for a choice
        // and the request that opened it would not return.
        menu->close();
        return failWith(error, why);
    }
    // Enter on the active item: the menu's exec() returns the action, as
    // after a click, and the action triggers.
    menu->setActiveAction(action);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(menu, &enter);
    return true;
}

bool contextMenu(QWidget* dialog, const QString& name, const QString& item, QString* error)
{
    QWidget* w = find(dialog, name);
    if (!w)
        return failWith(error, QStringLiteral("no widget named %1").arg(name));
    return contextMenuOf(w, name, item, error);
}

// For a table this is the horizontal header. The name with " (header)" added serves the messages;
// the widget itself is passed on.
bool headerMenu(QWidget* dialog, const QString& name, const QString& item, QString* error)
{
    QWidget* w = find(dialog, name);
    QHeaderView* header = nullptr;
    if (auto* table = qobject_cast<QTableView*>(w))
        header = table->horizontalHeader();
    else if (auto* tree = qobject_cast<QTreeView*>(w))
        header = tree->header();
    if (!header)
        return failWith(error, w ? QStringLiteral("%1 has no header").arg(name)
                                 : QStringLiteral("no widget named %1").arg(name));
    if (header->isHidden())
        return failWith(error, QStringLiteral("the header of %1 is hidden").arg(name));
    return contextMenuOf(header, name + QStringLiteral(" (header)"), item, error);
}

// The menu may come in two ways: run with exec(), where the queued answer is called while
// sendEvent is still on the stack, or shown with popup(), where the answer is called afterwards.
// Either way the outcome is complete before the checks at the end.
bool contextMenuOf(QWidget* w, const QString& name, const QString& item, QString* error)
{
    if (!w->isEnabled())
        return failWith(error, QStringLiteral("%1 is disabled").arg(name));

    struct Outcome {
        bool opened = false;
        bool ok = false;
        QString error;
    };
    // Shared, because the driver holds a copy of the callback; all copies must report into the
    // same outcome.
    auto outcome = std::make_shared<Outcome>();
    auto answer = [outcome, item](QMenu* menu) {
        outcome->opened = true;
        outcome->ok = triggerMenuItem(menu, item, &outcome->error);
    };
    HostDialogDriver& driver = HostDialogDriver::instance();
    // The count before queueing shows later whether this answer was used: with 2 waiting before
    // and still 3 after the request, it was not.
    const int queued = driver.pendingMenuAnswers();
    driver.answerNextMenu(answer); // a menu run with exec() is answered from its own event loop

    QPoint pos;
    QWidget* target = clickTarget(w, &pos);
    // The global position is sent along because handlers commonly open their menu there.
    QContextMenuEvent request(QContextMenuEvent::Mouse, pos, target->mapToGlobal(pos));
    QApplication::sendEvent(target, &request);

    // An unused answer is taken back first, or it would be given to some later menu that has
    // nothing to do with this request.
    if (!outcome->opened) {
        if (driver.pendingMenuAnswers() > queued)
            driver.dropLastMenuAnswer();
        // A menu shown with popup() is still open.
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget()))
            answer(menu);
    }
    if (!outcome->opened)
        return failWith(error, QStringLiteral("no context menu opens on %1").arg(name));
    // The reason from triggerMenuItem is kept and the widget added, as in "the menu has no item X
    // (context menu of Y)".
    if (!outcome->ok)
        return failWith(error, QStringLiteral("%1 (context menu of %2)").arg(outcome->error, name));
    return true;
}

} // namespace HostDialogActions
