#pragma once

#include <libpq-fe.h>

// The server's lock_timeout bounds each wait of a statement alone: a statement
// that meets one held row, then another, then a held table may wait the bound
// once for each. The watch keeps the statement's waits together within what
// was left of the command's bound (core/LockWaitBound.h): once the statement
// has run that long, and a thirtieth more (the least each later wait keeps,
// so that the server's own bound answers a single wait first), it is looked
// at from a side session of the same user, which reads only
// pg_stat_activity and pg_locks and so meets no lock itself. A statement
// found waiting for a lock another session holds, at least that thirtieth,
// is cancelled; its refusal ("canceling statement due to user request") is
// then read as the server's own refusal of a wait beyond the bound. A
// statement found working is never cancelled and is looked at again a
// thirtieth later; one found ended (the server idle, between the statements
// of a pipeline) starts its time again.
//
// One thread serves every watched connection and sleeps while nothing is due:
// a statement that ends in time costs a lookup under a lock when sent and when
// ended. The side sessions are opened only when something is due, and closed
// once nothing is. A cancel is sent outside that lock: while a server that
// cannot be reached keeps it waiting, only the next statement of the
// cancelled one's connection waits for it, every other connection goes on.
namespace sql::lockwait {

// Watches the statement just sent on `conn`, whose waits may last `leftMs`
// together; `leastMs` is what each wait keeps once that is spent. Watching a
// connection again replaces its watch.
void watch(PGconn* conn, int leftMs, int leastMs);
// Starts the watched statement's time again: the next statement of a
// pipeline.
void restartWatch(PGconn* conn);
// Whether the statement watched on `conn` was cancelled for its wait since
// last asked; the watch goes on (a pipeline's next statement).
bool takeCancelled(PGconn* conn);
// Ends the watch of `conn`; whether its statement was cancelled for its wait
// and that was not yet asked.
bool unwatch(PGconn* conn);
// Ends the watching thread and its side sessions before the module's code is
// unmapped; a statement watched after it starts them again.
void stopWatching();

} // namespace sql::lockwait
