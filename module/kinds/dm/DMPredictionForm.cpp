/*
 * Calculates the prognosis of deformation marks for a chosen scope, cycle range and date, and
 * shows it as a table with a chart of the ticked marks. A change of any of these inputs ends in
 * calculate(), which reads the marks only when the scope differs from the one held, rebuilds the
 * table and redraws the chart. The ticks live in the table's cells and are copied to two id sets
 * before the rows are dropped. Export and saving take their marks from the table, so they hand on
 * the values as shown.
 */
#include "kinds/dm/DMPredictionForm.h"
#include "core/DateText.h"

#include "core/NameQuestion.h"
#include "core/DateTypedWhole.h"
#include "core/HostOutput.h"
#include "core/ProjectContext.h"
#include "core/RefusedRead.h"
#include "core/SaveFileName.h"
#include "elements/ElementListProxyFilterModel.h"
#include "kinds/dm/DMPredictionChartJK.h"
#include "kinds/dm/DMPredictionListForm.h"
#include "kinds/dm/PolynomialTrend.h"
#include "kinds/dm/PredictionExportDevice.h"
#include "projects/ItemData.h"
#include "projects/ProjectTreeLoader.h"
#include "ui_DMPredictionForm.h"

#include <QHeaderView>
#include <QDir>
#include <QMessageBox>
#include <QStandardItemModel>
#include <QTreeView>
#include <algorithm>

namespace {

// Fills the value columns of a mark without a prognosis; marksInModelOrder passes it on as that
// mark's prognosis text.
const QString kNoPrognosis = QStringLiteral("--");

// The element id is stored in each cell, so saveChartChecks and marksInModelOrder can find the
// mark without relying on row numbers or names.
QStandardItem* cell(const QString& text, int elementId)
{
    auto* item = new QStandardItem(text);
    item->setData(elementId, Qt::UserRole);
    item->setTextAlignment(Qt::AlignCenter);
    item->setEditable(false);
    return item;
}

// cell() makes its item read-only, so editing is switched on again here for the tick.
QStandardItem* checkCell(int elementId, bool checked)
{
    QStandardItem* item = cell(QString(), elementId);
    item->setEditable(true);
    item->setCheckable(true);
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    return item;
}

QString number(double value)
{
    return QString::number(value, 'f', 4);
}

// Depth first, the first item of the tree with exactly that text.
QStandardItem* findByText(QStandardItem* parent, const QString& text)
{
    for (int r = 0; r < parent->rowCount(); ++r) {
        QStandardItem* child = parent->child(r);
        if (child->text() == text)
            return child;
        if (QStandardItem* found = findByText(child, text))
            return found;
    }
    return nullptr;
}

// A QSet has no fixed order; sorting the ids adds the graphs to the chart in the same order on
// each redraw.
QList<int> sorted(const QSet<int>& ids)
{
    QList<int> list = ids.values();
    std::sort(list.begin(), list.end());
    return list;
}

// Why the form lists no marks: "Марки и их измерения не прочитаны из базы данных: <why>. Прогноз не построен."
QString marksUnreadText(const QString& why)
{
    return QStringLiteral("Марки и их измерения не прочитаны из базы данных: %1. Прогноз не построен.").arg(why);
}

} // namespace

DMPredictionForm::DMPredictionForm(QWidget* parent) : QDialog(parent), ui(new Ui::DMPredictionFormClass)
{
    registerItemData();
    ui->setupUi(this);
    setWindowTitle(QStringLiteral("Построение прогноза деформаций"));
    // Set before the first calculate(), which reads the marks of this scope.
    m_scope = PredictionScope{3, projectContext().currentPositionId()};

    m_scopeModel = new QStandardItemModel(ui->PositionCombo);
    m_scopeView = new QTreeView(ui->PositionCombo);
    m_scopeView->setHeaderHidden(true);
    ui->PositionCombo->setModel(m_scopeModel);
    ui->PositionCombo->setView(m_scopeView);
    ui->PositionCombo->setMaxVisibleItems(30);
    fillScopeTree();

    initCycles();

    m_captions = QStringList{QStringLiteral("Имя"), QStringLiteral("Исх.Отметка\nм"), QStringLiteral("СКО \n мм"),
                             QStringLiteral("Прогноз\n м"), QStringLiteral("Деформация\n мм"),
                             QStringLiteral("Измерения"), QStringLiteral("Тренд")};
    m_model = new QStandardItemModel;
    // The headers belong to the model, so calculate() has to set them again after it clears the
    // model; m_captions is kept for that.
    m_model->setHorizontalHeaderLabels(m_captions);
    m_proxy = new ElementListProxyFilterModel;
    m_proxy->setSourceModel(m_model);
    ui->ElementsView->setModel(m_proxy);
    ui->ElementsView->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    ui->ElementsView->setSelectionMode(QAbstractItemView::SingleSelection);
    ui->ElementsView->setSortingEnabled(true);
    ui->ElementsView->sortByColumn(NameColumn, Qt::AscendingOrder);  // marks in name order

    ui->PredictionDate->setDate(QDate::currentDate());
    setUpDateEditor(ui->PredictionDate);
    ui->PredictionName->setText(
        QStringLiteral("Прогноз на дату %1").arg(QDate::currentDate().toString(QStringLiteral("dd-MM-yyyy"))));
    const RowsRead<ReadDone> read = calculate();
    if (!read)
        closeRefusedDialog(this, marksUnreadText(read.why()) + QStringLiteral(" Окно прогноза закрыто."));

    // Connected after the first calculation: filling the combos and setting the date above would
    // otherwise start calculations before the table exists.
    connect(ui->PositionCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this] { scopeChanged(); });
    connect(ui->BaseCyclesCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this] { updateCycleRange(); });
    connect(ui->CurrentCyclesCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this] { updateCycleRange(); });
    connect(ui->PredictionDate, &QDateEdit::dateChanged, this, [this] { updatePredictionName(); });
    connect(ui->PredictionDate, &QDateEdit::editingFinished, this, [this] { updatePredictionName(); });
    connect(m_model, &QStandardItemModel::itemChanged, this, &DMPredictionForm::itemChanged);
    connect(ui->ExportBTN, &QPushButton::clicked, this, &DMPredictionForm::exportCsv);
    connect(ui->WriteBTN, &QPushButton::clicked, this, &DMPredictionForm::savePrediction);
    connect(ui->ListPredictionsBTN, &QToolButton::clicked, this, &DMPredictionForm::showPredictionList);
    connect(ui->CloseBtn, &QPushButton::clicked, this, &QDialog::accept);
}

// The model and the proxy have no parent and are deleted by hand: first the view lets go of the
// proxy, then the proxy goes, and its source model last. The combo's signals are blocked so that
// an index change during teardown cannot reach scopeChanged, which would work on deleted objects.
DMPredictionForm::~DMPredictionForm()
{
    ui->ElementsView->setModel(nullptr);
    delete m_chart;
    delete m_proxy;
    ui->PositionCombo->blockSignals(true);
    delete m_model;
}

void DMPredictionForm::fillScopeTree()
{
    const ProjectContext& ctx = projectContext();
    m_scopeModel->clear();
    // Added first, so it stands in row 0, the row chosen below when the current position is not
    // found in the tree.
    m_scopeModel->appendRow(projectTreeAllItem());
    appendProjectTreeItems(m_scopeModel->invisibleRootItem(), shownProjectTree(loadProjectTree(ctx.connection())),
                           [&ctx](const ProjectTreeNode& n) {
                               QStandardItem* item = projectTreeItem(n, ctx);
                               item->setEditable(false);
                               return item;
                           });
    m_scopeView->expandAll();
    m_scopeView->setItemsExpandable(false);

    // The combo shows a nested item only when its parent is the root while it is chosen.
    QStandardItem* current = findByText(m_scopeModel->invisibleRootItem(), ctx.PositionName);
    if (current) {
        const QModelIndex index = current->index();
        ui->PositionCombo->setRootModelIndex(index.parent());
        ui->PositionCombo->setCurrentIndex(index.row());
        // The root is put back so that the popup lists the whole tree again and not just the
        // siblings of the current position.
        ui->PositionCombo->setRootModelIndex(QModelIndex());
        // scopeChanged asks the view, not the combo, which nested item is chosen, so the view has
        // to agree with the combo from the start.
        m_scopeView->setCurrentIndex(index);
    } else {
        ui->PositionCombo->setCurrentIndex(0);
    }
}

void DMPredictionForm::initCycles()
{
    const ProjectContext& ctx = projectContext();
    m_cycles = ctx.Cycles;
    m_cycleOrder = ctx.CycleOrder;
    m_range = ctx.cyclesBetween(ctx.BaseCycleID, ctx.CurrentCycleID);
    ctx.fillCyclesCombo(ui->BaseCyclesCombo, QStringLiteral("-"));
    ctx.fillCyclesCombo(ui->CurrentCyclesCombo, QStringLiteral("-"));
    const QSignalBlocker blockBase(ui->BaseCyclesCombo);
    const QSignalBlocker blockCurrent(ui->CurrentCyclesCombo);
    // findData returns -1 for a cycle that is not in the list, which leaves the combo without a
    // choice; m_range above does not depend on the combos.
    ui->BaseCyclesCombo->setCurrentIndex(ui->BaseCyclesCombo->findData(ctx.BaseCycleID));
    ui->CurrentCyclesCombo->setCurrentIndex(ui->CurrentCyclesCombo->findData(ctx.CurrentCycleID));
}

QDate DMPredictionForm::predictionDate() const
{
    return ui->PredictionDate->date();
}

// Translates the combo's choice into m_scope. The scope has to be set before updatePredictionName,
// because that call also recalculates.
void DMPredictionForm::scopeChanged()
{
    QModelIndex index = m_scopeView->currentIndex();
    // A combo row is only a number under its root, so a nested item is taken from the view. When
    // the view's text differs from the combo's, its index is not the current choice and the
    // combo's own row is looked up instead.
    if (!index.isValid() || index.data().toString() != ui->PositionCombo->currentText())
        index = m_scopeModel->index(ui->PositionCombo->currentIndex(), 0, ui->PositionCombo->rootModelIndex());
    m_scope.level = itemDataFrom(index.data(kItemDataRole)).level;
    m_scope.id = index.data(kItemIdRole).toInt();
    updatePredictionName();
}

// Replaces the whole name, including one typed by the user, and then recalculates for the new date
// or scope.
void DMPredictionForm::updatePredictionName()
{
    // Both values go into one arg() call, so a "%1" inside a position's name stays as it is.
    ui->PredictionName->setText(QStringLiteral("Прогноз на дату %1 (%2)")
                                    .arg(predictionDate().toString(QStringLiteral("dd-MM-yyyy")),
                                         ui->PositionCombo->currentText()));
    calculateOrSay();
}

// Takes the cycles between the two chosen ones, both included, whichever of them comes first.
void DMPredictionForm::updateCycleRange()
{
    const int a = ui->BaseCyclesCombo->currentData().toInt();
    const int b = ui->CurrentCyclesCombo->currentData().toInt();
    const int ia = m_cycleOrder.indexOf(a);
    const int ib = m_cycleOrder.indexOf(b);
    // A choice whose id is not in the cycle order keeps the previous range and the table as they
    // are.
    if (ia < 0 || ib < 0)
        return;
    // With the order 7, 3, 9, 4, base 9 (index 2) and current 3 (index 1), this is mid(1, 2), the
    // cycles 3 and 9. The same cycle chosen twice gives a range of one.
    m_range = m_cycleOrder.mid(std::min(ia, ib), std::abs(ia - ib) + 1);
    calculateOrSay();
}

// Replaces the held marks and rebuilds the index from element id to place in m_records. On a
// refused read it changes nothing and returns the reason; calculate() then drops the old marks.
RowsRead<ReadDone> DMPredictionForm::loadElements()
{
    RowsRead<QVector<PredictionElement>> marks = dmprediction::loadElements(projectContext().connection(), m_scope);
    if (!marks)
        return marks.refusal();
    m_records = std::move(*marks);
    m_recordOf.clear();
    for (int i = 0; i < m_records.size(); ++i)
        m_recordOf.insert(m_records[i].elementId, i);
    // Recorded only after a successful read, since calculate() takes an equal scope as proof that
    // m_records can be used again.
    m_recordsScope = m_scope;
    return ReadDone();
}

// Rebuilds the table for the current scope, range and date, and returns the refusal to the caller:
// the constructor closes the form on it, calculateOrSay only reports it.
RowsRead<ReadDone> DMPredictionForm::calculate()
{
    // The measurements of every cycle are held: only another scope is read.
    const bool held = m_recordsScope && m_recordsScope->level == m_scope.level && m_recordsScope->id == m_scope.id;
    const RowsRead<ReadDone> read = held ? RowsRead<ReadDone>(ReadDone()) : loadElements();
    if (read) {
        // Has to come before clear(), which deletes the cells holding the ticks; the new check
        // cells below are set from the saved ids.
        saveChartChecks();
        m_model->clear();
        m_model->setHorizontalHeaderLabels(m_captions);
        // The blocker also hides the inserted rows from the proxy, which is why invalidate() has
        // to follow the loop.
        const QSignalBlocker block(m_model);  // building rows is no change of a check cell
        for (const PredictionElement& mark : m_records) {
            const PredictionResult r = dmprediction::calculate(mark, m_range, predictionDate());
            QList<QStandardItem*> row{cell(mark.name, mark.elementId)};
            if (!r.hasPrognosis) {
                // These cells cannot be ticked, so saveChartChecks passes over the mark the next
                // time it runs.
                for (int c = BaseColumn; c <= TrendColumn; ++c)
                    row << cell(kNoPrognosis, mark.elementId);
            } else {
                row << cell(number(r.baseElevation), mark.elementId) << cell(number(r.scatterMm), mark.elementId)
                    << cell(number(r.predicted), mark.elementId) << cell(number(r.deformationMm), mark.elementId)
                    << checkCell(mark.elementId, m_seriesMarks.contains(mark.elementId))
                    << checkCell(mark.elementId, m_trendMarks.contains(mark.elementId));
            }
            m_model->appendRow(row);
        }
        // The view learns of the rows once.
        m_proxy->invalidate();
        // "--" says nothing of why: the line under the table does.
        const QVector<PredictedMark> marks = marksInModelOrder();
        // The second number is the marks left without a prognosis: of 10 marks with 7 calculated,
        // it is 3.
        ui->NoPrognosisLabel->setText(dmprediction::noPrognosisText(
            marks.size(), marks.size() - dmprediction::marksWithPrognosis(marks), m_range.size()));
    } else {
        // The marks of the scope shown before would stand under this one's name.
        m_records.clear();
        m_recordOf.clear();
        // With no held scope the next calculate() reads the database again, even if the user stays
        // on the same scope.
        m_recordsScope.reset();
        // Unlike clear(), removing the rows keeps the column headers, so the table stays in place
        // with no marks.
        m_model->removeRows(0, m_model->rowCount());
        ui->NoPrognosisLabel->setText(marksUnreadText(read.why()));
    }
    updateTrendChart();
    return read;
}

// Used for changes made while the form is open: a refused read is reported, and the form stays for
// another choice.
void DMPredictionForm::calculateOrSay()
{
    const RowsRead<ReadDone> read = calculate();
    if (!read)
        showRefusedRead(this, marksUnreadText(read.why()));
}

// Builds both sets anew from the table, so a mark whose tick was removed, or which is no longer
// listed, drops out.
void DMPredictionForm::saveChartChecks()
{
    m_seriesMarks.clear();
    m_trendMarks.clear();
    for (int row = 0; row < m_model->rowCount(); ++row) {
        QStandardItem* trend = m_model->item(row, TrendColumn);
        if (trend && trend->isCheckable() && trend->checkState() == Qt::Checked)
            m_trendMarks.insert(trend->data(Qt::UserRole).toInt());
        QStandardItem* series = m_model->item(row, SeriesColumn);
        if (series && series->isCheckable() && series->checkState() == Qt::Checked)
            m_seriesMarks.insert(series->data(Qt::UserRole).toInt());
    }
}

void DMPredictionForm::itemChanged(QStandardItem* item)
{
    // The signal may come for an item that stands in no model; such an item has no valid index.
    if (!item || !item->index().isValid())
        return;
    // Ticks exist only from the series column on; changes in the other cells do not affect the
    // chart.
    if (item->column() >= SeriesColumn && item->isCheckable()) {
        saveChartChecks();
        updateTrendChart();
    }
}

// Draws the chart from scratch out of the two id sets and the held marks, so both have to be up to
// date before the call. With nothing ticked there is no chart and the label is emptied.
void DMPredictionForm::updateTrendChart()
{
    delete m_chart;
    // resizeEvent tests this pointer, so it must not keep the address of the deleted chart when
    // the function returns early.
    m_chart = nullptr;
    if (m_seriesMarks.isEmpty() && m_trendMarks.isEmpty()) {
        ui->ChartLabel->setPixmap(QPixmap());
        return;
    }
    m_chart = new DMPredictionChartJK(this);
    for (int id : sorted(m_seriesMarks)) {
        const auto it = m_recordOf.constFind(id);
        // An id can be ticked without a held mark, for instance after a refused read has emptied
        // the index.
        if (it == m_recordOf.cend())
            continue;
        // The points cover all measurements of the mark, while the trend below is fitted only to
        // those in the chosen cycle range.
        const QMap<QDateTime, double> series = dmprediction::allMeasurements(m_records[it.value()]);
        if (!series.isEmpty())
            m_chart->addSeries(series, m_records[it.value()].name);
    }
    const QDateTime predictionMidnight = datetext::localDay(predictionDate());
    for (int id : sorted(m_trendMarks)) {
        const auto it = m_recordOf.constFind(id);
        if (it == m_recordOf.cend())
            continue;
        const PredictionElement& mark = m_records[it.value()];
        const QMap<QDateTime, double> series = dmprediction::rangeSeries(mark, m_range);
        // With fewer than three measurements in the range no trend is drawn, though the mark's
        // points may still appear.
        if (series.size() < 3)
            continue;
        PolynomialTrend trend;
        trend.setData(series);
        QDateTime from = series.firstKey(), to = predictionMidnight;
        // A prediction date before the first measurement would turn the interval round, so the
        // ends are swapped and the line runs from the prediction date to that measurement.
        // Otherwise it runs from the first measurement to the prediction date, even past the last
        // measured one.
        if (to < from)
            std::swap(from, to);
        const QMap<QDateTime, double> line = trend.evaluate(1, from, to, 100);
        // The prediction date on the first measured date leaves nothing to draw.
        if (!line.isEmpty())
            m_chart->addTrend(line, mark.name);
    }
    // Size and plotter are set together before the picture is taken, so that it fits the label.
    m_chart->size = ui->ChartLabel->size();
    m_chart->plotter.resize(m_chart->size);
    ui->ChartLabel->setPixmap(m_chart->grabImage());
}

// The graphs do not change with the window, so the existing chart is only drawn again at the
// label's size; nothing is recalculated.
void DMPredictionForm::resizeEvent(QResizeEvent* event)
{
    if (m_chart) {
        m_chart->size = ui->ChartLabel->size();
        m_chart->plotter.resize(m_chart->size);
        ui->ChartLabel->setPixmap(m_chart->grabImage());
    }
    QDialog::resizeEvent(event);
}

// Reads the source model, not the proxy, so sorting the view does not change the order of exported
// or saved marks. Marks without a prognosis are included with "--" as their text.
QVector<PredictedMark> DMPredictionForm::marksInModelOrder() const
{
    QVector<PredictedMark> marks;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        QStandardItem* name = m_model->item(row, NameColumn);
        QStandardItem* prognosis = m_model->item(row, PrognosisColumn);
        if (name && prognosis)
            marks << PredictedMark{name->data(Qt::UserRole).toInt(), name->text(), prognosis->text()};
    }
    return marks;
}

// Each step can end the export before anything is written: no mark with a prognosis, an equipment
// list that could not be read, or no file chosen.
void DMPredictionForm::exportCsv()
{
    const QVector<PredictedMark> marks = marksInModelOrder();
    if (dmprediction::marksWithPrognosis(marks) == 0) {
        // A file of its header alone is no prognosis: nothing is asked and nothing is written.
        const QString nothing = QStringLiteral("Нечего экспортировать: ни у одной марки нет прогноза, файл не записан.");
        hostPrint(nothing);
        const QString why = ui->NoPrognosisLabel->text();
        QMessageBox::information(this, QStringLiteral("Внимание"),
                                 why.isEmpty() ? nothing : nothing + QStringLiteral("\n") + why);
        return;
    }
    const RowsRead<QString> serial = askPredictionExportSerial(this);
    if (!serial) {
        showRefusedRead(this, QStringLiteral("Список оборудования не прочитан из базы данных: %1. Прогноз не "
                                             "экспортирован, файл не записан.")
                                  .arg(serial.why()));
        return;
    }
    QString filter = QStringLiteral("csv (*.csv)");
    const QString path =
        askSaveFileName(this, QStringLiteral("Сохранить файл измерений"), QString(), filter, &filter);
    // No path means that no file was chosen, so the export ends without a message.
    if (path.isEmpty())
        return;
    QString error;
    const QString text = dmprediction::exportText(marks, predictionDate(), *serial);
    if (!dmprediction::writeTextFile(path, text, &error)) {
        const QString message = QStringLiteral("Не удалось записать файл измерений %1").arg(path);
        hostPrint(message);
        QMessageBox::warning(this, QStringLiteral("Внимание"), message + QStringLiteral("\n") + error);
        return;
    }
    hostPrint(QStringLiteral("Прогноз записан в файл измерений %1").arg(QDir::toNativeSeparators(path)));
}

// Stores the shown marks together with the date and the cycle range under a name the user
// confirms; a cancelled question or an empty name stores nothing.
void DMPredictionForm::savePrediction()
{
    bool ok = false;
    const QString name = askName(this, QStringLiteral("Сохранить прогноз"), QStringLiteral("Имя"), ui->PredictionName->text(), &ok);
    if (!ok || name.isEmpty())
        return;
    QString error;
    if (dmprediction::storePrediction(projectContext().connection(), name, predictionDate(), m_range,
                                      marksInModelOrder(), nullptr, &error)) {
        hostPrint(QStringLiteral("Прогноз '%1' сохранен в БД").arg(name));
        // The project's list of predictions is read again so that it includes the new one. A
        // failure of that read is reported separately, as the prediction is already stored.
        ProjectContext::sayWhenNotReadAgain(projectContext().loadPredictions(), QStringLiteral("прогнозов"));
    } else {
        hostPrint(QStringLiteral("Ошибка записи в БД %1").arg(error));
    }
}

void DMPredictionForm::showPredictionList()
{
    auto* list = new DMPredictionListForm(this);
    list->exec();
    // The form is its parent and would otherwise keep each opened list until the form itself is
    // destroyed.
    delete list;
}
