#pragma once

#include "support/OutsideProgramWait.h"

#include <QString>

class TestDatabase;

// Waits on the test's own connection, which may be inside a transaction (the
// statistics snapshot is dropped before every look). Each is false when the
// awaited state has not come within `limitMs`.

// Until exactly `count` sessions of the test database wait for a lock;
// `alsoWhere` narrows the sessions counted (a condition on pg_stat_activity).
[[nodiscard]] bool sessionsWaitForLocks(TestDatabase& db, int count, const QString& alsoWhere = {},
                                        int limitMs = kOutsideProgramMs);

// Until the server has ended the session of `pid` (closed, killed or terminated).
[[nodiscard]] bool sessionGone(TestDatabase& db, int pid, int limitMs = kOutsideProgramMs);
