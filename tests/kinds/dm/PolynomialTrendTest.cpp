/*
 * Checks how a polynomial in time is fitted to a series and sampled on a time grid. Points enter
 * through setData as date-times or through setSeries as plain millisecond x values; fit returns
 * coefficients by rising power, which valueAt and meanSquaredResidual take. An empty coefficient
 * vector stands for a fit that could not be made, and the cases follow it to a value of 0, or to
 * NaN for a residual without points.
 */
#include "kinds/dm/PolynomialTrend.h"

#include "support/ScopedTimeZone.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

QDateTime midnight(int y, int m, int d)
{
    return QDateTime(QDate(y, m, d), QTime(0, 0));
}

} // namespace

TEST(PolynomialTrend, ThreeCollinearPointsGiveTheirLineWithNoResidual)
{
    // 100 m falling by 1 mm per 10 days.
    PolynomialTrend trend;
    trend.setData({{midnight(2024, 1, 1), 100.000}, {midnight(2024, 1, 11), 99.999}, {midnight(2024, 1, 21), 99.998}});
    const Eigen::VectorXd c = trend.fit(1);
    ASSERT_EQ(c.size(), 2);
    // Since x is in milliseconds, the slope is only about -1.16e-12, so the tolerance has to lie
    // far below that to tell it from zero.
    const double perMs = -0.001 / (10 * 86400000.0);
    EXPECT_NEAR(c(1), perMs, 1e-15);
    EXPECT_NEAR(trend.meanSquaredResidual(c), 0.0, 1e-12);
    const double t = static_cast<double>(midnight(2024, 1, 31).toMSecsSinceEpoch());
    EXPECT_NEAR(PolynomialTrend::valueAt(c, t), 99.997, 1e-6);
}

TEST(PolynomialTrend, FitNeedsMorePointsThanTheDegree)
{
    PolynomialTrend trend;
    trend.setSeries({{0, 1.0}, {1000, 3.0}});
    const Eigen::VectorXd line = trend.fit(1);
    ASSERT_EQ(line.size(), 2);
    EXPECT_NEAR(line(0), 1.0, 1e-12);
    EXPECT_NEAR(line(1), 0.002, 1e-12);
    // Two points cannot fix three coefficients, so the result is empty, and valueAt reads an empty
    // vector as 0.
    EXPECT_EQ(trend.fit(2).size(), 0);
    EXPECT_EQ(PolynomialTrend::valueAt(trend.fit(2), 5.0), 0.0);
}

TEST(PolynomialTrend, AnEmptySeriesKeepsThePreviousOne)
{
    PolynomialTrend trend;
    trend.setSeries({{0, 1.0}, {10, 2.0}, {20, 3.0}});
    trend.setSeries({});
    EXPECT_EQ(trend.xValues().size(), 3);
    EXPECT_EQ(trend.fit(1).size(), 2);
}

TEST(PolynomialTrend, WithoutPointsTheResidualIsNotANumber)
{
    PolynomialTrend trend;
    EXPECT_TRUE(std::isnan(trend.meanSquaredResidual(Eigen::VectorXd())));
    EXPECT_TRUE(trend.chooseBestDegree());
    EXPECT_EQ(trend.bestDegree(), 0);
    EXPECT_EQ(trend.bestCoefficients().size(), 0);
}

TEST(PolynomialTrend, EvaluateOverThirtyDaysGivesAHundredWholeSteps)
{
    PolynomialTrend trend;
    // These x values lie at the epoch, far from the 2024 grid: only the keys are checked here, not
    // the fitted values.
    trend.setSeries({{0, 1.0}, {1000, 2.0}, {2000, 3.0}});
    const QDateTime from = midnight(2024, 4, 1), to = midnight(2024, 5, 1);
    const QMap<QDateTime, double> grid = trend.evaluate(1, from, to, 100);
    ASSERT_EQ(grid.size(), 100);
    EXPECT_EQ(grid.firstKey(), from);
    // 30 days are 2592000000 ms, so one of 100 steps is 25920000 ms; the end itself is left out of
    // the grid.
    EXPECT_EQ(grid.lastKey().msecsTo(to), 25920000);
    const QList<QDateTime> keys = grid.keys();
    for (int i = 1; i < keys.size(); ++i)
        ASSERT_EQ(keys[i - 1].msecsTo(keys[i]), 25920000);
    // The grid is made of local times.
    EXPECT_EQ(grid.firstKey().timeSpec(), Qt::LocalTime);
}

TEST(PolynomialTrend, EvaluateRangeEdges)
{
    PolynomialTrend trend;
    trend.setSeries({{0, 1.0}, {1000, 2.0}, {2000, 3.0}});
    const QDateTime t = midnight(2024, 4, 1);
    struct Case { const char* what; QDateTime from, to; int steps; int points; };
    // The step is in whole milliseconds: 1010 / 100 gives 10, so offsets 0 to 1000 make 101
    // points, while 50 / 100 gives 0 and leaves just the start.
    const Case cases[] = {
        {"from equal to to", t, t, 100, 0},
        {"from after to", t.addDays(1), t, 100, 0},
        {"a range not a multiple of the steps", t, t.addMSecs(1010), 100, 101},
        {"a range shorter than the steps ends with one point", t, t.addMSecs(50), 100, 1},
    };
    for (const Case& c : cases) {
        const QMap<QDateTime, double> grid = trend.evaluate(1, c.from, c.to, c.steps);
        EXPECT_EQ(grid.size(), c.points) << c.what;
        if (c.points > 0) {
            EXPECT_EQ(grid.firstKey(), c.from) << c.what;
        }
    }
}

TEST(PolynomialTrend, EvaluateWithTooFewPointsGivesZeros)
{
    PolynomialTrend trend;
    trend.setSeries({{0, 5.0}});
    const QMap<QDateTime, double> grid = trend.evaluate(1, midnight(2024, 1, 1), midnight(2024, 1, 2), 4);
    ASSERT_EQ(grid.size(), 4);
    for (double v : grid)
        EXPECT_EQ(v, 0.0);
}

TEST(PolynomialTrend, BestDegreeWinsOnlyWhenStrictlySmaller)
{
    // A constant series: every degree fits it exactly, so degree 0 stays.
    PolynomialTrend flat;
    flat.setSeries({{0, 2.0}, {1, 2.0}, {2, 2.0}, {3, 2.0}});
    flat.chooseBestDegree();
    EXPECT_EQ(flat.bestDegree(), 0);
    ASSERT_EQ(flat.bestCoefficients().size(), 1);
    EXPECT_DOUBLE_EQ(flat.bestCoefficients()(0), 2.0);

    // A parabola is best fitted from degree 2 on.
    PolynomialTrend parabola;
    parabola.setSeries({{0, 0.0}, {1, 1.0}, {2, 4.0}, {3, 9.0}, {4, 16.0}});
    parabola.chooseBestDegree();
    // Higher degrees pass through these points too, and rounding may favour one of them, so only
    // the lower bound is fixed.
    EXPECT_GE(parabola.bestDegree(), 2);
    EXPECT_NEAR(parabola.meanSquaredResidual(parabola.bestCoefficients()), 0.0, 1e-9);
}

TEST(PolynomialTrend, LocalMidnightsAcrossADaylightSavingChange)
{
    // Set before the midnights are built, because their epoch milliseconds depend on the local
    // zone.
    velkatest::ScopedTimeZone zone("Europe/Berlin");
    PolynomialTrend trend;
    trend.setData({{midnight(2024, 3, 30), 1.0}, {midnight(2024, 3, 31), 2.0}, {midnight(2024, 4, 1), 3.0}});
    ASSERT_EQ(trend.xValues().size(), 3);
    EXPECT_EQ(trend.xValues()[1] - trend.xValues()[0], 86400000.0);
    // Berlin moves to summer time on 31 March 2024, so that day lasts 23 hours, or 82800000 ms.
    EXPECT_EQ(trend.xValues()[2] - trend.xValues()[1], 86400000.0 - 3600000.0);
}
