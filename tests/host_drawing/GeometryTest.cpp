/*
 * Checks the matrices, segments, rays, arcs, light polylines and colours by calling them directly
 * and comparing the results with values worked out by hand, without reading or painting a drawing.
 * The tests build their own objects and share nothing, so they can run in any order. Within a test
 * the order matters: the polyline cases change one polyline step by step, and output variables are
 * used again from check to check.
 */
#include "DrawingFixture.h"

#include <array>
#include <cmath>
#include <vector>

TEST(Geometry, MatricesTranslateScaleTurnAndDescribeCoordinateSystems)
{
    const NcGePoint3d p(2, 1, 0);
    EXPECT_TRUE((NcGeMatrix3d::translation(NcGeVector3d(1, 2, 3)) * p).isEqualTo(NcGePoint3d(3, 3, 3)));
    EXPECT_TRUE((NcGeMatrix3d::scaling(2, NcGePoint3d(1, 1, 0)) * p).isEqualTo(NcGePoint3d(3, 1, 0)));
    // The offset of p from the centre (1, 1) is (1, 0); a quarter turn makes it (0, 1), so p lands
    // on (1, 2). The tolerance is needed because the cosine of M_PI / 2 is not exactly zero in
    // doubles.
    const NcGePoint3d r = NcGeMatrix3d::rotation(M_PI / 2, NcGeVector3d::kZAxis, NcGePoint3d(1, 1, 0)) * p;
    EXPECT_TRUE(r.isEqualTo(NcGePoint3d(1, 2, 0), NcGeTol(1e-12, 1e-12)));

    NcGeMatrix3d ucs;
    // The axes are made unit length and perpendicular, turned 45 degrees from the world's, which
    // is why the angle read back is M_PI / 4.
    const NcGeVector3d x = NcGeVector3d(1, 1, 0).normal(), y = NcGeVector3d(-1, 1, 0).normal();
    ucs.setCoordSystem(NcGePoint3d(10, 0, 0), x, y, NcGeVector3d::kZAxis);
    NcGePoint3d o;
    NcGeVector3d xa, ya, za;
    ucs.getCoordSystem(o, xa, ya, za);
    EXPECT_NEAR(M_PI / 4, std::atan2(xa.y, xa.x), 1e-12);
    EXPECT_TRUE((ucs.inverse() * (ucs * p)).isEqualTo(p));

    // A tilted normal with no zero component, so that no axis of the plane's system coincides with
    // a world axis by chance.
    const NcGeVector3d n = NcGeVector3d(0.2, -0.3, 1).normal();
    const NcGeMatrix3d w2p = NcGeMatrix3d::worldToPlane(n);
    EXPECT_TRUE((w2p * n).isEqualTo(NcGeVector3d::kZAxis, NcGeTol(1e-12, 1e-12)));
    EXPECT_TRUE((w2p.inverse() * (w2p * p)).isEqualTo(p));
    EXPECT_TRUE(NcGeMatrix3d::worldToPlane(NcGeVector3d::kZAxis).isEqualTo(NcGeMatrix3d::kIdentity));
}

TEST(Geometry, SegmentsAndRaysIntersectWithinTheirExtent)
{
    const NcGeLineSeg2d a(NcGePoint2d(0, 0), NcGePoint2d(10, 0));
    const NcGeLineSeg2d b(NcGePoint2d(5, -5), NcGePoint2d(5, 5));
    NcGePoint2d at;
    ASSERT_TRUE(a.intersectWith(b, at));
    EXPECT_TRUE(at.isEqualTo(NcGePoint2d(5, 0)));
    // The line through a would be crossed at (11, 0), but a ends at x = 10: extensions do not
    // count.
    EXPECT_FALSE(a.intersectWith(NcGeLineSeg2d(NcGePoint2d(11, -1), NcGePoint2d(11, 1)), at));
    EXPECT_FALSE(a.intersectWith(NcGeLineSeg2d(NcGePoint2d(0, 1), NcGePoint2d(10, 1)), at));   // parallel

    // The direction is not of unit length, and the ray still passes through (5, 5).
    const NcGeRay2d ray(NcGePoint2d(1, 1), NcGeVector2d(100, 100));
    EXPECT_TRUE(ray.intersectWith(NcGeLineSeg2d(NcGePoint2d(5, 0), NcGePoint2d(5, 10)), at));
    EXPECT_TRUE(at.isEqualTo(NcGePoint2d(5, 5)));
    // The ray's line carried backwards would meet this segment at (0, 0), before the start at (1,
    // 1).
    EXPECT_FALSE(ray.intersectWith(NcGeLineSeg2d(NcGePoint2d(0, -5), NcGePoint2d(0, 10)), at));   // behind it

    EXPECT_TRUE(a.isOn(NcGePoint2d(3, 0), McGeContext::gTol));
    EXPECT_FALSE(a.isOn(NcGePoint2d(3, 1e-6), McGeContext::gTol));
    EXPECT_FALSE(a.isOn(NcGePoint2d(12, 0), McGeContext::gTol));
    // Past its end, the distance is measured to the segment's end point, 12 - 10 = 2, not to the
    // line, where it would be 0.
    EXPECT_DOUBLE_EQ(2.0, a.distanceTo(NcGePoint2d(12, 0)));

    McGeVector2d v(1, 0);
    v.rotateBy(M_PI / 2);
    EXPECT_NEAR(0, v.x, 1e-15);
    EXPECT_NEAR(1, v.y, 1e-15);
}

TEST(Geometry, CurvesGiveParametersAndPoints)
{
    const NcGeLineSeg3d seg(NcGePoint3d(0, 0, 0), NcGePoint3d(4, 0, 0));
    // The parameter of a segment is the fraction of its length, 1 / 4, not the distance from its
    // start.
    EXPECT_DOUBLE_EQ(0.25, seg.paramOf(NcGePoint3d(1, 0, 0)));
    const NcGeCircArc3d arc(NcGePoint3d(0, 0, 0), NcGeVector3d::kZAxis, NcGeVector3d::kXAxis, 2, 0, M_PI);
    // The parameter of an arc is the angle from its reference axis, here X, so (0, 2) is at a
    // quarter turn.
    EXPECT_NEAR(M_PI / 2, arc.paramOf(NcGePoint3d(0, 2, 0)), 1e-12);
    EXPECT_TRUE(arc.evalPoint(M_PI).isEqualTo(NcGePoint3d(-2, 0, 0), NcGeTol(1e-12, 1e-12)));
}

TEST(LightPolyline, ParameterIsVertexIndexPlusFraction)
{
    NcDbPolyline pl;
    pl.addVertexAt(0, NcGePoint2d(10, 0));
    pl.addVertexAt(0, NcGePoint2d(0, 0));   // index 0 prepends
    // Index 2 equals the count of vertices, so this appends; the order is now (0, 0), (10, 0),
    // (10, 10).
    pl.addVertexAt(2, NcGePoint2d(10, 10));
    ASSERT_EQ(3u, pl.numVerts());
    NcGePoint2d first;
    pl.getPointAt(0, first);
    EXPECT_TRUE(first.isEqualTo(NcGePoint2d(0, 0)));

    double start = -1, end = -1;
    pl.getStartParam(start);
    pl.getEndParam(end);
    EXPECT_EQ(0, start);
    EXPECT_EQ(2, end);
    NcGePoint3d p;
    // 1.5 is halfway along the segment from vertex 1 to vertex 2, (10, 0) to (10, 10). The
    // distance there is 10 + 5 = 15.
    ASSERT_EQ(Nc::eOk, pl.getPointAtParam(1.5, p));
    EXPECT_TRUE(p.isEqualTo(NcGePoint3d(10, 5, 0)));
    double param = 0, dist = 0;
    ASSERT_EQ(Nc::eOk, pl.getParamAtPoint(NcGePoint3d(5, 0, 0), param));
    EXPECT_NEAR(0.5, param, 1e-12);
    ASSERT_EQ(Nc::eOk, pl.getDistAtParam(1.5, dist));
    EXPECT_NEAR(15, dist, 1e-12);
    ASSERT_EQ(Nc::eOk, pl.getDistAtPoint(NcGePoint3d(10, 10, 0), dist));
    EXPECT_NEAR(20, dist, 1e-12);
    // The closest point never extends the polyline.
    pl.getClosestPointTo(NcGePoint3d(-5, 0, 0), p);
    EXPECT_TRUE(p.isEqualTo(NcGePoint3d(0, 0, 0)));

    // Open: the closing segment does not exist. Closed: parameters run to n.
    EXPECT_EQ(NcDb::kLine, pl.segType(1));
    EXPECT_NE(NcDb::kLine, pl.segType(2));
    EXPECT_NE(NcDb::kArc, pl.segType(2));
    pl.setClosed(true);
    pl.getEndParam(end);
    EXPECT_EQ(3, end);
    EXPECT_EQ(NcDb::kLine, pl.segType(2));
    // The closing segment runs from (10, 10) back to (0, 0), so its middle is (5, 5).
    pl.getPointAtParam(2.5, p);
    EXPECT_TRUE(p.isEqualTo(NcGePoint3d(5, 5, 0)));

    // With no vertices there is no closest point: the call must report an error.
    NcDbPolyline empty;
    EXPECT_NE(Nc::eOk, empty.getClosestPointTo(NcGePoint3d(0, 0, 0), p));
}

TEST(LightPolyline, BulgesMakeArcsAndElevationLifts)
{
    NcDbPolyline pl;
    // A bulge is the tangent of a quarter of the arc's angle: 1 is tan 45, hence 180 degrees. The
    // chord from (1, 0) to (-1, 0) is then a diameter, giving radius 1 and length M_PI.
    pl.addVertexAt(0, NcGePoint2d(1, 0), 1.0);   // half circle, counter-clockwise, through (0, 1)
    pl.addVertexAt(1, NcGePoint2d(-1, 0));
    pl.setElevation(3);
    EXPECT_EQ(NcDb::kArc, pl.segType(0));
    NcGePoint3d mid;
    pl.getPointAtParam(0.5, mid);
    EXPECT_TRUE(mid.isEqualTo(NcGePoint3d(0, 1, 3), NcGeTol(1e-9, 1e-9)));
    double dist = 0;
    pl.getDistAtParam(1, dist);
    EXPECT_NEAR(M_PI, dist, 1e-12);
    NcGeCircArc3d arc;
    ASSERT_EQ(Nc::eOk, pl.getArcSegAt(0, arc));
    EXPECT_NEAR(1, arc.radius(), 1e-12);
    NcGePoint3d v;
    pl.getPointAt(1, v);
    EXPECT_TRUE(v.isEqualTo(NcGePoint3d(-1, 0, 3)));
    pl.setConstantWidth(0.5);
    double s = 0, e = 0;
    pl.getWidthsAt(0, s, e);
    EXPECT_EQ(0.5, e);
}

TEST(Colours, PaletteNamesTheFirstSevenIndices)
{
    // Index 0 is left out, so the colour of index i stands at i - 1.
    const std::uint32_t expected[] = {0xFF0000, 0xFFFF00, 0x00FF00, 0x00FFFF, 0x0000FF, 0xFF00FF, 0xFFFFFF};
    for (int i = 1; i <= 7; ++i)
        EXPECT_EQ(expected[i - 1], NcCmColor::lookUpRGB(i)) << i;
    NcCmColor c;
    EXPECT_EQ(256, c.colorIndex());
    c.setColorIndex(3);
    EXPECT_EQ(0, c.red());
    EXPECT_EQ(255, c.green());
    // This true colour is none of the seven above, yet it reports index 1, the red it is near to.
    c.setRGB(250, 10, 10);
    EXPECT_EQ(1, c.colorIndex());
    EXPECT_FALSE(c.setColorIndex(300));
}

// An entity holds its colour packed: every method comes back as it was, a true colour with its
// components and a palette index with its own.
TEST(Colours, PackedColoursComeBackAsTheyWere)
{
    std::vector<NcCmColor> colours = {NcCmColor(), NcCmColor::fromIndex(0), NcCmColor::fromIndex(1),
                                      NcCmColor::fromIndex(255), NcCmColor::fromIndex(256)};
    // The first element spells out its type so that the list's type can be deduced; the others are
    // converted to it.
    for (auto [r, g, b] : {std::array<int, 3>{0, 0, 0}, {255, 255, 255}, {250, 10, 10}, {1, 2, 3}}) {
        colours.emplace_back();
        colours.back().setRGB(std::uint8_t(r), std::uint8_t(g), std::uint8_t(b));
    }
    for (const NcCmColor& c : colours) {
        SCOPED_TRACE(c.packed());
        const NcCmColor back = NcCmColor::fromPacked(c.packed());
        EXPECT_TRUE(back == c);
        EXPECT_EQ(back.colorMethod(), c.colorMethod());
        EXPECT_EQ(back.colorIndex(), c.colorIndex());
        EXPECT_EQ(back.rgb(), c.rgb());
    }
}
