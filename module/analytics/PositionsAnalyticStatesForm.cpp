/*
 * Shows a table of positions with their states for a chosen pair of cycles and offers exports, a
 * passport and the saving of statistics. The two combos give m_range, which processPositions() and
 * saveStatistics() hand to the analysis row by row; a change in either combo rebuilds the range
 * and rejudges the rows. The position id travels in the Qt::UserRole data of column 2, from where
 * the row walk and the menu actions take it back. m_positionsRead and m_statesRead remember
 * refused reads, and both exports consult them before producing anything.
 */
#include "analytics/PositionsAnalyticStatesForm.h"

#include "analytics/AnalyticsState.h"
#include "analytics/PositionStatistics.h"
#include "analytics/PositionSummary.h"
#include "core/FormReadRefusal.h"
#include "core/CycleComboStart.h"
#include "core/CycleRange.h"
#include "core/HostOutput.h"
#include "core/ProjectChoices.h"
#include "core/ProjectContext.h"
#include "core/SaveFileName.h"
#include "core/Sql.h"
#include "core/WholeFile.h"
#include "hostqt/qwinwidget.h"
#include "nrxhostgate/mainwnd.h"
#include "analytics/PositionPassport.h"
#include "ui_PositionsAnalyticStatesForm.h"
#include "core/WholeTexts.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QMenu>
#include <QMessageBox>
#include <QProgressDialog>
#include <QStandardItemModel>

namespace {

constexpr int kColumns = 8;

QString yesNo(bool value)
{
    return value ? QStringLiteral("Да") : QStringLiteral("Нет");
}

} // namespace

PositionsAnalyticStatesForm::PositionsAnalyticStatesForm(QWidget* parent)
    : QDialog(parent), m_ui(new Ui::PositionsAnalyticStatesFormClass)
{
    m_ui->setupUi(this);
    setWindowTitle(QStringLiteral("Геотехническое состояние сооружений"));

    // The order matters from here on: loadPositions() judges the rows at once, so the combos,
    // m_range and the model have to be ready before it. The combo signals are connected only at
    // the end, because a change during filling would call processPositions() while m_model is
    // still null.
    fillCycleCombos();
    m_range = cycleRange();

    m_model = new QStandardItemModel(0, kColumns, m_ui->PositionList);
    m_ui->PositionList->setModel(m_model);
    // Resizing a section to the width it already has emits no further sectionResized, so the
    // handler below settles instead of recursing without end.
    QHeaderView* header = m_ui->PositionList->horizontalHeader();
    // A column the user drags returns to the width of its contents.
    connect(header, &QHeaderView::sectionResized, m_ui->PositionList,
            [this](int column) { m_ui->PositionList->resizeColumnToContents(column); });
    m_ui->PositionList->setContextMenuPolicy(Qt::CustomContextMenu);
    header->setSectionResizeMode(QHeaderView::Interactive);
    m_ui->PositionList->setSortingEnabled(true);

    loadPositions();

    m_passportAction = new QAction(QStringLiteral("Паспорт позиции"), this);
    m_currentAction = new QAction(QStringLiteral("Установить текущей"), this);
    m_clipboardAction = new QAction(QStringLiteral("Экспорт в буфер"), this);
    m_csvAction = new QAction(QStringLiteral("Экспорт в CSV"), this);

    m_ui->SaveStatsZ_btn->hide();
    m_ui->SaveStatsZ_btn->setEnabled(false);
    checkStatisticsTable();

    connect(m_passportAction, &QAction::triggered, this, &PositionsAnalyticStatesForm::openPassport);
    connect(m_currentAction, &QAction::triggered, this, &PositionsAnalyticStatesForm::makeCurrent);
    connect(m_clipboardAction, &QAction::triggered, this, &PositionsAnalyticStatesForm::exportToClipboard);
    connect(m_csvAction, &QAction::triggered, this, &PositionsAnalyticStatesForm::exportToCsv);
    connect(m_ui->PositionList, &QWidget::customContextMenuRequested, this, &PositionsAnalyticStatesForm::showContextMenu);
    connect(m_ui->OkBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_ui->CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_ui->BaseCyclesCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &PositionsAnalyticStatesForm::onCyclesChanged);
    connect(m_ui->CurrentCyclesCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &PositionsAnalyticStatesForm::onCyclesChanged);
}

// Defined here, where the generated Ui class is complete: std::unique_ptr cannot delete a type
// that the header only forward-declares.
PositionsAnalyticStatesForm::~PositionsAnalyticStatesForm() = default;

void PositionsAnalyticStatesForm::loadProjectCycles()
{
    ProjectContext& ctx = projectContext();
    if (!ctx.checkConnectionOr(QStringLiteral("\nНе установлено соединение с базой данных\n"))) {
        m_cycleMap.clear();
        m_cycleOrder.clear();
        return;
    }
    m_cycleMap = ctx.cycles();
    m_cycleOrder = ctx.cycleOrder();
}

void PositionsAnalyticStatesForm::fillCycleCombos()
{
    loadProjectCycles();
    m_ui->BaseCyclesCombo->clear();
    m_ui->CurrentCyclesCombo->clear();
    // Items follow m_cycleOrder, not the key order of the map, because cycleRange() compares combo
    // indexes to tell which cycle is the earlier. Each item carries its cycle id as data.
    for (int id : qAsConst(m_cycleOrder)) {
        const QString text = m_cycleMap.value(id).join(QLatin1Char(' '));
        m_ui->BaseCyclesCombo->addItem(text, id);
        m_ui->CurrentCyclesCombo->addItem(text, id);
    }
    keepComboItemsWhole(m_ui->BaseCyclesCombo);
    keepComboItemsWhole(m_ui->CurrentCyclesCombo);
    const ProjectContext& ctx = projectContext();
    selectProjectCycles(m_ui->BaseCyclesCombo, m_ui->CurrentCyclesCombo, ctx.BaseCycleID, ctx.CurrentCycleID);
}

// Orders the two choices by list position, whichever combo holds which. With m_cycleOrder 4, 9, 6,
// a base of 6 (index 2) and a current of 4 (index 0) call cycleIdsBetween() with 4 and 6, so the
// first id, which the analysis takes as the base, is 4. A combo without a choice contributes -1.
QVector<int> PositionsAnalyticStatesForm::cycleRange() const
{
    const QComboBox* base = m_ui->BaseCyclesCombo;
    const QComboBox* current = m_ui->CurrentCyclesCombo;
    const int baseId = base->currentIndex() >= 0 ? base->currentData().toInt() : -1;
    const int currentId = current->currentIndex() >= 0 ? current->currentData().toInt() : -1;
    // The earlier cycle is the one chosen at the smaller index; ids that are
    // not in the list are dropped, so the range never reaches outside it.
    if (base->currentIndex() > current->currentIndex())
        return cycleIdsBetween(m_cycleOrder, currentId, baseId);
    return cycleIdsBetween(m_cycleOrder, baseId, currentId);
}

void PositionsAnalyticStatesForm::setHeaderLabels()
{
    m_model->setHorizontalHeaderLabels({QStringLiteral("Объект"), QStringLiteral("Подобъект"), QStringLiteral("Позиция"),
                                        QStringLiteral("Норм. значения"), QStringLiteral("Сост. грунтов"),
                                        QStringLiteral("Макс. осадка"), QStringLiteral("Отн. осадка"),
                                        QStringLiteral("Сост. позиции")});
}

void PositionsAnalyticStatesForm::loadPositions()
{
    const sql::Result r = sql::exec(projectContext().connection(),
        QStringLiteral("select object_id, object, subobject_id, subobject, position_id,position from positions "
                       "left join subobjects using (subobject_id) left join objects using (object_id) "
                       "order by objects.appearence, subobjects.appearence, positions.appearence"));
    // Refused, no position is listed (none is taken for the project's last list): the form says why.
    if (!m_positionsRead.keep(this, rowsReadOf(projectContext().connection(), r))) {
        m_model->clear();
        setHeaderLabels();
        return;
    }
    {
        m_model->clear();
        setHeaderLabels();
        for (int i = 0; i < r.rows(); ++i) {
            // The query returns id and name in pairs: for c = 2 the name is field 5 and the id is
            // field 4. Columns 3 to 7 stay empty until processPositions() fills them.
            QList<QStandardItem*> cells;
            for (int c = 0; c < 3; ++c) {
                QStandardItem* item = makeTableItem(r.text(i, 2 * c + 1), r.toInt(i, 2 * c));
                item->setSelectable(false);
                cells << item;
            }
            m_model->appendRow(cells);
        }
    }
    processPositions();
    m_ui->PositionList->resizeColumnsToContents();
}

// Replaces the whole cell, and the model deletes the item that was there, so no pointer to an
// earlier item may be kept across a call. Cells without a verdict pass the default colourState of
// -1.
void PositionsAnalyticStatesForm::setCell(int row, int column, const QString& text, int colourState)
{
    QStandardItem* item = makeTableItem(text);
    item->setSelectable(false);
    applyStateColors(item, colourState);
    m_model->setItem(row, column, item);
}

void PositionsAnalyticStatesForm::forEachPosition(int minimumDuration,
                                                  const std::function<bool(int row, int positionId)>& step)
{
    const int rows = m_model->rowCount();
    QProgressDialog progress(QStringLiteral("Обработка позиций"), QStringLiteral("Отмена"), 0, std::max(rows - 1, 0), this);
    progress.setWindowModality(Qt::WindowModal);
    progress.setAutoClose(true);
    progress.setMinimumDuration(minimumDuration);
    for (int row = 0; row < rows; ++row) {
        // With a window-modal dialog setValue() also processes pending events; without that a
        // click on the cancel button would not reach the check below.
        progress.setValue(row);
        if (progress.wasCanceled()) {
            progress.setValue(rows - 1);
            break;
        }
        const QStandardItem* positionCell = m_model->item(row, 2);
        if (positionCell && !step(row, positionCell->data(Qt::UserRole).toInt())) {
            progress.setValue(rows - 1);
            break;
        }
    }
}

// Fills columns 3 to 7 of the rows. A position that was not found gets the NoNorms label in all
// five; one without norms gets "Нет" in column 3 and the label in columns 4 to 7. Otherwise each
// state is passed twice, once for its text and once for its colours.
void PositionsAnalyticStatesForm::processPositions()
{
    m_statesRead.keep(this, ReadDone());
    forEachPosition(1000, [this](int row, int positionId) {
        const RowsRead<PositionSummaryStates> read = assessPositionStates(positionId, m_range, m_cycleMap);
        // A position whose rows were refused is no position without norms: said, and the walk stops there.
        if (!read)
            return m_statesRead.keep(this, QStringLiteral("Данные позиции '%1'").arg(m_model->item(row, 2)->text()),
                                     read.refusal());
        const PositionSummaryStates& s = *read;
        if (!s.loaded) {
            for (int c = 3; c < kColumns; ++c)
                setCell(row, c, stateLabel(NoNorms));
            return true;
        }
        setCell(row, 3, yesNo(s.hasAttributes));
        if (!s.hasAttributes) {
            for (int c = 4; c < kColumns; ++c)
                setCell(row, c, stateLabel(NoNorms));
            return true;
        }
        setCell(row, 4, stateLabel(s.ground), s.ground);
        setCell(row, 5, stateLabel(s.settlement), s.settlement);
        setCell(row, 6, stateLabel(s.relative), s.relative);
        setCell(row, 7, stateLabel(s.position), s.position);
        return true;
    });
}

// Rejudges the rows already in the model without querying the list of positions again, so an order
// the user has sorted them into stays.
void PositionsAnalyticStatesForm::onCyclesChanged()
{
    m_range = cycleRange();
    processPositions();
    m_ui->PositionList->resizeColumnsToContents();
}

// pos is relative to the viewport, so the viewport maps it to the screen. exec() blocks until the
// menu closes, and the actions belong to the form, so they outlive the deleted menu.
void PositionsAnalyticStatesForm::showContextMenu(const QPoint& pos)
{
    auto* menu = new QMenu(this);
    menu->addAction(m_passportAction);
    menu->addAction(m_currentAction);
    menu->addAction(m_clipboardAction);
    menu->addAction(m_csvAction);
    menu->exec(m_ui->PositionList->viewport()->mapToGlobal(pos));
    delete menu;
}

// Goes by the current index rather than a selection, since the cells are made unselectable. Any
// column of the row will do, as the id is taken from column 2; -1 means there is no current cell,
// and both callers then do nothing.
int PositionsAnalyticStatesForm::currentPositionId() const
{
    const QModelIndex index = m_ui->PositionList->currentIndex();
    if (!index.isValid())
        return -1;
    const QStandardItem* cell = m_model->item(index.row(), 2);
    return cell ? cell->data(Qt::UserRole).toInt() : -1;
}

void PositionsAnalyticStatesForm::openPassport()
{
    const int positionId = currentPositionId();
    if (positionId == -1)
        return;
    QWinWidget wrapper(ndsw_ncadMainWnd());
    wrapper.showCentered();
    runPositionPassport(&wrapper, positionId);
}

void PositionsAnalyticStatesForm::makeCurrent()
{
    const int positionId = currentPositionId();
    if (positionId == -1)
        return;
    if (projectContext().setCurrentPosition(positionId))
        keepProjectChoices();
}

void PositionsAnalyticStatesForm::exportToClipboard()
{
    // A table of positions not read, or of states not judged, is no statement of the project's.
    if (m_positionsRead.refusedSaying(this) || m_statesRead.refusedSaying(this))
        return;
    // Sorting a QStandardItemModel moves its rows, so the exported lines follow the order seen in
    // the table.
    QApplication::clipboard()->setText(summaryTableText(m_model, QLatin1Char('\t')));
}

void PositionsAnalyticStatesForm::exportToCsv()
{
    // An empty table of positions not read, or one whose states stop at a
    // position not read, is no statement of the project's.
    if (m_positionsRead.refusedSaying(this) || m_statesRead.refusedSaying(this))
        return;
    const QString path = askSaveFileName(this, QStringLiteral("Экспорт в csv"), QString(), QStringLiteral("*.csv"));
    if (path.isEmpty())
        return;
    QString reason;
    if (!writeWindows1251File(path, summaryTableText(m_model, QLatin1Char(';')), &reason))
        QMessageBox::warning(this, QStringLiteral("Ошибка"),
                             wholefile::withReason(QStringLiteral("Не удалось открыть файл для записи."), reason));
}

void PositionsAnalyticStatesForm::checkStatisticsTable()
{
    if (!statisticsTableExists())
        return;
    m_ui->SaveStatsZ_btn->show();
    m_ui->SaveStatsZ_btn->setEnabled(true);
    // Qt::UniqueConnection keeps a repeated call of this public method from connecting the slot
    // twice, which would run the saving twice per click.
    connect(m_ui->SaveStatsZ_btn, &QPushButton::clicked, this, &PositionsAnalyticStatesForm::saveStatistics,
            Qt::UniqueConnection);
}

void PositionsAnalyticStatesForm::saveStatistics()
{
    // These are the same two ends that assessPositionStates() takes from the range, but the
    // document below is built from the whole range, including the cycles between.
    const int base = m_range.isEmpty() ? -1 : m_range.first();
    const int current = m_range.isEmpty() ? -1 : m_range.last();
    // A write the server refuses ends the saving with its reason; the rows
    // written before it stay, as they do when the user cancels.
    bool failed = false;
    QString failedPosition;
    QString error;
    forEachPosition(10, [&](int row, int positionId) {
        const RowsRead<QString> statistics = positionStatisticsXml(positionId, m_range, m_cycleMap);
        // A refused document and a refused write both fall through to the failure below; only a
        // stored document returns true and lets the walk go on.
        if (!statistics)
            error = statistics.why();
        else if (storePositionStatistics(positionId, base, current, *statistics, &error))
            return true;
        failed = true;
        failedPosition = m_model->item(row, 2)->text();
        return false;
    });
    // Cancelling leaves failed at false, so it ends without a warning.
    if (failed)
        QMessageBox::warning(this, QStringLiteral("Внимание"),
                             QStringLiteral("Отчет позиции '%1' не сохранен:\n%2").arg(failedPosition, error));
}
