#include "elements/DrawingRowsWrite.h"
#include "support/SessionWaits.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

// The drawing → database write on its own: what another user changed stays,
// a name another element holds is not taken, the rest is written at once.
namespace {

DrawnElement drawn(int id, const QString& name, double x, qint64 version)
{
    ElementRecord r(0);
    r.setAttribute(QStringLiteral("element_id"), QString::number(id));
    r.setAttribute(QStringLiteral("name"), name);
    r.x = x;
    r.rowVersion = version;
    return {id, r};
}

} // namespace

TEST(DrawingRowsWrite, WritesRowsAsReadAndNamesTheOthers)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    const QString position = db.scalar(
        "insert into positions (subobject_id, position) values (null, 'P') returning position_id");
    db.exec(QStringLiteral("insert into dm_elements (element_id, type_id, element_name, state_id, position_id, x, y) "
                           "overriding system value values (1, 'dm', 'ДМ.1', 'exist', %1, 1, 0), "
                           "(2, 'dm', 'ДМ.2', 'exist', %1, 2, 0), (3, 'dm', 'ДМ.3', 'exist', %1, 3, 0), "
                           "(4, 'dm', 'ДМ.4', 'exist', %1, 4, 0), (5, 'dm', 'ДМ.5', 'exist', %1, 5, 0);"
                           "insert into dm_dynprops (element_id, props) select element_id, '' from dm_elements")
                .arg(position));
    const auto version = [&](int id) {
        return db.scalar(QStringLiteral("select row_version from dm_elements where element_id = %1").arg(id)).toLongLong();
    };
    const qint64 v1 = version(1), v2 = version(2), v3 = version(3), v4 = version(4);
    // Another user moves ДМ.2 after the drawing was drawn.
    db.exec("update dm_elements set x = 999 where element_id = 2");
    const DrawnTable table{QStringLiteral("dm_elements"), QStringLiteral("dm_dynprops"),
                           {drawn(1, QStringLiteral("ДМ.4"), 10, v1),    // swaps names with ДМ.4 in one statement
                            drawn(4, QStringLiteral("ДМ.1"), 40, v4),
                            drawn(2, QStringLiteral("ДМ.2"), 20, v2),    // changed by another user
                            drawn(3, QStringLiteral("ДМ.5"), 30, v3)}};  // ДМ.5 is not in the drawing's write
    const DrawnElementsOutcome out = writeDrawnTables(db.conn(), {table}, -1);
    ASSERT_TRUE(out.ok) << out.error.toStdString();
    EXPECT_EQ(out.written, 2);
    EXPECT_EQ(db.rows("select element_id, element_name, x from dm_elements order by element_id"),
              (QStringList{"1|ДМ.4|10", "2|ДМ.2|999", "3|ДМ.3|3", "4|ДМ.1|40", "5|ДМ.5|5"}));
    ASSERT_EQ(out.refused.size(), 2);
    EXPECT_TRUE(out.refused[0].startsWith(QStringLiteral("Элемент ДМ.2 (element_id=2) изменен другим пользователем")))
        << out.refused[0].toStdString();
    EXPECT_TRUE(out.refused[0].endsWith(QStringLiteral("X в базе данных 999, в чертеже 20"))) << out.refused[0].toStdString();
    EXPECT_EQ(out.refused[1], QStringLiteral("Элемент element_id=3: имя ДМ.5 уже занято другим элементом позиции, строка не записана"));
    // The versions the written rows have now, for their blocks.
    ASSERT_EQ(out.versions.size(), 2);
    for (auto v = out.versions.cbegin(); v != out.versions.cend(); ++v) {
        EXPECT_EQ(v.key().table, QStringLiteral("dm_elements"));
        EXPECT_EQ(v.value(), version(v.key().id));
    }

    // A block without a version of its own is written while its row is not
    // later than the drawing.
    const DrawnTable unversioned{QStringLiteral("dm_elements"), QStringLiteral("dm_dynprops"),
                                 {drawn(5, QStringLiteral("ДМ.5"), 50, -1), drawn(2, QStringLiteral("ДМ.2"), 20, -1)}};
    const DrawnElementsOutcome second = writeDrawnTables(db.conn(), {unversioned}, version(5));
    ASSERT_TRUE(second.ok);
    EXPECT_EQ(second.written, 1);
    EXPECT_EQ(db.rows("select x from dm_elements where element_id in (2, 5) order by element_id"), (QStringList{"999", "50"}));
}

TEST(DrawingRowsWrite, WithoutAConnectionNothingIsWrittenAndTheLossIsSaid)
{
    PGconn* gone = PQconnectdb("hostaddr=127.0.0.1 port=1 connect_timeout=2");
    const DrawnElementsOutcome out = writeDrawnTables(
        gone, {{QStringLiteral("dm_elements"), QStringLiteral("dm_dynprops"), {drawn(1, QStringLiteral("ДМ.1"), 1, 1)}}}, -1);
    PQfinish(gone);
    EXPECT_FALSE(out.ok);
    EXPECT_TRUE(out.connectionLost);
    EXPECT_EQ(out.written, 0);
}

// A write that meets a row another user holds waits there holding only the
// rows before it in element_id order, whatever order the drawing and the
// table keep them in: two syncs of overlapping rows never deadlock.
TEST(DrawingRowsWrite, WaitsForAnotherUsersRowHoldingOnlyTheRowsBeforeIt)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    const QString position = db.scalar(
        "insert into positions (subobject_id, position) values (null, 'P') returning position_id");
    db.exec(QStringLiteral("insert into dm_elements (element_id, type_id, element_name, state_id, position_id, x, y) "
                           "overriding system value select i, 'dm', 'ДМ.' || i, 'exist', %1, i, 0 "
                           "from generate_series(1, 6) i;"
                           "insert into dm_dynprops (element_id, props) select element_id, '' from dm_elements")
                .arg(position));
    // The table keeps the rows from the last to the first.
    for (int id = 6; id >= 1; --id)
        db.exec(QStringLiteral("update dm_elements set y = 1 where element_id = %1").arg(id));
    DrawnTable table{QStringLiteral("dm_elements"), QStringLiteral("dm_dynprops"), {}};
    for (int id = 6; id >= 1; --id)
        table.elements << drawn(id, QStringLiteral("ДМ.%1").arg(id), 10 * id,
                                db.scalar(QStringLiteral("select row_version from dm_elements where element_id = %1").arg(id))
                                    .toLongLong());

    db.exec("begin");
    db.exec("select 1 from dm_elements where element_id = 3 for update");
    const TestDatabase::Server& s = db.srv();
    PGconn* other = PQconnectdb(QStringLiteral("hostaddr=%1 port=%2 user=%3 password=%4 dbname=%5")
                                    .arg(s.host, s.port, s.user, s.password, db.name())
                                    .toUtf8()
                                    .constData());
    ASSERT_EQ(PQstatus(other), CONNECTION_OK);
    DrawnElementsOutcome out;
    std::atomic<bool> written{false};
    std::thread writer([&] {
        out = writeDrawnTables(other, {table}, -1);
        written = true;
    });
    if (!sessionsWaitForLocks(db, 1, {}, [&] { return written.load(); })) {
        db.exec("commit");
        writer.join();
        PQfinish(other);
        FAIL() << "the write never waited for the held row";
    }
    // The rows the write holds are those this session cannot lock.
    const QStringList free = db.rows("select element_id from dm_elements where element_id <> 3 order by element_id "
                                     "for update skip locked");
    db.exec("commit");
    writer.join();
    PQfinish(other);
    EXPECT_EQ(free, (QStringList{"4", "5", "6"}));
    ASSERT_TRUE(out.ok) << out.error.toStdString();
    EXPECT_EQ(out.written, 6);
}
