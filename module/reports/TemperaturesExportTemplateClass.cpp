#include "reports/TemperaturesExportTemplateClass.h"

#include "core/HostOutput.h"
#include "docx/DocxTable.h"
#include "docx/DocxTemplate.h"
#include "reports/ReportDocumentExport.h"
#include "reports/TemperatureReportTables.h"

#include <algorithm>
#include <cmath>

using namespace TemperatureReportTables;

TemperaturesExportTemplateClass::TemperaturesExportTemplateClass()
{
    describe(QStringLiteral("ts_temperatures"), QStringLiteral("Ведомость измерения т-р"), 0,
             ConditionSingleCycle | ConditionProjectPart | ConditionTemperatureColormap,
             {{m_key_color_map, QStringLiteral("Цветовой градиент"), TableVariable},
              {m_key_table, QStringLiteral("Таблица измерения температур"), TableVariable},
              {m_key_table_by_position, QStringLiteral("Таблица измерения т-р (по позиции)"), TableVariable},
              {m_key_cycle_name, QStringLiteral("Наименование цикла"), TextVariable}});
}

void TemperaturesExportTemplateClass::exportTo(const QString& outputPath)
{
    exportTables(outputPath,
                 {{m_key_color_map, [this](DocxTable& table) { fillColorMapTable(table); }},
                  {m_key_table, [this](DocxTable& table) { fillTemperatureTable(table); }},
                  {m_key_table_by_position, [this](DocxTable& table) { fillTemperatureTableByPosition(table); }}},
                 {{m_key_cycle_name, cycleCaption(cycleId)}});
}

QList<double> TemperaturesExportTemplateClass::loadTemperatureRows()
{
    hostPrint(QStringLiteral("\nОбработка элементов  завершена"));
    hostPrint(QStringLiteral("\nНачата обработка измерений"));
    wellRows = TemperatureWells::loadWells(TemperatureWells::elementsQuery(partTable, partId, true), true);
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
    table.setCellText(row, 4, QString::number(well.airTemperature, 'f', 1));
    for (int k = 0; k < depths.size(); ++k) {
        const double depth = depths.at(k);
        if (well.series.contains(depth))
            writeScaledCell(table, row, firstDepth + k, signedValueText(well.series.value(depth)), colorScale,
                            well.series.value(depth));
        else
            writeMissingCell(table, row, firstDepth + k);
    }
    const int last = table.columnCount() - 1;
    double mean = 0;
    if (weightedMeanDepthRange(well.series, 3.0, 4.0, mean))
        writeScaledCell(table, row, last, signedValueText(mean), colorScale, mean);
    else
        writeNoMeanCell(table, row, last);
}

void TemperaturesExportTemplateClass::fillTemperatureTable(DocxTable& table)
{
    const QList<double> depths = loadTemperatureRows();
    writeDepthColumns(table, 5, 1, depths);
    PlainRows rows(table);
    for (int i = 0; i < wellRows.size(); ++i) {
        const TemperatureWellRow& well = wellRows.at(i);
        const int r = rows.rowOf(i);
        table.setCellText(r, 0, QString::number(i + 1));
        table.setCellText(r, 1, well.positionName);
        table.setCellText(r, 2, well.name);
        if (well.series.isEmpty()) {
            table.setCellText(r, 3, QStringLiteral("----"));
            table.setCellText(r, 4, QStringLiteral("----"));
            for (int c = 5; c < table.columnCount(); ++c)
                writeMissingCell(table, r, c);
            continue;
        }
        writeValues(table, r, 5, depths, well);
    }
}

void TemperaturesExportTemplateClass::fillTemperatureTableByPosition(DocxTable& table)
{
    const QList<double> depths = loadTemperatureRows();
    writeDepthColumns(table, 5, 2, depths);
    PositionRows rows(table);
    for (int i = 0; i < wellRows.size(); ++i) {
        const TemperatureWellRow& well = wellRows.at(i);
        const int r = rows.rowOf(i, well.positionName);
        table.setCellText(r, 0, QString::number(i + 1));
        table.setCellText(r, 1, well.name);
        if (well.series.isEmpty()) {
            for (int c = 2; c <= 4; ++c)
                table.setCellText(r, c, QStringLiteral("----"));
            for (int c = 5; c < table.columnCount(); ++c)
                writeMissingCell(table, r, c);
            continue;
        }
        table.setCellText(r, 2, well.deviceSerial);
        writeValues(table, r, 5, depths, well);
        const int h = table.columnCount() - 2;
        if (std::isfinite(well.temperatureH))
            writeScaledCell(table, r, h, QString::number(well.temperatureH, 'f', 1), colorScale, well.temperatureH);
        else
            writeNoMeanCell(table, r, h);
    }
}
