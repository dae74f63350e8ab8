#include "MeasuresFixture.h"

#include "measures/ExistingMeasureIds.h"
#include "measures/MeasureImportWriter.h"
#include "support/SessionWaits.h"

#include <atomic>
#include <thread>

// A batch goes in one round trip; a refused row is undone alone, wherever it
// stands, and the rows after it are still written.
TEST_F(MeasuresDbTest, ABatchWritesAroundARefusedRow)
{
    db().exec("create table probe (id serial primary key, v integer check (v > 0))");
    struct Case
    {
        QList<int> values;
        QVector<bool> ok;
    };
    const Case cases[] = {
        {{1, -1, 2}, {true, false, true}},
        {{-1, 3}, {false, true}},
        {{4, -1}, {true, false}},
        {{-1, -1}, {false, false}},
    };
    int stored = 0;
    for (const Case& c : cases) {
        QStringList statements;
        for (int v : c.values)
            statements << QStringLiteral("insert into probe (v) values (%1) returning v").arg(v);
        MeasureImportWriter writer(ctx().connection());
        std::vector<sql::Result> results;
        QVector<bool> ok;
        QStringList errors;
        writer.writeBatch(statements, &results, &ok, &errors);
        EXPECT_EQ(ok, c.ok);
        for (int i = 0; i < c.values.size(); ++i) {
            if (c.ok[i]) {
                ASSERT_EQ(results[size_t(i)].rows(), 1);
                EXPECT_EQ(results[size_t(i)].toInt(0, 0), c.values[i]);
                ++stored;
            } else {
                EXPECT_TRUE(errors[i].contains(QStringLiteral("probe_v_check"))) << errors[i].toStdString();
            }
        }
        ASSERT_TRUE(writer.commit());
    }
    EXPECT_EQ(db().rows("select v from probe order by id"), (QStringList{"1", "2", "3", "4"}));
    EXPECT_EQ(stored, 4);
}

// The stored ids of the pairs asked about, whether their cycles hold rows of
// those marks, rows of other marks only, or no row at all: a pair is found
// only where it is stored, with its lowest id.
TEST_F(MeasuresDbTest, StoredIdsAreFoundWhateverTheCyclesHold)
{
    db().exec("insert into dm_meas (meas_dm_id, element_id, cycle_id, date, meas) values"
              " (501, 11, 1, '2023-03-10', 1), (502, 11, 1, '2023-03-11', 2), (503, 12, 1, '2023-03-12', 3)");
    struct Case
    {
        QVector<QPair<int, int>> pairs;
        QHash<QPair<int, int>, int> found;
    };
    const Case cases[] = {
        {{{11, 2}, {12, 2}}, {}},                                   // a cycle with no row
        {{{13, 1}}, {}},                                            // a cycle with other marks' rows only
        {{{11, 1}, {12, 1}}, {{{11, 1}, 501}, {{12, 1}, 503}}},  // stored, the lowest id of two
        {{{11, 2}, {12, 1}, {13, 2}}, {{{12, 1}, 503}}},        // cycles with and without rows
    };
    for (const Case& c : cases)
        EXPECT_EQ(existingMeasureIds(ctx().connection(), QStringLiteral("meas_dm_id"), QStringLiteral("dm_meas"), c.pairs),
                  c.found);
}

// Two imports into one kind and cycle at once, each checking for existing
// measurements before it writes: the second waits for the first to commit and
// then finds its row, so the mark keeps one measurement. An import into
// another cycle does not wait.
TEST_F(MeasuresDbTest, ImportsIntoOneCycleRunOneAfterTheOther)
{
    const TestDatabase::Server s = db().srv();
    PGconn* second = sql::connect(s.host, s.port, db().name(), s.user, s.password);
    PGconn* third = sql::connect(s.host, s.port, db().name(), s.user, s.password);
    ASSERT_EQ(PQstatus(second), CONNECTION_OK);
    ASSERT_EQ(PQstatus(third), CONNECTION_OK);
    // One mark's row, inserted or overwritten as the import dialogs decide.
    const auto writeMark = [](PGconn* conn, MeasureImportWriter& writer, int cycle, double value) {
        const QHash<QPair<int, int>, int> existing =
            existingMeasureIds(conn, QStringLiteral("meas_dm_id"), QStringLiteral("dm_meas"), {{11, cycle}});
        const QString statement =
            existing.contains({11, cycle})
                ? QStringLiteral("update dm_meas set meas = %1 where meas_dm_id = %2")
                      .arg(value)
                      .arg(existing.value({11, cycle}))
                : QStringLiteral("insert into dm_meas (element_id, cycle_id, date, meas) values (11, %1, "
                                 "'2023-03-15', %2)")
                      .arg(cycle)
                      .arg(value);
        EXPECT_TRUE(writer.writeRow(statement));
    };
    MeasureImportWriter first(ctx().connection(), {1, 1});
    writeMark(ctx().connection(), first, 1, 1.5);
    std::atomic<bool> laterEnded{false};
    std::thread later([&]() {
        MeasureImportWriter writer(second, {1});
        writeMark(second, writer, 1, 2.5);
        EXPECT_TRUE(writer.commit());
        laterEnded = true;
    });
    if (!sessionsWaitForLocks(db(), 1, {}, [&] { return laterEnded.load(); })) {
        EXPECT_TRUE(first.commit());
        later.join();
        FAIL() << "the second import never waited for the first";
    }
    {
        MeasureImportWriter elsewhere(third, {2});
        writeMark(third, elsewhere, 2, 9.5);
        EXPECT_TRUE(elsewhere.commit());
    }
    EXPECT_TRUE(first.commit());
    later.join();
    EXPECT_EQ(db().rows("select cycle_id, meas from dm_meas where element_id = 11 order by cycle_id"),
              QStringList({"1|2.5", "2|9.5"}));
    PQfinish(second);
    PQfinish(third);
}
