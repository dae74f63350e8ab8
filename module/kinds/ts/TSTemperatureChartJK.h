#pragma once

#include "jkqtplotter/jkqtplotter.h"
#include "kinds/ts/DepthProfile.h"

#include <QList>
#include <QObject>
#include <QSize>
#include <QStringList>

// One geology layer of a thermometric well as its temperature chart draws it.
struct GeologyLayerBand
{
    double depth_from = 0;  // metres below the ground
    double depth_to = 0;
    QString hatch_pattern_name;
    double hatch_scale = 1.0;
    QString color_hex;  // "#RRGGBB" or empty
    QString code;       // the EGE code
};

// The temperature axis over values from minT to maxT (minT <= maxT): a tenth of
// the span on each side, a degree for a single value.
void paddedTemperatureRange(double minT, double maxT, double* lo, double* hi);

// The ground temperature of one thermometric well against absolute elevation
// for one or more measurements, over the position's design zones and lines,
// with the well's geology column and a secondary depth axis. Never shown: the
// caller sizes the plotter to imageSize and grabs its image.
class TSTemperatureChartJK : public QObject
{
    Q_OBJECT
public:
    explicit TSTemperatureChartJK(QObject* parent = nullptr);

    JKQTPlotter plotter;
    QSize imageSize;
    QList<GeologyLayerBand> geologyBands;
    double z = 0;
    double h = 0;
    QString patternsFolder;
    bool geologyShown = false;
    bool showKey = true;
    bool alternateKeyPlacement = false;

    void setGeologyLayers(const QList<GeologyLayerBand>& bands, double z, double h, const QString& patternsFolder);
    // Series keyed by absolute elevation; the design values are +inf when not set.
    void plotMeasures(const QList<DepthProfile>& series, const QStringList& captions, double T_h, double T_b_f,
                      double H_z, double H_1, double H_2, double xFrom, double xTo);
    // The secondary depth axis from the first to the last depth (ascending, not empty).
    void addDepthAxis(const QList<double>& depths);

private:
    void addZone(double from, double to, double yLow, double yHigh, const QColor& fill);
    void addGeologyColumn();
    void addReferenceLine(const QVector<double>& xs, const QVector<double>& ys, const QString& xName,
                          const QString& yName, const QString& title);
};
