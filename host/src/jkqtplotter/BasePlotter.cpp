/*
 * Holds a plot's graphs, data columns, axis ranges and secondary axes, and turns them into fitted
 * ranges, pixel positions and images. Graphs name columns of the datastore by index; zoomToFit
 * reads those columns to set the primary ranges, and chartPixel and renderChart then read the
 * plot's state. The widget class creates the base plotter as its child and lends it its size.
 * Ownership of graphs follows their Qt parent.
 */
#include "jkqtplotter.h"

#include "ChartRenderer.h"

#include <QColor>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Colours given in adding order to graphs that were not given one.
const QColor kDefaultColors[] = {
    QColor(Qt::red), QColor(Qt::darkGreen), QColor(Qt::blue), QColor(Qt::darkMagenta),
    QColor(Qt::darkCyan), QColor(255, 140, 0), QColor(Qt::darkYellow), QColor(Qt::black),
};

// The ends start inverted, so the first finite value sets both, and a span that saw none stays
// invalid.
struct Span
{
    double min = std::numeric_limits<double>::infinity();
    double max = -std::numeric_limits<double>::infinity();
    void add(double v)
    {
        if (!std::isfinite(v))
            return;
        min = std::min(min, v);
        max = std::max(max, v);
    }
    bool valid() const { return min <= max; }
};

// The span 2 to 6 with scale 1.5 has centre 4 and half width 3, giving 1 to 7. A lone 5000 gets a
// half width of 5, a lone 3 gets 1.
JKQTPRange fitted(Span span, bool includeZero, double scale)
{
    if (includeZero)
        span.add(0.0);
    const double centre = (span.min + span.max) / 2;
    double half = (span.max - span.min) / 2 * scale;
    if (half <= 0)
        half = std::max(std::fabs(centre) * 1e-3, 1.0);  // a lone value still shows
    return JKQTPRange{centre - half, centre + half};
}

} // namespace

JKQTBasePlotter::JKQTBasePlotter(QObject* parent) : QObject(parent) {}

JKQTBasePlotter::~JKQTBasePlotter() = default;

void JKQTBasePlotter::addGraphOnTop(JKQTPPlotElement* graph)
{
    if (!graph || m_graphs.contains(graph))
        return;
    // A graph that already has a parent keeps it, which later decides whether clearGraphs deletes
    // it or only forgets it.
    if (!graph->parent())
        graph->setParent(this);
    // Only the data graphs take colours of the default sequence.
    if (!graph->getColor().isValid() && dynamic_cast<JKQTPXYGraph*>(graph)) {
        const int count = static_cast<int>(sizeof(kDefaultColors) / sizeof(kDefaultColors[0]));
        graph->setColor(kDefaultColors[m_nextColor++ % count]);
    }
    m_graphs.append(graph);
}

void JKQTBasePlotter::clearGraphs()
{
    for (JKQTPPlotElement* g : m_graphs) {
        if (g->parent() == this || (m_widget && g->parent() == m_widget))
            delete g;
    }
    m_graphs.clear();
}

void JKQTBasePlotter::setX(double min, double max)
{
    // zoomToFit later replaces only m_x, so m_xSet still holds the range given here.
    m_x = m_xSet = JKQTPRange{min, max};
}

void JKQTBasePlotter::setY(double min, double max)
{
    m_y = m_ySet = JKQTPRange{min, max};
}

void JKQTBasePlotter::zoomToFit(bool zoomX, bool zoomY, bool includeX0, bool includeY0, double scaleX, double scaleY)
{
    Span xs, ys;
    for (const JKQTPPlotElement* element : m_graphs) {
        const auto* graph = dynamic_cast<const JKQTPXYGraph*>(element);
        if (!graph)
            continue;
        const QVector<double> x = m_datastore.getColumn(graph->getXColumn());
        const QVector<double> y = m_datastore.getColumn(graph->getYColumn());
        const int n = std::min(x.size(), y.size());
        for (int i = 0; i < n; ++i) {
            // A point counts only if both coordinates are finite, so a gap in y does not stretch
            // the x range.
            if (std::isfinite(x[i]) && std::isfinite(y[i])) {
                xs.add(x[i]);
                ys.add(y[i]);
            }
        }
    }
    // Without a single finite point the old range stays.
    if (zoomX && xs.valid())
        m_x = fitted(xs, includeX0, scaleX);
    if (zoomY && ys.valid())
        m_y = fitted(ys, includeY0, scaleY);
}

int JKQTBasePlotter::addSecondaryYAxis(JKQTPVerticalAxis* axis)
{
    if (!axis)
        return -1;
    if (!axis->parent())
        axis->setParent(this);
    m_secondaryY.append(axis);
    // The returned index is what a line graph's getYAxisRef is looked up by when drawing.
    return m_secondaryY.size() - 1;
}

double JKQTBasePlotter::x2p(double x) const
{
    // Each call builds and lays out a whole canvas, which is costly in a loop.
    return chartPixel(*this, getWidgetSize(), Qt::Horizontal, x);
}

double JKQTBasePlotter::y2p(double y) const
{
    return chartPixel(*this, getWidgetSize(), Qt::Vertical, y);
}

QSize JKQTBasePlotter::getWidgetSize() const
{
    return m_widget ? m_widget->size() : QSize(400, 300);
}

QImage JKQTBasePlotter::grabPixelImage(QSize size, bool /*showPreview*/)
{
    if (!size.isValid() || size.isEmpty())
        size = getWidgetSize();
    m_lastGrabSize = size;
    return renderChart(*this, size);
}

JKQTPlotter::JKQTPlotter(QWidget* parent) : QWidget(parent), m_plotter(new JKQTBasePlotter(this))
{
    // Supplies the picture size and lets clearGraphs delete graphs parented to the widget.
    m_plotter->m_widget = this;
}

JKQTPlotter::~JKQTPlotter()
{
    // The graphs go before the widget they may be children of.
    m_plotter->clearGraphs();
}
