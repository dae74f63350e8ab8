#pragma once

#include "core/HostOutput.h"
#include "hostqt/qwinwidget.h"
#include "nrxhostgate/mainwnd.h"

#include <QDialog>
#include <QList>
#include <QPair>
#include <QString>
#include <functional>

class QAbstractItemModel;
class QAbstractItemView;
class QMenu;
class QPoint;
class QWidget;

// What an element's measurement list offers (inspector pages and passports).

// A context menu of those actions in order, each calling its function; an
// entry without a text is a separator.
QMenu* makeActionMenu(QWidget* owner, const QList<QPair<QString, std::function<void()>>>& actions);

// The list's context menu: "Редактировать данные", a separator, "Удалить измерение".
QMenu* makeMeasureListMenu(QWidget* owner, const std::function<void()>& edit, const std::function<void()>& remove);

// Runs the menu at that point of the view's viewport.
void execMenuAt(QMenu* menu, const QAbstractItemView* view, const QPoint& pos);

// The measurement id of the view's current row (column 0, Qt::UserRole); -1
// without a current row or an id.
int currentRowMeasureId(const QAbstractItemView* view, const QAbstractItemModel* model);

// "Измерение будет удалено" (title "Внимание", Да / Нет); true for "Да".
bool confirmMeasureDeletion(QWidget* parent);

// Once "Измерение будет удалено" is answered "Да", deletes the measurement
// `measId` of the table (`key` its key column); false without "Да", or after
// the warning "Измерение не удалено:" with the server's message.
bool deleteMeasureAfterQuestion(QWidget* parent, const QString& table, const QString& key, int measId);

// The view's current measurement, once "Измерение будет удалено" is answered
// "Да", deleted by the statement (%1 the measurement id); false without "Да",
// or after the warning "Измерение не удалено:" with the server's message.
bool deleteCurrentMeasure(QWidget* parent, const QAbstractItemView* view, const QAbstractItemModel* model,
                          const QString& statement);

// Runs a measurement edit dialog on that measurement; after "OK" prints
// "Измерение с  id=<id> обновлено" and returns true.
template <class Dialog>
bool runMeasureEdit(Dialog& dialog, int measId)
{
    dialog.loadMeasure(measId);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    hostPrint(QStringLiteral("Измерение с  id=%1 обновлено").arg(measId));
    return true;
}

// The view's current measurement in the kind's dialog over `parent`; false
// without a current measurement or without "OK".
template <class Dialog>
bool editCurrentMeasure(QWidget* parent, const QAbstractItemView* view, const QAbstractItemModel* model)
{
    const int measId = currentRowMeasureId(view, model);
    if (measId < 0)
        return false;
    Dialog dialog(parent);
    return runMeasureEdit(dialog, measId);
}

// The same with the kind's dialog over the host's main window, centred there.
template <class Dialog>
bool runMeasureEditOverHost(int measId)
{
    QWinWidget wrapper(ndsw_ncadMainWnd());
    wrapper.showCentered();
    Dialog dialog(&wrapper);
    return runMeasureEdit(dialog, measId);
}

// The view's current measurement in the kind's dialog over the host's main
// window; false without a current measurement or without "OK".
template <class Dialog>
bool editCurrentMeasureOverHost(const QAbstractItemView* view, const QAbstractItemModel* model)
{
    const int measId = currentRowMeasureId(view, model);
    return measId >= 0 && runMeasureEditOverHost<Dialog>(measId);
}

// Runs the kind's passport of that element over the host's main window.
template <class Passport>
void runPassportOverHost(int elementId)
{
    QWinWidget wrapper(ndsw_ncadMainWnd());
    Passport passport(&wrapper);
    passport.loadElement(elementId);
    wrapper.showCentered();
    passport.exec();
}
