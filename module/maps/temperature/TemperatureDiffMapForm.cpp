/*
 * Compares the temperatures of wells between a base and a current cycle and lists the change for
 * each well. Data runs one way: selectWells() reads the wells, loadSeries() their measurements in
 * both cycles, buildSeriesTable() fills the preview and computeDifferences() the result table.
 * Points and labels for the map are then taken from the ticked result rows, not from m_wells. The
 * chain is restarted from selectWells() when either cycle changes, and a refused read empties the
 * wells so that both tables come out empty.
 */
#include "maps/temperature/TemperatureDiffMapForm.h"

#include "core/WholeTexts.h"
#include "core/CycleComboStart.h"
#include "core/HostOutput.h"
#include "core/MeasuredValues.h"
#include "core/ProjectContext.h"
#include "core/ReadingOrder.h"
#include "core/Sql.h"
#include "elements/ElementListProxyFilterModel.h"
#include "maps/deformation/DeformationMapForm.h"
#include "maps/temperature/SeriesTableModel.h"
#include "maps/temperature/TemperatureTexts.h"
#include "ui_TemperatureDiffMapForm.h"

#include <QHash>
#include <QHeaderView>
#include <QStandardItemModel>

#include <algorithm>
#include <cmath>

namespace {

// These positions must follow the header labels and the order of items in appendRow() in
// computeDifferences().
constexpr int kDifferenceColumn = 4;
constexpr int kUseColumn = 5;

QStandardItem* centred(const QString& text)
{
    auto* item = new QStandardItem(text);
    item->setEditable(false);
    item->setTextAlignment(Qt::AlignCenter);
    return item;
}

QStandardItem* centredNumber(const QString& text, double value)
{
    QStandardItem* item = centred(text);
    // The text is rounded for display, so the exact number is kept beside it for later
    // calculations.
    item->setData(value, Qt::UserRole);
    return item;
}

// A temperature cell of a well: its text, the exact number and its places.
QStandardItem* temperatureItem(double value, int decimals)
{
    // A value that is not finite shows "--" but is still stored as it is, so readers of the role
    // must expect it.
    QStandardItem* item =
        centredNumber(std::isfinite(value) ? temperatureCellText(value, decimals) : QStringLiteral("--"), value);
    item->setData(decimals, TemperatureMapFormBase::kDecimalsRole);
    return item;
}

void sortUnique(QVector<double>& keys)
{
    // std::unique drops equal neighbours only, hence the sort first: 1, 0.5, 1 becomes 0.5, 1.
    // Keys that differ in the slightest stay separate rows.
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
}

// One cycle's part of a preview cell: the reading at the key, else the value
// interpolated there, else "~".
QString previewPart(const TemperatureSeries& series, double key, int decimals)
{
    const auto found = series.constFind(key);
    if (found != series.constEnd())
        return std::isfinite(found.value()) ? temperatureCellText(found.value(), decimals) : QStringLiteral("~");
    // Reached when the cycle has no entry at the key; an entry without a finite value has already
    // given "~" and is not interpolated over.
    const auto value = interpolateSeriesAsRead(series, key);
    return value ? temperatureCellText(*value, decimals) : QStringLiteral("~");
}

} // namespace

TemperatureDiffMapForm::TemperatureDiffMapForm(QWidget* parent)
    : TemperatureMapFormBase(parent), m_ui(new Ui::TemperatureDiffMapFormClass)
{
    m_ui->setupUi(this);
    m_ui->tabWidget->setCurrentIndex(0);
    ProjectContext& ctx = projectContext();
    if (ctx.checkConnection()) {
        ctx.fillCyclesCombo(m_ui->BaseCycleCombo, QStringLiteral("-"));
        ctx.fillCyclesCombo(m_ui->CurrentCycleCombo, QStringLiteral("-"));
        selectStartingCycles(m_ui->BaseCycleCombo, m_ui->CurrentCycleCombo, ctx.BaseCycleID, ctx.CurrentCycleID);
    } else {
        hostPrint(QStringLiteral("Ошибка соединения с базой данных"));
    }
    setWindowTitle(QStringLiteral("Построение карты разности температур"));
    initCommon();

    m_seriesModel = new SeriesTableModel(this);
    m_ui->MeasData->setModel(m_seriesModel);
    m_ui->MeasData->verticalHeader()->setMinimumSectionSize(10);
    m_resultModel = new QStandardItemModel(this);
    m_resultProxy = new ElementListProxyFilterModel(this);
    m_resultProxy->setSourceModel(m_resultModel);
    m_ui->PointData->setModel(m_resultProxy);
    // Sorted once the user clicks a header, not before.
    m_ui->PointData->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    m_ui->PointData->setSortingEnabled(true);

    // Both models must exist by now, because this call ends in filling them. The cycle combos are
    // connected afterwards, so filling them and choosing the starting cycles above does not
    // trigger extra reads.
    selectWells();
    connectCommon();
    const auto changed = QOverload<int>::of(&QComboBox::currentIndexChanged);
    connect(m_ui->BaseCycleCombo, changed, this, &TemperatureDiffMapForm::selectWells);
    connect(m_ui->CurrentCycleCombo, changed, this, &TemperatureDiffMapForm::selectWells);
}

TemperatureDiffMapForm::~TemperatureDiffMapForm() = default;

void TemperatureDiffMapForm::selectWells()
{
    const ProjectContext& ctx = projectContext();
    // The wells come either from the current position or from a coordinate box over the whole
    // table. The state clause is appended to both forms, so each must end in a condition it can
    // extend.
    QString statement =
        byPosition()
            ? QStringLiteral("select element_id,element_name,x,y,z,h from ts_elements where position_id = %1 ")
                  .arg(ctx.currentPositionId())
            : QStringLiteral("select element_id,element_name,x,y,z,h from ts_elements where  ") + boxCondition();
    statement += stateClause();
    const sql::Result r = sql::exec(ctx.connection(), statement);
    // A refused read shows no wells: the form says why.
    m_wells.clear();
    // Cleared with the wells, because loadSeries() appends to these lists and keys of the previous
    // selection would remain as rows.
    m_depths.clear();
    m_elevations.clear();
    if (keepWellsRead(rowsReadOf(ctx.connection(), r))) {
        m_wells.reserve(r.rows());
        WellSelection inside(*this);
        for (int i = 0; i < r.rows(); ++i) {
            TemperatureDiffWell well;
            readElementPlace(r, i, &well);
            // The query narrows the wells down; this check on name and place then decides on each
            // one, before any measurement is read for it.
            if (!inside.take(well.name, well.x, well.y))
                continue;
            m_wells.append(well);
        }
        // If the measurements are refused the wells are dropped too, so wells without data are not
        // mistaken for wells that were never measured.
        if (!keepWellsRead(loadSeries())) {
            m_wells.clear();
            m_depths.clear();
            m_elevations.clear();
        }
    }
    // Runs after a refusal as well, which clears the previous content from both tables.
    buildSeriesTable();
}

RowsRead<ReadDone> TemperatureDiffMapForm::loadSeries()
{
    // One statement per cycle for all wells; a well measured twice in a cycle
    // takes its first stored measurement.
    QVector<int> ids;
    ids.reserve(m_wells.size());
    for (const TemperatureDiffWell& well : m_wells)
        ids << well.element_id;
    const QString idArray = sql::integerArray(ids);
    PGconn* conn = projectContext().connection();
    auto cycleTexts = [&](QComboBox* combo) -> RowsRead<QHash<int, QString>> {
        QHash<int, QString> texts;
        // An empty combo gives cycle 0 instead of reading data from a missing item.
        const int cycleId = combo->count() > 0 ? combo->currentData().toInt() : 0;
        // "distinct on" keeps the first row of each element in the sort order, so the ordering
        // inserted at %1 decides which measurement counts when a well has several in the cycle.
        // element_id has to stay first in the order by.
        const sql::Result r = sql::execParams(
            conn,
            // The later reading of the cycle in time counts, as in the reports.
            QStringLiteral("select distinct on (element_id) element_id, meas from ts_meas where cycle_id = $1 and "
                           "element_id = any($2::integer[]) order by element_id, %1")
                .arg(latestReadingFirst(QStringLiteral("meas_ts_id"))),
            {cycleId, idArray});
        if (!r.tuplesOk())
            return RowsRead<QHash<int, QString>>::refusedBy(conn, r);
        for (int i = 0; i < r.rows(); ++i)
            texts.insert(r.toInt(i, 0, -1), r.text(i, 1));
        return texts;
    };
    // Both cycles are read before any well is touched, so a refusal of either leaves no well with
    // one series filled and the other not.
    const RowsRead<QHash<int, QString>> baseRead = cycleTexts(m_ui->BaseCycleCombo);
    if (!baseRead)
        return baseRead.refusal();
    const RowsRead<QHash<int, QString>> currentRead = cycleTexts(m_ui->CurrentCycleCombo);
    if (!currentRead)
        return currentRead.refusal();
    const QHash<int, QString>& baseTexts = *baseRead;
    const QHash<int, QString>& currentTexts = *currentRead;

    const bool byElevation = mode() == TemperatureMode::Elevation;
    for (TemperatureDiffWell& well : m_wells) {
        // Only the keys of the mode are shown; a change of mode reads the series again.
        auto read = [&](const QString& text) {
            const QVector<SeriesReading> readings = parseSeriesReadings(text);
            // Elevation keys need the well's own z and h, so the same depth in two wells can land
            // on different rows; depth keys need the readings alone.
            TemperatureSeries series =
                byElevation ? seriesByElevation(readings, well.z, well.h) : seriesByDepth(readings);
            // Keys of both cycles and all wells go into one list, so a key measured in one cycle
            // still gets a row, where the other cycle is interpolated or shows "~".
            QVector<double>& keys = byElevation ? m_elevations : m_depths;
            for (auto it = series.constBegin(); it != series.constEnd(); ++it)
                keys.append(it.key());
            return series;
        };
        // A well not measured in the cycle has no entry in the hash, and value() then gives an
        // empty text.
        well.baseSeries = read(baseTexts.value(well.element_id));
        well.currentSeries = read(currentTexts.value(well.element_id));
        // One number of places serves both cycles, so the two temperatures and their difference
        // are shown alike.
        well.decimals = mapTemperatureDecimals(well.baseSeries, well.currentSeries);
    }
    sortUnique(m_depths);
    sortUnique(m_elevations);
    return ReadDone{};
}

void TemperatureDiffMapForm::buildSeriesTable()
{
    const bool byElevation = mode() == TemperatureMode::Elevation;
    QVector<double> keys = byElevation ? m_elevations : m_depths;
    if (byElevation) {
        // The keys are sorted upwards; reversed, the highest elevation is on top and rows go down
        // as they do for depths.
        std::reverse(keys.begin(), keys.end());
        // Zero stands for "not chosen yet". The first key after the reversal is the highest: from
        // 98.5, 99 and 100.2 it takes 100.2. A value already remembered is kept.
        if (rememberedElevation() == 0)
            setRememberedElevation(keys.isEmpty() ? 0 : keys.first());
    }
    QStringList names;
    names.reserve(m_wells.size());
    for (const TemperatureDiffWell& well : m_wells)
        names << well.name;
    // The function looks wells up in m_wells by column at the time of painting, so the headers and
    // m_wells must have the same order and length, and any change to m_wells must be followed by
    // this reset.
    m_seriesModel->reset(byElevation ? QStringLiteral("Абс. отметка") : QStringLiteral("Глубина"), names,
                         std::move(keys),
                         [this](int column, double key) {
                             const TemperatureDiffWell& well = m_wells[column];
                             // The current cycle comes first and the base second; a well with
                             // neither value reads "~/~". The flag stays false because one cell
                             // holds two values, so nothing is coloured here.
                             return SeriesCell{previewPart(well.currentSeries, key, well.decimals) +
                                                   QLatin1Char('/') + previewPart(well.baseSeries, key, well.decimals),
                                               false};
                         },
                         byElevation ? Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter) : Qt::AlignCenter);
    computeDifferences();
}

void TemperatureDiffMapForm::computeDifferences()
{
    const TemperatureMode current = mode();
    const double at = spinValue();
    const bool bottom = useBottom();
    for (TemperatureDiffWell& well : m_wells) {
        well.use = false;
        // Infinity with use off is the state of a well without a result; wells left by the
        // "continue" below keep it and get no row.
        well.base = well.current = well.difference = std::numeric_limits<double>::infinity();
        std::optional<double> base, now;
        if (current == TemperatureMode::Weighted) {
            base = depthWeightedMeanAsRead(well.baseSeries, intervalBegin(), intervalEnd(), toEnd());
            now = depthWeightedMeanAsRead(well.currentSeries, intervalBegin(), intervalEnd(), toEnd());
        } else {
            base = interpolateSeriesAsRead(well.baseSeries, at);
            now = interpolateSeriesAsRead(well.currentSeries, at);
        }
        // The bottom option overrides whatever the mode gave, so the values above are discarded
        // even if no common bottom is found.
        if (bottom) {
            base.reset();
            now.reset();
            // Both series must have entries, since stepping back from the end of an empty map is
            // undefined.
            if (!well.baseSeries.isEmpty() && !well.currentSeries.isEmpty()) {
                // The bottom of a well: its deepest depth, or its lowest elevation.
                const bool byElevation = current == TemperatureMode::Elevation;
                // The map is sorted by key, so the lowest elevation is its first entry and the
                // deepest depth its last.
                const auto baseBottom = byElevation ? well.baseSeries.constBegin() : std::prev(well.baseSeries.constEnd());
                const auto nowBottom =
                    byElevation ? well.currentSeries.constBegin() : std::prev(well.currentSeries.constEnd());
                // Bottoms are compared only at exactly the same key. With the base ending at 10 m
                // and the current cycle at 9.5 m, the well gets no difference.
                if (baseBottom.key() == nowBottom.key()) {
                    base = baseBottom.value();
                    now = nowBottom.value();
                }
            }
        }
        if (!base || !now)
            continue;
        well.base = *base;
        well.current = *now;
        // The change of two readings is exact; of interpolated values or
        // means it is rounded once, at the places shown.
        well.difference = measured::temperatureChange(*base, *now, well.decimals).toDouble();
        // A reading without value at the bottom gives no usable difference.
        well.use = std::isfinite(well.difference);
    }

    // Must come before the model is cleared, because the user's ticks live in its items;
    // untickedByUser() below puts them back on the new rows.
    rememberUserTicks(kUseColumn, kDifferenceColumn);
    // Detached while the rows are rebuilt, so the proxy does not filter and sort again after each
    // one.
    m_resultProxy->setSourceModel(nullptr);
    m_resultModel->clear();
    m_resultModel->setHorizontalHeaderLabels({QStringLiteral("Имя"), QStringLiteral("X"), QStringLiteral("Y"),
                                              QStringLiteral("Исх. т-ра (°C)"), QStringLiteral("Δt (°C)"),
                                              QStringLiteral("Использовать")});
    for (const TemperatureDiffWell& well : m_wells) {
        // Wells without a finite difference are left out, so row numbers here do not match indexes
        // in m_wells.
        if (!well.use)
            continue;
        auto* use = new QStandardItem;
        use->setCheckable(true);
        use->setEditable(false);
        use->setTextAlignment(Qt::AlignCenter);
        // Ticks are matched by name and coordinates, as rows may move or vanish between
        // calculations; a well is ticked unless the user had cleared it.
        use->setCheckState(untickedByUser(well.name, well.x, well.y) ? Qt::Unchecked : Qt::Checked);
        m_resultModel->appendRow(
            {centred(well.name), centredNumber(tableCellText(well.x), well.x),
             centredNumber(tableCellText(well.y), well.y),
             temperatureItem(well.base, well.decimals), temperatureItem(well.difference, well.decimals), use});
    }
    m_resultProxy->setSourceModel(m_resultModel);
    // The widths are set again each time because the view has no columns while the proxy is
    // detached.
    const int widths[] = {60, 80, 80, 80, 80};
    for (int c = 0; c < 5; ++c)
        m_ui->PointData->setColumnWidth(c, widths[c]);
    keepHeaderTitlesWhole(m_ui->PointData->horizontalHeader());
}

NcGePoint3dArray TemperatureDiffMapForm::points() const
{
    QStringList base, difference;
    // Takes the same route as the labels and discards them, so both always rest on the same rows.
    return pointsWithLabels(base, difference);
}

NcGePoint3dArray TemperatureDiffMapForm::pointsWithLabels(QStringList& baseLabels, QStringList& differenceLabels) const
{
    baseLabels.clear();
    differenceLabels.clear();
    // Labels are added from within the row callback, so they follow the order in which
    // checkedPoints() reports rows. The number r indexes the source model, not the sorted view,
    // and column 3 gives the exact base temperature rather than its rounded text.
    return checkedPoints(kUseColumn, kDifferenceColumn, [&](int r, double difference, int decimals) {
        baseLabels << diffBaseLabel(m_resultModel->item(r, 3)->data(Qt::UserRole).toDouble(), decimals);
        differenceLabels << diffDeltaLabel(difference, decimals);
    });
}

void TemperatureDiffMapForm::drawLabels() const
{
    QStringList base, difference;
    // Points and both label lists come from a single pass, which keeps them matched by index for
    // drawing.
    const NcGePoint3dArray labelled = pointsWithLabels(base, difference);
    drawPointLabels(labelled, base, difference);
}
