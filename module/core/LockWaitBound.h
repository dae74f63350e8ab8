#pragma once

#include <QString>
#include <libpq-fe.h>

// One bound for all the waits of a command. A command waits for what other
// sessions hold (a row, a table locked whole) at most as long as its
// connection lets one statement wait (its lock_timeout, sql::kLockWaitMs
// unless the session set another), all its statements together: a load that
// waited 20 s for one lock has 10 s left for the next, not another 30. What
// counts is the time the command's statements spend on the server; the time
// a user spends in a dialog of the command does not.
//
// While a bound lives, each statement of the thread runs with the session's
// lock_timeout lowered to what is left of it (never raised: a shorter bound a
// piece of work set for itself stays), and once it is spent to a thirtieth
// of it (a second), so that a lock another user holds for a moment does not
// fail a command that spent its time working; once the bound has ended, the
// next statement on the connection gives the session its own bound back.
// The server's lock_timeout bounds each wait alone: a statement that meets
// several locks in turn is kept within what is left all together by a watch
// (core/LockWaitWatch.h) that cancels it, its refusal read as the server's
// own for a wait beyond the bound.
// Statements sent without waiting for their answer count the time their
// answers are waited for; those of a pipeline wait at most what was left when
// it was entered (nothing can be asked of the server in between), each
// statement of it alike. A piece of
// work of many rows that meets a wait beyond the bound stops there: every
// later row would wait again.
// Bounds nest: an inner one is the outer one.
class LockWaitBound
{
public:
    LockWaitBound();
    ~LockWaitBound();
    LockWaitBound(const LockWaitBound&) = delete;
    LockWaitBound& operator=(const LockWaitBound&) = delete;

    // Whether a bound is in force on this thread.
    static bool active();

    // Why a statement of the bound's command was refused for a wait beyond
    // the bound (in the system's words, naming who holds what it waited for)
    // when the command printed nothing that names the holder; empty otherwise.
    // The command's door prints it, so that no command meets a held table in
    // silence.
    QString unsaidWaitRefusal() const;
};

// A wait the user was told of that lasts as long as another user's work (a
// measurement import waiting for another import of the same cycles to end):
// its statements neither count into the command's bound nor are bounded by it.
class ToldLockWait
{
public:
    ToldLockWait();
    ~ToldLockWait();
    ToldLockWait(const ToldLockWait&) = delete;
    ToldLockWait& operator=(const ToldLockWait&) = delete;
};

// A look whether a lock is free that does not wait for it (NOWAIT, or a
// lock_timeout of a millisecond to learn who holds a table): its refusal is
// the answer looked for, not a wait beyond the command's bound, and no door
// reports it.
class LockProbe
{
public:
    LockProbe();
    ~LockProbe();
    LockProbe(const LockProbe&) = delete;
    LockProbe& operator=(const LockProbe&) = delete;
};

namespace sql {
// The bound of one statement's wait that connections opened from now on get
// (their lock_timeout): kLockWaitMs, unless a check that meets the bound
// hundreds of times shortened it for its process (a walk of every command
// under held tables); 0 or less gives kLockWaitMs back.
int lockWaitMs();
void setLockWaitMs(int ms);
} // namespace sql

namespace sql::lockwait {
// What the waits of a statement about to be sent may last together (what is
// left of the command's bound, at least its thirtieth) and that thirtieth;
// none (0) outside a bound, in a wait the user was told of, on a session
// without a bound or one that cannot be asked.
struct StatementBound
{
    int leftMs = 0;
    int leastMs = 0;
    explicit operator bool() const { return leftMs > 0; }
};
// Called by the statement functions of core/Sql.h around every statement
// they send: before it (the session's bound lowered or given back; what it
// answers is the statement's bound, which core/LockWaitWatch.h keeps) and
// after it, with the milliseconds it took.
[[nodiscard]] StatementBound beforeStatement(PGconn* conn);
void afterStatement(long long elapsedMs);
// Whether the words of a statement refused for a wait beyond the bound are
// wanted (a bound is in force, none was noted yet, and the statement is
// neither a lock probe nor part of a wait the user was told of), and noting
// them.
bool waitRefusalWanted();
void noteWaitRefused(const QString& words);
// Called by the command line's printing with each text printed.
void notePrinted(const QString& text);
} // namespace sql::lockwait
