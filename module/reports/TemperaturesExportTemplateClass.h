#pragma once

#include "reports/TemperatureWellsReport.h"
#include "reports/TemperatureWells.h"

#include <QList>

class DocxTable;

// "Ведомость измерения т-р": the ground temperatures of the wells of a project
// part in one cycle by depth, with the mean between 3 and 4 m.
class TemperaturesExportTemplateClass : public TemperatureWellsReport<TemperatureWellRow>
{
public:
    TemperaturesExportTemplateClass();

protected:
    QList<double> loadWells() override;
    void writeWell(DocxTable& table, int row, const TemperatureReportTables::WellRows& rows,
                   const QList<double>& depths, const TemperatureWellRow& well) override;

private:
    void writeValues(DocxTable& table, int row, int firstDepth, const QList<double>& depths,
                     const TemperatureWellRow& well);
};
