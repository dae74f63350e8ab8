#include "ExchangeDbFixture.h"

#include "core/Sql.h"
#include "elements/ElementKinds.h"
#include "elements/ElementRecord.h"
#include "elements/SqlTransaction.h"
#include "exchange/ElementImportRun.h"

#include <functional>

namespace {

// Sequential scans of the element table the server has counted so far,
// the module's session's own included.
long long elementTableScans(PGconn* conn)
{
    sql::exec(conn, QStringLiteral("SELECT pg_stat_force_next_flush()"));
    sql::exec(conn, QStringLiteral("SELECT pg_stat_clear_snapshot()"));
    return sql::exec(conn, QStringLiteral("SELECT seq_scan FROM pg_stat_user_tables WHERE relname = 'dm_elements'"))
        .text(0, 0)
        .toLongLong();
}

ImportRow newRow(int i)
{
    ImportRow r;
    r.name = QStringLiteral("Н.%1").arg(i);
    r.x = r.y = 1000 + i;
    r.z = 100;
    r.valid = true;
    r.positionId = 1;
    return r;
}

// An import whose first statement a question ended after a hundred rows.
void importAfterAQuestion(PGconn* conn, int rows)
{
    QVector<ImportRow> file;
    for (int i = 0; i < 100; ++i)
        file << newRow(i);
    ImportRow known = newRow(-1);
    known.name = QStringLiteral("ДМ.1");  // asked about, answered "Нет"
    file << known;
    for (int i = 100; i < rows; ++i)
        file << newRow(i);
    ElementImportRun run(conn, {"dm", "dm_elements", false, 0, 1},
                         [](MatchState, const QString&) { return ElementImportRun::No; });
    ASSERT_TRUE(run.run(file));
}

// Elements written one by one in one transaction, as the drawing's are.
void writeOneByOne(PGconn* conn, int rows)
{
    SqlTransaction unit(conn);
    for (int i = 0; i < rows; ++i) {
        ElementRecord r(kindIndexOfCode(QStringLiteral("dm")));
        r.setAttribute(QStringLiteral("name"), newRow(i).name);
        r.x = r.y = 1000 + i;
        QString error;
        ASSERT_GE(r.insertIntoDbForPosition(0, 1, &error), 0) << error.toStdString();
    }
    ASSERT_TRUE(unit.commit());
}

} // namespace

// Rows whose props rows the server checks against the element table while
// that table grows in the same session: however small the table was when the
// check was first planned (statistics of a table of one page), the checks of
// the later rows look their element up instead of reading the whole table each.
TEST_F(ExchangeDbTest, RowsReferringToATableGrowingInTheSessionDoNotReadItWholeEach)
{
    const struct {
        const char* door;
        std::function<void(PGconn*, int)> write;
        int rows;
    } doors[] = {
        {"an import whose first statement a question ended", importAfterAQuestion, 1000},
        {"elements written one by one", writeOneByOne, 1000},
    };
    // The statistics stay those of the page: the server's own analyze of the
    // rows written would change them, and the plans, at a time of its choosing.
    db().exec("alter table dm_elements set (autovacuum_enabled = false)");
    db().exec("create temporary table fixture_elements as select * from dm_elements");
    for (const auto& d : doors) {
        SCOPED_TRACE(d.door);
        // Whole reads of the table while the import writes n rows, and 3n.
        long long scans[2] = {0, 0};
        for (int i = 0; i < 2; ++i) {
            const int rows = d.rows * (1 + 2 * i);
            // A table of the fixture's rows alone, on one page, whatever else
            // the server is doing: the rows a delete leaves dead keep their
            // pages, through a full vacuum too, while another session of the
            // database may still see them (the server's own analyze of the
            // audit log, long under load), and a table starting many pages
            // long is looked up by its index from the first row on.
            db().exec("truncate dm_elements cascade");
            db().exec("insert into dm_elements overriding system value select * from fixture_elements");
            db().exec("analyze dm_elements");
            ASSERT_TRUE(projectContext().reconnect());  // plans of a new session
            const long long before = elementTableScans(conn());
            d.write(conn(), rows);
            EXPECT_EQ(db().scalar("select count(*) from dm_elements where element_id > 100"), QString::number(rows));
            scans[i] = elementTableScans(conn()) - before;
        }
        // A few while the table holds a page or two (how many depends on when
        // the planner turns to the index, some hundreds), none for each later
        // row: reading it whole for each row adds one for each of the 2n more.
        EXPECT_LT(scans[1] - scans[0], d.rows / 2) << scans[0] << " and " << scans[1];
    }
}
