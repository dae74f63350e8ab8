/*
 * Fills a fresh database with two positions, their wells and readings, and points the shared
 * context at it. The rows go in before the context connects and loads, and the destructor
 * disconnects it again.
 */
#include "SectionFixture.h"

#include "support/ContextConnection.h"
#include "support/TwoPositionProject.h"

SectionFixture::SectionFixture()
    : ctx(projectContext())
{
    insertTwoPositionProject(db);
    db.exec(QStringLiteral(
        "insert into cycles (cycle_id, number, date_start, date_end) overriding system value values"
        " (1, 1, '2024-01-01', '2024-01-10'), (2, 2, '2024-02-01', '2024-02-10');"
        "insert into ts_elements (element_id, element_name, type_id, position_id, x, y, z, h) overriding system value values"
        " (11, 'W1', 'ts', 1000, 0, 0, 100, 0.5), (12, 'W2', 'ts', 1000, 50, 0, 99, 0),"
        " (13, 'W3', 'ts', 1000, 20, 40, 98, 0), (14, 'W4', 'ts', 1001, 30, 0, 97, 0);"
        "insert into ts_meas (element_id, cycle_id, meas) values"
        " (11, 1, '2.0:-1.0|3.0:-2.0'), (11, 2, '2.0:-0.5|3.0:-1.5'),"
        " (12, 1, '0.5:1.0|1.0:0.5|3.0:-1.0'), (12, 2, '0.5:1.5|1.0:0.5|3.0:-1.2');"));
    connectContext(ctx, db, 1, 1000);
    ctx.BaseCycleID = 1;
    ctx.CurrentCycleID = 2;
    // EXPECT is used because ASSERT returns from the function, which a constructor does not allow.
    EXPECT_TRUE(ctx.loadCycles());
    EXPECT_TRUE(ctx.loadStates());
}

SectionFixture::~SectionFixture()
{
    // This body runs before the members are destroyed, so the context lets go while db still
    // exists.
    disconnectContext(ctx);
}
