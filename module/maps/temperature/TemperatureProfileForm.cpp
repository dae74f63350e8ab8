/*
 * Loads one cycle's temperatures for the wells along a profile line and supplies the ends of the
 * section outline at each well. reloadWells() reads wells and series in one query, keeps the wells
 * that placeOnLine() accepts, and files their readings both by depth and by elevation. The checked
 * sampling mode decides which of the two keys goes into a well's values and the key range.
 * addOutlineEnds() later relies on those values being finite and sorted by key.
 */
#include "maps/temperature/TemperatureProfileForm.h"

#include "ui_TemperatureProfileForm.h"

#include "core/ProjectContext.h"
#include "core/Sql.h"
#include "maps/temperature/SeriesTableModel.h"
#include "maps/temperature/TemperatureTexts.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace {

// erase() returns the iterator after the removed entry, so the loop head has no step of its own:
// {0: NaN, 1: -2.5} becomes {1: -2.5}.
void dropNonFiniteValues(TemperatureSeries& series)
{
    for (auto it = series.begin(); it != series.end();)
        it = std::isfinite(it.value()) ? std::next(it) : series.erase(it);
}

} // namespace

TemperatureProfileForm::TemperatureProfileForm(QWidget* parent)
    : TemperatureProfileFormBase(parent), ui(new Ui::TemperatureProfileFormClass)
{
    ui->setupUi(this);
    bindControls();
    // Set after setupUi(), which creates the combo, and before finishConstruction(), which is
    // given it together with the current cycle.
    CyclesCombo = ui->CyclesCombo;
    finishConstruction({{CyclesCombo, projectContext().CurrentCycleID}});
}

TemperatureProfileForm::~TemperatureProfileForm() = default;

QString TemperatureProfileForm::sheetTitle() const
{
    return QStringLiteral("Цикл %1").arg(CyclesCombo->currentText());
}

void TemperatureProfileForm::reloadWells()
{
    ProjectContext& ctx = projectContext();
    const int cycleId = CyclesCombo->count() ? CyclesCombo->currentData().toInt() : 0;
    // The cycle is filtered inside the subquery, so a well without a measurement in it still comes
    // back, with a null meas. The same condition in the outer where would drop such wells. The
    // column order must match the indexes read below.
    QString statement = QStringLiteral("select element_name,x,y,z,h,meas,element_id from ts_elements left join "
                                       "(select element_id, meas from ts_meas where cycle_id = %1) as ms using (element_id)")
                            .arg(cycleId);
    if (!wholeDatabase)
        statement += QStringLiteral(" where position_id = %1").arg(ctx.currentPositionId());
    const sql::Result r = sql::exec(ctx.connection(), statement);
    // Emptied before the read is checked, so a refused read leaves no wells of the previous
    // selection behind.
    m_measModel->clear();
    depthMaps.clear();
    elevationMaps.clear();
    wells.clear();
    if (!m_wellsRead.keep(this, rowsReadOf(ctx.connection(), r))) {
        fillValuesTable();
        return;
    }

    const bool byDepth = DeepSampling->isChecked();
    QStringList names;
    resetKeyRange();
    std::set<double> depthKeys;
    std::set<double> elevationKeys;
    for (int row = 0; row < r.rows(); ++row) {
        SectionWell well;
        well.name = r.text(row, 0);
        well.x = r.toDouble(row, 1);
        well.y = r.toDouble(row, 2);
        // Needs x and y, hence the order. A rejected well is skipped before anything is stored, so
        // the name and both maps of an accepted well are appended under the same index, even if it
        // has no readings.
        if (!placeOnLine(well))
            continue;
        names << well.name;
        well.z = r.toDouble(row, 3);
        well.h = r.toDouble(row, 4);
        const QString series = r.isNull(row, 5) ? QString() : r.text(row, 5);
        well.element_id = r.toInt(row, 6, -1);
        TemperatureSeries depthMap;
        TemperatureSeries elevationMap;
        for (const SeriesReading& reading : parseSeriesReadings(series)) {
            const double depth = reading.depth;
            const double t = reading.temperature;
            const double e = readingElevation(well.z, well.h, depth);
            depthMap.insert(depth, t);
            elevationMap.insert(e, t);
            // The sets merge the keys of all accepted wells in ascending order: depths 0, 1, 2 and
            // 0, 2, 3 give 0, 1, 2, 3.
            depthKeys.insert(depth);
            elevationKeys.insert(e);
            if (byDepth) {
                well.values.insert(depth, t);
                if (std::isfinite(t)) {
                    keyMinimum = std::min(keyMinimum, depth);
                    keyMaximum = std::max(keyMaximum, depth);
                }
            } else {
                well.values.insert(e, t);
                // The upper end counts readings without a finite temperature too, the lower end
                // does not: elevations 100 (NaN), 99 (-1) and 98 (NaN) give the range 99 to 100.
                keyMaximum = std::max(keyMaximum, e);
                if (std::isfinite(t))
                    keyMinimum = std::min(keyMinimum, e);
            }
        }
        depthMaps << depthMap;
        elevationMaps << elevationMap;
        // Only the well's own values are thinned; the maps stored above for the series table keep
        // the non-finite readings.
        dropNonFiniteValues(well.values);
        wells << well;
    }
    sortWellsAlongLine();

    showSeriesTable(names, byDepth ? depthKeys : elevationKeys, byDepth ? depthMaps : elevationMaps);
}

// Adds one point to top and one to bottom, or none to either, so the two lists grow together. The
// z of a point carries the temperature, not a height.
void TemperatureProfileForm::addOutlineEnds(const SectionWell& well, const SectionGeometry& g, bool toFooter,
                                            QVector<NcGePoint3d>& top, QVector<NcGePoint3d>& bottom) const
{
    if (well.values.isEmpty())
        return;
    const double firstKey = well.values.firstKey();
    const double lastKey = well.values.lastKey();
    // Keys ascend, so by depth the first is the shallowest: {0: -1, 5: -3} gives -1 at depth 0 and
    // -3 at depth 5.
    if (!g.byElevation) {
        NcGePoint3d upper = g.toDrawingPoint(well.dist, firstKey, 0);
        upper.z = well.values.first();
        NcGePoint3d lower = g.toDrawingPoint(well.dist, lastKey, 0);
        lower.z = well.values.last();
        top << upper;
        bottom << lower;
    } else {
        // The highest reading's temperature at the ground and at the bottom.
        const double t = well.values.last();
        // By elevation the last key is the highest. With z 102, h 1 and {96: -3, 100: -1} the top
        // lies at 101 and the bottom at 96, or at origin.y with toFooter, both carrying -1.
        const double x = g.toDrawingPoint(well.dist, 0, 0).x;
        top << NcGePoint3d(x, g.toDrawingPoint(well.dist, well.z - well.h, 0).y, t);
        const double y = toFooter ? origin.y : g.toDrawingPoint(well.dist, firstKey, 0).y;
        bottom << NcGePoint3d(x, y, t);
    }
}
