/*
 * Polls the server's activity view through the test's own connection until the sessions of
 * interest reach a state or waitUntil gives up. Each function keeps what its last look saw or
 * returns the wait's own result, so giving up is an answer for the caller and not a test failure
 * raised here.
 */
#include "support/SessionWaits.h"

#include "support/TestDatabase.h"
#include "support/WaitUntil.h"

bool sessionsWaitForLocks(TestDatabase& db, int count, const QString& alsoWhere,
                          const std::function<bool()>& waiterEnded)
{
    // The brackets around the extra condition keep an "or" in it from widening the whole filter.
    const QString waiting = QStringLiteral("select count(*) from pg_stat_activity where datname = current_database() "
                                           "and wait_event_type = 'Lock'") +
                            (alsoWhere.isEmpty() ? QString() : QStringLiteral(" and (%1)").arg(alsoWhere));
    bool seen = false;
    (void)waitUntil([&] {
        db.exec("select pg_stat_clear_snapshot()");
        seen = db.scalar(waiting) == QString::number(count);
        // An ended waiter stops the polling but leaves `seen` false, so the caller can tell it
        // from a real wait.
        return seen || (waiterEnded && waiterEnded());
    });
    return seen;
}

bool sessionGone(TestDatabase& db, int pid)
{
    const QString session = QStringLiteral("select count(*) from pg_stat_activity where pid = %1").arg(pid);
    return waitUntil([&] {
        db.exec("select pg_stat_clear_snapshot()");
        return db.scalar(session) == "0";
    });
}

QStringList sessionsLeft(TestDatabase& db, const QList<int>& kept)
{
    // The connection's own pid always comes first, so the "not in" list is valid SQL even when
    // `kept` is empty.
    QStringList pids = {QStringLiteral("pg_catalog.pg_backend_pid()")};
    for (int pid : kept)
        pids << QString::number(pid);
    const QString others = QStringLiteral(
                               "select pid, coalesce(application_name, ''), coalesce(state, ''), coalesce(query, '') "
                               "from pg_catalog.pg_stat_activity where datname = pg_catalog.current_database() "
                               "and backend_type = 'client backend' and pid not in (%1) order by pid")
                               .arg(pids.join(QStringLiteral(", ")));
    QStringList left;
    (void)waitUntil([&] {
        db.exec("select pg_catalog.pg_stat_clear_snapshot()");
        left = db.rows(others);
        return left.isEmpty();
    });
    return left;
}
