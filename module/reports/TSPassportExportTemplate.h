#pragma once

#include "kinds/ts/DepthProfile.h"
#include "reports/ReportTemplate.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QPixmap>
#include <QSize>

#include <memory>

class DocxTable;
namespace sql { class FailureWatch; }

// One measurement of a passport: its date, device and own temperatures.
struct TSPassportMeasure
{
    QDateTime date;
    QString deviceSerial;
    DepthProfile series;  // finite temperatures by depth
};

// The data of one well of a passport.
struct TSPassportWellData
{
    int elementId = 0;
    QString name;
    QString positionName;
    QString subobjectName;
    QString objectName;
    double x = 0;
    double y = 0;
    double sensorDepth = 0;  // the deepest reading's; NaN for a well without readings
    double z = 0;
    double h = 0;
    double depth = 0;
    double depthProj = 0;
    QList<TSPassportMeasure> measures;
    // Per date, the later measurement of that date (the charts draw one curve per date).
    QMap<QDateTime, DepthProfile> seriesByDate;
    QPixmap chartPixmap;
    QPixmap geologyChartPixmap;
    QPixmap geocolPixmap;
    QPixmap abrisPixmap;
    QPixmap photoPixmap;
    int positionId = 0;
};

// "Паспорт термоскважины": one passport per chosen well with its data, two
// temperature charts, its stored pictures and its measurements as two
// tables, merged on request.
class TSPassportExportTemplate : public ReportTemplate
{
public:
    TSPassportExportTemplate();
    ~TSPassportExportTemplate() override;

    void exportBatch() override;
    bool loadWell(int elementId);
    bool loadWellFile(const QString& fileType, QPixmap& picture);
    bool drawTemperatureChart();
    bool drawGeologyChart(const QSize& size);
    // Writes the passport of currentWell to the path.
    void exportWell(const QString& path, const sql::FailureWatch& queries);
    void fillHorizontalTable(DocxTable& table);
    void fillVerticalTable(DocxTable& table);
    // "+2.0", "-3.2", "0.0" for ±0.0, "-" when the series lacks the depth.
    static QString temperatureText(const DepthProfile& series, double depth);

    std::unique_ptr<TSPassportWellData> currentWell;
    QList<double> depths;
};
