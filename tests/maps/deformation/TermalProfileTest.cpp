// Stored temperature profiles: their drawing settings and wells read back as written.

#include "DeformationFixture.h"
#include "projects/TermalProfile.h"
#include "support/ReadFound.h"

#include <gtest/gtest.h>

namespace {

TermalProfilePoint well(int id, double x, double y, double param, double dist)
{
    TermalProfilePoint p;
    p.element_id = id;
    p.x = x;
    p.y = y;
    p.param = param;
    p.dist = dist;
    p.valid = true;
    return p;
}

TEST(TermalProfileStorage, ColumnsFlagsAndWellsReadBack)
{
    VELKA_REQUIRE_DB();
    DeformationFixture f;
    TermalProfileClass p;
    p.position_id = 1000;
    p.name = "Т'1; --";
    copyTermalProfilePoints(&p, {well(11, 0, 5, 0, 0), well(12, 10, 5, 1, 10)});
    // The origin is stored to four decimals, 12.34567 as 12.3457, and without its z, so the 3
    // comes back as 0.
    p.origin = NcGePoint3d(12.34567, -8.5, 3);
    p.hscale = 2.0;
    p.vscale = 20.0;
    p.pkstep = 50.0;
    p.byelevation = true;
    p.tofooter = true;
    ASSERT_FALSE(foundBy(p.storedInPosition()));
    ASSERT_TRUE(p.insert()) << p.lastError().toStdString();
    EXPECT_EQ(f.db.rows("select profile_name, origx, origy, hscale, vscale, pkstep, byelevation, tofooter, "
                        "ST_AsText(geom) from termal_profiles"),
              QStringList{"Т'1; --|12.3457|-8.5|2|20|50|1|1|LINESTRING(0 5,10 5)"});

    TermalProfileClass back;
    // The id is enough: read() fills in the name, the settings and the wells.
    back.profile_id = p.profile_id;
    ASSERT_TRUE(foundBy(back.read()));
    EXPECT_EQ(back.name, p.name);
    EXPECT_DOUBLE_EQ(back.origin.x, 12.3457);
    EXPECT_DOUBLE_EQ(back.origin.z, 0.0);
    EXPECT_TRUE(back.byelevation);
    EXPECT_TRUE(back.tofooter);
    EXPECT_DOUBLE_EQ(back.pkstep, 50.0);
    ASSERT_EQ(back.points.size(), 2);
    // The helper well() sets no name, so ТС.2 comes from the database for element 12.
    EXPECT_EQ(back.points[1].name, "ТС.2");
    EXPECT_TRUE(back.points[1].valid);
    EXPECT_TRUE(foundBy(back.storedInPosition()));

    back.byelevation = false;
    // The wells change places, so well 12 now has param 0 and the line runs from x = 10 to 0. The
    // flag tofooter was read as true and not touched, so update() writes 1 again.
    back.points = {well(12, 10, 5, 0, 0), well(11, 0, 5, 1, 10)};
    ASSERT_TRUE(back.update());
    EXPECT_EQ(f.db.rows("select byelevation, tofooter, ST_AsText(geom) from termal_profiles"),
              QStringList{"0|1|LINESTRING(10 5,0 5)"});
    EXPECT_EQ(f.db.rows("select element_id from termal_profiles_points order by param"), (QStringList{"12", "11"}));

    // Without wells nothing is stored; without point rows a stored profile loads empty.
    TermalProfileClass empty;
    empty.position_id = 1000;
    EXPECT_FALSE(empty.insert());
    // As insert() refuses a profile without wells, this row is put in directly. It is still found
    // by read(), which goes by the profile's row and not by its wells.
    f.db.exec("insert into termal_profiles (profile_id, position_id, profile_name, byelevation, tofooter) "
              "overriding system value values (90, 1000, 'пусто', 0, 0)");
    TermalProfileClass bare;
    bare.profile_id = 90;
    EXPECT_TRUE(foundBy(bare.read()));
    EXPECT_TRUE(bare.points.isEmpty());
    EXPECT_EQ(bare.buildPolyline(), nullptr);

    // Removing the profile takes its rows in the points table with it.
    ASSERT_TRUE(back.remove());
    EXPECT_EQ(f.db.scalar("select count(*) from termal_profiles_points"), "0");
    TermalProfileClass missing;
    // This is the id of the profile just removed: read() reports it as not found and loaded stays
    // false.
    missing.profile_id = back.profile_id;
    EXPECT_FALSE(foundBy(missing.read()));
    EXPECT_FALSE(missing.loaded);
}

} // namespace
