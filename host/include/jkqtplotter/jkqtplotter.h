#pragma once

// The chart facade: a plotter with a datastore of named columns, graphs over
// them, two primary axes and a key, drawn off screen into images. Drawing is
// done by QCustomPlot; everything a chart was given is kept readable, so tests
// check the chart through these getters rather than through pixels.

#include "jkqtpdatastore.h"
#include "jkqtpenums.h"
#include "jkqtpgraphs.h"

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <QVector>
#include <QWidget>

// One primary axis of a plot.
class JKQTPCoordinateAxis
{
public:
    void setAxisLabel(const QString& label) { m_label = label; }
    QString getAxisLabel() const { return m_label; }
    void setLabelFontSize(double size) { m_labelFontSize = size; }
    double getLabelFontSize() const { return m_labelFontSize; }
    void setTickLabelType(JKQTPCALabelType type) { m_tickLabelType = type; }
    JKQTPCALabelType getTickLabelType() const { return m_tickLabelType; }
    // Qt date-time format of the tick labels when they show date-times.
    void setTickDateTimeFormat(const QString& format) { m_dateTimeFormat = format; }
    QString getTickDateTimeFormat() const { return m_dateTimeFormat; }
    void setInverted(bool inverted) { m_inverted = inverted; }
    bool getInverted() const { return m_inverted; }
    // Date-time ticks read the values as milliseconds since the epoch.
    bool showsDateTimes() const { return m_tickLabelType == JKQTPCALabelDateTime; }

private:
    QString m_label;
    double m_labelFontSize = 10;
    JKQTPCALabelType m_tickLabelType = JKQTPCALabelDefault;
    QString m_dateTimeFormat = QStringLiteral("dd.MM.yyyy");
    bool m_inverted = false;
};

// The main key of a plot: the list of graph titles.
class JKQTPKey
{
public:
    void setVisible(bool visible) { m_visible = visible; }
    bool getVisible() const { return m_visible; }
    // Position flags; flags that put the key inside the plot draw it inside at a corner.
    void setPosition(JKQTPKeyPositions flags) { m_position = flags; }
    JKQTPKeyPositions getPosition() const { return m_position; }
    void setLayout(int layout) { m_layout = layout; }
    int getLayout() const { return m_layout; }
    void redrawKey() { ++m_redraws; }
    int redrawCount() const { return m_redraws; }

private:
    bool m_visible = true;
    JKQTPKeyPositions m_position = JKQTPKeyInsideTopRightFlags;
    int m_layout = 0;
    int m_redraws = 0;
};

// A secondary y axis at the right of the plot, with its own range; graphs
// are bound to it by the index JKQTBasePlotter::addSecondaryYAxis gives.
class JKQTPVerticalAxis : public QObject
{
public:
    explicit JKQTPVerticalAxis(QObject* parent = nullptr) : QObject(parent) {}

    void setAxisLabel(const QString& label) { m_label = label; }
    QString getAxisLabel() const { return m_label; }
    void setLabelFontSize(double size) { m_labelFontSize = size; }
    double getLabelFontSize() const { return m_labelFontSize; }
    // The axis line, ticks and label in this colour (black by default).
    void setColor(const QColor& color) { m_color = color; }
    QColor getColor() const { return m_color; }
    void setMin(double min) { m_min = min; }
    void setMax(double max) { m_max = max; }
    double getMin() const { return m_min; }
    double getMax() const { return m_max; }
    void setInverted(bool inverted) { m_inverted = inverted; }
    bool getInverted() const { return m_inverted; }
    void setShowGrid(bool show) { m_grid = show; }
    bool getShowGrid() const { return m_grid; }
    void setShowZeroAxis(bool show) { m_zeroAxis = show; }
    bool getShowZeroAxis() const { return m_zeroAxis; }
    void setAutoAxisSpacing(bool automatic) { m_autoSpacing = automatic; }
    bool getAutoAxisSpacing() const { return m_autoSpacing; }
    // What the axis draws on its three sides (line, ticks, labels as bits).
    void setDrawMode0(int mode) { m_drawMode[0] = mode; }
    void setDrawMode1(int mode) { m_drawMode[1] = mode; }
    void setDrawMode2(int mode) { m_drawMode[2] = mode; }
    int getDrawMode(int which) const { return which >= 0 && which < 3 ? m_drawMode[which] : 0; }

private:
    QString m_label;
    double m_labelFontSize = 10;
    QColor m_color = Qt::black;
    double m_min = 0, m_max = 10;
    bool m_inverted = false, m_grid = true, m_zeroAxis = true, m_autoSpacing = true;
    int m_drawMode[3] = {0, 0, 15};
};

// A plot range: minimum and maximum of one axis.
struct JKQTPRange
{
    double min = 0;
    double max = 10;
    bool operator==(const JKQTPRange& o) const { return min == o.min && max == o.max; }
};

// The plot itself: datastore, graphs, axes, key and ranges.
class JKQTBasePlotter : public QObject
{
public:
    explicit JKQTBasePlotter(QObject* parent = nullptr);
    ~JKQTBasePlotter() override;

    JKQTPDatastore* getDatastore() { return &m_datastore; }
    const JKQTPDatastore* getDatastore() const { return &m_datastore; }

    // Adds a graph above all others (and last in the key). The plotter owns it.
    void addGraphOnTop(JKQTPPlotElement* graph);
    void addGraph(JKQTPPlotElement* graph) { addGraphOnTop(graph); }
    int getGraphCount() const { return m_graphs.size(); }
    JKQTPPlotElement* getGraph(int index) const { return m_graphs.value(index); }
    // Removes every graph, deleting those the plotter owns.
    void clearGraphs();

    JKQTPCoordinateAxis* getXAxis() { return &m_xAxis; }
    JKQTPCoordinateAxis* getYAxis() { return &m_yAxis; }
    const JKQTPCoordinateAxis* getXAxis() const { return &m_xAxis; }
    const JKQTPCoordinateAxis* getYAxis() const { return &m_yAxis; }
    JKQTPKey* getMainKey() { return &m_key; }
    const JKQTPKey* getMainKey() const { return &m_key; }

    // Ranges of the primary axes. The last values set stay readable apart from
    // the ranges zoomToFit makes.
    void setX(double min, double max);
    void setY(double min, double max);
    double getXMin() const { return m_x.min; }
    double getXMax() const { return m_x.max; }
    double getYMin() const { return m_y.min; }
    double getYMax() const { return m_y.max; }
    JKQTPRange getXRangeAsSet() const { return m_xSet; }
    JKQTPRange getYRangeAsSet() const { return m_ySet; }

    // Fits the chosen axes to the finite data of every graph: the data's span,
    // widened about its centre by the factor (and first stretched to 0 when
    // asked). A zero span gets a small span around the value so the point shows.
    void zoomToFit(bool zoomX = true, bool zoomY = true, bool includeX0 = false, bool includeY0 = false,
                   double scaleX = 1.05, double scaleY = 1.05);

    // Adds a secondary y axis (the plotter owns it) and returns its index.
    int addSecondaryYAxis(JKQTPVerticalAxis* axis);
    int getSecondaryYAxisCount() const { return m_secondaryY.size(); }
    JKQTPVerticalAxis* getSecondaryYAxis(int index) const { return m_secondaryY.value(index); }

    // Pixel positions of plot coordinates on the primary axes, as a picture
    // of the widget's current size lays them out.
    double x2p(double x) const;
    double y2p(double y) const;

    // Size of the widget the plot belongs to (400 x 300 without one).
    QSize getWidgetSize() const;

    // Draws the plot into an image of exactly this size (the widget size when
    // the size is invalid). No window is shown.
    QImage grabPixelImage(QSize size = QSize(), bool showPreview = false);
    QSize getLastGrabSize() const { return m_lastGrabSize; }

private:
    JKQTPDatastore m_datastore;
    QVector<JKQTPPlotElement*> m_graphs;
    QVector<JKQTPVerticalAxis*> m_secondaryY;
    JKQTPCoordinateAxis m_xAxis;
    JKQTPCoordinateAxis m_yAxis;
    JKQTPKey m_key;
    JKQTPRange m_x, m_y, m_xSet, m_ySet;
    friend class JKQTPlotter;
    QWidget* m_widget = nullptr;
    QSize m_lastGrabSize;
    int m_nextColor = 0;
};

// The plot widget. Charts hold it by value, never show it and only resize it
// to the size of the picture they grab.
class JKQTPlotter : public QWidget
{
public:
    explicit JKQTPlotter(QWidget* parent = nullptr);
    ~JKQTPlotter() override;

    JKQTBasePlotter* getPlotter() { return m_plotter; }
    JKQTPDatastore* getDatastore() { return m_plotter->getDatastore(); }

    // Shortcuts of the base plotter.
    void addGraph(JKQTPPlotElement* graph) { m_plotter->addGraphOnTop(graph); }
    void setX(double min, double max) { m_plotter->setX(min, max); }
    void setY(double min, double max) { m_plotter->setY(min, max); }
    JKQTPCoordinateAxis* getXAxis() { return m_plotter->getXAxis(); }
    JKQTPCoordinateAxis* getYAxis() { return m_plotter->getYAxis(); }

private:
    JKQTBasePlotter* m_plotter;
};
