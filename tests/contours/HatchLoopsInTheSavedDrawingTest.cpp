// Plan maps saved as the host saves a drawing and read back by another program (ezdxf): every loop of
// every hatch is a simple polygon, checked with exact arithmetic on the written coordinates (no vertex
// repeated, no two edges that cross or touch), as a GIS reading the drawing needs it; the loops of
// each hatch, filled even-odd, make a valid polygon (a hole meeting its outer loop at two points or
// more splits it: shapely refuses it); the hatches cover the outline (less than 1e-4 m² left white,
// measured with shapely); and no iso-line has a segment of no length. The sites are those where lines
// ran along the boundary or past each other, or where the boundary narrows: a strip 1000 m by 20 m
// turned 38 degrees over a saddle, a curved road 1.6 km long with 1,000 marks (smoothed with 2, 10
// and 1,000 points a span), a turned rectangle over two bowls, two 50 m squares joined by a neck 5 or
// 10 cm wide turned 52 or 7 degrees near the origin and 5 km, 512 km and 6,712 km from it, a strip
// 1 m by 2 km, and a site whose outline has arcs bulging out and in; the later ones with smoothing
// off, at 10 and at 1,000 points a span, and with the segments split.

#include "contours/LevelMap.h"
#include "core/PolylineOutline.h"
#include "support/OutsideProgramWait.h"
#include "support/PlanMapBuild.h"
#include "support/RequiredTools.h"

#include "nrxdbgate/NcDbCurves.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>

namespace {

const QString kChecker = QStringLiteral(VELKA_SOURCE_DIR "/tests/contours/hatch_loops_simple.py");

// How the lines are drawn: smoothed with that many points a span (0: the dialog's), split.
struct Variant {
    bool smoothed;
    int pointsPerSpan;
    bool split;
};

const std::vector<Variant> kEveryVariant{{false, 0, false}, {true, 10, false}, {true, 1000, false}, {true, 10, true}};

struct Site {
    std::string name;
    PlanLoop outline;   // in the site's own frame, in the quadrant of positive x and y
    double degrees;     // turned about the frame's origin, then moved to `at`
    PlanPoint at;
    std::function<double(double u, double v)> field;   // in the site's own frame
    int marks;
    std::uint32_t seed;
    std::vector<Variant> variants = {{true, 0, false}};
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

// Two 50 m squares joined by a neck 6 m long along their middle.
PlanLoop neck(double width)
{
    const double h = width / 2;
    return {{0, 0}, {50, 0}, {50, 25 - h}, {56, 25 - h}, {56, 0}, {106, 0}, {106, 50}, {56, 50}, {56, 25 + h}, {50, 25 + h}, {50, 50}, {0, 50}};
}

// An 80 m by 50 m site whose sides are arcs, the lower and the left bulging in, the others out, as
// the map takes the polyline (its arcs followed by chords); drawn counter-clockwise or clockwise.
PlanLoop arcs(bool clockwise)
{
    NcDbPolyline polyline;
    const double corners[4][3] = {{0, 20, -0.25}, {80, 20, 0.2}, {80, 70, 0.3}, {0, 70, -0.2}};
    for (unsigned k = 0; k < 4; ++k) {
        const unsigned at = clockwise ? 3 - k : k;
        // Drawn the other way round, each arc keeps its side: its bulge moves to the vertex before and
        // changes its sign.
        const double bulge = clockwise ? -corners[(at + 3) % 4][2] : corners[at][2];
        polyline.addVertexAt(k, NcGePoint2d(corners[at][0], corners[at][1]), bulge);
    }
    polyline.setClosed(true);
    PlanLoop loop;
    for (const NcGePoint3d& p : polylineOutline(polyline).points)
        loop.push_back({p.x, p.y});
    return loop;
}

std::vector<Site> sites()
{
    std::vector<Site> all{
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
         1000, 5, {{true, 0, false}, {true, 2, false}, {true, 1000, false}}},
        {"rectangle turned 17 degrees over two bowls", kRectangle, 17, {200, 150},
         [](double u, double v) { return 2 + bowl(u, v, 30, 30, 19, 12) + bowl(u, v, 85, 50, 23, 15); }, 150, 23},
        {"strip 1 m by 2 km turned 23 degrees over waves", {{0, 0}, {2000, 0}, {2000, 1}, {0, 1}}, 23, {512000, 6712000},
         [](double u, double v) { return 12 * std::sin(u / 70) + 6 * ((u - 1000) / 1000) + 2 * (v - 0.5); }, 400, 31, kEveryVariant},
    };
    // Every band between the squares' values crosses the neck.
    auto tilt = [](double u, double v) { return -24 + 48 * u / 106 + 3 * std::sin(v / 9); };
    const PlanPoint origins[] = {{0, 0}, {5000, 5000}, {512000, 512000}, {6712000, 6712000}};
    for (int k = 0; k < 4; ++k)
        for (const double width : {0.05, 0.10}) {
            const double degrees = (k + int(width > 0.06)) % 2 ? 7 : 52;
            all.push_back({"neck " + std::to_string(int(std::lround(width * 100))) + " cm wide turned " + std::to_string(int(degrees))
                               + " degrees " + std::to_string(int(origins[k].x / 1000)) + " km from the origin",
                           neck(width), degrees, origins[k], tilt, 80, std::uint32_t(41 + k), kEveryVariant});
        }
    for (const bool clockwise : {false, true})
        all.push_back({std::string("arcs bulging out and in, drawn ") + (clockwise ? "clockwise" : "counter-clockwise"), arcs(clockwise), 30,
                       {700000, 5500000}, [](double u, double v) { return 4 + bowl(u, v, 25, 45, 22, 14) - 0.2 * v; }, 150, 53, kEveryVariant});
    return all;
}

PlanPoint placed(const Site& site, PlanPoint p)
{
    const PlanPoint t = turnedPoint(p, {0, 0}, site.degrees);
    return {t.x + site.at.x, t.y + site.at.y};
}

class HatchLoopsInTheSavedDrawing : public PlanMapTest {};

TEST_P(HatchLoopsInTheSavedDrawing, EveryLoopIsASimplePolygonAndTheOutlineIsCovered)
{
    const int method = GetParam();
    QTemporaryDir dir;
    // Every map is saved to a file of its own; the checker then reads them all in one run.
    struct Saved {
        std::string what;
        std::size_t hatches;
    };
    std::vector<Saved> saved;
    QStringList arguments{kChecker};
    for (const Site& site : sites()) {
        SCOPED_TRACE(site.name);
        NcGePoint3dArray marks;
        for (const PlanPoint& at : placesInside(site.outline, site.marks, site.seed)) {
            const PlanPoint p = placed(site, at);
            marks.append(NcGePoint3d(p.x, p.y, site.field(at.x, at.y)));
        }
        PlanLoop outline;
        const QString outlineFile = dir.filePath(QStringLiteral("outline%1.txt").arg(saved.size()));
        QFile written(outlineFile);
        ASSERT_TRUE(written.open(QIODevice::WriteOnly));
        for (const PlanPoint& p : site.outline) {
            outline.push_back(placed(site, p));
            written.write(QStringLiteral("%1 %2\n").arg(outline.back().x, 0, 'g', 17).arg(outline.back().y, 0, 'g', 17).toLatin1());
        }
        written.close();
        arguments << QStringLiteral("--outline") << outlineFile;
        for (const Variant& variant : site.variants) {
            const std::string what = site.name + (variant.smoothed ? ", smoothed, points a span " + std::to_string(variant.pointsPerSpan) : ", not smoothed")
                                     + (variant.split ? ", split" : "");
            SCOPED_TRACE(what);
            const QString file = dir.filePath(QStringLiteral("map%1.dxf").arg(saved.size()));
            const BuiltMap map = buildPlanMap(marks, LevelMap::Deformation, method, outline, QString(), variant.smoothed, file,
                                              variant.pointsPerSpan, variant.split);
            ASSERT_FALSE(map.hatches.empty());
            saved.push_back({what, map.hatches.size()});
            arguments << file;
        }
    }

    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), arguments);
    ASSERT_TRUE(python.waitForFinished(kOutsideProgramMs));
    const QString error = QString::fromUtf8(python.readAllStandardError());
    if (python.exitCode() != 0 && error.contains("No module named"))
        VELKA_SKIP_OR_FAIL("python3-ezdxf is not installed");
    ASSERT_EQ(python.exitCode(), 0) << error.toStdString();
    if (error.contains(QStringLiteral("shapely missing")))
        VELKA_SKIP_OR_FAIL("python3-shapely is not installed");
    // Each drawing's line, then the lines of its faults.
    const QStringList read = QString::fromUtf8(python.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    std::size_t k = 0;
    for (int line = 0; line < read.size(); ++line) {
        if (!read[line].startsWith(QStringLiteral("hatches ")))
            continue;
        ASSERT_LT(k, saved.size()) << read[line].toStdString();
        SCOPED_TRACE(saved[k].what);
        QString said = read[line];
        for (int fault = line + 1; fault < read.size() && !read[fault].startsWith(QStringLiteral("hatches ")); ++fault)
            said += QLatin1Char('\n') + read[fault];
        EXPECT_TRUE(said.startsWith(QStringLiteral("hatches %1 ").arg(saved[k].hatches))) << said.toStdString();
        EXPECT_TRUE(said.contains(QStringLiteral(" faults 0 invalid 0 zero-length 0 white "))) << said.toStdString();
        const QRegularExpressionMatch white = QRegularExpression(QStringLiteral(" white ([0-9.e+-]+)$")).match(read[line]);
        ASSERT_TRUE(white.hasMatch()) << said.toStdString();
        EXPECT_LT(white.captured(1).toDouble(), 1e-4) << said.toStdString();
        ++k;
    }
    EXPECT_EQ(saved.size(), k);
}

INSTANTIATE_TEST_SUITE_P(Methods, HatchLoopsInTheSavedDrawing, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& info) { return info.param == 0 ? "Triangulation" : "Idw"; });

} // namespace
