#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class TestDatabase;

// Waits on the test's own connection, which may be inside a transaction (the
// statistics snapshot is dropped before every look), for as long as another
// program may take (kOutsideProgramMs). Each is false when the awaited state
// never came.

// Until exactly `count` sessions of the test database wait for a lock;
// `alsoWhere` narrows the sessions counted (a condition on pg_stat_activity).
// A wait is never seen once the session that was to wait has ended or given
// up: `waiterEnded`, when given, says so and ends the wait at once.
[[nodiscard]] bool sessionsWaitForLocks(TestDatabase& db, int count, const QString& alsoWhere = {},
                                        const std::function<bool()>& waiterEnded = {});

// Until the server has ended the session of `pid` (closed, killed or terminated).
[[nodiscard]] bool sessionGone(TestDatabase& db, int pid);

// Until no client session of the test database is left but the test's own
// connection and those of `kept` (a session's counts reach the server as it
// ends). The sessions still there when the wait gave up, one a line (pid,
// application_name, state, query); empty once they have all gone.
[[nodiscard]] QStringList sessionsLeft(TestDatabase& db, const QList<int>& kept);
