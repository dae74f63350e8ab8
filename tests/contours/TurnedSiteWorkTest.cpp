// The work of a map does not depend on the way its site is turned: the samples on the boundary, the
// nodes of the inverse-distance grid and the triangles are as many for a site along the axes as for
// the same site (and the same marks) turned, up to the rounding of the turned coordinates. Narrow
// sites along an axis once cost tens of times what the same site turned cost.

#include "contours/TinSurface.h"
#include "support/PlanMapBuild.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace {

struct Site {
    const char* name;
    PlanLoop outline;
    int marks;
};

const Site kSites[] = {
    {"corridor 500 m by 1 m", {{0, 0}, {500, 0}, {500, 1}, {0, 1}}, 250},
    {"strip 120 m by 4 m", {{0, 0}, {120, 0}, {120, 4}, {0, 4}}, 120},
    {"L", {{0, 0}, {100, 0}, {100, 40}, {50, 40}, {50, 80}, {0, 80}}, 200},
};

struct Work {
    int samples = 0;
    int nodes = 0;
    int triangles = 0;
};

// The surface as the iso-contour dialog builds it (method 0 triangulation, 1 inverse-distance grid
// with its defaults), counting what it works on.
Work workOf(const NcGePoint3dArray& marks, const NcGePoint3dArray& outline, int method)
{
    Work work;
    TinSurface s;
    s.setPoints(marks);
    s.setBoundary(outline, false);
    if (method == 1) {
        NcGePoint3dArray all = s.loadedPoints;
        const NcGePoint3dArray grid = s.interpolationGrid(2, 15);
        work.nodes = grid.length();
        for (const NcGePoint3d& node : grid)
            all.append(node);
        s.setPoints(all);
        s.addBoundarySamples();
        work.samples = s.points.length() - all.length();
    } else {
        work.samples = s.points.length() - marks.length();
    }
    s.prepareVertices();
    EXPECT_TRUE(s.triangulateVertices());
    s.useTrimmedTriangles();
    work.triangles = s.triangleCount;
    return work;
}

NcGePoint3dArray turnedMarks(const Site& site, double degrees)
{
    NcGePoint3dArray marks;
    for (const PlanPoint& at : placesInside(site.outline, site.marks, 7)) {
        const PlanPoint p = turnedPoint(at, {0, 0}, degrees);
        marks.append(NcGePoint3d(p.x + 5000, p.y + 3000, 10 * std::sin(at.x / 37) + at.y / 3));
    }
    return marks;
}

NcGePoint3dArray turnedOutline(const Site& site, double degrees)
{
    NcGePoint3dArray outline;
    for (const PlanPoint& p : turnedLoop(site.outline, {0, 0}, degrees))
        outline.append(NcGePoint3d(p.x + 5000, p.y + 3000, 0));
    return outline;
}

// Equal within a hundredth and a few for the rounding.
void expectAlike(int along, int turned, const char* what)
{
    EXPECT_LE(std::abs(turned - along), 3 + along / 100) << what << ": " << along << " along the axes, " << turned << " turned";
}

TEST(TurnedSiteWork, SamplesNodesAndTrianglesAreAsManyWhicheverWayTheSiteIsTurned)
{
    for (const Site& site : kSites)
        for (int method : {0, 1}) {
            const Work along = workOf(turnedMarks(site, 0), turnedOutline(site, 0), method);
            EXPECT_GT(along.samples, 0) << site.name;
            for (double degrees : {23.0, 90.0, 137.0}) {
                SCOPED_TRACE(std::string(site.name) + (method == 0 ? ", triangulation" : ", inverse distances") + ", turned "
                             + std::to_string(int(degrees)) + "°");
                const Work turned = workOf(turnedMarks(site, degrees), turnedOutline(site, degrees), method);
                expectAlike(along.samples, turned.samples, "samples on the boundary");
                expectAlike(along.nodes, turned.nodes, "grid nodes");
                expectAlike(along.triangles, turned.triangles, "triangles");
            }
        }
}

} // namespace
