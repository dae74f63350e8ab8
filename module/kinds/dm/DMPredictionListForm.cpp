/*
 * Lists the stored deformation predictions in a dialog, one row each with a tick, and deletes the
 * ticked ones from the database. Rows go from the query into a standard item model, which the
 * table shows through a sorting and filtering proxy, while ticks are set and read in the model
 * itself. The prediction id carried by the cells links a tick to its database row. After a
 * confirmed delete the list is read anew whether or not the server accepted it, so ticks don't
 * survive; if that read is refused, the dialog closes.
 */
#include "kinds/dm/DMPredictionListForm.h"

#include "core/HostOutput.h"
#include "core/ProjectContext.h"
#include "core/RefusedRead.h"
#include "core/Sql.h"
#include "elements/ElementListProxyFilterModel.h"
#include "measures/ListFormIcons.h"
#include "ui_DMPredictionListForm.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QMessageBox>
#include <QStandardItemModel>

namespace {

// Modes for setChecks, which takes a plain int because this enum is local to the file and the
// header can't name it.
enum { CheckAll, UncheckAll, Invert };

// Each cell of a row carries the prediction id under Qt::UserRole; deleteChecked reads it back
// from the tick cell, so the id needs no column of its own.
QStandardItem* cell(const QString& text, int predictionId)
{
    auto* item = new QStandardItem(text);
    item->setData(predictionId, Qt::UserRole);
    item->setEditable(false);
    item->setTextAlignment(Qt::AlignCenter);
    return item;
}

QString cycleCell(int cycleId)
{
    // A cycle missing from the cache (deleted since, or not loaded) shows nothing.
    const auto it = projectContext().Cycles.constFind(cycleId);
    // An entry with an empty list is treated like a missing one, since first() needs at least one
    // element.
    if (it == projectContext().Cycles.cend() || it->isEmpty())
        return QString();
    return QStringLiteral("Цикл %1").arg(it->first());
}

} // namespace

DMPredictionListForm::DMPredictionListForm(QWidget* parent)
    : QDialog(parent), ui(new Ui::DMPredictionListFormClass)
{
    ui->setupUi(this);
    setWindowTitle(QStringLiteral("Список прогнозов деформаций"));
    createActions();
    m_model = new QStandardItemModel(this);
    m_proxy = new ElementListProxyFilterModel(m_model);
    m_proxy->setSourceModel(m_model);
    // The model must exist before this call, because reload fills it. A refusal doesn't end the
    // constructor: the view and its connections are still set up over an empty model.
    const RowsRead<ReadDone> read = reload();
    if (!read)
        closeRefusedDialog(this, QStringLiteral("Список прогнозов не прочитан из базы данных: %1. Окно списка "
                                                "закрыто, ничего не удалено.")
                                     .arg(read.why()));
    QTableView* view = ui->PredictionsView;
    view->setModel(m_proxy);
    // Enabling sorting makes the view sort at once by the header's current sort section, so the
    // rows may be shown in another order than the query's.
    view->setSortingEnabled(true);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view, &QWidget::customContextMenuRequested, this, &DMPredictionListForm::showContextMenu);
    connect(ui->DeleteBtn, &QToolButton::clicked, this, &DMPredictionListForm::deleteChecked);
    connect(ui->CloseBtn, &QPushButton::clicked, this, &QDialog::reject);
}

DMPredictionListForm::~DMPredictionListForm()
{
    // The view lets go of the proxy before the proxy and then its source model are deleted. The ui
    // member is still alive here, as members are destroyed after this body; deleting a child
    // QObject also detaches it from its parent, so nothing is deleted twice.
    ui->PredictionsView->setModel(nullptr);
    delete m_proxy;
    delete m_model;
    delete m_deleteAction;
    delete m_checkAllAction;
    delete m_uncheckAllAction;
    delete m_invertAction;
}

// Needs the ui set up first, since the delete icon also goes on a button. Without loaded icons
// m_deleteIcon stays null and both the action and the button keep their text or look.
void DMPredictionListForm::createActions()
{
    const ListFormIcons icons = loadListFormIcons();
    if (icons.loaded)
        m_deleteIcon = icons.remove;
    m_deleteAction = new QAction(QStringLiteral("Удалить выбранные"), this);
    if (!m_deleteIcon.isNull()) {
        m_deleteAction->setIcon(m_deleteIcon);
        ui->DeleteBtn->setIcon(m_deleteIcon);
    }
    connect(m_deleteAction, &QAction::triggered, this, &DMPredictionListForm::deleteChecked);
    m_checkAllAction = new QAction(QStringLiteral("Выбрать все"), this);
    connect(m_checkAllAction, &QAction::triggered, this, &DMPredictionListForm::checkAll);
    m_uncheckAllAction = new QAction(QStringLiteral("Снять все"), this);
    connect(m_uncheckAllAction, &QAction::triggered, this, &DMPredictionListForm::uncheckAll);
    m_invertAction = new QAction(QStringLiteral("Инвертировать"), this);
    connect(m_invertAction, &QAction::triggered, this, &DMPredictionListForm::invertChecks);
}

RowsRead<ReadDone> DMPredictionListForm::reload()
{
    PGconn* conn = projectContext().connection();
    // The left join keeps predictions that have no stored marks; count(meas_id) skips nulls, so
    // such a prediction shows 0 elements rather than 1.
    const sql::Result r = sql::exec(conn,
        QStringLiteral("select prediction_id,dm_predictions.prediction_date,name,begin_cycle_id,end_cycle_id, "
                       "count(meas_id) as elements from dm_predictions left join dm_predictions_data using (prediction_id) "
                       "group by prediction_id order by dm_predictions.prediction_date "));
    if (!r.tuplesOk())
        return RowsRead<ReadDone>::refusedBy(conn, r);
    // Cleared only after the query succeeded, which is what keeps the old list on a refusal.
    // clear() drops the header labels too, so they are set again each time.
    m_model->clear();
    m_model->setHorizontalHeaderLabels({QString(), QStringLiteral("Дата"), QStringLiteral("Наименование"),
                                        QStringLiteral("Начало \n тренда"), QStringLiteral("Конец \n тренда"),
                                        QStringLiteral("Количество \n элементов")});
    for (int i = 0; i < r.rows(); ++i) {
        const int id = r.toInt(i, 0);
        QStandardItem* tick = cell(QString(), id);
        tick->setCheckable(true);
        tick->setCheckState(Qt::Unchecked);
        // The order of the cells must match the header labels above, and the tick must stay in
        // column 0, where deleteChecked and setChecks look for it.
        m_model->appendRow({tick, cell(r.text(i, 1), id), cell(r.text(i, 2), id), cell(cycleCell(r.toInt(i, 3)), id),
                            cell(cycleCell(r.toInt(i, 4)), id), cell(r.text(i, 5), id)});
    }
    return ReadDone();
}

void DMPredictionListForm::deleteChecked()
{
    QVector<int> ids;
    // Walks the source model, not the proxy, so the sort order of the view has no bearing on which
    // ids are collected.
    for (int row = 0; row < m_model->rowCount(); ++row) {
        QStandardItem* tick = m_model->item(row, 0);
        if (tick && tick->isCheckable() && tick->checkState() == Qt::Checked)
            ids << tick->data(Qt::UserRole).toInt();
    }
    if (ids.isEmpty())
        return;
    QMessageBox box(QMessageBox::Question, QStringLiteral("Внимание"), QStringLiteral("Удалить выбранные прогнозы деформаций?"),
                    QMessageBox::Yes | QMessageBox::No, this);
    box.setDefaultButton(QMessageBox::NoButton);
    if (box.exec() != QMessageBox::Yes)
        return;
    // One statement takes all the ids as an array, and "returning" yields a row per prediction
    // really deleted. With 3 ticked and 1 already gone, r.rows() is 2 and the message below
    // reports 2 of 3.
    const sql::Result r = sql::execParams(projectContext().connection(),
        QStringLiteral("delete from dm_predictions where prediction_id = ANY($1::integer[]) returning prediction_id"),
        {sql::integerArray(ids)});
    if (r.tuplesOk()) {
        ProjectContext::sayWhenNotReadAgain(projectContext().loadPredictions(), QStringLiteral("прогнозов"));
        // Another user may have deleted some of them meanwhile.
        if (r.rows() == ids.size())
            hostPrint(QStringLiteral("Удалено прогнозов: %1").arg(r.rows()));
        else if (r.rows() == 0)
            hostPrint(QStringLiteral("Прогнозы не удалены: их уже нет в базе данных"));
        else
            hostPrint(QStringLiteral("Удалено прогнозов: %1 из %2, остальных уже нет в базе данных").arg(r.rows()).arg(ids.size()));
    } else {
        hostPrint(QStringLiteral("Ошибка удаления '%1'").arg(r.error()));
    }
    // The rows deleted would stay listed: the list closes, saying why.
    const RowsRead<ReadDone> read = reload();
    if (!read) {
        showRefusedRead(this, QStringLiteral("Список прогнозов не прочитан заново из базы данных: %1. Окно списка "
                                             "закрыто.")
                                  .arg(read.why()));
        reject();
    }
}

void DMPredictionListForm::setChecks(int mode)
{
    for (int row = 0; row < m_model->rowCount(); ++row) {
        QStandardItem* tick = m_model->item(row, 0);
        if (!tick || !tick->isCheckable())
            continue;
        // UncheckAll matches neither condition and so gives false. Invert ticks whatever is not
        // fully checked: of checked, unchecked, the result is unchecked, checked.
        const bool checked = mode == CheckAll || (mode == Invert && tick->checkState() != Qt::Checked);
        tick->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    }
}

void DMPredictionListForm::checkAll()
{
    setChecks(CheckAll);
}

void DMPredictionListForm::uncheckAll()
{
    setChecks(UncheckAll);
}

void DMPredictionListForm::invertChecks()
{
    setChecks(Invert);
}

void DMPredictionListForm::showContextMenu(const QPoint& pos)
{
    QMenu menu(this);
    menu.addAction(m_checkAllAction);
    menu.addAction(m_uncheckAllAction);
    menu.addAction(m_invertAction);
    menu.addSeparator();
    menu.addAction(m_deleteAction);
    // The requested position is in the viewport's coordinates, so it is mapped from there and not
    // from the dialog. The menu doesn't own the added actions, so they outlive it and serve the
    // next call.
    menu.exec(ui->PredictionsView->viewport()->mapToGlobal(pos));
}
