/*
 * Compares the ground temperatures of two cycles well by well and writes the result as table rows.
 * loadWells reads the wells, has loadCycleSeries fill the base and the current series of each, and
 * hands the sorted depths of both cycles to computeDifferences; writeWell then prints one finished
 * row. The wellRows list carries the state between these steps, so both cycles must be loaded
 * before the differences are taken. An empty differenceSeries or an infinite meanDifference marks
 * a result that could not be had.
 */
#include "reports/TempDiffExportTemplateClass.h"

#include "core/MeasuredValues.h"
#include "core/HostOutput.h"
#include "docx/DocxTable.h"
#include "reports/ReportNumbers.h"
#include "reports/TemperatureReportTables.h"
#include "reports/TemperatureWells.h"

#include <algorithm>
#include <cmath>

using namespace TemperatureReportTables;

namespace {

// The value of the series at the depth, interpolated between its neighbours;
// infinity when it cannot be had.
double valueAt(const DepthProfile& series, double depth)
{
    // A reading at this very depth is returned as it stands; interpolation is tried only for a
    // depth without one. computeDifferences recognises a failure by testing the result with isinf.
    if (series.contains(depth))
        return series.value(depth);
    double value = 0;
    return interpolateDepthProfileStrict(series, depth, value) ? value : std::numeric_limits<double>::infinity();
}

} // namespace

TempDiffExportTemplateClass::TempDiffExportTemplateClass()
    // The depths follow the name: the position stands before it only in the plain table.
    : TemperatureWellsReport(
          {QStringLiteral("32_temperature_diff_table"), QStringLiteral("Таблица измерения температур"), 3, 1},
          {QStringLiteral("35_temperature_diff_by_position_table"), QStringLiteral("Таблица измерения т-р (по позиции) "),
           2, 1},
          {{QStringLiteral("33_base_cycle_name"), QStringLiteral("Наименование исх. цикла"), &ReportConditions::baseCycleId},
           {QStringLiteral("34_curr_cycle_name"), QStringLiteral("Наименование тек. цикла"),
            &ReportConditions::currentCycleId}})
{
    describe(QStringLiteral("ts_temp_diff"), QStringLiteral("Ведомость разницы т-р"), 0,
             ConditionProjectPart | ConditionTemperatureDifferenceColormap | ConditionCycles, {});
}

QList<double> TempDiffExportTemplateClass::loadWells()
{
    // Cleared ahead of the query, so a refused load leaves no rows of an earlier one behind.
    wellRows.clear();
    const RowsRead<QList<TemperatureWellRow>> wells =
        TemperatureWells::loadWells(TemperatureWells::elementsQuery(partTable, partId, false), false);
    // Refused, no measurement is asked: the report's watch of its statements fails it, saying why.
    if (!wells)
        return {};
    for (const TemperatureWellRow& well : *wells) {
        TemperatureDiffWellRow row;
        row.elementId = well.elementId;
        row.name = well.name;
        row.positionName = well.positionName;
        wellRows << row;
    }
    // Both cycles add to one set: a depth read in both gets a single column, and a depth read in
    // only one of them still gets its own.
    QSet<double> depths;
    hostPrint(QStringLiteral("\nОбработка элементов  завершена"));
    hostPrint(QStringLiteral("\nНачата обработка измерений исходного цикла"));
    loadCycleSeries(baseCycleId, true, depths);
    hostPrint(QStringLiteral("\nЗавершена обработка измерений исходного цикла"));
    hostPrint(QStringLiteral("\nНачата обработка текущего исходного цикла"));
    loadCycleSeries(currentCycleId, false, depths);
    hostPrint(QStringLiteral("\nЗавершена обработка текущего цикла"));
    QList<double> list = depths.values();
    // QSet keeps no order, while writeWell puts the k-th depth of this list into the k-th depth
    // column.
    std::sort(list.begin(), list.end());
    computeDifferences(list);
    return list;
}

void TempDiffExportTemplateClass::loadCycleSeries(int cycle, bool base, QSet<double>& depths)
{
    const MeasureLookupSet lookups = TemperatureWells::measurementLookups();
    for (int i = 0; i < wellRows.size(); ++i) {
        TemperatureDiffWellRow& well = wellRows[i];
        DepthProfile& series = base ? well.baseSeries : well.currentSeries;
        const TemperatureWells::WellMeasurement m = TemperatureWells::readMeasurement(lookups, well.elementId, cycle);
        for (const auto& point : m.points) {
            // The depth is noted even when its reading is not finite, so the table keeps a column
            // for it; the series itself takes finite values only.
            depths.insert(point.first);
            if (std::isfinite(point.second))
                series[point.first] = point.second;
        }
        printProgress(i, wellRows.size());
    }
}

void TempDiffExportTemplateClass::computeDifferences(const QList<double>& depths)
{
    for (TemperatureDiffWellRow& well : wellRows) {
        // A well without readings in either one of the cycles keeps its defaults, no differences
        // and an infinite mean, and writeWell fills its row with dashes.
        if (well.baseSeries.isEmpty() || well.currentSeries.isEmpty())
            continue;
        // Each difference taken once on the readings' decimals and rounded
        // once to the places printed: exact for two readings.
        well.decimals = measured::temperatureDecimals(well.baseSeries, well.currentSeries);
        // These are the depths of all the wells together. One that this well lacks in a cycle is
        // interpolated from its own readings, and where that fails the depth is left out of
        // differenceSeries.
        for (double depth : depths) {
            const double base = valueAt(well.baseSeries, depth);
            const double current = valueAt(well.currentSeries, depth);
            if (!std::isinf(base) && !std::isinf(current))
                well.differenceSeries[depth] = measured::temperatureChange(base, current, well.decimals).toDouble();
        }
        // The change of the mean: both means exact, their difference rounded once.
        ExactRatio baseMean;
        ExactRatio currentMean;
        // Both cycles must reach over the whole interval. A well can therefore have differences at
        // single depths and still no mean.
        if (weightedMeanDepthRange(well.baseSeries, kMeanFrom, kMeanTo, baseMean)
            && weightedMeanDepthRange(well.currentSeries, kMeanFrom, kMeanTo, currentMean)) {
            // Current minus base, so warming comes out positive: means of -1.5 and -1.2 give 0.3
            // at one decimal. An invalid result leaves meanDifference infinite.
            const DecimalValue change = currentMean.minus(baseMean).rounded(well.decimals);
            if (change.valid)
                well.meanDifference = change.toDouble();
        }
    }
}

void TempDiffExportTemplateClass::writeDifferenceCell(DocxTable& table, int row, int column, double difference,
                                                      int decimals)
{
    writeTemperatureCell(table, row, column, difference, decimals, colorScale);
}

void TempDiffExportTemplateClass::writeWell(DocxTable& table, int row, const WellRows& rows,
                                            const QList<double>& depths, const TemperatureDiffWellRow& well)
{
    const int firstDepth = rows.nextColumn();
    // The depth columns start right after the name, and the last column of the table belongs to
    // the mean.
    const int last = table.columnCount() - 1;
    // Here the mean column gets the single dash too; "--" is kept for a well that has differences
    // but no mean.
    if (well.differenceSeries.isEmpty()) {
        for (int c = firstDepth; c <= last; ++c)
            writeMissingCell(table, row, c);
        return;
    }
    for (int k = 0; k < depths.size(); ++k) {
        // The exact lookup of a double works because computeDifferences took its keys from this
        // same list of depths.
        if (well.differenceSeries.contains(depths.at(k)))
            writeDifferenceCell(table, row, firstDepth + k, well.differenceSeries.value(depths.at(k)), well.decimals);
        else
            writeMissingCell(table, row, firstDepth + k);
    }
    if (std::isinf(well.meanDifference))
        writeNoMeanCell(table, row, last);
    else
        writeDifferenceCell(table, row, last, well.meanDifference, well.decimals);
}
