/*
 * Runs the passport dialog of one thermometric well: its row, its measurements with a chart, its
 * inspection sheets, pictures and geological layers. loadElement reads the row into m_stored
 * first, because the lists loaded after it derive elevations from it, and applyChanges writes
 * against the row version kept there. The measurements, their depth and elevation maps, the chart
 * flags and the table columns share one index and are rebuilt together in loadMeasures. A change
 * to an inspection sheet recomputes the well's state, depth and height and reloads the open
 * inspector pages.
 */
#include "kinds/ts/TSElementPassport.h"

#include "core/DecimalValue.h"
#include "core/FormReadRefusal.h"
#include "core/HostOutput.h"
#include "core/ProjectContext.h"
#include "core/ReadingOrder.h"
#include "core/RefusedRead.h"
#include "core/Sql.h"
#include "core/TextNumbers.h"
#include "elements/ElementFieldsWrite.h"
#include "kinds/geology/BaseLayerEditorDialog.h"
#include "kinds/geology/IGSLayerHatchDelegate.h"
#include "kinds/ts/TSElementInspector.h"
#include "kinds/ts/TSInspectionForm.h"
#include "kinds/ts/TSLayerEditorDialog.h"
#include "kinds/ts/TSMeasure.h"
#include "kinds/ts/TSMeasureEditDialog.h"
#include "kinds/ts/TSTemperatureChartJK.h"
#include "measures/ElementViewHelpers.h"
#include "measures/MeasureListActions.h"
#include "measures/SaveFailure.h"
#include "measures/ElementPassportDialog.h"
#include "measures/ImageUploader.h"
#include "measures/PassportPieces.h"
#include "measures/FieldNumber.h"
#include "core/QLabelClickable.h"
#include "projects/PositionAttributes.h"
#include "ui_TSElementPassport.h"

#include <QHeaderView>
#include <QMenu>
#include <QMessageBox>
#include <QRegularExpressionValidator>
#include <QStandardItemModel>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
const QString kFilesTable = QStringLiteral("ts_files");

// showGeologyLayers reads these columns by number, so their order is fixed. The left join keeps a
// layer without a catalogue entry; its name, hatch and colour are then NULL.
QString layersStatement()
{
    return QStringLiteral("SELECT tgl.depth_from, tgl.depth_to, tgl.ege_id, tgl.description, gec.code as ege_code, "
                          "gec.name as ege_name, gec.hatch_pattern_name, gec.hatch_scale, gec.color_hex FROM "
                          "ts_geology_layers tgl LEFT JOIN geology_ege_catalog gec ON tgl.ege_id = gec.ege_id WHERE "
                          "tgl.element_id = $1 ORDER BY tgl.depth_from");
}

// False leaves the combo as it was, so the caller decides what an unlisted value shows;
// loadElement clears the selection.
bool selectData(QComboBox* combo, const QVariant& data)
{
    const int i = combo->findData(data);
    if (i < 0)
        return false;
    combo->setCurrentIndex(i);
    return true;
}

} // namespace

// Prepares widgets, models and connections only; the well's data comes with loadElement. The
// models and validators have the dialog as parent and go with it.
TSElementPassport::TSElementPassport(QWidget* parent) : QDialog(parent), ui(new Ui::TSElementPassportClass)
{
    ui->setupUi(this);
    // The fields and their validators share an index. The pattern limits what can be typed, and
    // readNumber still has to accept the text on apply.
    QLineEdit* numbers[6] = {ui->XText, ui->YText, ui->ZText, ui->HeightText, ui->ProjectDepth, ui->Depth};
    for (int i = 0; i < 6; ++i) {
        m_validators[i] = new QRegularExpressionValidator(projectContext().numberPattern(), this);
        numbers[i]->setValidator(m_validators[i]);
    }
    preparePassportFields(this, passportWidgetsOf(*ui), QStringLiteral("ts_types"), &m_cycles, &m_devices, &m_performers);
    ui->tabWidget->setCurrentIndex(0);

    createMeasureMenu();
    m_measuresModel = new QStandardItemModel(this);
    ui->MeasuresView->setModel(m_measuresModel);
    // Without this policy the view does not emit customContextMenuRequested and the menu would not
    // open.
    ui->MeasuresView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ui->MeasuresView, &QWidget::customContextMenuRequested, this, &TSElementPassport::showMeasureMenu);
    createInspectionMenu();
    m_inspectionsModel = new QStandardItemModel(this);
    ui->InspectionView->setModel(m_inspectionsModel);
    ui->InspectionView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ui->InspectionView, &QWidget::customContextMenuRequested, this, &TSElementPassport::showInspectionMenu);

    connect(ui->CloseBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->AbrisLabel, &QLabelClickable::doubleClicked, this, &TSElementPassport::uploadAbris);
    connect(ui->PhotoLabel, &QLabelClickable::doubleClicked, this, &TSElementPassport::uploadPhoto);
    connect(ui->ColumnLabel, &QLabelClickable::doubleClicked, this, &TSElementPassport::uploadGeoColumn);
    connect(ui->ApplyBtn, &QPushButton::clicked, this, &TSElementPassport::applyChanges);

    // The scales are added and selected before the signal is connected, so this does not start
    // changeGeologyScale. The item data, 100 or 200, is the divisor for the row heights.
    ui->GeologyScaleCombo->addItem(QStringLiteral("1:100"), 100);
    ui->GeologyScaleCombo->addItem(QStringLiteral("1:200"), 200);
    ui->GeologyScaleCombo->setCurrentIndex(0);
    m_layersModel = new QStandardItemModel(this);
    ui->GeologyLayersTable->setModel(m_layersModel);
    ui->GeologyLayersTable->setSelectionMode(QAbstractItemView::SingleSelection);
    ui->GeologyLayersTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    ui->GeologyLayersTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ui->GeologyLayersTable->horizontalHeader()->setStretchLastSection(false);
    ui->GeologyLayersTable->verticalHeader()->setMinimumSectionSize(1);  // thin layers keep their scaled height
    m_hatchDelegate = new IGSLayerHatchDelegate(this, BaseLayerEditorDialog::patternFolder());
    // Column 6 must stay the hatch column, which showGeologyLayers fills with the pattern, scale
    // and colour.
    ui->GeologyLayersTable->setItemDelegateForColumn(6, m_hatchDelegate);
    connect(ui->GeologyScaleCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &TSElementPassport::changeGeologyScale);
    connect(ui->GeologyLayerEditorBtn, &QPushButton::clicked, this, &TSElementPassport::editLayers);

    // Ticked before the connection is made, so no chart is drawn at this point.
    ui->ShowLegend->setChecked(true);
    connect(ui->GeologyLayersCheckBox, &QCheckBox::toggled, this, &TSElementPassport::showGeologyToggled);
    connect(ui->ShowLegend, &QCheckBox::toggled, this, &TSElementPassport::showLegendToggled);
}

// The views are detached first, so that none refers to a model while Qt deletes the dialog's
// children. The measurements are plain pointers owned by m_measures and have to be deleted here.
TSElementPassport::~TSElementPassport()
{
    ui->MeasuresView->setModel(nullptr);
    ui->InspectionView->setModel(nullptr);
    ui->GeologyLayersTable->setModel(nullptr);
    qDeleteAll(m_measures);
}


// An unlisted state changes neither the combo nor m_stored and gives false.
bool TSElementPassport::setStateId(const QString& stateId)
{
    if (!selectData(ui->StateCombo, stateId))
        return false;
    m_stored.stateId = stateId;
    return true;
}

// False without touching the page when there is no such row. A refused read also sets
// m_rowRefused, which stops applyChanges from writing. It runs again after a write that found the
// row changed, and then replaces what the user typed. The row has to be in m_stored before the
// four loads at the end, since the ground elevation comes from its z and h.
bool TSElementPassport::loadElement(int id)
{
    PGconn* conn = projectContext().connection();
    const sql::Result r = sql::execParams(conn,
        QStringLiteral("select element_id, type_id, element_name, state_id, position_id, x,y,z,h,depth_proj,depth, "
                       "row_version from ts_elements where element_id=$1"),
        {id});
    // A row not read is no missing well: the passport closes naming who holds the table.
    if (const RowsRead<ReadDone> read = rowsReadOf(conn, r); !read) {
        m_rowRefused = true;
        return closeUnreadPassport(this, read.why());
    }
    if (r.rows() < 1)
        return false;
    m_rowRefused = false;
    m_elementId = id;
    ui->ID_Label->setText(QString::number(id));
    // A combo that cannot show the stored value shows none, which stands for it.
    // A number not stored (NULL) shows empty and, left so, stays unstored;
    // the ground's elevation is then not known either.
    m_stored.read(r, 1);
    // Columns count from element_id at 0: the shared fields start at 1, the depths are 9 and 10
    // and the version is 11.
    m_stored.version = r.text(0, 11).toLongLong();
    ui->TypeCombo->setCurrentIndex(ui->TypeCombo->findData(m_stored.typeId));
    ui->ElementName->setText(m_stored.name);
    if (!setStateId(m_stored.stateId))
        ui->StateCombo->setCurrentIndex(-1);
    ui->PositionCombo->setCurrentIndex(ui->PositionCombo->findData(m_stored.positionId));
    m_designDepth = r.toDouble(0, 9, kMissingNumber);
    m_depth = r.toDouble(0, 10, kMissingNumber);
    ui->XText->setText(fieldNumberText(m_stored.x, 3));
    ui->YText->setText(fieldNumberText(m_stored.y, 3));
    ui->ZText->setText(fieldNumberText(m_stored.z, 4));
    ui->HeightText->setText(fieldNumberText(m_stored.h, 4));
    ui->ProjectDepth->setText(fieldNumberText(m_designDepth, 2));
    ui->Depth->setText(fieldNumberText(m_depth, 2));
    setWindowTitle(QStringLiteral("Паспорт термоскважины %1").arg(m_stored.name));
    m_groundElevation = groundElevation();
    ui->GrounnElevationLabel->setText(
        QStringLiteral(" Абсольтная отметка земли %1 м.").arg(fieldNumberText(m_groundElevation, 2)));
    loadMeasures();
    loadInspections();
    loadFiles();
    loadGeologyLayers();
    return true;
}

// The decimals must equal those used in loadElement, because the shown text is rebuilt here to
// recognise an untouched field. A z of 101.23456 is shown as 101.2346 and, left so, stays
// 101.23456.
bool TSElementPassport::readNumber(const QLineEdit* edit, double loaded, int decimals, FieldNumber* value)
{
    return readFieldNumberOrWarn(this, edit, fieldNumberText(loaded, decimals), loaded, value);
}

// Reads all the number fields before anything is written, so one bad number stops the whole save.
// The write carries the version of the row as last loaded; if the row has changed since, the
// stored row is shown again in place of the edit. On success m_stored takes the new values and
// version, the inspector pages reload and the dialog closes as accepted.
void TSElementPassport::applyChanges()
{
    if (m_elementId < 0 || m_rowRefused)
        return;
    const QString name = ui->ElementName->text();
    // No selection means that the stored value is not in the list. The stored value is then kept,
    // since the data of no item would read as 0 or an empty text.
    const int positionId =
        ui->PositionCombo->currentIndex() < 0 ? m_stored.positionId : ui->PositionCombo->currentData().toInt();
    const QString typeId = ui->TypeCombo->currentIndex() < 0 ? m_stored.typeId : ui->TypeCombo->currentData().toString();
    const QString stateId =
        ui->StateCombo->currentIndex() < 0 ? m_stored.stateId : ui->StateCombo->currentData().toString();
    // Fields left as shown keep the stored values unrounded.
    FieldNumber x, y, z, h, designDepth, depth;
    if (!readNumber(ui->XText, m_stored.x, 3, &x) || !readNumber(ui->YText, m_stored.y, 3, &y) ||
        !readNumber(ui->ZText, m_stored.z, 4, &z) || !readNumber(ui->HeightText, m_stored.h, 4, &h) ||
        !readNumber(ui->ProjectDepth, m_designDepth, 2, &designDepth) || !readNumber(ui->Depth, m_depth, 2, &depth))
        return;
    // An unchanged name is not looked up: the lookup is given no element id, so it could not tell
    // this well's own row from another one.
    if (name != m_stored.name) {
        const RowsRead<bool> taken = readPositionHoldsName(name, positionId, QStringLiteral("ts_elements"));
        if (!taken) {
            showRefusedRead(this, nameCheckRefusedText(taken.why()));
            return;
        }
        if (*taken) {
            QMessageBox::warning(this, QStringLiteral("Внимание"),
                                 QStringLiteral("Имя \"%1\" уже есть в базе данных").arg(name));
            return;
        }
    }
    ElementFieldChanges changes;
    const ShownElementFields now{typeId, name, stateId, positionId};
    addShownFieldChanges(&changes, m_stored, now, x, y, z, h);
    // The depths join the update only when typed, so saving another field does not rewrite them.
    if (designDepth.typed)
        changes.set(QStringLiteral("depth_proj"), designDepth.sql());
    if (depth.typed)
        changes.set(QStringLiteral("depth"), depth.sql());
    const ElementFieldsWrite write = writeElementFields(projectContext().connection(),
                                                        ElementKey{QStringLiteral("ts_elements"), m_elementId}, m_stored.version, m_stored.name, changes.fields());
    if (!write.written()) {
        if (write.outcome != ElementFieldsWrite::ChangedMeanwhile) {
            refuseSave(this, write.outcome == ElementFieldsWrite::NameTaken ? write.message : write.refusal());
            return;
        }
        // The passport shows what is stored now, for the user to make the change again over it.
        QMessageBox::warning(this, QStringLiteral("Внимание"), write.message);
        loadElement(m_elementId);
        return;
    }
    hostPrint(QStringLiteral("Элемент %1 успешно обновлен").arg(name));
    m_stored.keepWritten(now, x, y, z, h, write.version);
    m_designDepth = designDepth.value;
    m_depth = depth.value;
    refreshInspectorPages();
    accept();
}

// A z of 102.5 with an h of 1.3 gives the ground at 101.2. When either is missing the result is
// kMissingNumber, and callers test it with isfinite before building elevations.
double TSElementPassport::groundElevation() const
{
    return std::isfinite(m_stored.z) && std::isfinite(m_stored.h) ? m_stored.z - m_stored.h : kMissingNumber;
}

// The cast passes over pages of other kinds. Text typed on a page but not applied is replaced by
// the stored row.
void TSElementPassport::refreshInspectorPages()
{
    forEachInspectorPage([](QWidget* widget) {
        // Each page is reloaded with its own well, never with this passport's.
        if (auto* page = dynamic_cast<TSElementInspector*>(widget))
            page->loadElement(page->elementId());
    });
}

void TSElementPassport::createMeasureMenu()
{
    m_measureMenu = makeMeasureListMenu(this, [this] { editMeasure(); }, [this] { deleteMeasure(); });
}

void TSElementPassport::showMeasureMenu(const QPoint& point)
{
    execMenuAt(m_measureMenu, ui->MeasuresView, point);
}

// Reads the measurements into a new list and swaps it in only once the reads have gone through; a
// refusal deletes the new objects and leaves the old table and chart. An id whose measurement is
// not found is passed over. After the swap the maps, flags and columns are rebuilt in the order of
// m_measures, because one index serves them all.
void TSElementPassport::loadMeasures()
{
    PGconn* conn = projectContext().connection();
    const sql::Result r = sql::execParams(conn,
        QStringLiteral("select meas_ts_id, cycle_id, device_id, date, t_vozd, meas from ts_meas where element_id=$1 "
                       "order by ") + readingOrder(QStringLiteral("meas_ts_id")),
        {m_elementId});
    // Lists or measurements that cannot be read leave the measurements shown as they were, and the passport says why.
    const QString what = QStringLiteral("Замеры термоскважины");
    if (const RowsRead<ReadDone> listed = rowsReadOf(conn, r); !listed) {
        sayFormReadRefused(this, what, listed.why());
        return;
    }
    MeasureLookupSet lookups;
    if (const RowsRead<ReadDone> listed = lookups.load(QStringLiteral("ts_elements"), projectContext().currentPositionId(), true);
        !listed) {
        sayFormReadRefused(this, what, listed.why());
        return;
    }
    QVector<TSMeasure*> measures;
    for (int i = 0; i < r.rows(); ++i) {
        auto* m = new TSMeasure(lookups);
        const RowsRead<bool> found = m->read(r.toInt(i, 0));
        if (!found) {
            delete m;
            qDeleteAll(measures);
            sayFormReadRefused(this, what, found.why());
            return;
        }
        if (!*found) {
            delete m;
            continue;
        }
        measures.append(m);
    }
    qDeleteAll(m_measures);
    m_measures = measures;
    m_depthMaps.clear();
    m_elevationMaps.clear();
    m_depthRows.clear();
    const double ground = groundElevation();
    for (const TSMeasure* m : qAsConst(m_measures)) {
        // Under an unknown ground the elevation map stays empty but is still appended, so that its
        // index keeps matching the measurement. QMap sorts by key, so the elevations start from
        // the deepest point.
        DepthProfile depths, elevations;
        for (const TSPoint& p : m->series()) {
            // A depth gets a row when at least one measurement has a value there that is not
            // infinite, and only once however many share it.
            if (!std::isinf(p.second) && !m_depthRows.contains(p.first))
                m_depthRows.append(p.first);
            depths.insert(p.first, p.second);
            if (std::isfinite(ground))
                elevations.insert(ground - p.first, p.second);
        }
        m_depthMaps.append(depths);
        m_elevationMaps.append(elevations);
    }
    std::sort(m_depthRows.begin(), m_depthRows.end());

    // The slot is connected again after the table is filled. Without this disconnect every reload
    // would add one more connection, and a single tick would redraw the chart several times.
    disconnect(m_measuresModel, &QStandardItemModel::dataChanged, this, &TSElementPassport::measureCheckChanged);
    if (!m_depthRows.isEmpty()) {
        // Five rows besides the depths: the cycle above them, then air temperature, date,
        // performer and device. With 12 depths that makes 17 rows: 0 is the cycle, 1 to 12 the
        // depths, 13 to 16 the rest. The columns below are filled in the same order.
        m_measuresModel->setRowCount(m_depthRows.size() + 5);
        QStringList rows{QStringLiteral("Абс.Отметка\n (Глубина), м.")};
        // With the ground at 101.2 the depth 0.5 is labelled 100.7 (0.5).
        for (double d : qAsConst(m_depthRows))
            rows << QStringLiteral("%1 (%2)").arg(fieldNumberText(ground - d, 1), QString::number(d, 'f', 1));
        rows << QStringLiteral("Т. возд") << QStringLiteral("Дата") << QStringLiteral("Исполнитель")
             << QStringLiteral("Прибор");
        m_measuresModel->setVerticalHeaderLabels(rows);
    }
    m_measuresModel->setColumnCount(0);
    m_chartFlags = QVector<bool>(m_measures.size(), false);
    const int base = projectContext().BaseCycleID, current = projectContext().CurrentCycleID;
    for (int c = 0; c < m_measures.size(); ++c) {
        const TSMeasure* m = m_measures[c];
        QList<QStandardItem*> column;
        auto* cycle = makeReadOnlyItem(QStringLiteral("Цикл %1").arg(m_cycles.value(m->cycleId).value(0)));
        // The top cell alone carries the measurement's id and its index; currentMeasureId reads
        // the first and measureCheckChanged the second.
        cycle->setData(m->measId, Qt::UserRole);
        cycle->setData(c, Qt::UserRole + 1);
        cycle->setCheckable(true);
        // Only the base and the current cycle start out charted. A reload returns to this choice,
        // whatever was ticked before.
        const bool shown = m->cycleId == base || m->cycleId == current;
        cycle->setCheckState(shown ? Qt::Checked : Qt::Unchecked);
        m_chartFlags[c] = shown;
        column << cycle;
        for (double d : qAsConst(m_depthRows)) {
            // The rows join the depths of all measurements, so this one may have no entry for a
            // depth.
            const auto it = m_depthMaps[c].constFind(d);
            auto* cell =
                makeReadOnlyItem(it == m_depthMaps[c].constEnd() ? QStringLiteral("--") : decimal::entered(*it, 1));
            cell->setTextAlignment(Qt::AlignCenter);
            column << cell;
        }
        // Readings as measured, never shown coarser.
        column << makeReadOnlyItem(std::isfinite(m->airTemperature) ? decimal::entered(m->airTemperature, 1) : QString())
               << makeReadOnlyItem(m->date.date().toString(QStringLiteral("dd.MM.yyyy")))
               << makeReadOnlyItem(m_performers.value(m->performerId).value(1))
               << makeReadOnlyItem(m_devices.value(m->deviceId).value(1));
        m_measuresModel->appendColumn(column);
    }
    connect(m_measuresModel, &QStandardItemModel::dataChanged, this, &TSElementPassport::measureCheckChanged);
    drawChart();
}

// The model reports other item changes here too; only check marks in the top row concern the
// chart. One signal may span several columns, so the flags of all of them are updated before a
// single redraw.
void TSElementPassport::measureCheckChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                                            const QVector<int>& roles)
{
    if (topLeft.row() != 0 || !roles.contains(Qt::CheckStateRole))
        return;
    for (int c = topLeft.column(); c <= bottomRight.column(); ++c) {
        QStandardItem* item = m_measuresModel->item(0, c);
        if (!item || !item->isCheckable())
            continue;
        const int index = item->data(Qt::UserRole + 1).toInt();
        if (index >= 0 && index < m_chartFlags.size())
            m_chartFlags[index] = item->checkState() == Qt::Checked;
    }
    drawChart();
}

// Builds the chart anew from m_elevationMaps and m_chartFlags, so a tick or a switch only has to
// set its flag and call this. The position's norms and, when shown, the layers are queried on each
// drawing and so include the latest edits.
void TSElementPassport::drawChart()
{
    double smallest = kInf, largest = -kInf;
    for (const DepthProfile& map : qAsConst(m_elevationMaps))
        for (double t : map)
            if (!std::isinf(t)) {
                smallest = std::min(smallest, t);
                largest = std::max(largest, t);
            }
    // The range of every measurement, charted or not; the chart centres a range spanning zero on it.
    double lower = kInf, upper = kInf;
    // Without any usable reading smallest stays above largest, and both limits go to the chart as
    // infinite.
    if (smallest <= largest)
        paddedTemperatureRange(smallest, largest, &lower, &upper);
    QList<DepthProfile> series;
    QStringList captions;
    for (int i = 0; i < m_measures.size() && i < m_chartFlags.size(); ++i) {
        if (!m_chartFlags[i])
            continue;
        series << m_elevationMaps[i];
        captions << QStringLiteral("Цикл %1").arg(m_cycles.value(m_measures[i]->cycleId).value(0));
    }
    if (series.isEmpty())
        return;
    // One chart at a time: the previous one goes with its successor's arrival.
    m_chart = std::make_unique<TSTemperatureChartJK>();
    m_chart->imageSize = ui->ColumnLabel->size();
    m_chart->plotter.resize(m_chart->imageSize);

    double th = kInf, tbf = kInf, hz = kInf, h1 = kInf, h2 = kInf;
    const double ground = groundElevation();
    PositionAttributes attributes;
    // A well without a position counts as read and having no norms, so no refusal is reported and
    // the values above stay infinite.
    const RowsRead<bool> norms = m_stored.positionId >= 1 ? attributes.read(-1, m_stored.positionId) : RowsRead<bool>(false);
    // Norms not read are said, never drawn as a position without norms.
    if (!norms)
        sayFormReadRefused(this, QStringLiteral("Параметры позиции"), norms.why());
    if (norms && *norms) {
        th = attributes.temperature_h;
        tbf = attributes.temperature_bf;
        // The series are keyed by elevation, so the norm depths are converted too: ground at 101.2
        // and a depth of 3 give 98.2. An infinite depth means none is set and must stay +infinity;
        // the subtraction would turn it into minus infinity.
        hz = std::isinf(attributes.base_depth) ? kInf : ground - attributes.base_depth;
        h1 = std::isinf(attributes.temperature_deep_min) ? kInf : ground - attributes.temperature_deep_min;
        h2 = std::isinf(attributes.temperature_deep_max) ? kInf : ground - attributes.temperature_deep_max;
    }
    if (m_showGeology) {
        const sql::Result r = sql::execParams(projectContext().connection(),
            QStringLiteral("SELECT tgl.depth_from, tgl.depth_to, gec.hatch_pattern_name, gec.hatch_scale, gec.color_hex, "
                           "gec.code FROM ts_geology_layers tgl LEFT JOIN geology_ege_catalog gec ON tgl.ege_id = "
                           "gec.ege_id WHERE tgl.element_id = $1 ORDER BY tgl.depth_from"),
            {m_elementId});
        QList<GeologyLayerBand> bands;
        for (int i = 0; r.tuplesOk() && i < r.rows(); ++i) {
            // A layer without a depth has no band to draw.
            if (r.isNull(i, 0) || r.isNull(i, 1))
                continue;
            GeologyLayerBand band;
            band.depth_from = realOrZero(r.text(i, 0));
            band.depth_to = realOrZero(r.text(i, 1));
            band.hatch_pattern_name = r.text(i, 2);
            band.hatch_scale = r.isNull(i, 3) ? 1.0 : realOrZero(r.text(i, 3));  // no scale: the catalogue's 1.0
            band.color_hex = r.text(i, 4);
            band.code = r.text(i, 5);
            bands << band;
        }
        // Layers stand at elevations only under a known ground.
        if (!bands.isEmpty() && std::isfinite(ground))
            m_chart->setGeologyLayers(bands, m_stored.z, m_stored.h, BaseLayerEditorDialog::patternFolder());
    }
    m_chart->showKey = m_showLegend;
    m_chart->plotMeasures(series, captions, th, tbf, hz, h1, h2, lower, upper);
    if (!m_depthRows.isEmpty())
        m_chart->addDepthAxis(m_depthRows);
    m_chart->plotter.resize(m_chart->imageSize);
    ui->ChartLabel->setPixmap(QPixmap::fromImage(m_chart->plotter.getPlotter()->grabPixelImage(m_chart->imageSize)));
}

void TSElementPassport::showGeologyToggled(bool on)
{
    m_showGeology = on;
    drawChart();
}

void TSElementPassport::showLegendToggled(bool on)
{
    m_showLegend = on;
    drawChart();
}

// The column alone identifies the measurement, so the current cell may be in any row. -1 stands
// for no current cell, and both editing and deleting stop on it.
int TSElementPassport::currentMeasureId() const
{
    const QModelIndex current = ui->MeasuresView->currentIndex();
    if (!current.isValid())
        return -1;
    QStandardItem* cycle = m_measuresModel->item(0, current.column());
    return cycle ? cycle->data(Qt::UserRole).toInt() : -1;
}

void TSElementPassport::editMeasure()
{
    const int measId = currentMeasureId();
    if (measId < 0)
        return;
    TSMeasureEditDialog dialog(this);
    if (runMeasureEdit(dialog, measId))
        loadMeasures();
}

void TSElementPassport::deleteMeasure()
{
    if (deleteTsMeasure(this, currentMeasureId()))
        loadMeasures();
}

// Shared by the passport and the inspector page. A negative id returns before the user is asked to
// confirm, and the callers reload their lists only on true.
bool deleteTsMeasure(QWidget* parent, int measId)
{
    if (measId < 0 || !confirmMeasureDeletion(parent))
        return false;
    const sql::Result r = sql::execParams(projectContext().connection(),
                                          QStringLiteral("delete from ts_meas where meas_ts_id=$1"), {measId});
    if (!r.commandOk())
        return refuseSave(parent, r.error());
    return true;
}

void TSElementPassport::createInspectionMenu()
{
    m_inspectionMenu = makeSheetListMenu(this, [this] { createInspection(); }, [this] { editInspection(); },
                                         [this] { copyInspection(); }, [this] { deleteInspection(); });
}

void TSElementPassport::showInspectionMenu(const QPoint& point)
{
    execMenuAt(m_inspectionMenu, ui->InspectionView, point);
}

// Shows one column per cycle, in the project's cycle order; the map by cycle id lets the sheets be
// read in any order first. The twelve row labels and the cells built below, eight flags, then
// depth, height, note and state, must keep the same order.
void TSElementPassport::loadInspections()
{
    PGconn* conn = projectContext().connection();
    const sql::Result r = sql::execParams(conn,
        QStringLiteral("select inspect_id, cycle_id from ts_inspection where element_id = $1"), {m_elementId});
    // Refused, the sheets are not listed anew, and the passport says why.
    if (const RowsRead<ReadDone> listed = rowsReadOf(conn, r); !listed) {
        sayFormReadRefused(this, QStringLiteral("Ведомости обследования элемента"), listed.why());
        return;
    }
    // clear() drops the header labels along with the items, so they are set again for a list with
    // sheets.
    m_inspectionsModel->clear();
    if (r.rows() > 0)
        m_inspectionsModel->setVerticalHeaderLabels(
            {QStringLiteral("Маркировка имени"), QStringLiteral("Защитный кожух"), QStringLiteral("Крышка защитного кожуха"),
             QStringLiteral("Крышка термотрубки"), QStringLiteral("Утеплитель"),
             QStringLiteral("Наличие ледяной пробки в ТТ"), QStringLiteral("Наличие воды в ТТ"),
             QStringLiteral("Удовлетворительное состояние ТС"), QStringLiteral("Глубина, м"),
             QStringLiteral("Высота над землей(h), м"), QStringLiteral("Примечание"), QStringLiteral("Состояние")});
    QMap<int, TSInspectionRecord> sheets;
    for (int i = 0; i < r.rows(); ++i) {
        TSInspectionRecord sheet;
        const RowsRead<bool> found = sheet.read(r.toInt(i, 0));
        // A sheet refused is no sheet missing: said once, and the sheets read before are shown.
        if (!found) {
            sayFormReadRefused(this, QStringLiteral("Ведомости обследования элемента"), found.why());
            break;
        }
        if (*found)
            sheets.insert(sheet.cycleId, sheet);
    }
    const QMap<QString, QString>& notes = projectContext().stateNotes();
    for (int cycle : projectContext().cycleOrder()) {
        const auto it = sheets.constFind(cycle);
        if (it == sheets.constEnd())
            continue;
        const TSInspectionRecord& s = it.value();
        QStringList cells;
        for (int flag : {s.namemarked, s.protectcase, s.casecover, s.ttcover, s.insulation, s.iceinpipe, s.waterinpipe,
                         s.inspectresult})
            cells << yesNoText(flag);
        // A missing depth or height is an empty cell.
        for (double length : {s.depth, s.h})
            cells << (std::isfinite(length) ? QString::number(length, 'f', 2) : QString());
        cells << s.note << notes.value(s.state_id);
        appendSheetColumn(m_inspectionsModel, s, cells);
    }
}

int TSElementPassport::currentInspectionId() const
{
    return currentColumnSheetId(ui->InspectionView, m_inspectionsModel);
}

// The order counts: the state, depth and height are written to the row before the inspector pages
// read it again, otherwise they would show the former values. The line needs a %1 for the well's
// name.
void TSElementPassport::afterInspectionChange(const QString& line)
{
    loadInspections();
    updateStateFromInspections();
    refreshInspectorPages();
    hostPrint(line.arg(m_stored.name));
}

// The well's name is read for the sheet first; when that is refused the form does not open. A new
// sheet starts with the well's present state.
void TSElementPassport::createInspection()
{
    auto form = std::make_unique<TSInspectionForm>(this);
    form->record.elementId = m_elementId;
    if (const RowsRead<ReadDone> named = form->record.loadElementName(m_elementId); !named) {
        showRefusedRead(this, sheetNotOpenedText(elementNameUnreadText(named.why())));
        return;
    }
    form->showRecord();
    form->isNewSheet = true;
    form->setStateId(m_stored.stateId);
    if (form->exec() == QDialog::Accepted)
        afterInspectionChange(QStringLiteral("Для термоскважины %1 успешно создана ведомость обследования"));
}

// Editing and copying share one path, told apart by isNewSheet. A sheet that does not load ends it
// before the form opens, and the well is recomputed only after the form is accepted.
void TSElementPassport::runInspectionForm(bool copy)
{
    const int inspectId = currentInspectionId();
    if (inspectId < 0)
        return;
    auto form = std::make_unique<TSInspectionForm>(this);
    if (!form->loadInspection(inspectId))
        return;
    form->isNewSheet = copy;
    form->setStateId(m_stored.stateId);
    // The edited sheet shows and keeps its own depth and height; a copy starts
    // from the well's current ones, exactly as stored.
    if (copy)
        form->takeDepthAndHeight(m_depth, m_stored.h);
    if (form->exec() == QDialog::Accepted)
        afterInspectionChange(copy ? QStringLiteral("Для термоскважины %1 создана ведомость обследования")
                                   : QStringLiteral("Для термоскважины %1 обновлена ведомость обследования"));
}

void TSElementPassport::editInspection()
{
    runInspectionForm(false);
}

void TSElementPassport::copyInspection()
{
    runInspectionForm(true);
}

// The sheet is read first because removal is an operation of the record. A refused read is
// reported together with the note that nothing was deleted, a sheet no longer found ends quietly,
// and a failed removal shows its error. Only a completed removal recomputes the well.
void TSElementPassport::deleteInspection()
{
    const int inspectId = currentInspectionId();
    if (inspectId < 0)
        return;
    TSInspectionRecord sheet;
    const RowsRead<bool> found = sheet.read(inspectId);
    if (!found) {
        showRefusedRead(this, sheetUnreadText(found.why()) + QStringLiteral(" Ведомость не удалена."));
        return;
    }
    if (!*found)
        return;
    QString error;
    if (!sheet.remove(&error)) {
        refuseSave(this, error);
        return;
    }
    afterInspectionChange(QStringLiteral("Для термоскважины %1 удалена ведомость обследования"));
}

// Takes the state, depth and height from the sheet whose cycle starts last: with cycles starting
// in March and June, the June sheet counts. No sheet, or one without a state, gives the project's
// default state. Depth and height become 0 only when there is no sheet at all; a NULL in the sheet
// is carried over. Returns the state now stored, or the default when the first update fails or
// finds no row.
QString TSElementPassport::updateStateFromInspections()
{
    PGconn* conn = projectContext().connection();
    const QString fallback = projectContext().defaultStateId();
    const sql::Result state = sql::execParams(conn,
        QStringLiteral("update ts_elements set state_id = coalesce((select state_id from(select state_id, cycle_id from "
                       "ts_inspection where element_id = $1) as elleft join cycles using (cycle_id)order by date_start "
                       "DESC limit 1), $2)where element_id = $1 returning state_id, row_version;"),
        {m_elementId, fallback});
    if (!state.tuplesOk()) {
        refuseSave(this, state.error());
        return fallback;
    }
    if (state.rows() < 1)
        return fallback;
    const QString stateId = state.text(0, 0);
    setStateId(stateId);
    // The state, depth and height are the sheets', not another user's change of the row.
    m_stored.version = state.text(0, 1).toLongLong();
    const sql::Result found = sql::execParams(conn,
        QStringLiteral("update ts_elements set(depth, h) = ( select depth, h  from(select depth, h from ts_inspection "
                       "left join cycles using (cycle_id) where element_id = $1 order by date_start DESC  limit 1) as "
                       "found_data union all select 0.0, 0.0 limit 1) where element_id = $1 returning depth, h, row_version;"),
        {m_elementId});
    // The state has already been taken over, so it is returned even though depth and height were
    // not.
    if (!found.tuplesOk()) {
        refuseSave(this, found.error());
        return stateId;
    }
    if (found.rows() > 0) {
        // This update returns a version of its own, which replaces the one taken after the first;
        // applyChanges has to write against the latest.
        m_stored.version = found.text(0, 2).toLongLong();
        // A sheet without a depth or height leaves the row without it.
        m_depth = found.toDouble(0, 0, kMissingNumber);
        ui->Depth->setText(fieldNumberText(m_depth, 2));
        m_stored.h = found.toDouble(0, 1, kMissingNumber);
        ui->HeightText->setText(fieldNumberText(m_stored.h, 4));
    }
    return stateId;
}

RowsRead<QPixmap> TSElementPassport::readFile(const QString& fileType)
{
    return readElementFilePixmap(fileType, m_elementId, kFilesTable);
}

// The type strings must match those in uploadAbris, uploadPhoto and uploadGeoColumn, or a stored
// picture would not be found again. A null picture leaves its label as it is.
void TSElementPassport::loadFiles()
{
    const QPair<QString, QLabel*> files[] = {{QStringLiteral("abris"), ui->AbrisLabel},
                                             {QStringLiteral("photo"), ui->PhotoLabel},
                                             {QStringLiteral("geocol"), ui->ColumnLabel}};
    for (const auto& f : files) {
        const RowsRead<QPixmap> picture = readFile(f.first);
        // A picture not read is not "no picture": said once, the labels left as they are.
        if (!picture) {
            warnRefusedRead(this, pictureUnreadText(f.first, picture.why()));
            return;
        }
        if (!picture->isNull())
            f.second->setPixmap(picture->scaled(f.second->size()));
    }
}

bool TSElementPassport::saveFile(const QPixmap& picture, const QString& fileType, QString* error)
{
    const RowsRead<int> fileId = readElementFileId(fileType, kFilesTable, m_elementId);
    if (!fileId) {
        // Whether the well has the picture already is not known: nothing is stored.
        *error = fileId.why();
        return false;
    }
    int id = *fileId;
    return saveElementFilePixmap(picture, fileType, id, m_elementId, kFilesTable, error);
}

// The label changes only after the picture has been saved, so a failed upload cannot be mistaken
// for a stored one.
void TSElementPassport::uploadImage(QLabel* label, const QString& fileType)
{
    QPixmap picture;
    if (!pickCroppedPicture(this, label, &picture))
        return;
    QString error;
    if (!saveFile(picture, fileType, &error)) {
        refuseSave(this, error);
        return;  // the label keeps its previous image
    }
    label->setPixmap(picture.scaled(label->size()));
}

void TSElementPassport::uploadAbris()
{
    uploadImage(ui->AbrisLabel, QStringLiteral("abris"));
}

void TSElementPassport::uploadPhoto()
{
    uploadImage(ui->PhotoLabel, QStringLiteral("photo"));
}

void TSElementPassport::uploadGeoColumn()
{
    uploadImage(ui->ColumnLabel, QStringLiteral("geocol"));
}

// The scale combo can call this before any well is loaded, hence the check of the id; false then
// leaves the table alone.
bool TSElementPassport::loadGeologyLayers()
{
    if (m_elementId < 1)
        return false;
    PGconn* conn = projectContext().connection();
    const sql::Result r = sql::execParams(conn, layersStatement(), {m_elementId});
    // Layers not read are not "no layers": said over the passport, the table left as it was.
    if (const RowsRead<ReadDone> read = rowsReadOf(conn, r); !read) {
        sayFormReadRefused(this, QStringLiteral("Геологические слои"), read.why());
        return false;
    }
    showGeologyLayers(r);
    return true;
}

// Fills one row per layer, with a height in proportion to its thickness. With the ground at 101.2,
// a layer from 0.5 to 2 shows a thickness of 1.5 and the elevations 100.7 and 99.2.
void TSElementPassport::showGeologyLayers(const sql::Result& r)
{
    m_layersModel->clear();
    m_layersModel->setHorizontalHeaderLabels({QStringLiteral("№"), QStringLiteral("Глубина от (м)"),
                                              QStringLiteral("Глубина до (м)"), QStringLiteral("Толщина (м)"),
                                              QStringLiteral("Абс. отметки (м)"), QStringLiteral("Описание"),
                                              QStringLiteral("Штриховка")});
    const double ground = groundElevation();
    const auto cell = [](const QString& text) {
        auto* item = makeReadOnlyItem(text);
        item->setBackground(Qt::white);
        item->setForeground(Qt::black);
        return item;
    };
    // A missing depth (NULL) is an empty cell, and so is what it would give.
    const auto depth = [](double v, bool missing) { return missing ? QString() : fieldNumberText(v, 2); };
    for (int i = 0; i < r.rows(); ++i) {
        const double from = realOrZero(r.text(i, 0));
        const double to = realOrZero(r.text(i, 1));
        const bool noFrom = r.isNull(i, 0);
        const bool noTo = r.isNull(i, 1);
        const QString description = r.text(i, 3);
        QString text = r.text(i, 5);
        if (!description.isEmpty())
            text += QStringLiteral(", ") + description;
        auto* hatch = cell(QString());
        // These three roles carry the pattern name, scale and colour of the hatch. A missing scale
        // counts as 1 and a missing or empty colour as white.
        hatch->setData(r.text(i, 6), Qt::UserRole + 1);
        hatch->setData(r.isNull(i, 7) ? 1.0 : realOrZero(r.text(i, 7)), Qt::UserRole + 2);
        hatch->setData(r.isNull(i, 8) || r.text(i, 8).isEmpty() ? QStringLiteral("#FFFFFF") : r.text(i, 8),
                       Qt::UserRole + 3);
        m_layersModel->appendRow({cell(QString::number(i + 1)), cell(depth(from, noFrom)), cell(depth(to, noTo)),
                                  cell(depth(to - from, noFrom || noTo)),
                                  cell(QStringLiteral("%1 - %2").arg(depth(ground - from, noFrom), depth(ground - to, noTo))),
                                  cell(text), hatch});
        const double thickness = noFrom || noTo ? 0.0 : to - from;
        // At 1:100 a layer of 1.5 m gives 1000 / 100 * 2.8346 * 1.5, cut to a height of 42; at
        // 1:200 it is 21. A layer of 0.2 m at 1:100 would get 5 and is raised to 10, as is one
        // lacking a depth, whose thickness counts as 0.
        const int height = std::max(10, int(1000.0 / m_geologyScale * 2.834645669291339 * thickness));
        ui->GeologyLayersTable->setRowHeight(i, height);
    }
    ui->GeologyLayersTable->resizeColumnsToContents();
    // The hatch cells have no text to size the column by. The width is set after the automatic
    // fit, which would otherwise override it.
    ui->GeologyLayersTable->setColumnWidth(6, 100);
}

// The reload is what applies the new scale, since the row heights are computed while the table is
// filled.
void TSElementPassport::changeGeologyScale()
{
    m_geologyScale = ui->GeologyScaleCombo->currentData().toDouble();
    loadGeologyLayers();
}

// The editor is filled before it opens: the layers, then the coordinates and ground elevation, and
// findNearbyWells last, as it is passed no arguments.
void TSElementPassport::editLayers()
{
    if (m_elementId < 1)
        return;
    auto editor = std::make_unique<TSLayerEditorDialog>(this);
    editor->setElementId(m_elementId);
    editor->loadLayers();
    editor->refreshTable();
    editor->x = m_stored.x;
    editor->y = m_stored.y;
    editor->groundElevation = m_groundElevation;
    editor->findNearbyWells();
    if (editor->exec() != QDialog::Accepted)
        return;
    loadGeologyLayers();
    // drawChart queries the layers itself, so a redraw is needed only while they are on the chart.
    if (ui->GeologyLayersCheckBox->isChecked())
        drawChart();
}
