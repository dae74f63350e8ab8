#include "maps/temperature/TemperatureDiffProfileForm.h"

#include "ui_TemperatureDiffProfileForm.h"

#include "core/HostOutput.h"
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
    ui->setupUi(this);
    bindControls();
    BaseCyclesCombo = ui->BaseCyclesCombo;
    CurrentCyclesCombo = ui->CurrentCyclesCombo;
    fillCycles();
    loadPositionProfiles();
    finishConstruction();
    connect(BaseCyclesCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &TemperatureDiffProfileForm::onCycleChanged);
    connect(CurrentCyclesCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &TemperatureDiffProfileForm::onCycleChanged);
}

TemperatureDiffProfileForm::~TemperatureDiffProfileForm() = default;

void TemperatureDiffProfileForm::fillCycles()
{
    ProjectContext& ctx = projectContext();
    if (!ctx.checkConnection()) {
        hostPrint(QStringLiteral("Ошибка соединения с базой данных"));
        return;
    }
    ctx.fillCyclesCombo(BaseCyclesCombo, QStringLiteral("-"));
    ctx.fillCyclesCombo(CurrentCyclesCombo, QStringLiteral("-"));
    const int base = BaseCyclesCombo->findData(ctx.BaseCycleID);
    if (base >= 0)
        BaseCyclesCombo->setCurrentIndex(base);
    const int current = CurrentCyclesCombo->findData(ctx.CurrentCycleID);
    if (current >= 0)
        CurrentCyclesCombo->setCurrentIndex(current);
}

void TemperatureDiffProfileForm::onCycleChanged(int)
{
    reloadWells();
}

QString TemperatureDiffProfileForm::sheetTitle() const
{
    return QStringLiteral("Цикл %1 - Цикл %2").arg(CurrentCyclesCombo->currentText(), BaseCyclesCombo->currentText());
}

void TemperatureDiffProfileForm::fillSeries(int measId, const SectionWell& well, TemperatureSeries& series)
{
    TSMeasure measure{MeasureLookupSet()};
    if (measure.load(measId) != 0)
        return;
    const bool byDepth = DeepSampling->isChecked();
    for (const TSPoint& pair : measure.series()) {
        if (!std::isfinite(pair.second))
            continue;
        const double key = byDepth ? pair.first : readingElevation(well.z, well.h, pair.first);
        series.insert(key, pair.second);
        keyMinimum = std::min(keyMinimum, key);
        keyMaximum = std::max(keyMaximum, key);
        keys.insert(key);
    }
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
    if (!r.tuplesOk())
        return;

    m_measModel->clear();
    wells.clear();
    baseSeries.clear();
    currentSeries.clear();
    keys.clear();
    resetKeyRange();
    const bool byDepth = DeepSampling->isChecked();
    QStringList headers{byDepth ? QStringLiteral("Глубина") : QStringLiteral("Отметка")};

    for (int row = 0; row < r.rows(); ++row) {
        SectionWell well;
        well.element_id = r.toInt(row, 0, -1);
        well.name = r.text(row, 1);
        well.x = r.toDouble(row, 2);
        well.y = r.toDouble(row, 3);
        well.z = r.toDouble(row, 4);
        well.h = r.toDouble(row, 5);
        if (placeOnLine(well))
            wells << well;
    }
    sortWellsAlongLine();

    for (SectionWell& well : wells) {
        const sql::Result ids = sql::exec(
            ctx.connection(),
            QStringLiteral("select(select meas_ts_id  from ts_meas where element_id = %1 and cycle_id = %3) as curr_id, "
                           "(select meas_ts_id  from ts_meas where element_id = %1 and cycle_id = %2) as base_id ")
                .arg(well.element_id)
                .arg(baseCycle)
                .arg(currentCycle));
        const bool read = ids.tuplesOk() && ids.rows() > 0;
        const int currentId = read && !ids.isNull(0, 0) ? ids.toInt(0, 0, -1) : -1;
        const int baseId = read && !ids.isNull(0, 1) ? ids.toInt(0, 1, -1) : -1;
        TemperatureSeries base;
        TemperatureSeries current;
        fillSeries(baseId, well, base);
        fillSeries(currentId, well, current);
        for (auto it = current.cbegin(); it != current.cend(); ++it) {
            const auto exact = base.constFind(it.key());
            if (exact != base.constEnd())
                well.values.insert(it.key(), it.value() - exact.value());
            else if (const auto b = interpolateSectionValue(base, it.key()))
                well.values.insert(it.key(), it.value() - *b);
        }
        baseSeries << base;
        currentSeries << current;
        headers << well.name;
    }

    QVector<double> rows;
    if (byDepth)
        rows = QVector<double>(keys.begin(), keys.end());
    else
        rows = QVector<double>(keys.rbegin(), keys.rend());
    QVector<TemperatureSeries> differences;
    for (const SectionWell& well : wells)
        differences << well.values;
    const QString keyHeader = headers.takeFirst();
    m_measModel->reset(keyHeader, headers, rows,
                       [differences](int column, double key) { return seriesCellAt(differences[column], key); });
    fillValuesTable();
}

void TemperatureDiffProfileForm::buildSectionArrays()
{
    if (wells.isEmpty()) {
        sectionPoints.clear();
        sectionOutline.clear();
        return;
    }
    const SectionGeometry g = geometry();
    const bool toFooter = DrawToFooter->isEnabled() && DrawToFooter->isChecked();
    auto zOf = [](double v) { return std::isfinite(v) ? v : 0.0; };
    sectionPoints.clear();
    QVector<NcGePoint3d> top;
    QVector<NcGePoint3d> bottom;
    for (const SectionWell& well : wells) {
        const TemperatureSeries& delta = well.values;
        if (g.byElevation && delta.isEmpty())
            continue;
        for (auto it = delta.cbegin(); it != delta.cend(); ++it) {
            NcGePoint3d p = g.toDrawingPoint(well.dist, it.key(), 0);
            p.z = it.value();
            sectionPoints << p;
        }
        if (delta.isEmpty()) {
            // By depth: the level of depth 0 only.
            top << g.toDrawingPoint(well.dist, 0, 0);
            continue;
        }
        const double firstKey = delta.firstKey();
        const double lastKey = delta.lastKey();
        NcGePoint3d first = g.toDrawingPoint(well.dist, firstKey, 0);
        first.z = zOf(delta.first());
        NcGePoint3d last = g.toDrawingPoint(well.dist, lastKey, 0);
        last.z = zOf(delta.last());
        if (!g.byElevation) {
            top << first;
            bottom << last;
        } else {
            top << last;
            if (toFooter)
                first.y = origin.y;
            bottom << first;
        }
    }
    closeOutline(top, bottom);
}
