#pragma once

#include "reports/ReportTemplate.h"
#include "reports/TemperatureWells.h"

#include <QList>

class DocxTable;

// "Ведомость измерения т-р": the ground temperatures of the wells of a project
// part in one cycle by depth, with the mean between 3 and 4 m.
class TemperaturesExportTemplateClass : public ReportTemplate
{
public:
    TemperaturesExportTemplateClass();

    void exportTo(const QString& outputPath) override;

    // Reads the wells and their measurements; the depth list, ascending.
    QList<double> loadTemperatureRows();
    void fillTemperatureTable(DocxTable& table);
    void fillTemperatureTableByPosition(DocxTable& table);

    QString m_key_color_map = QStringLiteral("31_color_map");
    QString m_key_table = QStringLiteral("32_temperature_table");
    QString m_key_table_by_position = QStringLiteral("34_temperature_table_by_position");
    QString m_key_cycle_name = QStringLiteral("33_cycle_name");
    QList<TemperatureWellRow> wellRows;

private:
    void writeValues(DocxTable& table, int row, int firstDepth, const QList<double>& depths,
                     const TemperatureWellRow& well);
};
