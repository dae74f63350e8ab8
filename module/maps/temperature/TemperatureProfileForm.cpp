#include "maps/temperature/TemperatureProfileForm.h"

#include "ui_TemperatureProfileForm.h"

#include "core/HostOutput.h"
#include "core/ProjectContext.h"
#include "core/Sql.h"
#include "maps/temperature/SeriesTableModel.h"
#include "maps/temperature/TemperatureTexts.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace {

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
    CyclesCombo = ui->CyclesCombo;
    fillCycles();
    loadPositionProfiles();
    finishConstruction();
    connect(CyclesCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &TemperatureProfileForm::onCycleChanged);
}

TemperatureProfileForm::~TemperatureProfileForm() = default;

void TemperatureProfileForm::fillCycles()
{
    ProjectContext& ctx = projectContext();
    if (!ctx.checkConnection()) {
        hostPrint(QStringLiteral("Ошибка соединения с базой данных"));
        return;
    }
    ctx.fillCyclesCombo(CyclesCombo, QStringLiteral("-"));
    const int index = CyclesCombo->findData(ctx.CurrentCycleID);
    if (index > 0)
        CyclesCombo->setCurrentIndex(index);
}

void TemperatureProfileForm::onCycleChanged(int)
{
    reloadWells();
}

QString TemperatureProfileForm::sheetTitle() const
{
    return QStringLiteral("Цикл %1").arg(CyclesCombo->currentText());
}

void TemperatureProfileForm::reloadWells()
{
    ProjectContext& ctx = projectContext();
    const int cycleId = CyclesCombo->count() ? CyclesCombo->currentData().toInt() : 0;
    QString statement = QStringLiteral("select element_name,x,y,z,h,meas,element_id from ts_elements left join "
                                       "(select element_id, meas from ts_meas where cycle_id = %1) as ms using (element_id)")
                            .arg(cycleId);
    if (!wholeDatabase)
        statement += QStringLiteral(" where position_id = %1").arg(ctx.currentPositionId());
    const sql::Result r = sql::exec(ctx.connection(), statement);
    m_measModel->clear();
    depthMaps.clear();
    elevationMaps.clear();
    wells.clear();
    if (!r.tuplesOk()) {
        fillValuesTable();
        return;
    }

    const bool byDepth = DeepSampling->isChecked();
    QStringList headers{byDepth ? QStringLiteral("Глубина") : QStringLiteral("Отметка")};
    resetKeyRange();
    std::set<double> depthKeys;
    std::set<double> elevationKeys;
    for (int row = 0; row < r.rows(); ++row) {
        SectionWell well;
        well.name = r.text(row, 0);
        well.x = r.toDouble(row, 1);
        well.y = r.toDouble(row, 2);
        if (!placeOnLine(well))
            continue;
        headers << well.name;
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
                keyMaximum = std::max(keyMaximum, e);
                if (std::isfinite(t))
                    keyMinimum = std::min(keyMinimum, e);
            }
        }
        depthMaps << depthMap;
        elevationMaps << elevationMap;
        dropNonFiniteValues(well.values);
        wells << well;
    }
    sortWellsAlongLine();

    const QVector<TemperatureSeries> maps = byDepth ? depthMaps : elevationMaps;
    QVector<double> keys;
    if (byDepth)
        keys = QVector<double>(depthKeys.begin(), depthKeys.end());
    else
        keys = QVector<double>(elevationKeys.rbegin(), elevationKeys.rend());
    const QString keyHeader = headers.takeFirst();
    m_measModel->reset(keyHeader, headers, keys,
                       [maps](int column, double key) { return seriesCellAt(maps[column], key); });
    fillValuesTable();
}

void TemperatureProfileForm::buildSectionArrays()
{
    if (wells.isEmpty()) {
        sectionPoints.clear();
        sectionOutline.clear();
        return;
    }
    const SectionGeometry g = geometry();
    const bool toFooter = DrawToFooter->isEnabled() && DrawToFooter->isChecked();
    sectionPoints.clear();
    QVector<NcGePoint3d> top;
    QVector<NcGePoint3d> bottom;
    for (const SectionWell& well : wells) {
        if (well.values.isEmpty())
            continue;
        for (auto it = well.values.cbegin(); it != well.values.cend(); ++it) {
            NcGePoint3d p = g.toDrawingPoint(well.dist, it.key(), 0);
            p.z = it.value();
            sectionPoints << p;
        }
        const double firstKey = well.values.firstKey();
        const double lastKey = well.values.lastKey();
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
            const double x = g.toDrawingPoint(well.dist, 0, 0).x;
            top << NcGePoint3d(x, g.toDrawingPoint(well.dist, well.z - well.h, 0).y, t);
            const double y = toFooter ? origin.y : g.toDrawingPoint(well.dist, firstKey, 0).y;
            bottom << NcGePoint3d(x, y, t);
        }
    }
    closeOutline(top, bottom);
}
