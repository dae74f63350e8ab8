/*
 * Builds an off-screen chart of temperature against depth, graph by graph, and grabs it as a
 * picture. plotSeries comes first: it clears the earlier graphs and sets the axis ranges, from
 * which the limit lines and the mean lines take their length. plotDepthLimits goes before
 * plotWeightedMeans, because it stores the interval ends in depthMin and depthMax that the mean
 * lines span. renderPixmap then paints what has been added, at imageSize.
 */
#include "kinds/ts/TSDataChartJK.h"

#include "measures/MeasureChartJK.h"

#include <QColor>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

} // namespace

// An infinite depthMin or depthMax means that this end of the interval is not set;
// plotWeightedMeans then uses the edge of the depth axis.
TSDataChartJK::TSDataChartJK(QObject* parent)
    : QObject(parent), plotter(nullptr), imageSize(400, 300), depthMin(kInf), depthMax(kInf)
{
}

void TSDataChartJK::plotSeries()
{
    JKQTBasePlotter* base = plotter.getPlotter();
    base->clearGraphs();
    if (chartedSeries.isEmpty())
        return;
    const double dMin = chartedSeries.firstKey();
    const double dMax = chartedSeries.lastKey();
    double tMin = kInf, tMax = -kInf;
    for (double t : chartedSeries) {
        tMin = std::min(tMin, t);
        tMax = std::max(tMax, t);
    }
    // Five percent of the depth span is left free at both ends: depths from 0.5 to 10.5 give 0.5,
    // so the axis runs from 0 to 11. A single depth has no span and gets 1 m on each side instead.
    const double margin = dMax - dMin == 0 ? 1.0 : 0.05 * (dMax - dMin);
    // The temperature axis reaches equally far to both sides, which keeps zero in the middle:
    // readings from -1.2 to 0.8 give an axis from -1.2 to 1.2.
    double m = std::max(std::fabs(tMin), std::fabs(tMax));
    if (!(m > 0))
        m = 1;  // every temperature 0: a range of zero width would show nothing
    base->setX(-m, m);
    base->setY(dMin - margin, dMax + margin);

    JKQTPDatastore* store = plotter.getDatastore();
    auto* series = new JKQTPXYLineGraph(base);
    series->setXColumn(store->addCopiedColumn(QVector<double>::fromList(chartedSeries.values()),
                                              QStringLiteral("Температура")));
    series->setYColumn(store->addCopiedColumn(QVector<double>::fromList(chartedSeries.keys()),
                                              QStringLiteral("Глубина")));
    series->setSymbolType(JKQTPGraphSymbols(5));
    series->setSymbolSize(1.5);
    series->setLineWidth(1.5);
    series->setTitle(QStringLiteral("Т"));
    series->setColor(QColor(Qt::red));
    base->addGraphOnTop(series);

    base->getYAxis()->setAxisLabel(QStringLiteral("Глубина, м"));
    base->getYAxis()->setLabelFontSize(10);
    base->getYAxis()->setInverted(true);
    base->getXAxis()->setAxisLabel(QStringLiteral("Температура, °C"));
    base->getXAxis()->setLabelFontSize(10);
    base->getMainKey()->setVisible(true);
    base->getMainKey()->setPosition(JKQTPKeyPositions(0x4401));
    base->getMainKey()->setLayout(0);
    base->getMainKey()->redrawKey();

    // The zero line spans the whole depth axis, margins included.
    auto* zero = new JKQTPXYLineGraph(base);
    zero->setXColumn(store->addCopiedColumn({0, 0}, QStringLiteral("Z_x")));
    zero->setYColumn(store->addCopiedColumn({dMin - margin, dMax + margin}, QStringLiteral("Z_y")));
    zero->setSymbolType(JKQTPGraphSymbols(0));
    zero->setLineWidth(1.0);
    zero->setColor(QColor(Qt::black));
    base->addGraphOnTop(zero);
    plotter.resize(imageSize);
}

void TSDataChartJK::plotFlaggedPoints(const DepthProfile& outliers, const DepthProfile& steepGradients)
{
    // The references bind to the caller's profiles, so the table must not outlive this call. An
    // empty profile adds no graph and therefore no entry in the key.
    struct Flagged { const DepthProfile& points; int symbol; QColor color; QString title; };
    const Flagged kinds[] = {
        {outliers, 7, QColor(Qt::green), QStringLiteral("Пр.пик.знач.")},
        {steepGradients, 11, QColor(Qt::blue), QStringLiteral("Пр.Ск.Изм.")},
    };
    JKQTBasePlotter* base = plotter.getPlotter();
    JKQTPDatastore* store = plotter.getDatastore();
    for (const Flagged& f : kinds) {
        if (f.points.isEmpty())
            continue;
        auto* graph = new JKQTPXYLineGraph(base);
        graph->setYColumn(store->addCopiedColumn(QVector<double>::fromList(f.points.keys()), QStringLiteral("Глубина")));
        graph->setXColumn(
            store->addCopiedColumn(QVector<double>::fromList(f.points.values()), QStringLiteral("Температура")));
        graph->setLineWidth(0);
        graph->setSymbolSize(5);
        graph->setSymbolType(JKQTPGraphSymbols(f.symbol));
        graph->setColor(f.color);
        graph->setTitle(f.title);
        base->addGraphOnTop(graph);
    }
}

void TSDataChartJK::addLine(const QVector<double>& xs, const QVector<double>& ys, const QString& xName,
                            const QString& yName, const QColor& color, const QString& title)
{
    JKQTPXYLineGraph* line = newCopiedLine(plotter, xs, ys, xName, yName, title);
    line->setSymbolType(JKQTPGraphSymbols(11));
    line->setSymbolSize(0);
    line->setColor(color);
    line->setLineStyle(Qt::PenStyle(2));
    line->setLineWidth(0.5);
    plotter.getPlotter()->addGraphOnTop(line);
}

void TSDataChartJK::plotDepthLimits(double from, double to)
{
    // plotSeries makes the axis symmetric, so its left end alone gives the half-width: on an axis
    // from -2 to 2 the lines run from -1.5 to 1.5.
    const double half = std::fabs(0.75 * plotter.getPlotter()->getXMin());
    if (std::isfinite(from)) {
        depthMin = from;
        addLine({-half, half}, {from, from}, QString(), QStringLiteral("Глубина (min)"), QColor(Qt::black), QString());
    }
    if (std::isfinite(to)) {
        depthMax = to;
        addLine({-half, half}, {to, to}, QString(), QStringLiteral("Глубина (max)"), QColor(Qt::black), QString());
    }
}

void TSDataChartJK::plotWeightedMeans(double current, double previous)
{
    const JKQTBasePlotter* base = plotter.getPlotter();
    // Each end falls back on its own: with only depthMax set, the line starts at the smallest
    // depth of the axis and stops at depthMax.
    const double top = std::isinf(depthMin) ? base->getYMin() : depthMin;
    const double bottom = std::isinf(depthMax) ? base->getYMax() : depthMax;
    if (std::isfinite(current)) {
        const QString name = QStringLiteral("Т_{ср.взв}^{Тек.}");
        addLine({current, current}, {top, bottom}, name, name, QColor(Qt::red), name);
    }
    if (std::isfinite(previous)) {
        const QString name = QStringLiteral("Т_{ср.взв}^{Пред.}");
        addLine({previous, previous}, {top, bottom}, name, name, QColor(Qt::blue),
                QStringLiteral("Т_{ср.взв }^{Пред.}"));
    }
}

QPixmap TSDataChartJK::renderPixmap()
{
    if (chartedSeries.isEmpty()) {
        QPixmap white(imageSize);
        white.fill(Qt::white);
        return white;
    }
    plotter.resize(imageSize);
    return QPixmap::fromImage(plotter.getPlotter()->grabPixelImage(imageSize, false));
}
