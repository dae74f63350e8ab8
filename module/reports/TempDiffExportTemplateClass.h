#pragma once

#include "kinds/ts/DepthProfile.h"
#include "reports/ReportTemplate.h"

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
};

// "Ведомость разницы т-р": the change of ground temperature of the wells of a
// project part from a base to a current cycle, by depth and in the mean
// between 3 and 4 m.
class TempDiffExportTemplateClass : public ReportTemplate
{
public:
    TempDiffExportTemplateClass();

    void exportTo(const QString& outputPath) override;

    QList<double> loadTemperatureDiffRows();
    void loadCycleSeries(int cycle, bool base, QSet<double>& depths);
    void computeDifferences(const QList<double>& depths);
    void fillTemperatureDiffTable(DocxTable& table);
    void fillTemperatureDiffTableByPosition(DocxTable& table);
    // "0.0" with the colour of 0.0 for a difference that rounds to zero.
    void writeDifferenceCell(DocxTable& table, int row, int column, double difference);

    QString m_key_color_map = QStringLiteral("31_color_map");
    QString m_key_table = QStringLiteral("32_temperature_diff_table");
    QString m_key_table_by_position = QStringLiteral("35_temperature_diff_by_position_table");
    QString m_key_base_cycle = QStringLiteral("33_base_cycle_name");
    QString m_key_current_cycle = QStringLiteral("34_curr_cycle_name");
    QList<TemperatureDiffWellRow> wellRows;

private:
    void writeWell(DocxTable& table, int row, int firstDepth, const QList<double>& depths,
                   const TemperatureDiffWellRow& well);
};
