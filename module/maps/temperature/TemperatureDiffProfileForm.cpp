/*
 * Builds the section of temperature change between two cycles along a profile line. reloadWells
 * reads the wells, keeps those that lie on the line, sorts them, and takes each well's base and
 * current measurement through fillSeries, which also widens the shared set of keys and their
 * range. The change is stored in the well's values, and addOutlineEnds later turns the ends of
 * that series into outline points. The series lists and the table columns follow the order of the
 * wells, so sorting has to come before any measurement is read.
 */
#include "maps/temperature/TemperatureDiffProfileForm.h"

#include "ui_TemperatureDiffProfileForm.h"

#include "core/MeasuredValues.h"
#include "core/ProjectContext.h"
#include "core/Sql.h"
#include "kinds/ts/TSMeasure.h"
#include "maps/temperature/SeriesTableModel.h"
#include "maps/temperature/TemperatureTexts.h"
#include "measures/MeasureLookups.h"

#include <algorithm>
#include <cmath>

TemperatureDiffProfileForm::TemperatureDiffProfileForm(QWidget* parent)
    : TemperatureProfileFormBase(parent), ui(new Ui::TemperatureDiffProfileFormClass)
{
    // The widgets exist only after setupUi, so the two combo pointers are taken after it and
    // before finishConstruction receives them.
    ui->setupUi(this);
    bindControls();
    BaseCyclesCombo = ui->BaseCyclesCombo;
    CurrentCyclesCombo = ui->CurrentCyclesCombo;
    const ProjectContext& ctx = projectContext();
    finishConstruction({{BaseCyclesCombo, ctx.BaseCycleID}, {CurrentCyclesCombo, ctx.CurrentCycleID}});
}

// Defined here because the unique_ptr member needs the complete Ui class to delete it, and the
// header only declares that class.
TemperatureDiffProfileForm::~TemperatureDiffProfileForm() = default;

QString TemperatureDiffProfileForm::sheetTitle() const
{
    // The two-text form of arg fills both places in one pass, so a cycle name that itself contains
    // "%2" is not filled in again.
    return QStringLiteral("Цикл %1 - Цикл %2").arg(CurrentCyclesCombo->currentText(), BaseCyclesCombo->currentText());
}

RowsRead<ReadDone> TemperatureDiffProfileForm::fillSeries(int measId, const SectionWell& well, TemperatureSeries& series)
{
    if (measId == -1)
        return ReadDone{};
    TSMeasure measure{MeasureLookupSet()};
    const RowsRead<bool> found = measure.read(measId);
    if (!found)
        return found.refusal();
    // A missing row is a well without readings, not a failure: the series stays empty and the
    // reload goes on.
    if (!*found)
        return ReadDone{};
    const bool byDepth = DeepSampling->isChecked();
    for (const TSPoint& pair : measure.series()) {
        // A reading without a finite temperature adds no key either, so it gives the table no row
        // and does not widen the key range.
        if (!std::isfinite(pair.second))
            continue;
        const double key = byDepth ? pair.first : readingElevation(well.z, well.h, pair.first);
        series.insert(key, pair.second);
        keyMinimum = std::min(keyMinimum, key);
        keyMaximum = std::max(keyMaximum, key);
        keys.insert(key);
    }
    return ReadDone{};
}

void TemperatureDiffProfileForm::reloadWells()
{
    ProjectContext& ctx = projectContext();
    const int baseCycle = BaseCyclesCombo->count() ? BaseCyclesCombo->currentData().toInt() : 0;
    const int currentCycle = CurrentCyclesCombo->count() ? CurrentCyclesCombo->currentData().toInt() : 0;
    const QString statement =
        wholeDatabase ? QStringLiteral("select element_id,element_name,x,y,z,h from ts_elements ")
                      : QStringLiteral("select element_id,element_name,x,y,z,h from ts_elements where position_id = %1")
                            .arg(ctx.currentPositionId());
    const sql::Result r = sql::exec(ctx.connection(), statement);
    // Cleared before the result is looked at, so a refused read leaves nothing of the previous
    // selection on show.
    m_measModel->clear();
    wells.clear();
    baseSeries.clear();
    currentSeries.clear();
    keys.clear();
    resetKeyRange();
    QStringList names;
    // Refused, no well is shown: the form says why.
    if (!m_wellsRead.keep(this, rowsReadOf(ctx.connection(), r))) {
        showSeriesTable(names, keys, {});
        return;
    }

    for (int row = 0; row < r.rows(); ++row) {
        SectionWell well;
        readElementPlace(r, row, &well);
        if (placeOnLine(well))
            wells << well;
    }
    // The order is fixed here: baseSeries, currentSeries and names are appended in it below and
    // matched to the wells by index.
    sortWellsAlongLine();

    for (SectionWell& well : wells) {
        // Each subquery is a count without grouping, so it gives one row even for no measurement,
        // and the join gives one row per well. One base and two current measurements make both ids
        // NULL; one base and no current one keeps the base id and leaves the current id NULL.
        const sql::Result ids = sql::exec(
            ctx.connection(),
            // A well measured twice in either cycle has no measurement in both (NULL): only a refused
            // read fails.
            QStringLiteral("select case when c.n <= 1 and b.n <= 1 then c.id end as curr_id, "
                           "case when c.n <= 1 and b.n <= 1 then b.id end as base_id "
                           "from (select count(*) as n, min(meas_ts_id) as id from ts_meas "
                           "where element_id = %1 and cycle_id = %3) as c, "
                           "(select count(*) as n, min(meas_ts_id) as id from ts_meas "
                           "where element_id = %1 and cycle_id = %2) as b")
                .arg(well.element_id)
                .arg(baseCycle)
                .arg(currentCycle));
        // Drops the wells and series collected so far as well, so a read refused halfway does not
        // leave a section of the first few wells. Returns true when the caller has to stop.
        const auto refused = [&](const RowsRead<ReadDone>& read) {
            if (m_wellsRead.keep(this, read))
                return false;
            wells.clear();
            baseSeries.clear();
            currentSeries.clear();
            keys.clear();
            showSeriesTable({}, keys, {});
            return true;
        };
        if (refused(rowsReadOf(ctx.connection(), ids)))
            return;
        const bool read = ids.rows() > 0;
        const int currentId = read && !ids.isNull(0, 0) ? ids.toInt(0, 0, -1) : -1;
        const int baseId = read && !ids.isNull(0, 1) ? ids.toInt(0, 1, -1) : -1;
        TemperatureSeries base;
        // The base is read first; if it is refused, the current measurement is not read at all.
        TemperatureSeries current;
        // A measurement refused is no measurement missing: no well is shown, and the form says why.
        if (refused(fillSeries(baseId, well, base)) || refused(fillSeries(currentId, well, current)))
            return;
        // The change at the readings' places, exact on their decimals.
        const int decimals = mapTemperatureDecimals(base, current);
        // The current series sets the places. With the base read at 1 and 3 and the current cycle
        // at 1 and 2, the change at 1 uses the base reading itself, the change at 2 an
        // interpolated base, and 3 gets none, though 3 stays among the keys.
        for (auto it = current.cbegin(); it != current.cend(); ++it) {
            const auto exact = base.constFind(it.key());
            std::optional<double> b;
            if (exact != base.constEnd())
                b = exact.value();
            else
                b = interpolateSeriesAsRead(base, it.key());
            if (b)
                well.values.insert(it.key(), measured::temperatureChange(*b, it.value(), decimals).toDouble());
        }
        baseSeries << base;
        currentSeries << current;
        names << well.name;
    }

    QVector<TemperatureSeries> differences;
    for (const SectionWell& well : wells)
        differences << well.values;
    showSeriesTable(names, keys, differences);
}

void TemperatureDiffProfileForm::addOutlineEnds(const SectionWell& well, const SectionGeometry& g, bool toFooter,
                                                QVector<NcGePoint3d>& top, QVector<NcGePoint3d>& bottom) const
{
    const TemperatureSeries& delta = well.values;
    // By elevation a well without differences adds no point to either outline.
    if (delta.isEmpty()) {
        // By depth: the level of depth 0 only.
        if (!g.byElevation)
            top << g.toDrawingPoint(well.dist, 0, 0);
        return;
    }
    // The z of an outline point carries the temperature change, not a height; a value that is not
    // finite becomes 0.
    auto zOf = [](double v) { return std::isfinite(v) ? v : 0.0; };
    NcGePoint3d first = g.toDrawingPoint(well.dist, delta.firstKey(), 0);
    first.z = zOf(delta.first());
    NcGePoint3d last = g.toDrawingPoint(well.dist, delta.lastKey(), 0);
    last.z = zOf(delta.last());
    // Keys ascend, so the top end depends on the mode. Depths 0 to 10 put the first key, 0, on
    // top; elevations 90 to 100 put the last key, 100, on top.
    if (!g.byElevation) {
        top << first;
        bottom << last;
    } else {
        top << last;
        // Lowers the bottom end to the origin's y and keeps its x and its temperature change.
        if (toFooter)
            first.y = origin.y;
        bottom << first;
    }
}
