/*
 * Checks the lists that ProjectContext keeps from the database (cycles, predictions, states, level
 * maps), the combo boxes filled from them, and the storing of the projection and element
 * geometries. A database test writes rows through the test database's own session, points a fresh
 * context at it, connects, loads and compares. Cycles and predictions are each held as a map by id
 * beside a vector giving their order, so tests take ids from the vector. The tests without a
 * server set the lists by hand.
 */
#include "ContextFixture.h"
#include "core/Sql.h"
#include "support/HostTranscript.h"
#include "support/NoConnectionText.h"

#include <QComboBox>
#include <gtest/gtest.h>

namespace {

// Cycles inserted out of date order, two predictions and extra states.
void fillCachedTables(TestDatabase& db)
{
    // Inserted first but dated second: cycle number 2 starts in March 2024, cycle number 1 in
    // November 2023. A list in insertion order would therefore differ from one in date order.
    const QString c1 = db.scalar("INSERT INTO cycles (number, date_start, date_end, description) "
                                 "VALUES (2, '2024-03-01', '2024-03-20', 'Весна') RETURNING cycle_id");
    const QString c2 = db.scalar("INSERT INTO cycles (number, date_start, date_end, description) "
                                 "VALUES (1, '2023-11-05', '2023-11-30', 'Осень') RETURNING cycle_id");
    db.exec("INSERT INTO cycles (number, date_start, date_end, description) "
            "VALUES (3, '2024-07-01', '2024-07-02', '')");
    // %1 is cycle number 1 and %2 is cycle number 2. The later prediction runs from 1 to 2; the
    // earlier one starts at 2 and ends at id 999, which no cycle has.
    db.exec(QStringLiteral("INSERT INTO dm_predictions (name, prediction_date, begin_cycle_id, end_cycle_id) "
                           "VALUES ('Поздний', '2025-06-01', %1, %2), ('Ранний', '2025-01-01', %2, 999)")
                .arg(c2, c1));
    const QString late = db.scalar("SELECT prediction_id FROM dm_predictions WHERE name = 'Поздний'");
    // Two data rows for the later prediction and none for the earlier one give the counts "2" and
    // "0" that the filled test expects.
    db.exec(QStringLiteral("INSERT INTO dm_predictions_data (prediction_id, meas) VALUES (%1, 1), (%1, 2)").arg(late));
    db.exec("INSERT INTO states (state_id, note, colorindex) VALUES ('broken', 'Разрушен', 1), ('lost', 'Утрачен', 8)");
    // The clause lets the insert choose the identity value itself, so the tests can name the scale
    // by id 7.
    db.exec("INSERT INTO levelmaps (levelmap_id, levelmap_name) OVERRIDING SYSTEM VALUE VALUES (7, 'Моя шкала')");
}

// Joins each entry's text and its data as "text=data", so that one comparison covers both what the
// user sees and the id behind it.
QStringList comboItems(const QComboBox& combo)
{
    QStringList items;
    for (int i = 0; i < combo.count(); ++i)
        items << combo.itemText(i) + "=" + combo.itemData(i).toString();
    return items;
}

} // namespace

TEST(ContextCaches, EmptyDatabase)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    ProjectContext ctx;
    pointAt(ctx, db);
    ASSERT_TRUE(ctx.connectDatabase());
    // A table without rows is a successful read: the load gives true and an empty list, unlike the
    // refusals tested further down.
    EXPECT_TRUE(ctx.loadCycles());
    EXPECT_TRUE(ctx.loadPredictions());
    EXPECT_TRUE(ctx.loadStates());
    ctx.loadLevelMaps();
    EXPECT_TRUE(ctx.Cycles.isEmpty());
    EXPECT_TRUE(ctx.CycleOrder.isEmpty());
    EXPECT_TRUE(ctx.Predictions.isEmpty());
    EXPECT_EQ(ctx.StateNotes.keys(), QStringList{"exist"});  // the schema's seed row
    // QMap gives its keys in ascending order. The ids -3 to -1 are there before a test adds a
    // scale, and an added one such as 7 comes after them.
    EXPECT_EQ(ctx.LevelMapNames.keys(), (QList<int>{-3, -2, -1}));
}

TEST(ContextCaches, FilledDatabase)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    fillCachedTables(db);
    ProjectContext ctx;
    pointAt(ctx, db);
    ASSERT_TRUE(ctx.connectDatabase());
    ASSERT_TRUE(ctx.loadCycles());
    ASSERT_TRUE(ctx.loadPredictions());
    ASSERT_TRUE(ctx.loadStates());
    ctx.loadLevelMaps();

    ASSERT_EQ(ctx.CycleOrder.size(), 3);
    // The ids are given by the server, so the test takes them from the order vector; the first
    // must be the cycle with the earliest start.
    const int autumn = ctx.CycleOrder[0];
    // The fields are number, start, end and description, with dates cut to two-digit years:
    // 2023-11-05 becomes 05.11.23.
    EXPECT_EQ(ctx.Cycles.value(autumn), (QStringList{"1", "05.11.23", "30.11.23", "Осень"}));
    EXPECT_EQ(ctx.Cycles.value(ctx.CycleOrder[1]).value(3), "Весна");

    ASSERT_EQ(ctx.PredictionOrder.size(), 2);
    const QStringList early = ctx.Predictions.value(ctx.PredictionOrder[0]);
    const QStringList late = ctx.Predictions.value(ctx.PredictionOrder[1]);
    // Date, name, first cycle, last cycle and number of data rows. The cycles are shown by their
    // number, not by their id.
    EXPECT_EQ(late, (QStringList{"2025-06-01", "Поздний", "Цикл 1", "Цикл 2", "2"}));
    // The end cycle 999 does not exist: an empty number, and no cycle added.
    EXPECT_EQ(early, (QStringList{"2025-01-01", "Ранний", "Цикл 2", "Цикл ", "0"}));
    EXPECT_EQ(ctx.Cycles.size(), 3);

    EXPECT_EQ(ctx.StateNotes.keys(), (QStringList{"broken", "exist", "lost"}));
    EXPECT_EQ(ctx.StateColors.value("lost"), 8);
    EXPECT_EQ(ctx.LevelMapNames.keys(), (QList<int>{-3, -2, -1, 7}));
    EXPECT_EQ(ctx.LevelMapNames.value(7), QStringLiteral("Моя шкала"));

    QComboBox combo;
    ctx.fillCyclesCombo(&combo, " | ");
    EXPECT_EQ(comboItems(combo).first(), QStringLiteral("1 | 05.11.23 | 30.11.23 | Осень=%1").arg(autumn));
    // The same combo is filled again, so a prediction can stand first only if the cycles of the
    // previous fill are gone.
    ctx.fillPredictionsCombo(&combo, " - ");
    EXPECT_EQ(comboItems(combo).first(), QStringLiteral("2025-01-01 - Ранний=%1").arg(ctx.PredictionOrder[0]));
    ctx.fillStatesCombo(&combo);
    EXPECT_EQ(comboItems(combo), (QStringList{"Разрушен=broken", "Существующий=exist", "Утрачен=lost"}));
}

TEST(ContextCaches, FailedQueriesKeepThePreviousContents)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    fillCachedTables(db);
    ProjectContext ctx;
    pointAt(ctx, db);
    ASSERT_TRUE(ctx.connectDatabase());
    ASSERT_TRUE(ctx.loadCycles());
    ASSERT_TRUE(ctx.loadPredictions());
    ASSERT_TRUE(ctx.loadStates());
    // The tables are taken away only after all three lists were loaded, so there are previous
    // contents to keep.
    db.exec("DROP TABLE dm_predictions_data");
    db.exec("DROP TABLE dm_predictions");
    db.exec("ALTER TABLE cycles RENAME TO cycles_old");
    db.exec("ALTER TABLE states RENAME TO states_old");
    HostTranscript out;
    // Each refusal says why in words, and only the caller speaks.
    for (const RowsRead<ReadDone>& read : {ctx.loadCycles(), ctx.loadPredictions(), ctx.loadStates()}) {
        // The three loads have all run before the first pass of this loop, so a load that fails
        // does not keep the next from being tried.
        ASSERT_FALSE(read);
        EXPECT_TRUE(read.why().startsWith(QStringLiteral("база данных проекта не обновлена до этой версии"))) << read.why().toStdString();
    }
    // Three cycles, two predictions and three states (the two inserted and the seeded one) are
    // still there after the refusals.
    EXPECT_EQ(ctx.CycleOrder.size(), 3);
    EXPECT_EQ(ctx.Predictions.size(), 2);
    EXPECT_EQ(ctx.StateNotes.size(), 3);
    EXPECT_TRUE(out.text().isEmpty()) << out.text().toStdString();
    // The loads themselves printed nothing, as just checked; this helper turns a refused read into
    // the message, with the list's name put into the sentence.
    ProjectContext::sayWhenNotReadAgain(ctx.loadStates(), QStringLiteral("состояний"));
    EXPECT_TRUE(out.text().startsWith(QStringLiteral("\nСписок состояний не прочитан заново из базы данных: база "
                                                     "данных проекта не обновлена")))
        << out.text().toStdString();
}

// A list of a database just opened whose table another session keeps locked
// beyond the bound: the lists are not kept from before (they are another
// database's, or an older session's), and the words name who holds the table.
TEST(ContextCaches, AListKeptLockedEmptiesTheListsOfADatabaseJustOpenedAndNamesTheHolder)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    fillCachedTables(db);
    ProjectContext ctx;
    pointAt(ctx, db);
    ASSERT_TRUE(ctx.connectDatabase());
    ASSERT_TRUE(ctx.loadCaches());
    ASSERT_EQ(ctx.CycleOrder.size(), 3);
    // Set after connecting, because it holds only for the open session. PostgreSQL counts it in
    // milliseconds, so a blocked read gives up after a fifth of a second.
    sql::exec(ctx.Connection, QStringLiteral("SET lock_timeout = 200"));
    for (const char* table : {"cycles", "dm_predictions", "states"}) {
        // A table lock lasts until its transaction ends, hence the BEGIN. ACCESS EXCLUSIVE is the
        // mode that blocks even a plain SELECT.
        ASSERT_TRUE(sql::exec(db.conn(), QStringLiteral("BEGIN")).commandOk());
        ASSERT_TRUE(sql::exec(db.conn(), QStringLiteral("LOCK TABLE %1 IN ACCESS EXCLUSIVE MODE").arg(table)).commandOk());
        QString said;
        // Where the single loads keep the old lists on failure, loadCaches() empties them. It
        // gives the message for the user through the argument and the reason through the result.
        const RowsRead<ReadDone> read = ctx.loadCaches(&said);
        // Released before the checks, so that a failed assertion does not leave the table locked.
        sql::exec(db.conn(), QStringLiteral("ROLLBACK"));
        ASSERT_FALSE(read) << table;
        EXPECT_TRUE(read.why().contains(QStringLiteral("таблицу %1 держит пользователь %2").arg(table, db.srv().user)))
            << read.why().toStdString();
        EXPECT_TRUE(said.startsWith(QStringLiteral("Списки циклов, прогнозов и состояний не прочитаны из базы данных")))
            << said.toStdString();
        // One locked table empties the other lists too: with only states locked, the cycles and
        // predictions must also be gone.
        EXPECT_TRUE(ctx.CycleOrder.isEmpty() && ctx.Cycles.isEmpty() && ctx.PredictionOrder.isEmpty()
                    && ctx.StateNotes.isEmpty())
            << table;
        // With the lock gone the same context loads again, which also refills the lists for the
        // next table in the loop.
        ASSERT_TRUE(ctx.loadCaches());
        EXPECT_EQ(ctx.CycleOrder.size(), 3);
    }
}

TEST(ContextCaches, CyclesNeedAConnection)
{
    ProjectContext ctx;
    // Filled by hand, so that the test can see the list survive a load that has no connection.
    ctx.Cycles.insert(4, {"4", "", "", ""});
    ctx.CycleOrder = {4};
    HostTranscript out;
    const RowsRead<ReadDone> read = ctx.loadCycles();
    ASSERT_FALSE(read);
    EXPECT_EQ(read.why(), QStringLiteral("нет соединения с базой данных"));
    EXPECT_TRUE(read.serverFailed());
    EXPECT_EQ(ctx.CycleOrder, QVector<int>{4});
}

TEST(ContextCaches, CyclesBetween)
{
    ProjectContext ctx;
    // Ids in date order. The result follows this vector, not the order of the arguments: 17 and 13
    // give 13 to 17, the same as 13 and 17.
    ctx.CycleOrder = {10, 11, 12, 13, 14, 15, 16, 17, 18};
    struct Case { int first, last; QVector<int> expected; };
    // -1 means that no cycle is chosen, and the other id is then returned alone without being
    // looked up: 5 is not in the vector. With two ids given, an unknown one is dropped, so 12 and
    // 99 give 12, and 98 and 99 give nothing.
    const Case cases[] = {
        {-1, -1, {}},
        {5, -1, {5}},
        {-1, 5, {5}},
        {17, 13, {13, 14, 15, 16, 17}},
        {13, 17, {13, 14, 15, 16, 17}},
        {12, 12, {12}},
        {12, 99, {12}},
        {98, 12, {12}},
        {98, 99, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ctx.cyclesBetween(c.first, c.last), c.expected) << c.first << " " << c.last;
}

TEST(ContextCaches, StatesComboKeptWhileTheCacheIsEmpty)
{
    ProjectContext ctx;
    QComboBox combo;
    combo.addItems({"a", "b"});
    // With no states loaded the fill leaves the combo as it is instead of clearing it.
    ctx.fillStatesCombo(&combo);
    EXPECT_EQ(combo.count(), 2);
}

TEST(ContextCaches, ProjectionInsertedThenUpdated)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    ProjectContext ctx;
    pointAt(ctx, db);
    ASSERT_TRUE(ctx.connectDatabase());
    // Takes away a row left under this id, so that the first store has to insert and the second
    // has to update.
    db.exec("DELETE FROM spatial_ref_sys WHERE srid = 9999");
    ctx.Proj4 = "+proj=tmerc +lat_0=0 +lon_0=78.05 +k=1 +x_0=4500000 +y_0=-5811057.63 +ellps=krass +units=m +no_defs";
    EXPECT_TRUE(ctx.storeProjection());
    EXPECT_EQ(db.rows("SELECT auth_name, auth_srid, proj4text FROM spatial_ref_sys WHERE srid = 9999"),
              QStringList{"VELKA|9999|" + ctx.Proj4});
    // A quote in the text is stored as it stands.
    ctx.Proj4 = "+proj=longlat +datum=WGS84 +no_defs +title='x'";
    EXPECT_TRUE(ctx.storeProjection());
    // A single row in the result shows that the second store changed the row and did not add
    // another.
    EXPECT_EQ(db.rows("SELECT proj4text FROM spatial_ref_sys WHERE srid = 9999"), QStringList{ctx.Proj4});
}

TEST(ContextCaches, GeometriesRecomputedInTheProjectReference)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    const QStringList ids = buildProjectTree(db);
    ProjectContext ctx;
    // Asked before connecting on purpose: the reason comes back in keptFrom.
    EXPECT_EQ(ctx.updateElementGeometries().keptFrom, "нет соединения с базой данных");  // not connected: nothing runs
    pointAt(ctx, db);
    ASSERT_TRUE(ctx.connectDatabase());
    ctx.Proj4 = "+proj=tmerc +lat_0=0 +lon_0=78.05 +k=1 +x_0=4500000 +y_0=-5811057.63 +ellps=krass +units=m +no_defs";
    // The projection goes in first, because the geometries below are expected under its reference
    // id, 9999.
    ASSERT_TRUE(ctx.storeProjection());
    // One element in each of the seven families, at the first position of the tree, so the scalar
    // queries below read exactly that row.
    for (const char* family : {"dm", "ts", "rp", "tss", "ggs", "tsg", "igs"})
        db.exec(QStringLiteral("INSERT INTO %1_elements (element_name, position_id, x, y) VALUES ('E', %2, 4500100, "
                               "7300200)").arg(QLatin1String(family), ids[3]));
    const QString contour = db.scalar(QStringLiteral("INSERT INTO contours (position_id, contour_name) VALUES (%1, "
                                                     "'К') RETURNING contour_id").arg(ids[3]));
    // Three points with a running number and the distance along the line: 0, 10 and 20 for two
    // sides of length 10.
    db.exec(QStringLiteral("INSERT INTO contours_points (contour_id, x, y, param, dist) VALUES (%1, 0, 0, 0, 0), "
                           "(%1, 10, 0, 1, 10), (%1, 10, 10, 2, 20)").arg(contour));
    const GeometriesRefresh refreshed = ctx.updateElementGeometries();
    EXPECT_TRUE(refreshed.whole);
    EXPECT_EQ(refreshed.keptFrom, QString());
    // The coordinates must come through unchanged, x before y, and only gain the reference id.
    for (const char* family : {"dm", "ts", "rp", "tss", "ggs", "tsg", "igs"})
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT ST_AsText(geom) || ' ' || ST_SRID(geom) FROM %1_elements")
                                .arg(QLatin1String(family))),
                  "POINT(4500100 7300200) 9999") << family;
    EXPECT_EQ(db.scalar("SELECT ST_SRID(geom) FROM contours"), "9999");

    // A statement the schema refuses leaves the refresh partial, not kept from its rows.
    db.exec("ALTER TABLE termal_profiles RENAME TO termal_profiles_old");
    // With one table renamed the refresh still runs, so whole is false while keptFrom stays empty;
    // a refresh without a connection fills keptFrom instead.
    const GeometriesRefresh partial = ctx.updateElementGeometries();
    EXPECT_FALSE(partial.whole);
    EXPECT_EQ(partial.keptFrom, QString());
}
