// Smoothed plan maps saved as the host saves a drawing and read back by another program (ezdxf):
// every loop of every hatch is a simple polygon, checked with exact arithmetic on the written
// coordinates (no vertex repeated, no two edges that cross or touch), as a GIS reading the drawing
// needs it, and the loops of each hatch, filled even-odd, make a valid polygon (a hole meeting its outer
// loop at two points or more splits it: shapely refuses it). The sites are those where smoothed lines
// ran along the boundary or past each other: a strip 1000 m by 20 m turned 38 degrees over a saddle, a
// curved road 1.6 km long with 1,000 marks (smoothed with 2, 10 and 1,000 points a span), and a
// turned rectangle over two bowls.

#include "contours/LevelMap.h"
#include "support/PlanMapBuild.h"
#include "support/RequiredTools.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>

namespace {

const QString kChecker = QStringLiteral(VELKA_SOURCE_DIR "/tests/contours/hatch_loops_simple.py");

struct Site {
    const char* name;
    PlanLoop outline;   // in the site's own frame, in the quadrant of positive x and y
    double degrees;     // turned about the frame's origin, then moved to `at`
    PlanPoint at;
    std::function<double(double u, double v)> field;   // in the site's own frame
    int marks;
    std::uint32_t seed;
    std::vector<int> pointsPerSpan = {0};   // the smoothing's points a span (0: the dialog's)
};

double bowl(double u, double v, double cu, double cv, double depth, double radius)
{
    return -depth * std::exp(-((u - cu) * (u - cu) + (v - cv) * (v - cv)) / (2 * radius * radius));
}

const PlanLoop kStrip{{0, 0}, {1000, 0}, {1000, 20}, {0, 20}};
const PlanLoop kRectangle{{0, 0}, {110, 0}, {110, 80}, {0, 80}};

// A road 20 m wide whose centre line turns through a quarter circle of radius 1,020 m (1.6 km).
PlanLoop curvedRoad()
{
    PlanLoop road;
    const double sweep = 1600.0 / 1020;
    for (int k = 0; k <= 100; ++k)
        road.push_back({1030 * std::cos(sweep * k / 100) + 100, 1030 * std::sin(sweep * k / 100) + 100});
    for (int k = 100; k >= 0; --k)
        road.push_back({1010 * std::cos(sweep * k / 100) + 100, 1010 * std::sin(sweep * k / 100) + 100});
    return road;
}

const Site kSites[] = {
    {"strip turned 38 degrees over a saddle", kStrip, 38, {412000, 6512000},
     [](double u, double v) { return 14 * ((u - 500) / 500) * ((u - 500) / 500) - 14 * ((v - 10) / 10) * ((v - 10) / 10); },
     400, 7},
    {"strip turned 38 degrees over a saddle, few marks", kStrip, 38, {200, 150},
     [](double u, double v) { return 18 * ((u - 450) / 500) * ((u - 450) / 500) - 18 * ((v - 8) / 10) * ((v - 8) / 10); },
     120, 11},
    {"curved road over a settlement trough and a tilt", curvedRoad(), 0, {0, 0},
     [](double u, double v) {
         const double along = std::atan2(v - 100, u - 100), across = std::hypot(u - 100, v - 100) - 1020;
         return -6 * std::exp(-std::pow((along - 0.9) / 0.12, 2)) + 2 * along + 0.3 * across;
     },
     1000, 5, {0, 2, 1000}},
    {"rectangle turned 17 degrees over two bowls", kRectangle, 17, {200, 150},
     [](double u, double v) { return 2 + bowl(u, v, 30, 30, 19, 12) + bowl(u, v, 85, 50, 23, 15); }, 150, 23},
};

PlanPoint placed(const Site& site, PlanPoint p)
{
    const PlanPoint t = turnedPoint(p, {0, 0}, site.degrees);
    return {t.x + site.at.x, t.y + site.at.y};
}

class HatchLoopsInTheSavedDrawing : public PlanMapTest {};

TEST_P(HatchLoopsInTheSavedDrawing, EveryLoopIsASimplePolygon)
{
    const int method = GetParam();
    QTemporaryDir dir;
    for (const Site& site : kSites) {
        SCOPED_TRACE(site.name);
        NcGePoint3dArray marks;
        for (const PlanPoint& at : placesInside(site.outline, site.marks, site.seed)) {
            const PlanPoint p = placed(site, at);
            marks.append(NcGePoint3d(p.x, p.y, site.field(at.x, at.y)));
        }
        PlanLoop outline;
        for (const PlanPoint& p : site.outline)
            outline.push_back(placed(site, p));
        for (const int perSpan : site.pointsPerSpan) {
            SCOPED_TRACE(testing::Message() << "points a span " << perSpan);
            const QString file = dir.filePath(QStringLiteral("map.dxf"));
            const BuiltMap map = buildPlanMap(marks, LevelMap::Deformation, method, outline, QString(), true, file, perSpan);
            ASSERT_FALSE(map.hatches.empty());

            QProcess python;
            python.start(QStringLiteral("/usr/bin/python3"), {kChecker, file});
            ASSERT_TRUE(python.waitForFinished(300000));
            const QString error = QString::fromUtf8(python.readAllStandardError());
            if (python.exitCode() != 0 && error.contains("No module named"))
                VELKA_SKIP_OR_FAIL("python3-ezdxf is not installed");
            ASSERT_EQ(python.exitCode(), 0) << error.toStdString();
            const QString read = QString::fromUtf8(python.readAllStandardOutput());
            EXPECT_TRUE(read.startsWith(QStringLiteral("hatches %1 ").arg(map.hatches.size()))) << read.toStdString();
            EXPECT_TRUE(read.contains(QStringLiteral(" faults 0 invalid 0\n"))) << read.toStdString();
            if (error.contains(QStringLiteral("shapely missing")))
                VELKA_SKIP_OR_FAIL("python3-shapely is not installed");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Methods, HatchLoopsInTheSavedDrawing, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& info) { return info.param == 0 ? "Triangulation" : "Idw"; });

} // namespace
