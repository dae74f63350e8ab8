/*
 * Fills a test database with one small project and points the shared project context at it for as
 * long as the fixture lives. The rows go in first, parents before children, then the context is
 * connected, the two cycles are chosen and the lists of cycles and states are loaded. The context
 * is held by reference and outlives the fixture, so the destructor disconnects it and empties the
 * state filter.
 */
#include "TemperatureMapFixture.h"

#include "support/ContextConnection.h"

TemperatureMapFixture::TemperatureMapFixture()
    : ctx(projectContext())
{
    // "overriding system value" lets the rows carry fixed ids, which the tests use to name wells,
    // cycles and contours.
    db.exec(QStringLiteral(
        "insert into projects (project_id, name) overriding system value values (1, 'Проект');"
        "insert into objects (object_id, project_id, object, appearence) overriding system value values (10, 1, 'О', 1);"
        "insert into subobjects (subobject_id, object_id, subobject, appearence) overriding system value values (100, 10, 'П', 1);"
        "insert into positions (position_id, subobject_id, position, position_type, appearence) overriding system value values"
        " (1000, 100, 'П-1', 0, 1), (1001, 100, 'П-2', 0, 2);"
        "insert into cycles (cycle_id, number, date_start, date_end, description) overriding system value values"
        " (1, 1, '2024-01-01', '2024-01-10', 'C1'), (2, 2, '2024-02-01', '2024-02-10', 'C2');"
        "insert into ts_elements (element_id, element_name, type_id, state_id, position_id, x, y, z, h) overriding system value values"
        " (21, 'W1', 'ts', 'exist', 1000, 0, 0, 10, 1), (22, 'W2', 'ts', 'exist', 1000, 50, 0, 12.5, 0.5),"
        " (23, 'W3', 'ts', 'exist', 1000, 200, 200, 5, 0), (24, 'W4', 'ts', 'exist', 1001, 25, 5, 8, 0);"
        "insert into ts_meas (element_id, cycle_id, meas) values"
        " (21, 1, '2.0:-1.0|3.0:-2.0'), (21, 2, '2.0:-0.5|3.0:-1.5'),"
        " (22, 1, '0.5:1.0|1.0:0.5|2.0:0.0|3.0:-1.0'), (22, 2, '0.5:2.0|1.0:1.5|2.0:1.0|3.0:0.0'),"
        " (23, 1, '1.0:4.0'), (23, 2, '1.0:4.0'),"
        " (24, 1, '2.0:1.0|3.0:2.0'), (24, 2, '2.0:1.0|3.0:2.0');"
        "insert into contours (contour_id, position_id, contour_name) overriding system value values"
        " (50, 1000, 'Первый'), (51, 1000, 'Второй');"
        "insert into contours_points (contour_id, x, y, param, dist) values"
        " (50, -10, -10, 0, 0), (50, 60, -10, 1, 70), (50, 60, 10, 2, 90), (50, -10, 10, 3, 160),"
        " (51, 190, 190, 0, 0), (51, 210, 190, 1, 20), (51, 210, 210, 2, 40), (51, 190, 210, 3, 60);"));
    connectContext(ctx, db, 1, 1000);
    ctx.BaseCycleID = 1;
    ctx.CurrentCycleID = 2;
    // An empty filter lets wells of any state through.
    ctx.StateFilter.clear();
    // EXPECT, because the ASSERT macros return from the function and cannot be used in a
    // constructor.
    EXPECT_TRUE(ctx.loadCycles());
    EXPECT_TRUE(ctx.loadStates());
}

TemperatureMapFixture::~TemperatureMapFixture()
{
    disconnectContext(ctx);
    ctx.StateFilter.clear();
}
