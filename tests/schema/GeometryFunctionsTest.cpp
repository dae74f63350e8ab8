#include "StatementRunner.h"

// The server rebuilds the lines of contours and profiles from their stored
// points as WKT, for the geometry refresh before the list reports.
namespace {

void addProfileMarks(StatementRunner& run)
{
    run.run("insert into deformation_profiles (position_id,profile_name) values ({position},'П') returning profile_id",
            "dprofile");
    run.run("insert into termal_profiles (position_id,profile_name) values ({position},'Т') returning profile_id", "tprofile");
    // Two more marks and wells beside the fixture's, inserted out of line order.
    run.run("insert into dm_elements (type_id, element_name, position_id, x, y) values ('dm','ДМ-2',{position},10,20) "
            "returning element_id",
            "dm2");
    run.run("insert into dm_elements (type_id, element_name, position_id, x, y) values ('dm','ДМ-3',{position},30,40) "
            "returning element_id",
            "dm3");
    run.run("insert into ts_elements (type_id, element_name, position_id, x, y) values ('ts','ТС-2',{position},1.5,2.5) "
            "returning element_id",
            "ts2");
}

} // namespace

TEST(GeometryFunctions, ContourIsClosedAndFollowsTheParameter)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    StatementRunner run(db);
    buildProjectFixture(run);
    run.run("insert into contours (position_id,contour_name) values ({position},'К') returning contour_id", "contour");

    // No point, or one: the stored line (here none) stays.
    EXPECT_EQ(run.run("select build_contour_geometry({contour}) is null"), QStringList({"t"}));
    run.run("insert into contours_points(contour_id, x, y, param, dist) values ({contour},0,0,0,0)");
    EXPECT_EQ(run.run("select build_contour_geometry({contour}) is null"), QStringList({"t"}));

    run.run("insert into contours_points(contour_id, x, y, param, dist) values ({contour},10,10,2,20),"
            "({contour},10.5,0,1,10)");
    EXPECT_EQ(run.run("select build_contour_geometry({contour})"), QStringList({"LINESTRING(0 0,10.5 0,10 10,0 0)"}));

    // A ring already closed is not closed twice.
    run.run("insert into contours_points(contour_id, x, y, param, dist) values ({contour},0,0,3,30)");
    EXPECT_EQ(run.run("select build_contour_geometry({contour})"), QStringList({"LINESTRING(0 0,10.5 0,10 10,0 0)"}));

    run.run("update contours set geom=ST_GeomFromText(build_contour_geometry(contour_id),9999); ");
    EXPECT_EQ(run.run("select ST_SRID(geom), ST_NPoints(geom) from contours"), QStringList({"9999|4"}));
}

TEST(GeometryFunctions, ProfilesRunThroughTheirElements)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    StatementRunner run(db);
    buildProjectFixture(run);
    addProfileMarks(run);

    run.run("insert into deformation_profiles_points(profile_id, element_id, param, dist) values ({dprofile},{dm3},2.0,50),"
            "({dprofile},{dm2},0.5,10)");
    EXPECT_EQ(run.run("select build_deformation_profile_geometry({dprofile})"), QStringList({"LINESTRING(10 20,30 40)"}));

    run.run("insert into termal_profiles_points(profile_id, element_id, param, dist) values ({tprofile},{ts},1.0,100),"
            "({tprofile},{ts2},0.0,0)");
    EXPECT_EQ(run.run("select build_termal_profile_geometry({tprofile})"),
              QStringList({"LINESTRING(1.5 2.5,500100 6500200)"}));

    // A profile that lost its elements keeps the line it had.
    run.run("update termal_profiles set geom = ST_GeomFromText('LINESTRING(0 0,1 1)', 9999) where profile_id = {tprofile}");
    run.run("delete from ts_elements where element_id = {ts2}");
    EXPECT_EQ(run.run("select build_termal_profile_geometry({tprofile})"), QStringList({"LINESTRING(0 0,1 1)"}));
    // An unknown id gives no line and no error.
    EXPECT_EQ(run.run("select build_deformation_profile_geometry(-1) is null"), QStringList({"t"}));

    run.run("update deformation_profiles set geom=ST_GeomFromText(build_deformation_profile_geometry(profile_id),9999); ");
    run.run("update termal_profiles set geom=ST_GeomFromText(build_termal_profile_geometry(profile_id),9999); ");
    EXPECT_EQ(run.run("select ST_AsText(geom) from deformation_profiles"), QStringList({"LINESTRING(10 20,30 40)"}));
}
