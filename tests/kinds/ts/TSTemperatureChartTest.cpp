/*
 * Checks the temperature chart by reading back what plotMeasures left in the plotter: the axis
 * limits, the elements in adding order and the data columns behind them. Geology layers are handed
 * over before plotMeasures, which draws them, and the depth axis is added after it. Element order
 * matters throughout, since several checks fetch a graph by its index. Infinity marks a missing
 * value both inside a profile and among the arguments.
 */
#include "kinds/ts/TSTemperatureChartJK.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// As an argument of plotMeasures it means that a design value is absent or that a temperature
// limit is to be derived from the data.
constexpr double kInf = std::numeric_limits<double>::infinity();

// "class:title" of every element in adding order.
QStringList elementsOf(const JKQTBasePlotter* base)
{
    // The title follows the class after a colon, so an untitled element ends in a bare colon, as
    // in "JKQTPXYLineGraph:".
    QStringList out;
    for (int i = 0; i < base->getGraphCount(); ++i)
        out << QString::fromLatin1(base->getGraph(i)->graphClassName()) + QLatin1Char(':') + base->getGraph(i)->getTitle();
    return out;
}

// Filters by dynamic_cast and keeps the adding order. The pointers are borrowed from the plotter,
// so the chart must outlive the list.
template <class T>
QList<const T*> elementsOfType(const JKQTBasePlotter* base)
{
    QList<const T*> out;
    for (int i = 0; i < base->getGraphCount(); ++i)
        if (const auto* e = dynamic_cast<const T*>(base->getGraph(i)))
            out << e;
    return out;
}

// The plotter gets its size before anything is plotted, because geology images are sized through
// the pixel transforms of the axes.
std::unique_ptr<TSTemperatureChartJK> chart(QSize size = QSize(411, 531))
{
    auto c = std::make_unique<TSTemperatureChartJK>();
    c->imageSize = size;
    c->plotter.resize(size);
    return c;
}

} // namespace

TEST(TSTemperatureChart, TemperatureRanges)
{
    // xFrom and xTo are the requested temperature limits; lo, hi, yMin and yMax are the expected
    // axis ends.
    struct Case { DepthProfile series; double xFrom, xTo; double lo, hi, yMin, yMax; };
    // Derived limits add a tenth of the span on both sides: 1 to 4 becomes 0.7 to 4.3. A span of
    // zero is widened by 1 each way, so 2 becomes 1 to 3. When the lower end is negative the upper
    // one mirrors it: -3.2 to 1.5 widens to -3.67 to 1.97, then ends at 3.67. The mirroring holds
    // for given limits too, without the added tenth.
    const Case cases[] = {
        {{{10, -3.2}, {9, 1.5}}, -3.2, 1.5, -3.2, 3.2, 9, 10},
        {{{10, -3.2}, {9, 1.5}}, kInf, kInf, -3.67, 3.67, 9, 10},
        {{{10, 1.0}, {9, 4.0}}, kInf, kInf, 0.7, 4.3, 9, 10},
        {{{10, 2.0}, {8, 2.0}}, kInf, kInf, 1.0, 3.0, 8, 10},
        {{{10, -0.5}, {8, -0.5}}, kInf, kInf, -1.5, 1.5, 8, 10},
        {{{10, -1}, {9, kInf}, {7, 1}}, kInf, kInf, -1.2, 1.2, 7, 10},  // infinite temperatures left out
        {{{10, kInf}}, kInf, kInf, -1, 1, 0, 1},                         // nothing finite: the axes alone
    };
    for (const Case& c : cases) {
        // A fresh chart for each case keeps the limits and elements of one from reaching the next.
        auto t = chart();
        t->plotMeasures({c.series}, {QStringLiteral("Цикл 1")}, kInf, kInf, kInf, kInf, kInf, c.xFrom, c.xTo);
        const JKQTBasePlotter* base = t->plotter.getPlotter();
        // Temperatures carry the rounding of the added margin, hence the tolerance; the depth
        // limits are the profile's own values and compare exactly.
        EXPECT_NEAR(base->getXMin(), c.lo, 1e-12) << c.lo;
        EXPECT_NEAR(base->getXMax(), c.hi, 1e-12) << c.hi;
        EXPECT_EQ(base->getYMin(), c.yMin);
        EXPECT_EQ(base->getYMax(), c.yMax);
    }
    auto empty = chart();
    // Design values alone draw nothing: without a single finite temperature neither zones nor
    // reference lines appear, although all five values are given here.
    empty->plotMeasures({{{10, kInf}}}, {}, 0, 1, 5, 6, 7, kInf, kInf);
    EXPECT_EQ(empty->plotter.getPlotter()->getGraphCount(), 0);
}

TEST(TSTemperatureChart, ZonesLinesSeriesAndKey)
{
    // The lowest temperature is -2 and the highest 0.5, so the derived axis runs from -2.25 to
    // 2.25 once the upper end mirrors the lower.
    const DepthProfile a{{95, -2}, {98, -1}, {99, 0.5}};
    const DepthProfile b{{95, -1.5}, {98, -0.5}};
    const DepthProfile c{{96, -1}};
    {
        // every design value missing: no zone, no design line, the zero line always
        auto t = chart(QSize(450, 600));
        // Two series but one name: the second series is still drawn, with an empty title.
        t->plotMeasures({a, b}, {QStringLiteral("05.03.23")}, kInf, kInf, kInf, kInf, kInf, kInf, kInf);
        const JKQTBasePlotter* base = t->plotter.getPlotter();
        EXPECT_EQ(elementsOf(base), (QStringList{"JKQTPXYLineGraph:05.03.23", "JKQTPXYLineGraph:", "JKQTPXYLineGraph:0°C"}));
        const auto* first = static_cast<const JKQTPXYLineGraph*>(base->getGraph(0));
        // The column names end in the index of the series, which keeps the columns of several
        // series apart in one datastore.
        EXPECT_EQ(base->getDatastore()->getColumnName(first->getYColumn()), QStringLiteral("Абс. Отметка_0"));
        EXPECT_EQ(base->getDatastore()->getColumnName(first->getXColumn()), QStringLiteral("Температура_0"));
        EXPECT_EQ(base->getDatastore()->getColumn(first->getYColumn()), (QVector<double>{95, 98, 99}));
        EXPECT_EQ(first->getSymbolType(), JKQTPGraphSymbols(55));
        EXPECT_EQ(first->getLineWidth(), 0.8);
        // default colours in adding order
        EXPECT_NE(base->getGraph(0)->getColor(), base->getGraph(1)->getColor());
        EXPECT_EQ(base->getMainKey()->getPosition(), JKQTPKeyOutsideBottomFlags);
        EXPECT_EQ(base->getMainKey()->getLayout(), 0);
        EXPECT_EQ(base->getXAxis()->getLabelFontSize(), 8);
        EXPECT_EQ(base->getYAxis()->getAxisLabel(), QStringLiteral("Абсолютная отметка, м"));
        EXPECT_EQ(base->getXAxis()->getAxisLabel(), QStringLiteral("Температура, °C"));
        // The zero line is vertical and spans the measured depths, 95 to 99, and it has a
        // different symbol type from the series.
        const auto* zero = static_cast<const JKQTPXYLineGraph*>(base->getGraph(2));
        EXPECT_EQ(base->getDatastore()->getColumn(zero->getYColumn()), (QVector<double>{95, 99}));
        EXPECT_EQ(zero->getSymbolType(), JKQTPGraphSymbols(0));
    }
    {
        // all design values: three zones between H_1 and H_2, six reference lines; the alternate key
        auto t = chart(QSize(600, 700));
        // Set before plotting. The key stays outside at the bottom in both modes; what differs
        // below is its layout, 3 instead of 0.
        t->alternateKeyPlacement = true;
        t->plotMeasures({a, b, c}, {QStringLiteral("Цикл 1"), QStringLiteral("Цикл 2")}, -1.5, -0.2, 90, 97, 94, kInf,
                        kInf);
        const JKQTBasePlotter* base = t->plotter.getPlotter();
        // Zones are added first and reference lines last. That gives the indexes used further
        // down: 0 to 2 zones, 3 to 5 series, 6 the Th line, 10 the H_1 line.
        EXPECT_EQ(elementsOf(base), (QStringList{"JKQTPGeoRectangle:", "JKQTPGeoRectangle:", "JKQTPGeoRectangle:",
                                                 "JKQTPXYLineGraph:Цикл 1", "JKQTPXYLineGraph:Цикл 2",
                                                 "JKQTPXYLineGraph:", "JKQTPXYLineGraph:Температура тв.состояния Th",
                                                 "JKQTPXYLineGraph:Температура начала замерзания Tbf",
                                                 "JKQTPXYLineGraph:0°C", "JKQTPXYLineGraph:Глубина заложения фундамента",
                                                 "JKQTPXYLineGraph:Глубина замера температуры (min)",
                                                 "JKQTPXYLineGraph:Глубина замера температуры (max)"}));
        const auto zones = elementsOfType<JKQTPGeoRectangle>(base);
        const double lo = base->getXMin(), hi = base->getXMax();
        EXPECT_NEAR(lo, -2.25, 1e-12);
        EXPECT_NEAR(hi, 2.25, 1e-12);
        struct Zone { double from, to; QColor fill; };
        // The zones share their borders and together cover the whole axis: -2.25 to -1.5, -1.5 to
        // -0.2 and -0.2 to 2.25.
        const Zone expected[] = {{lo, -1.5, QColor(220, 255, 220)}, {-1.5, -0.2, QColor(255, 255, 200)},
                                 {-0.2, hi, QColor(255, 220, 220)}};
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(zones[i]->getCenterX(), (expected[i].from + expected[i].to) / 2, 1e-12);
            EXPECT_NEAR(zones[i]->getWidth(), expected[i].to - expected[i].from, 1e-12);
            EXPECT_EQ(zones[i]->getCenterY(), 95.5);  // between H_2 = 94 and H_1 = 97
            // The height is H_2 minus H_1, here -3, so its sign is negative and must be compared
            // as such.
            EXPECT_EQ(zones[i]->getHeight(), 94 - 97);
            QColor fill = expected[i].fill;
            // The alpha is set on the expected colour by the same call, so both sides go through
            // the same rounding of 0.5.
            fill.setAlphaF(0.5);
            EXPECT_EQ(zones[i]->getFillColor(), fill);
            EXPECT_EQ(zones[i]->getLineColor().alpha(), 0);
            EXPECT_EQ(zones[i]->getDrawMode(), 0);
        }
        EXPECT_EQ(base->getMainKey()->getPosition(), JKQTPKeyOutsideBottomFlags);
        EXPECT_EQ(base->getMainKey()->getLayout(), 3);
        // The H_1 line is horizontal: its x column holds the two ends of the temperature axis,
        // while the Th line below runs over the depth range.
        const auto* h1 = static_cast<const JKQTPXYLineGraph*>(base->getGraph(10));
        EXPECT_EQ(base->getDatastore()->getColumnName(h1->getXColumn()), QStringLiteral("H1_x"));
        EXPECT_EQ(base->getDatastore()->getColumn(h1->getXColumn()), (QVector<double>{lo, hi}));
        const auto* th = static_cast<const JKQTPXYLineGraph*>(base->getGraph(6));
        EXPECT_EQ(base->getDatastore()->getColumn(th->getYColumn()), (QVector<double>{95, 99}));
    }
    {
        // zones left out: T_b_f not above T_h, T_h not above lo, hi not above T_b_f
        struct Case { double th, tbf; int zones; };
        // The axis is again -2.25 to 2.25. Equal values of -1 leave the middle zone without width,
        // so two remain. A T_h of -5 lies left of the axis and a T_b_f of 5 right of it, so
        // neither gives a zone. One value inside the axis gives the one zone on its outer side.
        // H_1 and H_2 are missing in all these cases, which does not suppress the zones.
        const Case cases[] = {{-1, -1, 2}, {-5, kInf, 0}, {kInf, 5, 0}, {kInf, 0, 1}, {-1, kInf, 1}};
        for (const Case& cs : cases) {
            auto t = chart();
            t->plotMeasures({a}, {}, cs.th, cs.tbf, kInf, kInf, kInf, kInf, kInf);
            EXPECT_EQ(elementsOfType<JKQTPGeoRectangle>(t->plotter.getPlotter()).size(), cs.zones) << cs.th << " " << cs.tbf;
        }
    }
}

TEST(TSTemperatureChart, GeologyColumnAndDepthAxis)
{
    auto t = chart();
    // The second band starts and ends at depth 2, so it has no thickness and both its image and
    // its text are dropped. The third has neither colour nor text and still gets an image, without
    // a label.
    const QList<GeologyLayerBand> bands{
        {0, 2, QStringLiteral("NOSUCH"), 1.0, QStringLiteral("#FF0000"), QStringLiteral("ИГЭ-1")},
        {2, 2, QStringLiteral("NOSUCH"), 1.0, QString(), QStringLiteral("skip")},
        {2, 5, QString(), 1.0, QString(), QString()},
    };
    // The pattern folder does not exist, yet the layers must still produce images.
    t->setGeologyLayers(bands, 100, 1, QStringLiteral("/nonexistent/pats/"));
    EXPECT_TRUE(t->geologyShown);
    t->plotMeasures({{{97, -2}, {99, 1}}}, {QStringLiteral("Цикл 1")}, kInf, kInf, kInf, kInf, kInf, kInf, kInf);
    const JKQTBasePlotter* base = t->plotter.getPlotter();
    EXPECT_EQ(elementsOf(base), (QStringList{"JKQTPImage:", "JKQTPGeoText:", "JKQTPImage:", "JKQTPXYLineGraph:Цикл 1",
                                             "JKQTPXYLineGraph:0°C"}));
    const auto images = elementsOfType<JKQTPImage>(base);
    const double lo = base->getXMin(), hi = base->getXMax();
    // 100 - 1 - 2 = 97 is the lower edge of the first band; the third ends at 100 - 1 - 5 = 94.
    EXPECT_EQ(images[0]->getY(), 97);  // z - h - depth_to
    EXPECT_EQ(images[0]->getHeight(), 2);
    // Half of hi is the start of the right quarter here because the axis is symmetric: -2.3 to 2.3
    // gives 1.15, and the width is a quarter of 4.6, also 1.15.
    EXPECT_EQ(images[0]->getX(), 0.5 * hi);
    EXPECT_NEAR(images[0]->getWidth(), 0.25 * (hi - lo), 1e-12);
    EXPECT_EQ(images[1]->getY(), 94);
    EXPECT_EQ(images[1]->getHeight(), 3);
    // sized through the axes' pixel transforms as they stood before the axis
    // labels were set (a plot area at least as large as now): W / 4 by H
    const double pw = base->x2p(hi) - base->x2p(lo);
    const double ph = std::fabs(base->y2p(97) - base->y2p(99));
    EXPECT_GT(pw, 100);
    EXPECT_GT(ph, 10);
    // A lower bound from the present plot area and an upper bound from the whole widget, since the
    // exact area at drawing time is no longer known.
    EXPECT_GE(images[0]->getImage().width(), (int(pw) - 1) / 4);
    EXPECT_LT(images[0]->getImage().width(), 411 / 4);
    // The bands are 3 and 2 units thick, so the pixel heights relate as 1.5 to 1, give or take
    // rounding.
    EXPECT_NEAR(images[1]->getImage().height(), 1.5 * images[0]->getImage().height(), 2.0);
    const auto text = elementsOfType<JKQTPGeoText>(base);
    ASSERT_EQ(text.size(), 1);
    EXPECT_EQ(text[0]->getText(), QStringLiteral("ИГЭ-1"));
    EXPECT_EQ(text[0]->getFontSize(), 9);
    EXPECT_EQ(text[0]->getY(), 98);
    // The label starts a quarter of the column's width inside its left edge: the column begins
    // 0.25 of the axis right of the centre, and a quarter of 0.25 is the further 0.0625.
    EXPECT_NEAR(text[0]->getX(), (lo + hi) / 2 + 0.3125 * (hi - lo), 1e-12);

    // The column takes the right quarter of the plot whatever side of 0 the
    // temperatures lie on (a frozen well has none above 0).
    const QList<DepthProfile> ranges{{{97, -2}, {99, 1}}, {{97, -3}, {99, -1}}, {{97, 2}, {99, 5}}};
    // The wholly positive range separates the rules: its axis is 1.7 to 5.3, so the column starts
    // at 4.4, where half of the upper end would give 2.65.
    for (const DepthProfile& series : ranges) {
        auto c = chart();
        c->setGeologyLayers(bands, 100, 1, QStringLiteral("/nonexistent/pats/"));
        c->plotMeasures({series}, {}, kInf, kInf, kInf, kInf, kInf, kInf, kInf);
        const JKQTBasePlotter* b = c->plotter.getPlotter();
        const double xMin = b->getXMin(), xMax = b->getXMax();
        const auto column = elementsOfType<JKQTPImage>(b);
        ASSERT_EQ(column.size(), 2);
        // Names the failing range by its lower axis end.
        SCOPED_TRACE(xMin);
        EXPECT_NEAR(column[0]->getX(), xMax - 0.25 * (xMax - xMin), 1e-12);
        EXPECT_NEAR(column[0]->getX() + column[0]->getWidth(), xMax, 1e-12);
    }

    // Called on the chart already plotted; base still points to the same plotter, so the new axis
    // shows up there.
    t->addDepthAxis({0.5, 1, 3});
    ASSERT_EQ(base->getSecondaryYAxisCount(), 1);
    const JKQTPVerticalAxis* axis = base->getSecondaryYAxis(0);
    // The limits are the first and last of the given depths, and the inverted axis lets depth grow
    // downwards.
    EXPECT_EQ(axis->getMin(), 0.5);
    EXPECT_EQ(axis->getMax(), 3);
    EXPECT_TRUE(axis->getInverted());
    EXPECT_FALSE(axis->getShowGrid());
    EXPECT_EQ(axis->getAxisLabel(), QStringLiteral("Глубина, м"));
    EXPECT_EQ(axis->getDrawMode(2), 15);
    // The depth axis comes with a graph of its own, added last and bound to secondary axis 0. It
    // has one point for each given depth, all at x = 0.
    const auto* bound = static_cast<const JKQTPXYLineGraph*>(base->getGraph(base->getGraphCount() - 1));
    EXPECT_EQ(bound->getYAxisRef(), 0);
    EXPECT_EQ(base->getDatastore()->getColumn(bound->getXColumn()), (QVector<double>{0, 0, 0}));

    const QImage image = t->plotter.getPlotter()->grabPixelImage(t->imageSize);
    EXPECT_EQ(image.size(), QSize(411, 531));

    // An empty list of layers leaves the geology switched off.
    auto none = chart();
    none->setGeologyLayers({}, 100, 1, QString());
    EXPECT_FALSE(none->geologyShown);
}
