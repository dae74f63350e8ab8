/*
 * Seeds a test database with one project and connects the shared project context to it, so that
 * analytics code can be tested without the host program. The constructor inserts the rows first,
 * then connects the context, then loads cycles and states, since the loads read what was seeded.
 * The destructor disconnects the context while the database member is still alive.
 */
#include "AnalyticsFixture.h"

#include "support/ContextConnection.h"

#include <QStringList>

// Joins depth:value pairs with '|' and no trailing separator: t = -0.6 over 1 to 2 gives
// "1:-0.6|2:-0.6". Both ends are included, and from > to gives an empty string.
QString uniformSeries(double t, int from, int to)
{
    QStringList pairs;
    for (int d = from; d <= to; ++d)
        pairs << QStringLiteral("%1:%2").arg(d).arg(t);
    return pairs.join(QLatin1Char('|'));
}

AnalyticsFixture::AnalyticsFixture()
    : ctx(projectContext())
{
    // Parents go in before the rows that name their ids. The ids are written out, hence
    // "overriding system value", because tests refer to them directly.
    db.exec(QStringLiteral(
        "insert into projects (project_id, name) overriding system value values (1, 'Проект');"
        "insert into objects (object_id, project_id, object, appearence) overriding system value values"
        " (10, 1, 'Объект 1', 1), (11, 1, 'Объект 2', 2);"
        "insert into subobjects (subobject_id, object_id, subobject, appearence) overriding system value values"
        " (100, 10, 'Подобъект 1', 1), (101, 10, 'Подобъект 2', 2), (110, 11, 'Подобъект 3', 1);"
        "insert into positions (position_id, subobject_id, position, position_type, appearence) overriding system value values"
        " (1000, 100, 'Поз.1', 1, 1), (1001, 100, 'Поз.2', 0, 2), (1100, 110, 'Поз.3', 0, 1);"
        "insert into positions_attributes (position_id, temperature_deep_min, temperature_deep_max, temperature_h,"
        " relativediff, averagediff, norm_id, temperature_bf, base_depth) values"
        " (1000, 1, 10, -0.5, 0.0020004, 2, -1, -0.1, 10);"
        "insert into cycles (cycle_id, number, date_start, date_end) overriding system value values"
        " (1, 1, '2024-01-01', '2024-01-10'), (2, 2, '2024-02-01', '2024-02-10'), (3, 3, '2024-03-01', '2024-03-10');"
        "insert into dm_elements (element_id, element_name, type_id, state_id, position_id, x, y, z, h) overriding system value values"
        " (1, 'М.1', 'dm', 'exist', 1000, 0, 0, 1, 0), (2, 'М.2', 'dm', 'exist', 1000, 10, 0, 2, 0),"
        " (3, 'М.3', 'dm', 'exist', 1000, 20, 0, 3, 0), (4, 'М.4', 'dm', 'exist', 1000, 30, 0, 4, 0);"
        "insert into dm_meas (element_id, cycle_id, meas) values"
        " (1, 1, 100.0), (2, 1, 100.0), (3, 1, 100.0), (4, 1, 100.0),"
        " (1, 3, 100.0), (2, 3, 100.01), (3, 3, 100.021), (4, 3, 100.03);"
        "insert into ts_elements (element_id, element_name, type_id, state_id, position_id, x, y, z) overriding system value values"
        " (11, 'ТС.1', 'ts', 'exist', 1000, 0, 5, 1), (12, 'ТС.2', 'ts', 'exist', 1000, 10, 5, 2);"));
    db.exec(QStringLiteral("insert into ts_meas (element_id, cycle_id, meas) values (11, 3, '%1'), (12, 3, '%2')")
                .arg(uniformSeries(-0.6), uniformSeries(-0.3)));
    connectContext(ctx, db, 1, 1000);
    // EXPECT rather than ASSERT: a fatal assertion returns from the function, which a constructor
    // does not allow. A failed load is reported and the test still runs.
    EXPECT_TRUE(ctx.loadCycles());
    EXPECT_TRUE(ctx.loadStates());
}

AnalyticsFixture::~AnalyticsFixture()
{
    disconnectContext(ctx);
}
