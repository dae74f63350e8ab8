/*
 * Checks how ContourClass turns its points into line string text, and how it stores, rereads,
 * updates and removes itself together with those points. contourOf() builds the input; the text
 * test works in memory, while the others go through the class and then compare the tables by plain
 * SQL on the fixture's connection. The closing vertex belongs to the stored line string only, so
 * point counts and vertex counts differ by one for an open ring.
 */
#include "ProjectFixture.h"

#include "projects/ContourClass.h"
#include "projects/Position.h"
#include "support/ReadFound.h"

#include <QPointF>

namespace {

// Gives every point a distinct, rising param, which lets the tests read rows back in vertex order:
// the third point gets param 2 and dist 20. The contour id keeps its default.
ContourClass contourOf(int positionId, const QString& name, const QVector<QPointF>& vertices)
{
    ContourClass c;
    c.position_id = positionId;
    c.name = name;
    c.points.resize(vertices.size());
    for (int i = 0; i < vertices.size(); ++i) {
        ContourPoint& p = c.points[i];
        p.x = vertices[i].x();
        p.y = vertices[i].y();
        p.param = i;
        p.dist = i * 10;
    }
    return c;
}

} // namespace

TEST(ContourClass, GeometryTextClosesTheRingOnce)
{
    // The ends are compared as rounded text: 0.0004 becomes 0.000 and equals the start, while
    // 0.0006 becomes 0.001 and so gets a closing vertex. A single point is its own start and end,
    // so nothing is added.
    const struct { QVector<QPointF> vertices; const char* expected; } cases[] = {
        {{{10, 20}, {30.5, 20}, {30.5, 40}},
         "LINESTRING(10.000 20.000,30.500 20.000,30.500 40.000,10.000 20.000)"},
        // Already closed to three decimals: no extra vertex.
        {{{0, 0}, {1, 0}, {1, 1}, {0.0004, 0.0001}}, "LINESTRING(0.000 0.000,1.000 0.000,1.000 1.000,0.000 0.000)"},
        {{{0, 0}, {1, 0}, {1, 1}, {0.0006, 0}}, "LINESTRING(0.000 0.000,1.000 0.000,1.000 1.000,0.001 0.000,0.000 0.000)"},
        {{{5, 5}}, "LINESTRING(5.000 5.000)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(contourOf(1, "k", c.vertices).geometryText(), QString::fromLatin1(c.expected));
}

TEST(ContourClass, InsertStoresTheLineStringAndPointsInOneGo)
{
    VELKA_REQUIRE_DB();
    ProjectFixture f;
    ContourClass c = contourOf(1000, QStringLiteral("O'Brien"), {{10, 20}, {30.5, 20}, {30.5, 40}});
    // Stored with four decimals as 0.1235. It still lies between 0 and 2, so ordering by param
    // keeps the vertex order.
    c.points[1].param = 0.123456;
    ASSERT_TRUE(c.insert());
    ASSERT_GT(c.contour_id, 0);
    const QString id = QString::number(c.contour_id);
    EXPECT_EQ(f.db.scalar("select contour_name from contours where contour_id=" + id), "O'Brien");
    EXPECT_EQ(f.db.scalar("select ST_AsText(geom) || ' ' || ST_SRID(geom) from contours where contour_id=" + id),
              "LINESTRING(10 20,30.5 20,30.5 40,10 20) 9999");
    EXPECT_EQ(f.db.rows("select x, y, param, dist from contours_points where contour_id=" + id + " order by param"),
              (QStringList{"10|20|0|0", "30.5|20|0.1235|10", "30.5|40|2|20"}));

    ContourClass loaded;
    loaded.contour_id = c.contour_id;
    ASSERT_TRUE(foundBy(loaded.read()));
    EXPECT_TRUE(loaded.hasGeometry);
    EXPECT_EQ(loaded.name, "O'Brien");
    EXPECT_EQ(loaded.position_id, 1000);
    // Three, although the line string has four vertices: the closing one has no row of its own in
    // contours_points.
    ASSERT_EQ(loaded.points.size(), 3);
    EXPECT_TRUE(loaded.points[0].stored);
    EXPECT_GT(loaded.points[0].point_id, 0);
    EXPECT_EQ(loaded.points[2].y, 40.0);
}

TEST(ContourClass, FailedPointsLeaveNoOrphanRow)
{
    VELKA_REQUIRE_DB();
    ProjectFixture f;
    // The vertex rows cannot be written: the contour row must not stay either.
    f.db.exec("alter table contours_points add constraint no_far_points check (x < 1000)");
    ContourClass c = contourOf(1000, "далёкий", {{0, 0}, {5000, 0}, {0, 10}});
    EXPECT_FALSE(c.insert());
    // The object must not keep the id of a row that was not stored, or it would seem to be saved.
    EXPECT_EQ(c.contour_id, -1);
    EXPECT_EQ(f.db.scalar("select count(*) from contours"), "0");
    // And the connection is usable afterwards.
    ContourClass ok = contourOf(1000, "близкий", {{0, 0}, {5, 0}, {0, 10}});
    // PostgreSQL refuses further commands inside a failed transaction, so this insert shows that
    // the failed one was ended properly.
    EXPECT_TRUE(ok.insert());
}

TEST(ContourClass, UpdateRewritesThePointsAndSaveChoosesUpdateOrInsert)
{
    VELKA_REQUIRE_DB();
    ProjectFixture f;
    ContourClass c = contourOf(1000, "первый", {{0, 0}, {10, 0}, {10, 10}});
    ASSERT_TRUE(c.insert());
    const int firstId = c.contour_id;
    EXPECT_TRUE(foundBy(c.readExistsForPosition()));

    c.name = "переименован";
    // Fewer points than before, so an update that only overwrote or added rows would leave an old
    // third point behind.
    c.points = contourOf(1000, "", {{1, 1}, {2, 2}}).points;
    ASSERT_TRUE(c.save());
    EXPECT_EQ(c.contour_id, firstId);
    ContourClass reread;
    reread.contour_id = firstId;
    ASSERT_TRUE(foundBy(reread.read()));
    EXPECT_EQ(reread.name, "переименован");
    ASSERT_EQ(reread.points.size(), 2);
    EXPECT_EQ(reread.points[1].x, 2.0);
    EXPECT_EQ(f.db.scalar(QStringLiteral("select ST_AsText(geom) from contours where contour_id=%1").arg(firstId)),
              "LINESTRING(1 1,2 2,1 1)");

    // The same contour id under another position: saving stores a new row for its own position.
    c.position_id = 1001;
    // The id exists, but under position 1000. The lookup needs both to match, and its result makes
    // save() insert instead of update.
    EXPECT_FALSE(foundBy(c.readExistsForPosition()));
    ASSERT_TRUE(c.save());
    EXPECT_NE(c.contour_id, firstId);
    EXPECT_EQ(f.db.scalar("select count(*) from contours"), "2");

    ASSERT_TRUE(c.remove());
    EXPECT_EQ(f.db.scalar(QStringLiteral("select count(*) from contours_points where contour_id=%1").arg(c.contour_id)), "0");
}

TEST(ContourClass, ContourWithoutPointsDoesNotLoad)
{
    VELKA_REQUIRE_DB();
    ProjectFixture f;
    // The override lets the test choose id 9 in a column whose values the server otherwise
    // generates.
    f.db.exec("insert into contours (contour_id, position_id, contour_name) overriding system value values (9, 1000, 'x')");
    ContourClass c;
    EXPECT_FALSE(foundBy(c.read()));  // no id
    c.contour_id = 9;
    // The row is there, but without points it counts as not found. The name has been filled in
    // even so, hence loaded is what tells whether the contour can be used.
    EXPECT_FALSE(foundBy(c.read()));
    EXPECT_FALSE(c.loaded);
    EXPECT_EQ(c.name, "x");
    ContourClass none = contourOf(1000, "", {});
    EXPECT_FALSE(none.insert());
    ContourClass noPosition = contourOf(-1, "", {{0, 0}});
    EXPECT_FALSE(noPosition.insert());
}
