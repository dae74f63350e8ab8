/*
 * Checks the delete rules of the schema by filling a project with dependent rows, deleting one
 * owner and counting what remains. Each test starts with its own TestDatabase, builds the project
 * fixture and then calls addDependentRows, which relies on the ids the fixture stored in the
 * runner. Three tests follow deletes that take dependent rows along, from a position, an element
 * or a smaller owner such as a contour. The last one expects the database to refuse deletes of
 * rows that others still refer to.
 */
#include "StatementRunner.h"

// What a delete takes with it, and what it refuses, so that nothing is left
// pointing at a row that is gone and nothing is lost unasked.
namespace {

// Fills the fixture's project with one row of every kind of dependent data.
void addDependentRows(StatementRunner& run)
{
    // The first byte, 0x89, cannot begin a UTF-8 character, so the content goes in as a bytea
    // parameter and not as statement text.
    const QByteArray png("\x89PNG", 4);
    run.run("insert into positions_attributes (position_id, norm_id) values ({position}, -1)");
    run.runParams("insert into positions_files (position_id, content) values ($1::integer,$2::bytea) returning file_id",
                  {run.id("position").toUtf8(), png}, 1);
    run.run("insert into positions_stat (position_id,base_cycle_id,current_cycle_id,content) values "
            "({position},{cycle1},{cycle2},'x')");
    // The parent row comes first: its returned id is stored as contour, and the point below needs
    // it for {contour}. The profiles, the prediction and the catalog entry follow the same
    // pattern.
    run.run("insert into contours (position_id,contour_name) values ({position},'К') returning contour_id", "contour");
    run.run("insert into contours_points(contour_id, x, y, param, dist) values ({contour},0,0,0,0)");
    run.run("insert into deformation_profiles (position_id,profile_name) values ({position},'П') returning profile_id",
            "dprofile");
    // This point refers to both a profile and an element, so the tests can reach it from either
    // side: by deleting the mark or by deleting the profile.
    run.run("insert into deformation_profiles_points(profile_id, element_id, param, dist) values ({dprofile},{dm},0,0)");
    run.run("insert into termal_profiles (position_id,profile_name) values ({position},'Т') returning profile_id", "tprofile");
    run.run("insert into termal_profiles_points(profile_id, element_id, param, dist) values ({tprofile},{ts},0,0)");
    // A prediction names cycles but no position, which is why it outlives the position while its
    // values in dm_predictions_data go with their element.
    run.run("insert into dm_predictions (name, prediction_date, begin_cycle_id, end_cycle_id) VALUES "
            "('П','2025-01-01',{cycle1},{cycle2}) returning prediction_id",
            "prediction");
    run.run("insert into dm_predictions_data (element_id,prediction_id,prediction_date,meas) VALUES "
            "('{dm}','{prediction}','2025-01-01','1.0')");
    // One catalog entry serves the layers of both the igs and the ts element, so removing either
    // element must leave it in place.
    run.run("insert into geology_ege_catalog (code) values ('ИГЭ-1') returning ege_id", "ege");
    run.run("insert into igs_geology_layers (element_id, ege_id, depth_from, depth_to) values ({igs},{ege},0,1)");
    run.run("insert into ts_geology_layers (element_id, ege_id, depth_from, depth_to) values ({ts},{ege},0,1)");
    run.run("insert into igs_geology_elements (element_id, drilling_date) values ({igs}, '2023-08-01')");
    // The prefix serves twice, as part of the table name and as the name of the stored id: for dm
    // the statement becomes an insert into dm_meas with {dm} as its element. There is no igs pass;
    // that element gets its layer and geology record above.
    for (const char* k : {"dm", "ts", "rp", "tss", "ggs", "tsg"}) {
        run.run(QStringLiteral("insert into %1_meas (element_id, cycle_id, device_id, performer_id, date) values "
                               "({%1},{cycle1},{device},{performer},'2024-01-10')")
                    .arg(k));
        run.run(QStringLiteral("insert into %1_inspection (element_id, cycle_id, state_id) values ({%1},{cycle1},'exist')").arg(k));
        run.runParams(QStringLiteral("insert into %1_files (element_id , file_type, content) values ($1::integer, "
                                     "$2::filetype, $3::bytea) returning file_id")
                          .arg(k),
                      {run.id(k).toUtf8(), "photo", png}, 2);
    }
}

// Every table whose rows belong to a position, directly or through its elements.
const char* kPositionData[] = {
    "positions_attributes", "positions_files", "positions_stat", "contours", "contours_points",
    "deformation_profiles", "deformation_profiles_points", "termal_profiles", "termal_profiles_points",
    "dm_predictions_data", "igs_geology_layers", "ts_geology_layers", "igs_geology_elements",
    "dm_elements", "ts_elements", "rp_elements", "tss_elements", "ggs_elements", "tsg_elements", "igs_elements",
    "dm_dynprops", "ts_dynprops", "rp_dynprops", "tss_dynprops", "ggs_dynprops", "tsg_dynprops", "igs_dynprops",
    "dm_meas", "ts_meas", "rp_meas", "tss_meas", "ggs_meas", "tsg_meas",
    "dm_inspection", "ts_inspection", "rp_inspection", "tss_inspection", "ggs_inspection", "tsg_inspection",
    "dm_files", "ts_files", "rp_files", "tss_files", "ggs_files", "tsg_files"};

QString rowCount(TestDatabase& db, const char* table)
{
    // The table name is put into the text because SQL cannot bind an identifier as a parameter.
    // The count comes back as text, hence the comparisons with "0" and "1".
    return db.scalar(QStringLiteral("SELECT count(*) FROM %1").arg(table));
}

} // namespace

TEST(Cascades, DeletingAPositionRemovesEverythingItHolds)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    StatementRunner run(db);
    buildProjectFixture(run);
    addDependentRows(run);
    // Without this check a table that was never filled would pass the test for emptiness after the
    // delete. A table added to kPositionData therefore needs a row from the fixture or from
    // addDependentRows.
    for (const char* table : kPositionData)
        EXPECT_NE(rowCount(db, table), "0") << table;

    run.run("DELETE FROM positions WHERE position_id={position}");
    for (const char* table : kPositionData)
        EXPECT_EQ(rowCount(db, table), "0") << table;
    // What does not belong to the position stays.
    for (const char* table : {"dm_predictions", "geology_ege_catalog", "cycles", "devices", "performers", "states"})
        EXPECT_NE(rowCount(db, table), "0") << table;
    // The fixture holds a second position, and the one left here shows that the delete took only
    // the position it named.
    EXPECT_EQ(run.run("SELECT count(*) FROM positions"), QStringList({"1"}));
}

TEST(Cascades, DeletingAnElementRemovesItsDataOnly)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    StatementRunner run(db);
    buildProjectFixture(run);
    addDependentRows(run);

    // A deformation mark takes its measurements, sheets, files, properties,
    // prediction values and profile points; the profile itself stays.
    run.run("delete from dm_elements where element_id={dm}");
    for (const char* table : {"dm_meas", "dm_inspection", "dm_files", "dm_dynprops", "dm_predictions_data",
                              "deformation_profiles_points"})
        EXPECT_EQ(rowCount(db, table), "0") << table;
    EXPECT_EQ(rowCount(db, "deformation_profiles"), "1");
    // The ts element got its own measurement from the same loop, so the one row left shows that
    // the delete did not spread to another element's data.
    EXPECT_EQ(rowCount(db, "ts_meas"), "1");

    // A well takes its layers and geology record, not the EGE it used.
    run.run("DELETE FROM igs_elements WHERE element_id in ({igs})");
    EXPECT_EQ(rowCount(db, "igs_geology_layers"), "0");
    EXPECT_EQ(rowCount(db, "igs_geology_elements"), "0");
    EXPECT_EQ(rowCount(db, "geology_ege_catalog"), "1");
}

TEST(Cascades, OwnedRowsGoWithTheirOwner)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    StatementRunner run(db);
    buildProjectFixture(run);
    addDependentRows(run);

    const struct {
        // In the first statement PostgreSQL reads the word cascade as a mere alias of the table,
        // since DELETE has no such clause. The dependent rows go by the rules of the schema, just
        // as in the other three statements.
        const char* remove;
        const char* dependent;
    } cases[] = {
        {"delete from dm_predictions cascade where prediction_id in ({prediction})", "dm_predictions_data"},
        {"delete from  contours where contour_id = {contour}", "contours_points"},
        {"delete from  deformation_profiles where profile_id = {dprofile}", "deformation_profiles_points"},
        {"delete from  termal_profiles where profile_id = {tprofile}", "termal_profiles_points"},
    };
    // The cases share one database, which works because each owner has a different dependent
    // table: deleting the prediction, for example, does not touch the contour points the next case
    // counts.
    for (const auto& c : cases) {
        run.run(c.remove);
        EXPECT_EQ(rowCount(db, c.dependent), "0") << c.remove;
    }
}

TEST(Cascades, RowsInUseCannotBeDeleted)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    StatementRunner run(db);
    buildProjectFixture(run);
    // These rows provide the references that block some of the deletes: the measurements name
    // cycle1, the device and the performer, and the geology layers name the catalog entry.
    addDependentRows(run);

    // The explorer says "содержит вложенные объекты" when these fail.
    const char* refused[] = {
        "DELETE FROM objects WHERE object_id={object}",
        "DELETE FROM subobjects WHERE subobject_id={subobject}",
        "delete from cycles where cycle_id={cycle1}",
        "delete from devices where device_id={device}",
        "delete from performers where performer_id={performer}",
        "DELETE FROM geology_ege_catalog WHERE ege_id = {ege}",
    };
    // The error text is matched, not just the fact of failing, so a mistyped statement or a
    // missing table does not count as a refusal. A refused delete removes nothing, and the next
    // statement still finds all the rows.
    for (const char* sql : refused)
        EXPECT_TRUE(run.failure(sql).contains("foreign key")) << sql;
    // A cycle referred to by nothing can go.
    run.run("delete from cycles where cycle_id={cycle2}");
}
