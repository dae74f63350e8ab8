/*
 * Fills a test database with one small deformation project and points the shared project context
 * at it. The constructor inserts the positions first, then the cycles, marks, readings and
 * prediction that refer to them, and connects the context before loading its lists from those
 * rows. The destructor undoes the connection, because the context is a reference to an object that
 * outlives the fixture.
 */
#include "DeformationFixture.h"

#include "support/ContextConnection.h"
#include "support/TwoPositionProject.h"

DeformationFixture::DeformationFixture()
    : ctx(projectContext())
{
    insertTwoPositionProject(db);
    db.exec(QStringLiteral(
        "insert into positions_attributes (position_id, averagediff, relativediff) values (1000, 2, 0.002);"
        "insert into cycles (cycle_id, number, date_start, date_end) overriding system value values"
        " (1, 1, '2024-01-01', '2024-01-10'), (2, 2, '2024-02-01', '2024-02-10'), (3, 3, '2024-03-01', '2024-03-10');"
        "insert into dm_predictions (prediction_id, name, prediction_date) overriding system value values (5, 'Прогноз-1', '2025-01-01');"
        "insert into dm_elements (element_id, element_name, type_id, state_id, position_id, x, y, z, h) overriding system value values"
        " (1, 'М.1', 'dm', 'exist', 1000, 0, 0, 1, 0.5), (2, 'М.2', 'dm', 'exist', 1000, 10, 0, 2, 0),"
        " (3, 'М.3', 'dm', 'exist', 1000, 20, 0, 3, 0), (4, 'М.4', 'dm', 'exist', 1000, 30, 0, 4, 0);"
        "insert into dm_meas (element_id, cycle_id, meas) values"
        " (1, 1, 100.0), (2, 1, 100.0), (3, 1, 100.0), (4, 1, 100.0),"
        " (1, 2, 100.0), (2, 2, 99.99), (3, 2, 99.97),"
        " (1, 3, 99.95), (2, 3, 99.95), (3, 3, 99.95), (4, 3, 99.95);"
        "insert into dm_predictions_data (element_id, prediction_id, meas) values (1, 5, 99.95), (2, 5, 99.95), (3, 5, 99.95), (4, 5, 99.95);"
        "insert into ts_elements (element_id, element_name, type_id, position_id, x, y, z) overriding system value values"
        " (11, 'ТС.1', 'ts', 1000, 0, 5, 1), (12, 'ТС.2', 'ts', 1000, 10, 5, 2);"));
    connectContext(ctx, db, 1, 1000);
    // A failed load is reported but does not stop the constructor, so the test body still runs.
    EXPECT_TRUE(ctx.loadCycles());
    EXPECT_TRUE(ctx.loadPredictions());
    EXPECT_TRUE(ctx.loadStates());
}

DeformationFixture::~DeformationFixture()
{
    // Runs while db is still alive, since members are destroyed after the destructor's body.
    disconnectContext(ctx);
}
