/*
 * Exercises the chart classes from stored data to finished picture. Values are copied into a
 * datastore, graphs refer to them by column index, and the base plotter keeps the graphs, ranges
 * and key. Tests read the result back as ranges, as a grabbed image, or through chartPixel, which
 * gives the pixel of a value for a picture size without showing a window.
 */
#include "jkqtplotter.h"

#include "../../host/src/jkqtplotter/ChartRenderer.h"

#include <QDateTime>
#include <QImage>
#include <gtest/gtest.h>

namespace {

// A plotter whose datastore already holds one x and one y column. The members x and y are the
// column indexes, which graphs made outside addLine need too.
struct TwoColumnPlot
{
    JKQTPlotter plotter;
    size_t x = 0, y = 0;

    TwoColumnPlot(const QVector<double>& xs, const QVector<double>& ys)
    {
        x = plotter.getDatastore()->addCopiedColumn(xs, QStringLiteral("X"));
        y = plotter.getDatastore()->addCopiedColumn(ys, QStringLiteral("Y"));
    }
    // The columns are set before the graph is added. The plotter is passed as parent and the tests
    // never delete the returned pointer.
    JKQTPXYLineGraph* addLine(const QString& title)
    {
        auto* g = new JKQTPXYLineGraph(&plotter);
        g->setXColumn(x);
        g->setYColumn(y);
        g->setTitle(title);
        plotter.getPlotter()->addGraphOnTop(g);
        return g;
    }
};

} // namespace

TEST(ChartFacade, DatastoreKeepsCopiedColumnsUnderRepeatedNames)
{
    JKQTPDatastore store;
    QVector<double> values{1, 2, 3};
    const size_t a = store.addCopiedColumn(values, QStringLiteral("Дата"));
    values[0] = 99;  // copied: a later change of the source does not reach the column
    // A repeated name makes a new column instead of replacing the first. The index identifies a
    // column, the name is only a label.
    const size_t b = store.addCopiedColumn(values, QStringLiteral("Дата"));
    const size_t c = store.addCopiedColumn({}, QString());
    EXPECT_EQ(store.getColumnCount(), 3u);
    EXPECT_NE(a, b);
    EXPECT_EQ(store.getColumn(a), (QVector<double>{1, 2, 3}));
    EXPECT_EQ(store.getColumn(b), (QVector<double>{99, 2, 3}));
    EXPECT_EQ(store.getColumnName(b), QStringLiteral("Дата"));
    EXPECT_TRUE(store.getColumnName(c).isEmpty());
    // An index that was never given out yields an empty column, not a failure.
    EXPECT_TRUE(store.getColumn(17).isEmpty());
}

TEST(ChartFacade, GraphsKeepAddingOrderAndGetDefaultColoursInTurn)
{
    TwoColumnPlot plot({0, 1}, {0, 1});
    JKQTPXYLineGraph* first = plot.addLine(QStringLiteral("a"));
    auto* labels = new JKQTPXYGraphLabels(LabelContentsYValue, &plot.plotter);
    labels->setXColumn(plot.x);
    labels->setYColumn(plot.y);
    plot.plotter.getPlotter()->addGraphOnTop(labels);
    JKQTPXYLineGraph* third = plot.addLine(QStringLiteral("c"));
    JKQTBasePlotter* base = plot.plotter.getPlotter();
    ASSERT_EQ(base->getGraphCount(), 3);
    EXPECT_STREQ(base->getGraph(0)->graphClassName(), "JKQTPXYLineGraph");
    EXPECT_STREQ(base->getGraph(1)->graphClassName(), "JKQTPXYGraphLabels");
    EXPECT_EQ(base->getGraph(2), third);
    EXPECT_TRUE(first->getColor().isValid());
    // Colours are given out as graphs are added, and the labels take a turn like the lines do.
    EXPECT_NE(first->getColor(), labels->getColor());

    auto* preset = new JKQTPXYLineGraph(&plot.plotter);
    // A colour set before adding is kept. The default is only for graphs without one.
    preset->setColor(Qt::green);
    base->addGraphOnTop(preset);
    EXPECT_EQ(preset->getColor(), QColor(Qt::green));
}

TEST(ChartFacade, ZoomToFitWidensTheDataSpanAboutItsCentre)
{
    // x spans 1000..3000 over both graphs, y spans -2..6.
    JKQTPlotter plotter;
    JKQTPDatastore* store = plotter.getDatastore();
    const size_t x1 = store->addCopiedColumn({1000, 2000}, "x");
    const size_t y1 = store->addCopiedColumn({-2, 4}, "y");
    const size_t x2 = store->addCopiedColumn({1500, 3000}, "x");
    const size_t y2 = store->addCopiedColumn({0, 6}, "y");
    // The first graph holds the smallest x and y, the second the largest, so fitting only one of
    // them would give a wrong range.
    for (auto cols : {std::make_pair(x1, y1), std::make_pair(x2, y2)}) {
        auto* g = new JKQTPXYLineGraph(&plotter);
        g->setXColumn(cols.first);
        g->setYColumn(cols.second);
        plotter.addGraph(g);
    }
    JKQTBasePlotter* base = plotter.getPlotter();
    // Both ranges differ from the data's, to show that the fit replaces them as drawn while the
    // ranges as set remain.
    base->setX(0, 1);
    base->setY(5, 7);
    // Half of each span is multiplied by 1.05 about its centre. For x that is 1000 * 1.05 = 1050
    // around 2000, for y 4 * 1.05 = 4.2 around 2.
    base->zoomToFit(true, true, false, false, 1.05, 1.05);
    EXPECT_DOUBLE_EQ(base->getXMin(), 2000 - 1050);
    EXPECT_DOUBLE_EQ(base->getXMax(), 2000 + 1050);
    EXPECT_DOUBLE_EQ(base->getYMin(), 2 - 4.2);
    EXPECT_DOUBLE_EQ(base->getYMax(), 2 + 4.2);
    // The ranges as set stay readable.
    EXPECT_EQ(base->getXRangeAsSet(), (JKQTPRange{0, 1}));
    EXPECT_EQ(base->getYRangeAsSet(), (JKQTPRange{5, 7}));
}

TEST(ChartFacade, ZoomToFitGivesASinglePointASpan)
{
    // The span of one point is zero and stays zero under any factor, so the fit has to add a
    // width. At 1.7e12 neighbouring doubles lie about 0.0002 apart, and a much smaller width would
    // be lost.
    TwoColumnPlot plot({1.7e12}, {12.3});
    plot.addLine("p");
    JKQTBasePlotter* base = plot.plotter.getPlotter();
    base->zoomToFit();
    EXPECT_LT(base->getXMin(), 1.7e12);
    EXPECT_GT(base->getXMax(), 1.7e12);
    EXPECT_LT(base->getYMin(), 12.3);
    EXPECT_GT(base->getYMax(), 12.3);
}

// A range set with both ends equal (a series of one measurement) is drawn
// about that value, not left at the canvas' default where the value falls off
// the picture.
TEST(ChartFacade, ARangeOfOneValueIsDrawnAboutIt)
{
    const QSize size(440, 300);
    // A negative value, zero and a very large one, since a width taken only in proportion to the
    // value would fail at zero.
    const struct {
        double x, y;
    } cases[] = {{1000.0, -2.5}, {1.7e12, 0.0}, {-7.0, 12.3}};
    for (const auto& c : cases) {
        TwoColumnPlot plot({c.x}, {c.y});
        plot.addLine("p");
        plot.plotter.setX(c.x, c.x);
        plot.plotter.setY(c.y, c.y);
        const double px = chartPixel(*plot.plotter.getPlotter(), size, Qt::Horizontal, c.x);
        const double py = chartPixel(*plot.plotter.getPlotter(), size, Qt::Vertical, c.y);
        EXPECT_GT(px, 0) << c.x;
        EXPECT_LT(px, size.width()) << c.x;
        EXPECT_GT(py, 0) << c.y;
        EXPECT_LT(py, size.height()) << c.y;
        // The widening is for drawing only: the lower end still reads back as it was set.
        EXPECT_EQ(plot.plotter.getPlotter()->getXMin(), c.x);
    }
}

TEST(ChartFacade, ZoomToFitWithoutGraphsKeepsTheRanges)
{
    JKQTPlotter plotter;
    plotter.setX(3, 4);
    // Without graphs there is no data span to fit, so the range set before stays.
    plotter.getPlotter()->zoomToFit();
    EXPECT_EQ(plotter.getPlotter()->getXMin(), 3);
    EXPECT_EQ(plotter.getPlotter()->getXMax(), 4);
}

TEST(ChartFacade, GrabGivesAnImageOfExactlyTheRequestedSize)
{
    const double day = 86400000.0;
    // The x values are milliseconds since the epoch, as the date axis needs, with three points
    // thirty days apart.
    const double t0 = QDateTime(QDate(2024, 1, 1), QTime(0, 0)).toMSecsSinceEpoch();
    TwoColumnPlot plot({t0, t0 + 30 * day, t0 + 60 * day}, {0, -1.5, -3});
    JKQTPXYLineGraph* line = plot.addLine(QStringLiteral("ДМ\\_1"));
    line->setSymbolType(JKQTPGraphSymbols(55));
    auto* labels = new JKQTPXYGraphLabels(LabelContentsDefaultType(1), &plot.plotter);
    labels->setXColumn(plot.x);
    labels->setYColumn(plot.y);
    plot.plotter.getPlotter()->addGraphOnTop(labels);
    plot.plotter.getXAxis()->setTickLabelType(JKQTPCALabelType(7));
    plot.plotter.getXAxis()->setTickDateTimeFormat(QStringLiteral("MM.yy"));
    plot.plotter.resize(440, 300);
    JKQTBasePlotter* base = plot.plotter.getPlotter();
    base->zoomToFit();

    const QImage image = base->grabPixelImage(QSize(440, 300), false);
    EXPECT_EQ(image.size(), QSize(440, 300));
    EXPECT_EQ(base->getLastGrabSize(), QSize(440, 300));
    // Something was drawn besides the white background.
    bool nonWhite = false;
    // Looks at every third pixel in both directions and stops at the first that is not white.
    for (int y = 0; y < image.height() && !nonWhite; y += 3)
        for (int x = 0; x < image.width() && !nonWhite; x += 3)
            nonWhite = image.pixel(x, y) != qRgb(255, 255, 255);
    EXPECT_TRUE(nonWhite);

    // Without a size the widget's size is used.
    plot.plotter.resize(200, 100);
    EXPECT_EQ(base->grabPixelImage().size(), QSize(200, 100));
}

TEST(ChartFacade, TitlesAndLabelsAsDrawn)
{
    // A backslash before an underscore is an escape in titles and is not drawn.
    EXPECT_EQ(plainChartTitle(QStringLiteral("DM\\_01\\_a")), QStringLiteral("DM_01_a"));
    EXPECT_EQ(plainChartTitle(QStringLiteral("Тренд")), QStringLiteral("Тренд"));
    JKQTPXYGraphLabels labels(LabelContentsYValue);
    // The product may miss 12.3 by a rounding error, which must not show in the label. A whole
    // number gets no decimals.
    EXPECT_EQ(labels.labelText(0, 0.0123 * 1000), QStringLiteral("12.3"));
    EXPECT_EQ(labels.labelText(0, -3), QStringLiteral("-3"));
}

TEST(ChartFacade, ClearGraphsEmptiesThePlot)
{
    TwoColumnPlot plot({0, 1}, {0, 1});
    plot.addLine("a");
    plot.addLine("b");
    plot.plotter.getPlotter()->clearGraphs();
    EXPECT_EQ(plot.plotter.getPlotter()->getGraphCount(), 0);
}

TEST(ChartFacade, AKeyOutsideThePlotTakesRoomBesideItAndHidesNoCurve)
{
    // The plot area's lower and right edges (pixels of the ranges' ends) with
    // the key hidden, inside, under the plot and at its right; under the plot,
    // six long titles in a narrow picture wrap into rows that all stay in it.
    const QSize size(450, 600);
    struct Edges { double bottom, right; };
    // Builds a new plot for each call, so no key setting carries over. With both ranges at 0 to
    // 10, the pixel of y = 0 is the bottom edge and that of x = 10 the right edge.
    const auto edges = [&](bool visible, JKQTPKeyPositions where) {
        TwoColumnPlot plot({0, 10}, {0, 10});
        for (int i = 0; i < 6; ++i)
            plot.addLine(QStringLiteral("Температура начала замерзания %1").arg(i));
        plot.plotter.setX(0, 10);
        plot.plotter.setY(0, 10);
        plot.plotter.getPlotter()->getMainKey()->setVisible(visible);
        plot.plotter.getPlotter()->getMainKey()->setPosition(where);
        const JKQTBasePlotter& base = *plot.plotter.getPlotter();
        return Edges{chartPixel(base, size, Qt::Vertical, 0), chartPixel(base, size, Qt::Horizontal, 10)};
    };
    // The baseline: a hidden key takes no room, whatever its position.
    const Edges none = edges(false, JKQTPKeyOutsideBottomFlags);
    const Edges inside = edges(true, JKQTPKeyInsideTopRightFlags);
    const Edges below = edges(true, JKQTPKeyOutsideBottomFlags);
    const Edges beside = edges(true, JKQTPKeyOutsideRightFlags);
    EXPECT_EQ(inside.bottom, none.bottom);
    EXPECT_EQ(inside.right, none.right);
    // Six rows of one column at the least, each over 10 pixels high, under the plot.
    EXPECT_LT(below.bottom, none.bottom - 60);
    // The key may not squeeze the plot away either: in a picture 600 high the bottom edge has to
    // stay lower than pixel 200.
    EXPECT_GT(below.bottom, size.height() / 3);
    EXPECT_EQ(below.right, none.right);
    // At the right, the key takes over 100 of the 450 pixels of width and leaves the height alone.
    EXPECT_LT(beside.right, none.right - 100);
    EXPECT_EQ(beside.bottom, none.bottom);
}
