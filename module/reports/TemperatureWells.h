#pragma once

#include "core/RowsRead.h"
#include "kinds/ts/DepthProfile.h"
#include "measures/MeasureLookups.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QPair>
#include <QString>
#include <QVector>

#include <limits>

// The depths the temperature reports' mean is taken between (their heading
// says "Среднее 3-4 м").
constexpr double kMeanFrom = 3.0;
constexpr double kMeanTo = 4.0;

// One thermometric well of a temperature report and its measurement in a cycle.
struct TemperatureWellRow
{
    int elementId = -1;
    QString name;
    QString positionName;
    DepthProfile series;
    QDateTime date;
    double airTemperature = std::numeric_limits<double>::infinity();
    double temperatureH = std::numeric_limits<double>::infinity();
    // Whether the reports' mean (3-4 m, as their heading says) is the one
    // the state analytics judge against the norm: the position's interval is 3-4 m.
    bool meanIsJudged = false;
    QString deviceSerial;
};

// The wells of a project part and their measurements, as both temperature
// reports read them.
namespace TemperatureWells {

// The wells of the part with the position's interval of the mean
// (temperature_deep_min, temperature_deep_max) and, with `withTemperatureH`,
// its temperature_h. Empty for a part level that is no table.
QString elementsQuery(const QString& partTable, int partId, bool withTemperatureH);
// Runs the query; the rows in natural name order within each position run, or
// why they were not read.
RowsRead<QList<TemperatureWellRow>> loadWells(const QString& statement, bool withTemperatureH);

// A well's measurement of one cycle.
struct WellMeasurement
{
    bool found = false;
    QDateTime date;
    double airTemperature = std::numeric_limits<double>::infinity();  // infinite when not measured
    QString deviceSerial;
    // Depth and temperature in stored order, non-finite temperatures included.
    QVector<QPair<double, double>> points;
};

// The lookups the measurements are read with, read once per table.
MeasureLookupSet measurementLookups();
// The well's measurement in the cycle, the later of two; not found when
// there is none or it does not load.
WellMeasurement readMeasurement(const MeasureLookupSet& lookups, int elementId, int cycleId);

} // namespace TemperatureWells
