/*
 * Shows and edits the passport of one position: attributes, norm limits, measurement counts,
 * readings and states by cycle. The dialog owns the position object and replaces it whole when
 * another one is chosen, after which the loaders refill the tables from it. Typed fields stay in
 * their widgets until Apply, which reads them into a copy of the attributes and writes everything
 * in one transaction. A chosen norm and the analytic flag change the object in memory at once and
 * reach the database with the same Apply. Cycle ids and captions are read once, when the dialog is
 * built, and shape most tables.
 */
#include "analytics/PositionPassport.h"

#include "analytics/AnalyticsState.h"
#include "analytics/DMAnalytics.h"
#include "core/FormReadRefusal.h"
#include "core/MeasuredValues.h"
#include "analytics/NormSP.h"
#include "analytics/PassportFields.h"
#include "analytics/PassportTexts.h"
#include "analytics/TSAnalytics.h"
#include "core/CycleComboStart.h"
#include "core/CycleRange.h"
#include "core/DecimalValue.h"
#include "core/ProjectContext.h"
#include "core/ReadingOrder.h"
#include "core/Sql.h"
#include "elements/ElementListProxyFilterModel.h"
#include "elements/SqlTransaction.h"
#include "kinds/ts/DepthProfile.h"
#include "palettes/CountItem.h"
#include "projects/ItemData.h"
#include "projects/Position.h"
#include "projects/PositionAttributes.h"
#include "projects/PositionFileRecord.h"
#include "core/HostOutput.h"
#include "projects/ProjectTreeLoader.h"
#include "ui_PositionPassport.h"
#include "core/WholeTexts.h"

#include <QHash>
#include <QHeaderView>
#include <QInputDialog>
#include <QListView>
#include <QMessageBox>
#include <QRegularExpressionValidator>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTableWidgetItem>

#include <cmath>

namespace {

constexpr int kCentred = Qt::AlignHCenter | Qt::AlignVCenter;  // 132

PGconn* conn()
{
    return projectContext().connection();
}

// An attribute that is not set holds +infinity, so a finite number is one that was really given.
// NaN counts as not set too.
bool isSet(double v)
{
    return std::isfinite(v);
}

// A state missing from the labels gives an empty text, because QMap::value returns a default
// instead of failing.
QStandardItem* stateItem(const QMap<int, QString>& labels, int state)
{
    QStandardItem* item = makeTableItem(labels.value(state));
    applyStateColors(item, state);
    return item;
}

// Both lookups fall back to an empty text, so an unknown cycle id or a cycle without texts gives a
// bare "Цикл " and no out-of-range access.
QString cycleHeader(const QMap<int, QStringList>& texts, int cycleId)
{
    return QStringLiteral("Цикл %1").arg(texts.value(cycleId).value(0));
}

// Colours a temperature cell against Th and Tbf; each check that applies
// overrides what an earlier one set, and t = Tbf gets nothing. A check whose
// limit the position does not set colours nothing: below no limit is not
// "within" one.
void colorByTemperature(QStandardItem* item, double t, double th, double tbf)
{
    const bool hasTh = std::isfinite(th), hasTbf = std::isfinite(tbf);
    // With Th = -1 and Tbf = -0.5, a value of -1.2 gets green text, -0.7 the yellowish background
    // and -0.2 the reddish one. Should Th lie above Tbf, say 0 and -1, then -0.5 passes the first
    // and the last check and ends with red text on the reddish background.
    if (hasTh && t < th)
        item->setForeground(QColor(0, 255, 0));
    if (hasTh && hasTbf && th <= t && t < tbf) {
        item->setBackground(QBrush(QColor(200, 200, 100), Qt::SolidPattern));
        item->setForeground(QColor(255, 0, 0));
    }
    if (hasTbf && t > tbf) {
        item->setBackground(QBrush(QColor(200, 150, 140), Qt::SolidPattern));
        item->setForeground(QColor(255, 0, 0));
    }
}

// The table takes ownership of the items and deletes those they replace. The caller must have set
// the row count first, since an item outside the table is not shown.
void setLimitRow(QTableWidget* table, int row, const QStringList& texts)
{
    for (int c = 0; c < texts.size(); ++c) {
        auto* item = new QTableWidgetItem(texts.at(c));
        item->setTextAlignment(kCentred);
        table->setItem(row, c, item);
    }
}

// Clearing a source model shifts the header's sort indicator when the
// columns come back: put the remembered one back and, unless sorting is off
// while a reload fills the model, sort by it.
void sortAgain(QTableView* view, const QPair<int, Qt::SortOrder>& sort)
{
    // The pair is the very member that the header's signal writes to. Setting the indicator may
    // fire that signal, which then only stores the same column and order again.
    view->horizontalHeader()->setSortIndicator(sort.first, sort.second);
    if (view->isSortingEnabled())
        view->sortByColumn(sort.first, sort.second);
}

// While a table's model is filled, its sort proxy is detached: a proxy that
// follows every new cell sorts again for each one, which grows with the
// square of the rows. Attached again, it sorts once.
class DetachedFromProxy
{
public:
    DetachedFromProxy(QSortFilterProxyModel* proxy, QAbstractItemModel* source) : m_proxy(proxy), m_source(source)
    {
        m_proxy->setSourceModel(nullptr);
    }
    // The destructor attaches the source again on every way out of a fill function, including the
    // early returns after a refused read.
    ~DetachedFromProxy() { m_proxy->setSourceModel(m_source); }
    DetachedFromProxy(const DetachedFromProxy&) = delete;
    DetachedFromProxy& operator=(const DetachedFromProxy&) = delete;

private:
    QSortFilterProxyModel* m_proxy;
    QAbstractItemModel* m_source;
};

// The search goes by object name below the tab widget, and callers use the result without a null
// check. Each name in kPassportFields must therefore match a line edit of the form; renaming one
// in the designer means changing the table as well.
QLineEdit* fieldEdit(Ui::PositionPassportClass* ui, int index)
{
    return ui->tabWidget->findChild<QLineEdit*>(QLatin1String(kPassportFields[size_t(index)].objectName));
}

} // namespace

// The order matters. The position is read before the norms, because the norm list selects the
// entry of its norm_id; the cycle combos are filled before the first reload, because the well and
// state tables take their cycles from them. The widgets are connected last, so that filling them
// does not start the slots, one of which asks the user a question.
PositionPassport::PositionPassport(QWidget* parent) : QDialog(parent), ui(new Ui::PositionPassportClass)
{
    registerItemData();
    registerNormSP();
    ui->setupUi(this);
    auto* normList = new QListView(ui->NormCombo);
    normList->setWordWrap(true);
    ui->NormCombo->setView(normList);
    // Only a number (point or comma) or nothing can be typed.
    const QRegularExpression number(QStringLiteral("[+-]?\\d*([.,]\\d*)?"));
    // The pattern also lets through a lone sign or a lone point, as typing has to pass through
    // them. Such a text is refused later, when readCommonTab reads the fields.
    for (size_t i = 0; i < kPassportFields.size(); ++i)
        fieldEdit(ui.get(), int(i))->setValidator(new QRegularExpressionValidator(number, this));

    // The raw pointer now owns the object, and the destructor or the next switch deletes it. The
    // object is used right away even if the read failed, so success is judged by its loaded flag
    // and not by the pointer.
    position = readPositionSaying(this, projectContext().currentPositionId()).release();
    setWindowTitle(QStringLiteral("Паспорт позиции: %1").arg(position->name));
    loadNorms();
    fillCycleCombos();
    setUpViews();
    if (position->loaded)
        reloadAll();
    m_treeModel = new QStandardItemModel(this);
    ui->ProjectTree->setModel(m_treeModel);
    ui->ProjectTree->setSelectionMode(QAbstractItemView::SingleSelection);
    loadProjectTree();
    connectWidgets();
}

PositionPassport::~PositionPassport()
{
    delete position;
}

void PositionPassport::setUpViews()
{
    m_dmCountModel = new QStandardItemModel(this);
    m_tsCountModel = new QStandardItemModel(this);
    for (auto pair : {std::make_pair(ui->DMMeasCountTable, m_dmCountModel),
                      std::make_pair(ui->TSMeasCountTable, m_tsCountModel)}) {
        pair.first->setModel(pair.second);
        pair.first->verticalHeader()->setDefaultSectionSize(20);
        pair.first->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    }

    m_dmModel = new QStandardItemModel(this);
    m_dmProxy = new ElementListProxyFilterModel(this);
    m_tsModel = new QStandardItemModel(this);
    m_tsProxy = new ElementListProxyFilterModel(this);
    // Each measurement table is bound to its own model, sort proxy and remembered sort order. The
    // last element is a pointer to the member, since the lambda below has to write into it after
    // this loop is over.
    for (auto t : {std::make_tuple(ui->DmMeasTable, m_dmModel, m_dmProxy, &m_dmSort),
                   std::make_tuple(ui->TsMeasTable, m_tsModel, m_tsProxy, &m_tsSort)}) {
        QTableView* view = std::get<0>(t);
        std::get<2>(t)->setSourceModel(std::get<1>(t));
        view->setModel(std::get<2>(t));
        view->verticalHeader()->hide();
        view->verticalHeader()->setDefaultSectionSize(20);
        view->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
        view->setSortingEnabled(true);
        view->sortByColumn(0, Qt::AscendingOrder);
        QPair<int, Qt::SortOrder>* sort = std::get<3>(t);
        // Records the user's latest sort choice, which sortAgain puts back after a reload has
        // cleared the columns.
        connect(view->horizontalHeader(), &QHeaderView::sortIndicatorChanged, this,
                [sort](int column, Qt::SortOrder order) { *sort = {column, order}; });
    }

    for (QTableWidget* limits : {ui->TempLimits, ui->DefLimits}) {
        limits->verticalHeader()->hide();
        limits->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
        limits->verticalHeader()->setDefaultSectionSize(16);
    }

    m_thermalModel = new QStandardItemModel(this);
    m_deformationModel = new QStandardItemModel(this);
    for (auto pair : {std::make_pair(ui->PositionStates, m_thermalModel),
                      std::make_pair(ui->SettlementsStates, m_deformationModel)}) {
        QTableView* view = pair.first;
        view->setModel(pair.second);
        view->verticalHeader()->setDefaultSectionSize(16);
        view->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
        // The sections are stretched to the width of the table, so the multi-line titles have to
        // fit whatever width is left for them.
        keepHeaderTitlesWhole(view->horizontalHeader());
        view->setWordWrap(true);
        connect(view, &QAbstractItemView::doubleClicked, this, &PositionPassport::onStateCellDoubleClicked);
    }
}

void PositionPassport::connectWidgets()
{
    connect(ui->ApplyBtn, &QPushButton::clicked, this, &PositionPassport::applyChanges);
    connect(ui->CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->NormCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &PositionPassport::onNormChanged);
    // The signal is clicked and not toggled: fillHeader ticks the box from code, which does not
    // emit clicked, so loading a position never passes for an edit.
    connect(ui->IsAnaliticCB, &QCheckBox::clicked, this, &PositionPassport::onAnalyticClicked);
    connect(ui->ProjectTree, &QTreeView::clicked, this, &PositionPassport::onTreeClicked);
    connect(ui->DataTab, &QTabWidget::tabBarClicked, this, &PositionPassport::onDataTabClicked);
    connect(ui->CyclesCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &PositionPassport::onTSCycleChanged);
    // A click on a count cell or on its column header leads to the same place: the cycle is
    // selected in the combo, and that reloads the well table.
    connect(ui->TSMeasCountTable, &QTableView::clicked, this, &PositionPassport::onTSCountClicked);
    QHeaderView* countHeader = ui->TSMeasCountTable->horizontalHeader();
    countHeader->setSectionsClickable(true);
    connect(countHeader, &QHeaderView::sectionClicked, this, &PositionPassport::onTSCountHeaderClicked);
    // Cell texts wrap, so a changed column width changes the number of lines a row needs. The view
    // is the context object, which ends the connection together with it.
    for (QTableView* view : {ui->PositionStates, ui->SettlementsStates})
        connect(view->horizontalHeader(), &QHeaderView::sectionResized, view,
                [view] { view->resizeRowsToContents(); });
    // The combined verdict depends on the profiles, so the state table is worked out again when
    // the list asks for a deletion.
    connect(ui->DefListProfiles, &DeformationProfileListWidget::DeleteRequested, this,
            &PositionPassport::loadDeformationStates);
}

// Three levels of knowledge are kept apart here: the position row was read, an attributes object
// exists, and that object came from a stored row. An attributes object alone may still hold
// nothing but unset values.
bool PositionPassport::positionFound() const
{
    return position && position->loaded;
}

bool PositionPassport::hasAttributes() const
{
    return position && position->attributes;
}

// Limits may be used for depth ranges, colours and the combined verdict only if this holds. The
// editable fields need no more than hasAttributes, so that a position without a stored row can be
// given one.
bool PositionPassport::attributesStored() const
{
    return hasAttributes() && position->attributes->loaded;
}

// The old object is deleted whole, so changes not yet applied are lost with it. No reference into
// the old position may be kept across this call. The geometry lists receive the new id whether or
// not the position could be read.
bool PositionPassport::switchToPosition(int positionId)
{
    delete position;
    position = readPositionSaying(this, positionId).release();
    if (position->loaded)
        reloadAll();
    pointGeometryListsAt(positionId);
    return position->loaded;
}

void PositionPassport::pointGeometryListsAt(int positionId)
{
    ui->DefListProfiles->setPosition(positionId);
    ui->TempListProfiles->setPosition(positionId);
    ui->ContoursList->setPosition(positionId);
}

void PositionPassport::reloadAll()
{
    fillHeader();
    fillCommonTab();
    fillFileState();
    loadMeasureCounts();
    // With sorting off, sortAgain inside the loader only puts the indicator back. Switching
    // sorting on again then sorts by that indicator, so a full reload sorts each table once.
    ui->DmMeasTable->setSortingEnabled(false);
    loadDMTable();
    ui->DmMeasTable->setSortingEnabled(true);
    ui->TsMeasTable->setSortingEnabled(false);
    loadTSTable();
    ui->TsMeasTable->setSortingEnabled(true);
    loadThermalStates();
    loadDeformationStates();
}

void PositionPassport::fillHeader()
{
    if (!positionFound())
        return;
    ui->PositionID->setText(QString::number(position->position_id));
    ui->PositionName->setText(position->name);
    ui->IsAnaliticCB->setChecked(position->position_type);
    setWindowTitle(QStringLiteral("Паспорт позиции: %1").arg(position->name));
}

void PositionPassport::fillCommonTab()
{
    if (!hasAttributes())
        return;
    const PositionAttributes& a = *position->attributes;
    for (size_t i = 0; i < kPassportFields.size(); ++i) {
        const PassportField& f = kPassportFields[i];
        // The text is remembered exactly as it is put into the field. readCommonTab compares
        // against it to tell an untouched field, which keeps its stored value in full precision,
        // from a typed one; setting a field without updating this would make it look typed.
        m_shownFields[i] = passportFieldText(a.*f.value, f.decimals);
        fieldEdit(ui.get(), int(i))->setText(m_shownFields[i]);
    }

    const QString deepMin = passportFieldText(a.temperature_deep_min, 2);
    const QString deepMax = passportFieldText(a.temperature_deep_max, 2);
    ui->DeepInterval->setText(passporttexts::deepIntervalText(deepMin, deepMax));
    ui->TemperatureLimit->setText(QStringLiteral("%1 °C").arg(passportFieldText(a.temperature_h, 2)));
    ui->MaxDefLimits->setText(a.averagediff != PositionAttributes::unset
                                  ? QStringLiteral("%1 см").arg(passportFieldText(a.averagediff, 2))
                                  : QStringLiteral("--"));
    ui->RelDefLimit->setText(a.relativediff != PositionAttributes::unset ? passportFieldText(a.relativediff, 6)
                                                                        : QStringLiteral("--"));
    fillTemperatureLimits();
    fillDeformationLimits();

    // When no entry carries the position's norm, the last one is shown. For an empty list this is
    // -1, which leaves the combo without a selection.
    int current = ui->NormCombo->count() - 1;
    for (int i = 0; i < ui->NormCombo->count(); ++i) {
        if (ui->NormCombo->itemData(i).value<NormSP>().norm_id == a.norm_id) {
            current = i;
            break;
        }
    }
    // Without the blocker, selecting the entry from code would run onNormChanged, which may ask
    // about resetting the data and calls this method again.
    const QSignalBlocker block(ui->NormCombo);
    ui->NormCombo->setCurrentIndex(current);
}

// Stops at the first field that holds no number, when the earlier fields have already been
// written. The caller therefore passes a copy and throws it away on false, which leaves the
// position's own attributes unchanged.
bool PositionPassport::readCommonTab(PositionAttributes* attributes)
{
    for (size_t i = 0; i < kPassportFields.size(); ++i) {
        const PassportField& f = kPassportFields[i];
        QLineEdit* edit = fieldEdit(ui.get(), int(i));
        double value = 0;
        if (!readPassportField(edit->text(), m_shownFields[i], attributes->*f.value, &value)) {
            QMessageBox::warning(this, QStringLiteral("Внимание"),
                                 QStringLiteral("Неверное числовое значение: %1").arg(edit->text()));
            return false;
        }
        attributes->*f.value = value;
    }
    return true;
}

// The file counts as stored only if its record was really read from a row. The delete button
// follows the same condition, as without a record there is nothing to delete.
void PositionPassport::fillFileState()
{
    const bool stored = position && position->fileRecord && position->fileRecord->loaded;
    ui->FileLoaded->setChecked(stored);
    ui->FileID->setText(stored ? QStringLiteral("ID: %1").arg(position->fileRecord->file_id) : QStringLiteral("ID: --"));
    ui->DeleteFileBtn->setEnabled(stored);
}

void PositionPassport::loadNorms()
{
    const sql::Result r =
        sql::exec(conn(), QStringLiteral("SELECT norm_id, code, description, relativediff, averagediff, roll FROM norm_sp22_13330"));
    // The first item added to an empty combo becomes current and would emit the change signal. The
    // blocker covers clearing, filling and the final selection together.
    const QSignalBlocker block(ui->NormCombo);
    ui->NormCombo->clear();
    if (const RowsRead<ReadDone> read = rowsReadOf(conn(), r); !read)
        return sayFormReadRefused(this, QStringLiteral("Нормативные значения"), read.why());
    int matching = -1;
    for (int i = 0; i < r.rows(); ++i) {
        NormSP norm;
        norm.norm_id = r.toInt(i, 0);
        norm.code = r.text(i, 1);
        norm.description = r.text(i, 2);
        norm.relativediff = normLimitFromText(r.text(i, 3));
        norm.averagediff = normLimitFromText(r.text(i, 4));
        norm.roll = normLimitFromText(r.text(i, 5));
        // The whole norm travels with its entry, so onNormChanged can copy the limits without
        // another query.
        ui->NormCombo->addItem(norm.description, QVariant::fromValue(norm));
        if (hasAttributes() && norm.norm_id == position->attributes->norm_id)
            matching = i;
    }
    ui->NormCombo->setCurrentIndex(matching >= 0 ? matching : ui->NormCombo->count() - 1);
}

void PositionPassport::onNormChanged(int index)
{
    if (!hasAttributes() || index < 0)
        return;
    PositionAttributes& a = *position->attributes;
    // A norm_id of -1 means that no norm has been chosen yet. There are no limits from an earlier
    // norm to lose then, and the question is left out.
    if (a.norm_id != -1 &&
        QMessageBox::question(this, QStringLiteral("Внимание"),
                              QStringLiteral("Данное действие приведет к сбросу данных. Продолжить?"),
                              QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    const NormSP norm = ui->NormCombo->itemData(index).value<NormSP>();
    // The limits are copied into the attributes and not looked up through norm_id, so they can
    // still be edited by hand afterwards. Nothing is written to the database before Apply.
    a.relativediff = norm.relativediff;
    a.averagediff = norm.averagediff;
    a.roll = norm.roll;
    a.norm_id = norm.norm_id;
    {
        const QSignalBlocker block(ui->NormCombo);
        ui->NormCombo->setCurrentIndex(index);
    }
    // Refills all passport fields from the attributes. Texts typed but not yet applied are
    // replaced, which is the reset the question warns about.
    fillCommonTab();
}

void PositionPassport::onAnalyticClicked()
{
    if (position)
        position->position_type = ui->IsAnaliticCB->isChecked();
}

// Writes the position row and, if attributes are given, their row in one transaction, so that a
// failure in the second does not leave the first changed alone. On false the error text is filled
// in. A null attributes pointer means that only the position row is saved.
bool PositionPassport::savePosition(const PositionAttributes* attributes, QString* error)
{
    // Why a statement was refused, in the system's words (who keeps the rows), never the server's text.
    const sql::FailureWatch watch;
    // The watch is asked first; the connection's own message is the fallback for a failure it has
    // not recorded.
    const auto serverError = [&watch] {
        return watch.failed() ? watch.message() : QString::fromUtf8(PQerrorMessage(conn())).trimmed();
    };
    SqlTransaction transaction(conn());
    if (!transaction.isOpen()) {
        *error = serverError();
        return false;
    }
    if (!position->update()) {
        *error = serverError();
        return false;
    }
    if (attributes) {
        // Works on a copy, and the position in memory takes it over only after the commit. If any
        // step fails, the attributes in memory stay as they were before the attempt.
        PositionAttributes written = *attributes;
        const RowsRead<bool> stored = written.exists(written.attr_id, written.position_id);
        // A refused check must not be read as "no row": the choice between update and insert below
        // depends on a real answer.
        if (!stored) {
            *error = stored.why();
            return false;
        }
        const bool ok = *stored ? written.update() : written.insert();
        if (!ok) {
            *error = serverError();
            return false;
        }
        if (!transaction.commit()) {
            *error = serverError();
            return false;
        }
        *position->attributes = written;
        return true;
    }
    if (!transaction.commit()) {
        *error = serverError();
        return false;
    }
    return true;
}

void PositionPassport::applyChanges()
{
    // A position not read (refused or gone) has nothing to write back over the stored row.
    if (!positionFound())
        return;
    // Stays null for a position without attributes, which tells savePosition to write the position
    // row only.
    std::unique_ptr<PositionAttributes> edited;
    if (hasAttributes()) {
        edited.reset(new PositionAttributes(*position->attributes));
        // A wrong number ends the method before the transaction starts, so nothing is written and
        // the typed texts stay in the fields for correction.
        if (!readCommonTab(edited.get()))
            return;
    }
    QString error;
    if (!savePosition(edited.get(), &error)) {
        QMessageBox::warning(this, QStringLiteral("Внимание"),
                             QStringLiteral("Не удалось сохранить параметры позиции:\n%1").arg(error));
        return;
    }
    hostPrint(QStringLiteral("\nПараметры позиции %1 записаны в базу данных\n").arg(position->name));
    // Writes the fields again from the saved values and refreshes the remembered texts, so that
    // the next Apply compares with what is stored now. Depth range, colours and verdicts depend on
    // the limits, hence the reloads that follow; the measurement counts do not and are left alone.
    fillCommonTab();
    loadDMTable();
    loadTSTable();
    loadThermalStates();
    loadDeformationStates();
}

void PositionPassport::onTreeClicked(const QModelIndex& index)
{
    if (!index.isValid())
        return;
    // The click may land on one of the count columns, but the node's data is attached to the first
    // column only.
    const QModelIndex first = index.sibling(index.row(), 0);
    const ItemData data = itemDataFrom(m_treeModel->data(first, kItemDataRole));
    // Level 3 is a position. Nodes of the levels above only group positions and have no passport
    // to show.
    if (data.level != 3)
        return;
    delete position;
    position = readPositionSaying(this, data.id).release();
    if (position->loaded)
        reloadAll();
    setWindowTitle(QStringLiteral("Паспорт позиции: %1").arg(position->name));
    // Runs for a position that could not be read as well, so that the counts and the table of the
    // open tab are filled again instead of keeping the previous position's rows.
    loadMeasureCounts();
    if (ui->DataTab->currentIndex() == 0)
        loadDMTable();
    else if (ui->DataTab->currentIndex() == 1)
        loadTSTable();
    pointGeometryListsAt(data.id);
}

void PositionPassport::onDataTabClicked(int tab)
{
    // The signal also comes for the tab that is already open, so clicking it again reloads its
    // table. Tab 0 holds the marks and tab 1 the wells.
    if (tab == 0)
        loadDMTable();
    else if (tab == 1)
        loadTSTable();
}

void PositionPassport::onTSCycleChanged(int)
{
    loadTSTable();
}

// ---- Measurement tables and limit displays ----

void PositionPassport::fillCycleCombos()
{
    const ProjectContext& ctx = projectContext();
    m_cycleTexts = ctx.cycles();
    // The list keeps the project's order and decides the order of columns and rows; the map above
    // only supplies the texts for an id.
    m_cycleIds = ctx.cycleOrder();
    for (int id : m_cycleIds) {
        const QStringList texts = m_cycleTexts.value(id);
        const QString caption =
            QStringLiteral("Цикл %1 %2-%3").arg(texts.value(0), texts.value(1), texts.value(2));
        // The cycle id is stored as the item's data. The other methods find and read a cycle
        // through it and do not rely on the position in the combo.
        for (QComboBox* combo : {ui->CyclesCombo, ui->BaseCyclesCombo, ui->CurrentCyclesCombo})
            combo->addItem(caption, id);
    }
    selectProjectCycles(ui->BaseCyclesCombo, ui->CurrentCyclesCombo, ctx.BaseCycleID, ctx.CurrentCycleID);
}

void PositionPassport::loadMeasureCounts()
{
    if (!position)
        return;
    const struct {
        const char* statement;
        QStandardItemModel* model;
    } kinds[] = {
        {"select  cycle_id, count(meas_dm_id) from dm_meas join dm_elements using (element_id) where position_id=%1 group by cycle_id",
         m_dmCountModel},
        {"select  cycle_id, count(meas_ts_id) from ts_meas join ts_elements using (element_id) where position_id=%1 group by cycle_id",
         m_tsCountModel},
    };
    for (const auto& kind : kinds) {
        // The %1 in the statement is filled with an integer id, so no quoting is needed.
        const sql::Result r = sql::exec(conn(), QString::fromLatin1(kind.statement).arg(position->position_id));
        if (const RowsRead<ReadDone> read = rowsReadOf(conn(), r); !read) {
            // No table of counts that were not read: the form says why, once.
            m_dmCountModel->clear();
            m_tsCountModel->clear();
            // Leaves the loop at the first refusal. The second kind is not asked, and both tables
            // have been emptied, so no count of an earlier position stays beside the message.
            return sayFormReadRefused(this, QStringLiteral("Числа измерений позиции"), read.why());
        }
        fillCountTable(kind.model, r);
    }
}

void PositionPassport::fillCountTable(QStandardItemModel* model, const sql::Result& result)
{
    // Keyed by cycle, because the query returns its groups in no fixed order and leaves out cycles
    // without measurements. The columns below follow m_cycleIds instead.
    QMap<int, int> counts;
    for (int i = 0; i < result.rows(); ++i)
        counts.insert(result.toInt(i, 0), result.toInt(i, 1));
    model->clear();
    model->setColumnCount(m_cycleIds.size());
    model->setRowCount(1);
    model->setVerticalHeaderLabels({QStringLiteral("Число измерений")});
    for (int c = 0; c < m_cycleIds.size(); ++c) {
        const int id = m_cycleIds.at(c);
        // The header item carries the cycle id as user data, which onTSCountHeaderClicked reads to
        // find the cycle in the combo.
        model->setHorizontalHeaderItem(c, makeTableItem(cycleHeader(m_cycleTexts, id), id));
        // A cycle without measurements keeps an empty cell and not a zero.
        if (counts.contains(id))
            model->setItem(0, c, makeTableItem(QString::number(counts.value(id))));
    }
}

// Filling and sorting are two steps on purpose. The proxy is attached again only when fillDMModel
// returns and its guard is destroyed; sorting inside that method would work on a proxy without a
// source.
void PositionPassport::loadDMTable()
{
    fillDMModel();
    sortAgain(ui->DmMeasTable, m_dmSort);
}

void PositionPassport::fillDMModel()
{
    const DetachedFromProxy detached(m_dmProxy, m_dmModel);
    m_dmModel->clear();
    if (!position)
        return;
    const QList<ElementPoint>& marks = position->dm_points;
    m_dmModel->setColumnCount(m_cycleIds.size() + 1);
    m_dmModel->setRowCount(marks.size());
    auto* nameHeader = new QStandardItem(QStringLiteral("Имя"));
    m_dmModel->setHorizontalHeaderItem(0, nameHeader);
    for (int c = 0; c < m_cycleIds.size(); ++c)
        m_dmModel->setHorizontalHeaderItem(c + 1, makeTableItem(cycleHeader(m_cycleTexts, m_cycleIds.at(c)), m_cycleIds.at(c)));
    // An empty id list would make the statement end in "in ()", which is not valid SQL. The table
    // keeps its headers and has no rows.
    if (marks.isEmpty())
        return;

    // element id -> cycle id -> elevation; a null elevation is no value, and
    // as the later reading of a mark and cycle (by date, then measurement id)
    // it also takes back an earlier one, as in the reports.
    QHash<int, QHash<int, double>> values;
    const sql::Result r = sql::exec(conn(),
        QStringLiteral("select element_id,meas_dm_id,cycle_id,meas from dm_meas where element_id in (%1) "
                       "order by element_id, %2")
            .arg(joinedElementIds(marks), readingOrder(QStringLiteral("meas_dm_id"))));
    if (const RowsRead<ReadDone> read = rowsReadOf(conn(), r); !read) {
        // No marks shown without their elevations: the form says why.
        m_dmModel->setRowCount(0);
        return sayFormReadRefused(this, QStringLiteral("Отметки марок позиции"), read.why());
    }
    {
        for (int i = 0; i < r.rows(); ++i) {
            QHash<int, double>& cycles = values[r.toInt(i, 0)];
            const int cycle = r.toInt(i, 2);
            // Rows of one mark arrive in reading order, so the last one for a cycle decides. If a
            // mark was read as 100.1234 and later as null in the same cycle, the removal leaves
            // that cell empty.
            if (r.isNull(i, 3)) {
                cycles.remove(cycle);
                continue;
            }
            bool ok = false;
            const double v = r.text(i, 3).toDouble(&ok);
            // A text that is no number is passed over and, unlike a null, leaves an earlier value
            // of the cycle in place.
            if (ok)
                cycles.insert(cycle, v);
        }
    }
    for (int row = 0; row < marks.size(); ++row) {
        const ElementPoint& mark = marks.at(row);
        // The element id goes along as user data, since sorting through the proxy changes which
        // row a mark is shown in.
        m_dmModel->setItem(row, 0, makeTableItem(mark.name, mark.element_id));
        const QHash<int, double> measured = values.value(mark.element_id);
        for (int c = 0; c < m_cycleIds.size(); ++c) {
            const auto it = measured.constFind(m_cycleIds.at(c));
            // A cycle without a value gets no item at all, so the cell stays blank instead of
            // showing a zero elevation.
            if (it != measured.constEnd())
                m_dmModel->setItem(row, c + 1, makeTableItem(DecimalValue::of(it.value()).text(4)));
        }
    }
}

void PositionPassport::onTSCountClicked(const QModelIndex& index)
{
    if (!index.isValid() || index.row() < 0 || index.column() < 0)
        return;
    onTSCountHeaderClicked(index.column());
}

void PositionPassport::onTSCountHeaderClicked(int section)
{
    if (section < 0)
        return;
    const QStandardItem* header = m_tsCountModel->horizontalHeaderItem(section);
    if (!header)
        return;
    const int found = ui->CyclesCombo->findData(header->data(Qt::UserRole).toInt());
    // The id may be missing from the combo, and then nothing changes. Otherwise the new index
    // triggers onTSCycleChanged, which loads the table; choosing the cycle already shown emits no
    // change and loads nothing.
    if (found >= 0)
        ui->CyclesCombo->setCurrentIndex(found);
}

void PositionPassport::fillTemperatureLimits()
{
    if (!hasAttributes())
        return;
    const PositionAttributes& a = *position->attributes;
    // Removes the items but keeps the column titles, which a full clear would take away too.
    ui->TempLimits->clearContents();
    ui->TempLimits->setRowCount(1);
    setLimitRow(ui->TempLimits, 0,
                passporttexts::temperatureLimitTexts(a.temperature_h, a.temperature_bf, a.loaded));
}

void PositionPassport::fillDeformationLimits()
{
    if (!hasAttributes())
        return;
    const PositionAttributes& a = *position->attributes;
    ui->DefLimits->clearContents();
    // The rows have a fixed meaning: the first holds the mean settlement limit, the second the
    // relative one.
    ui->DefLimits->setRowCount(2);
    setLimitRow(ui->DefLimits, 0, passporttexts::averageDiffLimitTexts(a.averagediff));
    setLimitRow(ui->DefLimits, 1, passporttexts::relativeDiffLimitTexts(a.relativediff));
}

// ---- TS well table ----

void PositionPassport::loadTSTable()
{
    fillTSModel();
    sortAgain(ui->TsMeasTable, m_tsSort);
}

void PositionPassport::fillTSModel()
{
    const DetachedFromProxy detached(m_tsProxy, m_tsModel);
    m_tsModel->clear();
    if (!position)
        return;
    // An empty combo has no data and gives 0 here.
    const int cycleId = ui->CyclesCombo->currentData().toInt();
    const QList<ElementPoint>& wells = position->ts_points;

    QMap<int, DepthProfile> profiles;
    QHash<int, QString> dates;
    // Without wells there is nothing to ask: the table keeps its headers only.
    if (!wells.isEmpty()) {
        const sql::Result r = sql::exec(conn(),
            QStringLiteral("select element_id,meas_ts_id,cycle_id,TO_CHAR(date::date, 'dd.mm.yyyy') as date ,meas "
                           "from ts_meas where element_id in (%1) and cycle_id = %2 order by element_id, %3")
                .arg(joinedElementIds(wells), QString::number(cycleId), readingOrder(QStringLiteral("meas_ts_id"))));
        if (const RowsRead<ReadDone> read = rowsReadOf(conn(), r); !read)
            return sayFormReadRefused(this, QStringLiteral("Замеры скважин позиции"), read.why());
        for (int i = 0; i < r.rows(); ++i) {
            const int id = r.toInt(i, 0);
            // The later reading of the cycle counts, also when it holds no series.
            DepthProfile profile;
            if (parseDepthProfile(profile, r.text(i, 4)))
                profiles.insert(id, profile);
            else
                profiles.remove(id);
            // The date is kept even if the reading holds no usable series. The well then shows
            // when it was last read, with its temperature cells blank.
            dates.insert(id, r.text(i, 3));
        }
    }
    // The wells may have been read at different depths. The table gets a column for each depth
    // that occurs in a profile, and a well is left blank at depths it lacks.
    m_depths = unionDepthProfileKeys(profiles);

    double from = m_depths.isEmpty() ? 0 : m_depths.first();
    double to = m_depths.isEmpty() ? 0 : m_depths.last();
    double base = to;
    // The measured range is the default, and stored limits replace it one by one. With measured
    // depths from 0.5 to 10, a stored minimum of 1 and neither maximum nor base depth set, the
    // mean runs from 1 to 10 and the base temperature is taken at 10.
    if (attributesStored()) {
        const PositionAttributes& a = *position->attributes;
        if (isSet(a.temperature_deep_min))
            from = a.temperature_deep_min;
        if (isSet(a.temperature_deep_max))
            to = a.temperature_deep_max;
        base = isSet(a.base_depth) ? a.base_depth : to;
    }

    // Fixes the column layout used below: name and date in 0 and 1, the depths from 2 on, then the
    // mean in n + 2 and the base temperature in n + 3. For 20 depths these are columns 2 to 21, 22
    // and 23. The headers must be built in the same order.
    const int n = m_depths.size();
    QStringList headers{QStringLiteral("Имя"), QStringLiteral("Дата")};
    for (double d : m_depths)
        headers << decimal::fixed(d, 1);
    headers << QStringLiteral("Ср.Взеш.\n%1 - %2 м").arg(decimal::fixed(from, 1), decimal::fixed(to, 1))
            << QStringLiteral("Tz\n%1 м").arg(decimal::fixed(base, 1));
    m_tsModel->setHorizontalHeaderLabels(headers);
    m_tsModel->setRowCount(wells.size());

    for (int row = 0; row < wells.size(); ++row) {
        const ElementPoint& well = wells.at(row);
        m_tsModel->setItem(row, 0, makeTableItem(well.name, well.element_id));
        if (dates.contains(well.element_id))
            m_tsModel->setItem(row, 1, makeTableItem(dates.value(well.element_id)));
        const auto found = profiles.constFind(well.element_id);
        if (found == profiles.constEnd())
            continue;
        const DepthProfile& profile = found.value();
        // Every value at the places of the well's most precise reading, the
        // mean and the base temperature as the analytics judge them.
        const int decimals = measured::temperatureDecimals(profile);
        for (int k = 0; k < n; ++k) {
            const double d = m_depths.at(k);
            // The exact lookup by a floating-point depth works because m_depths was collected from
            // the keys of these same profiles.
            const auto value = profile.constFind(d);
            if (value == profile.constEnd())
                continue;
            QStandardItem* cell = makeTableItem(measured::temperature(value.value(), decimals).text(decimals));
            colorDepthCell(cell, d, value.value());
            m_tsModel->setItem(row, k + 2, cell);
        }
        ExactRatio mean;
        // Without readings over the whole interval a mean would describe only part of it, so the
        // cell stays empty. The same goes for a mean that cannot be worked out.
        if (coversDepthInterval(profile, from, to) && weightedMeanDepthProfileExact(mean, profile, from, to)) {
            // The rounded number is both shown and coloured, so text and colour cannot disagree.
            // With two decimals, Th = -1 and Tbf = -0.5, a mean of -1.004 becomes -1.00 and is no
            // longer below Th, so it is coloured as lying between the limits.
            const DecimalValue judged = mean.rounded(decimals);
            QStandardItem* cell = makeTableItem(judged.text(decimals));
            colorTemperatureCell(cell, judged.toDouble());
            m_tsModel->setItem(row, n + 2, cell);
        }
        ExactRatio atBase;
        // The base depth need not be one of the measured depths, so the temperature there is
        // interpolated. If that gives no value, the cell stays empty.
        if (interpolateDepthProfileExact(profile, base, atBase)) {
            const DecimalValue judged = atBase.rounded(decimals);
            QStandardItem* cell = makeTableItem(judged.text(decimals));
            colorTemperatureCell(cell, judged.toDouble());
            m_tsModel->setItem(row, n + 3, cell);
        }
    }
}

void PositionPassport::colorDepthCell(QStandardItem* item, double depth, double temperature) const
{
    double lo = m_depths.isEmpty() ? 0 : m_depths.first();
    double hi = m_depths.isEmpty() ? 0 : m_depths.last();
    // Both limits are 0 without stored attributes. Values below zero then get green text, values
    // above zero the reddish background, and exactly zero stays uncoloured.
    double th = 0, tbf = 0;
    if (attributesStored()) {
        const PositionAttributes& a = *position->attributes;
        if (isSet(a.temperature_deep_min))
            lo = a.temperature_deep_min;
        if (isSet(a.temperature_deep_max))
            hi = a.temperature_deep_max;
        th = a.temperature_h;
        tbf = a.temperature_bf;
    }
    // The two depth limits are entered independently and may come in either order; the range test
    // below needs the smaller one first.
    if (lo > hi)
        std::swap(lo, hi);
    // Only depths inside the interval are coloured, both ends included. A reading outside it is
    // still shown, but plain.
    if (depth < lo || depth > hi)
        return;
    colorByTemperature(item, temperature, th, tbf);
}

// Used for the mean and the base temperature, which are not tied to a depth column, so no interval
// is tested. The limits fall back to 0 as in colorDepthCell.
void PositionPassport::colorTemperatureCell(QStandardItem* item, double temperature) const
{
    double th = 0, tbf = 0;
    if (attributesStored()) {
        th = position->attributes->temperature_h;
        tbf = position->attributes->temperature_bf;
    }
    colorByTemperature(item, temperature, th, tbf);
}

// ---- State tables ----

QString PositionPassport::elementListText(int count, const QStringList& names) const
{
    return passporttexts::elementListText(count, names, m_listTextLimit);
}

QVector<int> PositionPassport::stateCycleRange() const
{
    const auto idOf = [](const QComboBox* combo) {
        const QVariant data = combo->currentData();
        // An empty combo gives -1. Converting its invalid data directly would give 0, which could
        // pass for a cycle id.
        return data.isValid() ? data.toInt() : -1;
    };
    return cycleIdsBetween(m_cycleIds, idOf(ui->BaseCyclesCombo), idOf(ui->CurrentCyclesCombo));
}

// The cell's text may be shortened, so the full list of names is stored with it as user data for
// the list opened by a double click.
QStandardItem* PositionPassport::categoryItem(const QList<ElementPoint>& elements) const
{
    QStringList names;
    names.reserve(elements.size());
    for (const ElementPoint& e : elements)
        names << e.name;
    return makeTableItem(elementListText(names.size(), names), names);
}

void PositionPassport::loadThermalStates()
{
    if (!positionFound())
        return;
    const QVector<int> range = stateCycleRange();
    TSPositionAnalytics analytics(position);
    analytics.cycleMap = m_cycleTexts;
    // The cycles must be set before read, and classifyCycles must follow a successful read; only
    // then does cycles() hold the states used below.
    analytics.setCycleIds(range);
    const RowsRead<ReadDone> read = analytics.read();
    // Cleared before the result is checked, so a refused read also removes the states of the
    // position shown before.
    m_thermalModel->clear();
    // Refused, said over the form, and no state shown: none passes for a cycle without measurements.
    if (!read) {
        sayFormReadRefused(this, QStringLiteral("Замеры термоскважин позиции"), read.why());
        return;
    }
    analytics.classifyCycles();

    m_thermalModel->setHorizontalHeaderLabels(
        {QStringLiteral("Цикл"), QStringLiteral("Нет \nИзмерений"), QStringLiteral("Рабочие"),
         QStringLiteral("Ограниченно \nРабочие I"), QStringLiteral("Ограниченно \nРабочие II"),
         QStringLiteral("Нерабочие"), QStringLiteral("Т-ра °C"), QStringLiteral("Состояние\n грунтов")});
    m_thermalModel->setRowCount(range.size());
    const QMap<int, QString> labels = stateLabels();
    const QMap<int, TSCycleAnalytics> states = analytics.cycles();
    for (int row = 0; row < range.size(); ++row) {
        const int cycleId = range.at(row);
        const auto found = states.constFind(cycleId);
        // A cycle without a result keeps its row, so that row numbers still match the range, but
        // its cells stay blank.
        if (found == states.constEnd())
            continue;
        const TSCycleAnalytics& cycle = found.value();
        m_thermalModel->setItem(row, 0, makeTableItem(cycleHeader(m_cycleTexts, cycleId)));
        // The states are listed in the order of the column titles: 4 is no measurements, 0
        // working, 1 and 2 the two limited grades, 3 not working. The state numbers and the titles
        // above must be changed together.
        const int categories[] = {4, 0, 1, 2, 3};
        for (int k = 0; k < 5; ++k)
            m_thermalModel->setItem(row, k + 1, categoryItem(cycle.wellsByState.value(categories[k])));
        // An infinite bound means that no well gave a mean in this cycle, and the cell shows "--"
        // instead of a range.
        const bool spanKnown = !std::isinf(cycle.minMean) && !std::isinf(cycle.maxMean);
        m_thermalModel->setItem(row, 6, makeTableItem(spanKnown
            ? QStringLiteral("от %1 °C до %2 °C")
                  .arg(DecimalValue::of(cycle.minMean).text(cycle.meanDecimals),
                       DecimalValue::of(cycle.maxMean).text(cycle.meanDecimals))
            : QStringLiteral("--")));
        m_thermalModel->setItem(row, 7, stateItem(labels, cycle.positionState()));
    }
}

void PositionPassport::loadDeformationStates()
{
    if (!positionFound())
        return;
    const QVector<int> range = stateCycleRange();
    DMPositionAnalytics analytics(position);
    analytics.cycleMap = m_cycleTexts;
    analytics.addCycleIds(range);
    if (const RowsRead<ReadDone> read = analytics.read(); !read) {
        // Refused, said over the form, and no state shown: none passes for a cycle without measurements.
        m_deformationModel->clear();
        sayFormReadRefused(this, QStringLiteral("Замеры деформационных марок позиции"), read.why());
        return;
    }
    analytics.classifyCycles();
    // Profiles whose read was refused are shown as no verdict, never as a position without norms.
    if (const RowsRead<ReadDone> read = analytics.evaluateProfiles(); !read)
        sayFormReadRefused(this, QStringLiteral("Профили деформаций позиции"), read.why());
    const QMap<int, DMCycleAnalytics> marks = analytics.cycles();
    const QMap<int, DMProfileAnalytics> profiles = analytics.profileStatesByCycle();

    m_deformationModel->clear();
    m_deformationModel->setHorizontalHeaderLabels(
        {QStringLiteral("Цикл"), QStringLiteral("Нет \nИзмерений"), QStringLiteral("Рабочие"),
         QStringLiteral("Ограниченно \nРабочие"), QStringLiteral("Нерабочие"), QStringLiteral("Перемещение, мм"),
         QStringLiteral("Состояние"), QStringLiteral("Отн. осадка"), QStringLiteral("Состояние"),
         QStringLiteral("Состояние \n деформ.")});
    m_deformationModel->setRowCount(range.size());
    const QMap<int, QString> labels = stateLabels();
    const bool attributesLoaded = attributesStored();
    for (int row = 0; row < range.size(); ++row) {
        const int cycleId = range.at(row);
        // State 4, no measurements, is the starting value for both sides. A cycle with marks but
        // no profiles, or the other way round, still reaches the combined verdict with a defined
        // state.
        int markState = 4;
        int profileState = 4;
        const auto cycle = marks.constFind(cycleId);
        if (cycle != marks.constEnd()) {
            const DMCycleAnalytics& c = cycle.value();
            m_deformationModel->setItem(row, 0, makeTableItem(cycleHeader(m_cycleTexts, cycleId)));
            const int categories[] = {4, 0, 1};
            for (int k = 0; k < 3; ++k)
                m_deformationModel->setItem(row, k + 1, categoryItem(c.marksByState.value(categories[k])));
            QStandardItem* failed = categoryItem(c.marksByState.value(3));
            // The count shown comes from failCount and not from the number of names, so the text
            // is built again. The names stay in the item's user data and are read back from there.
            failed->setText(elementListText(c.failCount(), failed->data(Qt::UserRole).toStringList()));
            m_deformationModel->setItem(row, 4, failed);
            const bool spanKnown = !std::isinf(c.minDisplacement) && !std::isinf(c.maxDisplacement);
            m_deformationModel->setItem(row, 5, makeTableItem(spanKnown
                ? QStringLiteral("от %1 мм\nдо %2 мм")
                      .arg(measured::millimetres(c.minDisplacement, 2), measured::millimetres(c.maxDisplacement, 2))
                : QStringLiteral("--")));
            markState = c.positionState();
            m_deformationModel->setItem(row, 6, stateItem(labels, markState));
        }
        const auto profile = profiles.constFind(cycleId);
        if (profile != profiles.constEnd()) {
            const DMProfileAnalytics& p = profile.value();
            // Written here as well, because a cycle may have profile results without any mark
            // results, and its row would otherwise have no title.
            m_deformationModel->setItem(row, 0, makeTableItem(cycleHeader(m_cycleTexts, cycleId)));
            const bool spanKnown = !std::isinf(p.minRelative) && !std::isinf(p.maxRelative);
            m_deformationModel->setItem(row, 7, makeTableItem(spanKnown
                ? QStringLiteral("от %1\nдо %2 ").arg(decimal::fixed(p.minRelative, 6), decimal::fixed(p.maxRelative, 6))
                : QStringLiteral("--")));
            profileState = p.state;
            m_deformationModel->setItem(row, 8, stateItem(labels, profileState));
        }
        // Without a stored attributes row there are no limits to judge by, so state 5 is shown
        // whatever the marks and profiles gave. This column is filled for each cycle of the range,
        // even one without results.
        const int combined = attributesLoaded ? combinePositionStates(profileState, markState) : 5;
        m_deformationModel->setItem(row, 9, stateItem(labels, combined));
    }
}

void PositionPassport::onStateCellDoubleClicked(const QModelIndex& index)
{
    if (!index.isValid() || index.column() < 1 || index.column() > 4)
        return;
    // Takes the complete names from the user data and not the cell's text, in which the middle
    // ones may be replaced by " ... ".
    const QStringList names = index.model()->data(index, Qt::UserRole).toStringList();
    QInputDialog::getMultiLineText(nullptr, QStringLiteral("Список элементов"),
                                   QStringLiteral("Всего %1").arg(names.size()), names.join(QLatin1Char('\n')));
}

// ---- Project tree ----

void PositionPassport::setupProjectTreeHeader()
{
    const RowsRead<bool> available = positionCountsAvailable(conn());
    if (!available)
        hostPrint(positionCountsUnreadText(available.why()));
    else if (*available)
        m_countsAvailable = true;
    QTreeView* tree = ui->ProjectTree;
    tree->header()->setMinimumSectionSize(30);
    if (m_countsWanted && m_countsAvailable) {
        tree->setHeaderHidden(false);
        const QStringList labels = positionCountsTitles();
        // The column count comes from the titles, while the position rows get one cell per count
        // after the name; both have to stay in step.
        m_treeModel->setColumnCount(labels.size());
        for (int c = 0; c < labels.size(); ++c) {
            auto* header = new QStandardItem(labels.at(c));
            header->setTextAlignment(Qt::Alignment(kCentred));
            m_treeModel->setHorizontalHeaderItem(c, header);
            tree->setColumnWidth(c, c == 0 ? 400 : 30);
        }
        keepHeaderTitlesWhole(tree->header());
    } else {
        tree->setHeaderHidden(true);
    }
}

void PositionPassport::loadProjectTree()
{
    // Clearing the model drops its header items too, so the header is set up after it. That step
    // also decides m_countsAvailable, which is read just below.
    m_treeModel->clear();
    setupProjectTreeHeader();
    const ProjectContext& ctx = projectContext();
    const bool withCounts = m_countsWanted && m_countsAvailable;
    // The leading :: picks the free function that reads the tree, as the plain name would call
    // this method again. The lambda builds the row of cells for each node.
    appendProjectTreeRows(m_treeModel->invisibleRootItem(), shownProjectTree(::loadProjectTree(conn())), [&](const ProjectTreeNode& n) {
        auto* item = new QStandardItem(n.text);
        item->setData(n.id, kItemIdRole);
        item->setData(QVariant::fromValue(ItemData{n.id, n.level, n.appearence}), kItemDataRole);
        // Only positions can be selected. The nodes above them stay enabled so that they are not
        // drawn greyed out.
        item->setFlags(n.level == 3 ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::ItemIsEnabled);
        // Compares the node with the current object, subobject or position according to its level,
        // since ids of different levels may be equal. Underlining all three marks the path down to
        // the current position.
        const int currentId = n.level == 1 ? ctx.ObjectID : n.level == 2 ? ctx.SubobjectID : n.level == 3 ? ctx.PositionID : -1;
        if (n.level != 0 && n.id == currentId) {
            QFont font = item->font();
            font.setUnderline(true);
            item->setFont(font);
        }
        QList<QStandardItem*> row{item};
        if (withCounts && n.level == 3) {
            for (int count : positionCounts(conn(), n.id))
                row << makeCountItem(count);
        }
        return row;
    });
    ui->ProjectTree->expandAll();
    ui->ProjectTree->setItemsExpandable(false);
    const QList<QStandardItem*> found =
        m_treeModel->findItems(ctx.PositionName, Qt::MatchExactly | Qt::MatchRecursive, 0);
    // Setting the current index from code does not emit clicked, so the position already loaded is
    // not read a second time.
    if (!found.isEmpty())
        ui->ProjectTree->setCurrentIndex(found.first()->index());
}

// ---- Running the passport ----

bool runCurrentPositionPassport(QWidget* parent)
{
    PositionPassport passport(parent);
    // False means that the current position could not be read and no dialog was shown. True says
    // only that it was shown, not that anything was saved.
    if (!passport.positionFound())
        return false;
    passport.exec();
    return true;
}

void runPositionPassport(QWidget* parent, int positionId)
{
    PositionPassport passport(parent);
    // The constructor always starts with the project's current position, so the wanted one is
    // loaded over it before the dialog opens. The dialog is shown even if that read fails.
    passport.switchToPosition(positionId);
    passport.exec();
}
