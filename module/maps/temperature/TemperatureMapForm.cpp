/*
 * Selects the wells of one cycle, works out a temperature for each by the chosen mode, and offers
 * them in a table whose ticked rows become the map's points. selectWells reads the database and
 * fills m_wells and m_bottoms, which share one index; computeValues and buildResultTable then work
 * from that memory. A change that does not affect the series can therefore go through recompute
 * without a new query. The points are taken from the table, not from m_wells, so they follow its
 * ticks and its sorting.
 */
#include "maps/temperature/TemperatureMapForm.h"

#include "core/WholeTexts.h"
#include "core/HostOutput.h"
#include "core/ProjectContext.h"
#include "core/Sql.h"
#include "maps/deformation/DeformationMapForm.h"
#include "maps/temperature/SeriesTableModel.h"
#include "maps/temperature/TemperatureTexts.h"
#include "ui_TemperatureMapForm.h"

#include <QItemSelectionModel>
#include <QSignalBlocker>
#include <QHeaderView>
#include <QStandardItemModel>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Has to match the order of the items in buildResultTable's appendRow, where the temperature is
// column 3 and the tick column 4.
constexpr int kUseColumn = 4;

// Keeps the unrounded number beside the text shown. The item has no owner until a model row takes
// it.
QStandardItem* numberItem(const QString& text, double value)
{
    auto* item = new QStandardItem(text);
    item->setData(value, Qt::UserRole);
    item->setEditable(false);
    return item;
}

// A well without a value shows "--" and holds infinity as its number. The decimals are stored in
// the cell itself, so they stay with the row when the table is sorted.
QStandardItem* temperatureItem(const TemperatureWell& well)
{
    QStandardItem* item = well.hasValue
                              ? numberItem(temperatureCellText(well.value, well.decimals), well.value)
                              : numberItem(QStringLiteral("--"), std::numeric_limits<double>::infinity());
    item->setData(well.decimals, TemperatureMapFormBase::kDecimalsRole);
    return item;
}

// std::unique removes only neighbouring equals, so the sort has to come first: 2, 1, 2 becomes 1,
// 2. Equality is exact.
void sortUnique(QVector<double>& keys)
{
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
}

} // namespace

TemperatureMapForm::TemperatureMapForm(QWidget* parent)
    : TemperatureMapFormBase(parent), m_ui(new Ui::TemperatureMapFormClass)
{
    m_ui->setupUi(this);
    m_ui->tabWidget->setCurrentIndex(0);
    setWindowTitle(QStringLiteral("Построение карты температур"));
    ProjectContext& ctx = projectContext();
    if (ctx.checkConnection()) {
        ctx.fillCyclesCombo(m_ui->CyclesCombo, QStringLiteral("-"));
        // findData gives -1 for a cycle that is not in the list; the combo then stays as it was
        // filled.
        const int index = m_ui->CyclesCombo->findData(ctx.CurrentCycleID);
        if (index > 0)
            m_ui->CyclesCombo->setCurrentIndex(index);
    } else {
        hostPrint(QStringLiteral("Ошибка соединения с базой данных"));
    }
    initCommon();

    m_seriesModel = new SeriesTableModel(this);
    m_ui->MeasData->setModel(m_seriesModel);
    // The result table itself is sorted: its rows, and with them the points, change order.
    // Sorted once the user clicks a header, not before.
    m_ui->PointData->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    // Enabling sorting sorts at once by the indicator's column, so the indicator is cleared before
    // this call.
    m_ui->PointData->setSortingEnabled(true);

    // The first selection comes before the cycle combo is connected, so its handler plays no part
    // in it.
    selectWells();
    connectCommon();
    connect(m_ui->CyclesCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this] {
        // Raised before the selection, which uses it up: a new cycle may move the depth to one
        // that has data.
        m_offerDepth = true;
        selectWells();
    });
}

TemperatureMapForm::~TemperatureMapForm() = default;

void TemperatureMapForm::selectWells()
{
    const ProjectContext& ctx = projectContext();
    const int cycleId = m_ui->CyclesCombo->count() > 0 ? m_ui->CyclesCombo->currentData().toInt() : 0;
    // The condition on cycle_id drops wells that have no measurement in the cycle, in spite of the
    // left join. A well with two measurements in it comes back as two rows and is listed twice.
    QString statement =
        byPosition()
            ? QStringLiteral("select element_name,x,y,z,h,meas from ts_elements left join  ts_meas using (element_id) "
                             "where position_id = %1 and cycle_id = %2")
                  .arg(ctx.currentPositionId())
                  .arg(cycleId)
            : QStringLiteral("select element_name,x,y,z,h,meas from ts_elements left join  ts_meas using (element_id) "
                             "where cycle_id = %1 and ")
                      .arg(cycleId) +
                  boxCondition();
    statement += stateClause();

    // Emptied before the read: if it is refused, the steps at the end still run and leave an empty
    // result table.
    m_seriesModel->clear();
    m_wells.clear();
    m_bottoms.clear();
    QVector<double> depths, elevations;
    const sql::Result r = sql::exec(ctx.connection(), statement);
    if (keepWellsRead(rowsReadOf(ctx.connection(), r))) {
        const bool byElevationMode = mode() == TemperatureMode::Elevation;
        double highestElevation = -std::numeric_limits<double>::infinity();
        m_wells.reserve(r.rows());
        WellSelection inside(*this);
        for (int i = 0; i < r.rows(); ++i) {
            TemperatureWell well;
            well.name = r.text(i, 0);
            well.x = r.toDouble(i, 1);
            well.y = r.toDouble(i, 2);
            if (!inside.take(well.name, well.x, well.y))
                continue;
            const double z = r.toDouble(i, 3);
            const double h = r.toDouble(i, 4);
            const QVector<SeriesReading> readings = parseSeriesReadings(r.text(i, 5));
            // The series of the mode only: a change of mode selects the wells again.
            if (byElevationMode) {
                well.series = seriesByElevation(readings, z, h);
                for (auto it = well.series.constBegin(); it != well.series.constEnd(); ++it)
                    elevations.append(it.key());
            } else {
                well.series = seriesByDepth(readings);
                for (const SeriesReading& reading : readings) {
                    depths.append(reading.depth);
                    const double elevation = readingElevation(z, h, reading.depth);
                    // A NaN elevation is counted as 0, because std::max would otherwise pass over
                    // it: comparisons with NaN are false.
                    highestElevation = std::max(highestElevation, std::isnan(elevation) ? 0.0 : elevation);
                }
            }
            well.decimals = mapTemperatureDecimals(well.series);
            // NaN marks a well without a deepest reading. Something is appended for each well
            // kept, so that m_bottoms and m_wells stay in step.
            m_bottoms.append(deepestReading(readings).value_or(std::numeric_limits<double>::quiet_NaN()));
            m_wells.append(well);
        }
        sortUnique(depths);
        sortUnique(elevations);
        // The keys are sorted by now, so the last one is the highest. By depth this list is empty
        // and the maximum gathered in the loop stands.
        if (!elevations.isEmpty())
            highestElevation = elevations.last();
        // 0 means that nothing is remembered yet. A selection without readings stores 0 again, so
        // a later one can still set the elevation.
        if (rememberedElevation() == 0)
            setRememberedElevation(highestElevation == -std::numeric_limits<double>::infinity() ? 0 : highestElevation);
        buildSeriesTable(depths, elevations);
        // Has to run before computeValues, which reads the depth box.
        takeDepthWithData(depths);
    }
    computeValues();
    buildResultTable();
}

// Moves the depth box to a depth where wells have values, if the present one has none. The offer
// is used up on the first call even when the mode or the bottom option rules it out, so later
// selections leave the user's depth alone.
void TemperatureMapForm::takeDepthWithData(const QVector<double>& depths)
{
    const bool offer = m_offerDepth;
    m_offerDepth = false;
    if (!offer || mode() != TemperatureMode::Depth || useBottom())
        return;
    const auto wellsWithValueAt = [this](double depth) {
        return std::count_if(m_wells.cbegin(), m_wells.cend(), [depth](const TemperatureWell& well) {
            return interpolateSeriesAsRead(well.series, depth).has_value();
        });
    };
    if (wellsWithValueAt(spinValue()) > 0)
        return;
    double best = 0;
    long most = 0;
    for (double depth : depths) {
        // Depths ascend and the comparison is strict, so the shallowest wins a tie: with 3 wells
        // at depth 1 and 5 wells at both 2 and 4, depth 2 is taken.
        const long count = wellsWithValueAt(depth);
        if (count > most) {
            most = count;
            best = depth;
        }
    }
    if (most == 0)
        return;
    QDoubleSpinBox* spin = m_ui->DeepSpin;
    // The box's signal would start another calculation; selectWells computes the values right
    // after this anyway.
    const QSignalBlocker quiet(spin);
    spin->setValue(best);
}

// The lists are taken by value, so turning the elevations round does not touch the caller's.
// Highest first puts the ground end at the top, as ascending depths do.
void TemperatureMapForm::buildSeriesTable(QVector<double> depths, QVector<double> elevations)
{
    QStringList names;
    names.reserve(m_wells.size());
    for (const TemperatureWell& well : m_wells)
        names << well.name;
    const bool byElevation = mode() == TemperatureMode::Elevation;
    if (byElevation)
        std::reverse(elevations.begin(), elevations.end());
    m_seriesModel->reset(byElevation ? QStringLiteral("Отметка") : QStringLiteral("Глубина"), names,
                         byElevation ? elevations : depths,
                         [this](int column, double key) {
                             // The column number is the index in m_wells, so the names above have
                             // to be listed in the same order.
                             const TemperatureWell& well = m_wells[column];
                             return seriesCellAt(well.series, key, well.decimals);
                         });
}

// Sets each well's value from the series in memory: a mean over the interval in the weighted mode,
// else the value at the box's depth or elevation. The bottom option overrides either result.
void TemperatureMapForm::computeValues()
{
    const TemperatureMode current = mode();
    const double at = spinValue();
    const bool bottom = useBottom();
    for (int i = 0; i < m_wells.size(); ++i) {
        TemperatureWell& well = m_wells[i];
        std::optional<double> value;
        if (current == TemperatureMode::Weighted)
            value = depthWeightedMeanAsRead(well.series, intervalBegin(), intervalEnd(), toEnd());
        else
            value = interpolateSeriesAsRead(well.series, at);
        if (bottom) {
            // The deepest reading, whatever the value box says.
            value.reset();
            if (std::isfinite(m_bottoms[i]))
                value = m_bottoms[i];
        }
        well.hasValue = value.has_value();
        // The 0 is a filler and not a temperature; hasValue has to be checked before the value is
        // used.
        well.value = value.value_or(0);
    }
}

void TemperatureMapForm::buildResultTable()
{
    // The user's ticks are read from the old table, so this has to come before the new model
    // replaces it.
    rememberUserTicks(kUseColumn, 3);
    // Filled before the view sees it: the view takes the table once instead of
    // laying out one inserted row per well.
    auto* model = new QStandardItemModel(this);
    model->setHorizontalHeaderLabels({QStringLiteral("Имя"), QStringLiteral("X"), QStringLiteral("Y"),
                                      QStringLiteral("t (°C)"), QStringLiteral("Использовать")});
    for (const TemperatureWell& well : m_wells) {
        auto* name = new QStandardItem(well.name);
        name->setEditable(false);
        auto* use = new QStandardItem;
        use->setCheckable(true);
        use->setEditable(false);
        use->setTextAlignment(Qt::AlignCenter);
        // Ticked if there is a value and the user has not unticked this well before. Wells are
        // recognised by name and coordinates, since rows may have moved.
        use->setCheckState(well.hasValue && !untickedByUser(well.name, well.x, well.y) ? Qt::Checked : Qt::Unchecked);
        model->appendRow(
            {name, numberItem(tableCellText(well.x), well.x), numberItem(tableCellText(well.y), well.y),
             temperatureItem(well), use});
    }
    // setModel gives the view a new selection model and does not delete the old one, so it is
    // deleted here. The old table model goes last, when the view no longer uses it.
    QItemSelectionModel* oldSelection = m_ui->PointData->selectionModel();
    m_ui->PointData->setModel(model);
    delete oldSelection;
    delete m_resultModel;
    m_resultModel = model;
    const int widths[] = {60, 80, 80, 60, 80};
    for (int c = 0; c < 5; ++c)
        m_ui->PointData->setColumnWidth(c, widths[c]);
    keepHeaderTitlesWhole(m_ui->PointData->horizontalHeader());
}

void TemperatureMapForm::recompute()
{
    computeValues();
    buildResultTable();
}

NcGePoint3dArray TemperatureMapForm::points() const
{
    QStringList labels;
    return pointsWithLabels(labels);
}

NcGePoint3dArray TemperatureMapForm::pointsWithLabels(QStringList& labels) const
{
    labels.clear();
    // A label is added as each point is taken, so the labels line up with the points returned, in
    // the table's present row order.
    return checkedPoints(kUseColumn, 3, [&](int, double t, int decimals) { labels << mapValueLabel(t, decimals); });
}

void TemperatureMapForm::drawLabels() const
{
    QStringList labels;
    const NcGePoint3dArray labelled = pointsWithLabels(labels);
    drawValueLabels(labelled, labels);
}
