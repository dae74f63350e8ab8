#pragma once

#include "kinds/ts/DepthProfile.h"
#include "reports/TemperatureWellsReport.h"

#include <QList>
#include <QSet>

#include <limits>

class DocxTable;

// One well of the temperature difference report.
struct TemperatureDiffWellRow
{
    int elementId = -1;
    QString name;
    QString positionName;
    DepthProfile baseSeries;
    DepthProfile currentSeries;
    DepthProfile differenceSeries;
    double meanDifference = std::numeric_limits<double>::infinity();
    // The places of the differences: those of the finer of the two series.
    int decimals = 1;
};

// "Ведомость разницы т-р": the change of ground temperature of the wells of a
// project part from a base to a current cycle, by depth and in the mean
// between 3 and 4 m.
class TempDiffExportTemplateClass : public TemperatureWellsReport<TemperatureDiffWellRow>
{
public:
    TempDiffExportTemplateClass();

    void loadCycleSeries(int cycle, bool base, QSet<double>& depths);
    void computeDifferences(const QList<double>& depths);
    // The difference at `decimals` places, with the colour of that value.
    void writeDifferenceCell(DocxTable& table, int row, int column, double difference, int decimals);

protected:
    QList<double> loadWells() override;
    void writeWell(DocxTable& table, int row, const TemperatureReportTables::WellRows& rows,
                   const QList<double>& depths, const TemperatureDiffWellRow& well) override;
};
