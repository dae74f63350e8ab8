/*
 * Builds a temperature against elevation plot in an off-screen plotter. plotMeasures does the main
 * work: it finds the data ranges, fixes both axes, then stacks design zones, geology column,
 * curves and reference lines, later graphs lying over earlier ones. The geology column is drawn
 * inside that call from the bands stored by setGeologyLayers, so these must be set first. Zones
 * and column depend on the axis ranges already being fixed. The depth axis is added by a separate
 * call and has its own range.
 */
#include "kinds/ts/TSTemperatureChartJK.h"

#include "kinds/geology/HatchPreview.h"
#include "measures/MeasureChartJK.h"

#include <QColor>
#include <QImage>
#include <QPixmap>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

} // namespace

// The margin is taken from the span before either end moves: -4 to 6 spans 10 and becomes -5 to 7.
// A single value 3 has no span to take a tenth of, so it becomes 2 to 4 and the axis keeps a
// width.
void paddedTemperatureRange(double minT, double maxT, double* lo, double* hi)
{
    const double d = maxT - minT == 0 ? 1.0 : (maxT - minT) * 0.1;
    *lo = minT - d;
    *hi = maxT + d;
}

// The size starts out invalid; plotMeasures resizes the plotter to it, so the caller sets
// imageSize beforehand.
TSTemperatureChartJK::TSTemperatureChartJK(QObject* parent) : QObject(parent), plotter(nullptr), imageSize(-1, -1) {}

// Stores the bands and draws nothing. An empty list switches the column off, since geologyShown
// follows from the list.
void TSTemperatureChartJK::setGeologyLayers(const QList<GeologyLayerBand>& bands, double wellZ, double wellH,
                                            const QString& folder)
{
    geologyBands = bands;
    z = wellZ;
    h = wellH;
    patternsFolder = folder;
    geologyShown = !bands.isEmpty();
}

void TSTemperatureChartJK::addZone(double from, double to, double yLow, double yHigh, const QColor& fill)
{
    // Written as a negated comparison so that NaN is refused along with empty and reversed spans.
    // plotMeasures counts on this when clipping: with the axis ending at 5, a zone from 6 to
    // min(8, 5) arrives reversed and is dropped.
    if (!(to - from > 0))
        return;
    JKQTBasePlotter* base = plotter.getPlotter();
    auto* zone = new JKQTPGeoRectangle(base);
    // The rectangle is placed by its centre and full size, hence the midpoints here and the
    // differences below.
    zone->setCenter((from + to) / 2, (yLow + yHigh) / 2);
    zone->setSize(to - from, yHigh - yLow);
    zone->setDrawMode(0);
    QColor c = fill;
    // Replaces whatever alpha the caller passed: the zone colours come in opaque and are drawn
    // half transparent.
    c.setAlphaF(0.5);
    zone->setFillColor(c);
    zone->setLineColor(Qt::transparent);
    base->addGraphOnTop(zone);
}

// Draws the stored bands at the right edge of the plot. Depths count downward from z - h: with z =
// 100 and h = 0.5, a band from 2 to 5 m lies between the elevations 97.5 and 94.5 and is 3 m
// thick. The X range is read back from the plotter, so it must be set before this runs.
void TSTemperatureChartJK::addGeologyColumn()
{
    JKQTBasePlotter* base = plotter.getPlotter();
    const double top = z - h;
    for (const GeologyLayerBand& band : qAsConst(geologyBands)) {
        const double yTop = top - band.depth_from;
        const double yBottom = top - band.depth_to;
        const double thickness = yTop - yBottom;
        // Bands with no thickness, reversed depths or a NaN bound are passed over; the others are
        // still drawn.
        if (!(thickness > 0))
            continue;
        const double xMin = base->getXMin(), xMax = base->getXMax();
        // Pixel rows grow downward while elevations grow upward, so the bottom minus the top gives
        // a positive height.
        const double pixelHeight = base->y2p(yBottom) - base->y2p(yTop);
        const double pixelWidth = base->x2p(xMax) - base->x2p(xMin);
        const int W = std::max(1, int(pixelWidth) - 1);
        const int H = std::max(1, int(pixelHeight) - 1);
        QColor background(Qt::transparent);
        if (!band.color_hex.isEmpty()) {
            background = QColor(band.color_hex);
            background.setAlpha(0);
        }
        // The hatch is rendered at about the pixel size it will cover, a quarter of the plot's
        // width, so that its pattern is not stretched much when the image is fitted to axis units.
        const QPixmap hatch = renderHatchPreview(band.hatch_pattern_name, patternsFolder, W / 4, H, band.hatch_scale,
                                                 background, Qt::black);
        auto* image = new JKQTPImage(base);
        image->setImage(hatch.toImage().mirrored(false, true));
        // The right quarter of the plot: 0.5 * xMax for the range symmetric
        // about 0, and still inside the plot when every temperature lies on
        // one side of 0 (a frozen well).
        image->setX(xMax - 0.25 * (xMax - xMin));
        // The image is anchored at its lower edge and reaches up by the thickness, which brings it
        // to yTop.
        image->setY(yBottom);
        image->setWidth(0.25 * (xMax - xMin));
        image->setHeight(thickness);
        base->addGraphOnTop(image);
        if (!band.code.isEmpty()) {
            auto* text = new JKQTPGeoText(base);
            text->setText(band.code);
            // Places the code a quarter of the way into the column: on an axis from -8 to 8 the
            // column runs from 4 to 8 and the text sits at 5.
            text->setX((xMin + xMax) / 2 + 0.3125 * (xMax - xMin));
            text->setY((yTop + yBottom) / 2);
            text->setFontSize(9);
            text->setColor(Qt::black);
            base->addGraphOnTop(text);
        }
    }
}

// Adds a thin line through the given points; the callers in plotMeasures pass two, the ends of a
// straight line across the chart.
void TSTemperatureChartJK::addReferenceLine(const QVector<double>& xs, const QVector<double>& ys, const QString& xName,
                                            const QString& yName, const QString& title)
{
    JKQTPXYLineGraph* line = newCopiedLine(plotter, xs, ys, xName, yName, title);
    line->setSymbolType(JKQTPGraphSymbols(0));
    line->setLineWidth(1.0);
    plotter.getPlotter()->addGraphOnTop(line);
}

void TSTemperatureChartJK::plotMeasures(const QList<DepthProfile>& series, const QStringList& captions, double T_h,
                                        double T_b_f, double H_z, double H_1, double H_2, double xFrom, double xTo)
{
    JKQTBasePlotter* base = plotter.getPlotter();
    JKQTPDatastore* store = plotter.getDatastore();

    // 1. data ranges over the finite temperatures
    double minT = kInf, maxT = -kInf, yMin = kInf, yMax = -kInf;
    for (const DepthProfile& s : series) {
        for (auto it = s.constBegin(); it != s.constEnd(); ++it) {
            // A non-finite temperature is skipped with its elevation, so a point that cannot be
            // drawn does not stretch the Y axis either.
            if (!std::isfinite(it.value()))
                continue;
            minT = std::min(minT, it.value());
            maxT = std::max(maxT, it.value());
            yMin = std::min(yMin, it.key());
            yMax = std::max(yMax, it.key());
        }
    }
    // Without a finite reading the minimum stays +inf and the maximum -inf, so this is false; a
    // single reading makes them equal and counts as data.
    const bool hasData = minT <= maxT;

    // 2., 3. temperature range with its margin and the symmetry step
    double lo = -1, hi = 1;
    if (!hasData) {
        yMin = 0;  // nothing to chart: the axes alone
        // Replaces the infinities left by the search, which could not serve as an axis range.
        yMax = 1;
    } else if (std::isfinite(xFrom) && std::isfinite(xTo)) {
        // A range given by the caller is taken without a margin, and needs both ends finite; with
        // one end missing the range comes from the data.
        lo = xFrom;
        hi = xTo;
    } else {
        paddedTemperatureRange(minT, maxT, &lo, &hi);
    }
    // Centres 0 when the range contains it: -5 to 7 becomes -7 to 7. A range on one side of 0,
    // such as -5 to -1, is kept as it is. This applies to a range given by the caller too.
    if (lo <= 0 && hi >= 0) {
        const double m = std::max(std::fabs(lo), std::fabs(hi));
        lo = -m;
        hi = m;
    }
    // Must come before the zones and the geology column: the column reads this range back and
    // converts through it to pixels.
    base->setX(lo, hi);
    base->setY(yMin, yMax);

    if (hasData) {
        // 4., 5. the design zones
        const double yLow = std::isfinite(H_1) ? H_1 : yMin;
        const double yHigh = std::isfinite(H_2) ? H_2 : yMax;
        // The three zones share their borders and are clipped to the axis. With the axis from -7
        // to 7, T_h = -2 and T_b_f = -0.5 they cover -7 to -2, -2 to -0.5 and -0.5 to 7. The
        // middle one needs both temperatures; the outer ones need one each.
        if (std::isfinite(T_h) && T_h > lo)
            addZone(lo, std::min(T_h, hi), yLow, yHigh, QColor(220, 255, 220, 255));
        if (std::isfinite(T_h) && std::isfinite(T_b_f) && T_b_f > T_h)
            addZone(std::max(T_h, lo), std::min(T_b_f, hi), yLow, yHigh, QColor(255, 255, 200, 255));
        if (std::isfinite(T_b_f) && hi > T_b_f)
            addZone(std::max(T_b_f, lo), hi, yLow, yHigh, QColor(255, 220, 220, 255));

        // 6. the geology column
        if (geologyShown && !geologyBands.isEmpty())
            addGeologyColumn();

        // 7. the series
        for (int i = 0; i < series.size(); ++i) {
            // Temperature runs along X and elevation along Y, so the profile's keys go to the Y
            // column and its values to the X column. The two lists must keep the same order, as
            // points are paired by index. The store copies them, so the temporary vectors may go.
            auto* graph = new JKQTPXYLineGraph(base);
            graph->setYColumn(store->addCopiedColumn(QVector<double>::fromList(series[i].keys()),
                                                     QStringLiteral("Абс. Отметка_%1").arg(i)));
            graph->setXColumn(store->addCopiedColumn(QVector<double>::fromList(series[i].values()),
                                                     QStringLiteral("Температура_%1").arg(i)));
            graph->setSymbolType(JKQTPGraphSymbols(55));
            graph->setSymbolSize(1.0);
            graph->setLineWidth(0.8);
            // There may be fewer captions than series; the remaining curves get no title.
            if (i < captions.size())
                graph->setTitle(captions[i]);
            base->addGraphOnTop(graph);
        }
    }

    // 8. axes, 9. key
    base->getYAxis()->setAxisLabel(QStringLiteral("Абсолютная отметка, м"));
    base->getXAxis()->setAxisLabel(QStringLiteral("Температура, °C"));
    base->getYAxis()->setLabelFontSize(8);
    base->getXAxis()->setLabelFontSize(8);
    JKQTPKey* key = base->getMainKey();
    key->setVisible(showKey);
    // Under the plot, where it hides none of the curves near the surface.
    key->setPosition(JKQTPKeyOutsideBottomFlags);
    key->setLayout(alternateKeyPlacement ? 3 : 0);
    key->redrawKey();
    // Runs without data as well, so an empty chart still gets its axes and its size.
    plotter.resize(imageSize);

    if (!hasData)
        return;
    // 10. the reference lines: at a temperature over the elevations charted, at an elevation over the
    // temperature range; a value not set draws none.
    const auto atTemperature = [&](double t, const QString& name, const QString& title) {
        // The axes are already fixed, so a line outside them does not widen the chart. The name
        // prefix keeps the column names of the lines apart.
        if (std::isfinite(t))
            addReferenceLine({t, t}, {yMin, yMax}, name + QStringLiteral("_x"), name + QStringLiteral("_y"), title);
    };
    const auto atElevation = [&](double e, const QString& name, const QString& title) {
        if (std::isfinite(e))
            addReferenceLine({lo, hi}, {e, e}, name + QStringLiteral("_x"), name + QStringLiteral("_y"), title);
    };
    atTemperature(T_h, QStringLiteral("Th"), QStringLiteral("Температура тв.состояния Th"));
    atTemperature(T_b_f, QStringLiteral("Tbf"), QStringLiteral("Температура начала замерзания Tbf"));
    // Zero is finite, so this line is added for every chart with data, though it falls outside a
    // range lying on one side of 0.
    atTemperature(0, QStringLiteral("Z"), QStringLiteral("0°C"));
    atElevation(H_z, QStringLiteral("Hz"), QStringLiteral("Глубина заложения фундамента"));
    atElevation(H_1, QStringLiteral("H1"), QStringLiteral("Глубина замера температуры (min)"));
    atElevation(H_2, QStringLiteral("H2"), QStringLiteral("Глубина замера температуры (max)"));
}

// Adds a second Y axis labelled in depths. Its range is independent of the elevation axis, so the
// two scales agree when the first and last depths belong to the highest and lowest elevations
// charted. An empty list has no first or last element to take and adds nothing.
void TSTemperatureChartJK::addDepthAxis(const QList<double>& depths)
{
    if (depths.isEmpty())
        return;
    JKQTBasePlotter* base = plotter.getPlotter();
    auto* axis = new JKQTPVerticalAxis(base);
    axis->setShowGrid(false);
    axis->setDrawMode1(0);
    axis->setDrawMode2(15);
    axis->setDrawMode0(0);
    axis->setShowZeroAxis(false);
    axis->setMin(depths.first());
    axis->setMax(depths.last());
    // Depth grows downward while elevation grows upward, so the axis is turned over to put the
    // smallest depth at the top.
    axis->setInverted(true);
    axis->setAxisLabel(QStringLiteral("Глубина, м"));
    axis->setAutoAxisSpacing(false);
    // The plotter returns the reference by which a graph is tied to this axis; the graph below
    // needs it.
    const int ref = base->addSecondaryYAxis(axis);
    auto* graph = new JKQTPXYLineGraph(base);
    graph->setXColumn(plotter.getDatastore()->addCopiedColumn(QVector<double>(depths.size(), 0.0), QString()));
    graph->setYColumn(plotter.getDatastore()->addCopiedColumn(QVector<double>(), QStringLiteral("Глубина")));
    graph->setYAxisRef(ref);
    base->addGraphOnTop(graph);
}
