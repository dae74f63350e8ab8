/*
 * Builds the popup menus of a measurement list, finds the measurement id behind the current row
 * and deletes a measurement once the user agrees. Both deletion functions ask the question first
 * and then hand a finished SQL statement to one shared helper, which runs it on the project
 * connection and shows the server's message on failure. They return true only when the server
 * accepted the statement, so a caller can refresh its list on that result.
 */
#include "measures/MeasureListActions.h"

#include "core/ProjectContext.h"
#include "core/Sql.h"

#include <QAbstractItemView>
#include <QMenu>
#include <QMessageBox>

QMenu* makeActionMenu(QWidget* owner, const QList<QPair<QString, std::function<void()>>>& actions)
{
    auto* menu = new QMenu(owner);
    for (const auto& action : actions) {
        if (action.first.isEmpty()) {
            menu->addSeparator();
            continue;
        }
        // The function is copied into the lambda because the actions list may be a temporary, as
        // in makeMeasureListMenu, and be gone when the action is triggered. With owner as the
        // connection's context, the connection ends when owner is destroyed.
        const std::function<void()> run = action.second;
        QObject::connect(menu->addAction(action.first), &QAction::triggered, owner, [run] { run(); });
    }
    return menu;
}

QMenu* makeMeasureListMenu(QWidget* owner, const std::function<void()>& edit, const std::function<void()>& remove)
{
    return makeActionMenu(owner, {{QStringLiteral("Редактировать данные"), edit},
                                  {QString(), nullptr},
                                  {QStringLiteral("Удалить измерение"), remove}});
}

void execMenuAt(QMenu* menu, const QAbstractItemView* view, const QPoint& pos)
{
    menu->exec(view->viewport()->mapToGlobal(pos));
}

int currentRowMeasureId(const QAbstractItemView* view, const QAbstractItemModel* model)
{
    const QModelIndex current = view->currentIndex();
    if (!current.isValid())
        return -1;
    // The view's row number is used directly in model, so model must number its rows as the view
    // does.
    const QVariant id = model->index(current.row(), 0).data(Qt::UserRole);
    return id.isValid() ? id.toInt() : -1;
}

bool confirmMeasureDeletion(QWidget* parent)
{
    return QMessageBox::question(parent, QStringLiteral("Внимание"), QStringLiteral("Измерение будет удалено"),
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

namespace {

// Runs the deletion; a refusal is said with the server's message.
bool runMeasureDeletion(QWidget* parent, const QString& statement)
{
    const sql::Result r = sql::exec(projectContext().connection(), statement);
    if (r.commandOk())
        return true;
    QMessageBox::warning(parent, QStringLiteral("Внимание"), QStringLiteral("Измерение не удалено:\n") + r.error(),
                         QMessageBox::Ok);
    return false;
}

} // namespace

bool deleteMeasureAfterQuestion(QWidget* parent, const QString& table, const QString& key, int measId)
{
    if (!confirmMeasureDeletion(parent))
        return false;
    return runMeasureDeletion(parent, QStringLiteral("delete from %1 where %2=%3").arg(table, key, QString::number(measId)));
}

bool deleteCurrentMeasure(QWidget* parent, const QAbstractItemView* view, const QAbstractItemModel* model,
                          const QString& statement)
{
    const int measId = currentRowMeasureId(view, model);
    // The id is tested first, so no question appears when no row is current.
    if (measId < 0 || !confirmMeasureDeletion(parent))
        return false;
    return runMeasureDeletion(parent, statement.arg(measId));
}
