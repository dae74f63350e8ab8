#include "reports/TemperaturesExportTemplateClass.h"

#include "core/MeasuredValues.h"
#include "core/DecimalValue.h"
#include "core/HostOutput.h"
#include "docx/DocxTable.h"
#include "reports/ReportNumbers.h"
#include "reports/TemperatureReportTables.h"

#include <algorithm>
#include <cmath>

using namespace TemperatureReportTables;

TemperaturesExportTemplateClass::TemperaturesExportTemplateClass()
    // The table by position has the position's temperature besides the mean.
    : TemperatureWellsReport(
          {QStringLiteral("32_temperature_table"), QStringLiteral("Таблица измерения температур"), 5, 1},
          {QStringLiteral("34_temperature_table_by_position"), QStringLiteral("Таблица измерения т-р (по позиции)"), 5,
           2},
          {{QStringLiteral("33_cycle_name"), QStringLiteral("Наименование цикла"), &ReportConditions::cycleId}})
{
    describe(QStringLiteral("ts_temperatures"), QStringLiteral("Ведомость измерения т-р"), 0,
             ConditionSingleCycle | ConditionProjectPart | ConditionTemperatureColormap, {});
}

QList<double> TemperaturesExportTemplateClass::loadWells()
{
    hostPrint(QStringLiteral("\nОбработка элементов  завершена"));
    hostPrint(QStringLiteral("\nНачата обработка измерений"));
    RowsRead<QList<TemperatureWellRow>> wells =
        TemperatureWells::loadWells(TemperatureWells::elementsQuery(partTable, partId, true), true);
    // Refused, no measurement is asked: the report's watch of its statements fails it, saying why.
    if (!wells)
        return {};
    wellRows = std::move(*wells);
    QSet<double> depths;
    const MeasureLookupSet lookups = TemperatureWells::measurementLookups();
    for (int i = 0; i < wellRows.size(); ++i) {
        TemperatureWellRow& well = wellRows[i];
        const TemperatureWells::WellMeasurement m =
            TemperatureWells::readMeasurement(lookups, well.elementId, cycleId);
        if (m.found) {
            well.date = m.date;
            well.airTemperature = m.airTemperature;
            well.deviceSerial = m.deviceSerial;
            for (const auto& point : m.points) {
                depths.insert(point.first);
                if (std::isfinite(point.second))
                    well.series[point.first] = point.second;
            }
        }
        printProgress(i, wellRows.size());
    }
    QList<double> list = depths.values();
    std::sort(list.begin(), list.end());
    return list;
}

void TemperaturesExportTemplateClass::writeValues(DocxTable& table, int row, int firstDepth,
                                                  const QList<double>& depths, const TemperatureWellRow& well)
{
    table.setCellText(row, 3, well.date.toString(QStringLiteral("dd.MM.yyyy")));
    // The air temperature as measured (-12.25 is no -12.3), at least one place.
    table.setCellText(row, 4, std::isfinite(well.airTemperature) ? decimal::entered(well.airTemperature, 1)
                                                                 : ReportNumbers::missing());
    // Every value of the well at the places of its most precise reading.
    const int decimals = measured::temperatureDecimals(well.series);
    for (int k = 0; k < depths.size(); ++k) {
        const double depth = depths.at(k);
        if (well.series.contains(depth))
            writeTemperatureCell(table, row, firstDepth + k, well.series.value(depth), decimals, colorScale);
        else
            writeMissingCell(table, row, firstDepth + k);
    }
    const int last = table.columnCount() - 1;
    // The mean computed exactly and rounded once to the places of the readings.
    ExactRatio mean;
    const DecimalValue judged = weightedMeanDepthRange(well.series, kMeanFrom, kMeanTo, mean)
                                    ? mean.rounded(decimals)
                                    : DecimalValue();
    if (judged.valid)
        writeScaledCell(table, row, last, judged.signedText(decimals), colorScale, judged.toDouble());
    else
        writeNoMeanCell(table, row, last);
}

void TemperaturesExportTemplateClass::writeWell(DocxTable& table, int r, const WellRows& rows,
                                                const QList<double>& depths, const TemperatureWellRow& well)
{
    const bool byPosition = rows.byPosition();
    if (well.series.isEmpty()) {
        for (int c = rows.nextColumn(); c <= 4; ++c)
            table.setCellText(r, c, QStringLiteral("----"));
        for (int c = 5; c < table.columnCount(); ++c)
            writeMissingCell(table, r, c);
        return;
    }
    if (byPosition)
        table.setCellText(r, 2, well.deviceSerial);
    writeValues(table, r, 5, depths, well);
    if (!byPosition)
        return;
    const int h = table.columnCount() - 2;
    // The norm as entered, and only beside the mean it is judged against: for
    // a position whose interval is not 3-4 m the mean printed is not the one
    // its state is judged on.
    if (std::isfinite(well.temperatureH) && well.meanIsJudged)
        writeScaledCell(table, r, h, normText(well.temperatureH), colorScale, well.temperatureH);
    else
        writeNoMeanCell(table, r, h);
}
