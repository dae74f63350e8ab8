#include "core/LockWaitBound.h"

#include <QByteArray>
#include <algorithm>
#include <unordered_map>

namespace {

// A connection a bound has touched: the session's own bound as the command
// found it, the one last asked of the server, and whether that was asked
// inside a transaction (which a rollback undoes).
struct Session
{
    int own = -1;
    int asked = 0;
    bool askedInTransaction = false;
    bool lowered = false;
};

thread_local int depth = 0;
// The first refusal of the command for a wait beyond the bound, the part of
// it that names the holder, and whether a printed text named him.
thread_local QString waitWords;
thread_local QString waitHolders;
thread_local bool waitNoted = false;
thread_local bool waitSaid = false;
thread_local int told = 0;
thread_local int probing = 0;
thread_local long long spentMs = 0;
thread_local std::unordered_map<PGconn*, Session> sessions;
// Sessions whose bound is still lowered after their command: their own bound
// back with their next statement outside a transaction.
thread_local std::unordered_map<PGconn*, int> lowered;

// The bound's own statements (lowering lock_timeout, asking for it) are sent
// straight through libpq: the shared path of core/Sql.h calls the bound
// before each of its statements, and these are how it does its work. Neither
// reads nor writes a table, so none waits for a lock.
bool run(PGconn* conn, const char* statement, const QByteArray& value)
{
    const char* values[] = {value.constData()};
    PGresult* r = PQexecParams(conn, statement, value.isNull() ? 0 : 1, nullptr, value.isNull() ? nullptr : values,
                               nullptr, nullptr, 0);
    const bool ok = PQresultStatus(r) == PGRES_TUPLES_OK || PQresultStatus(r) == PGRES_COMMAND_OK;
    PQclear(r);
    return ok;
}

void giveBack(PGconn* conn, int own)
{
    run(conn, "SELECT pg_catalog.set_config('lock_timeout', $1, false)", QByteArray::number(own));
}

// The session's bound in milliseconds as it stands (0: none), -1 when unknown.
int currentBound(PGconn* conn)
{
    PGresult* r = PQexec(conn, "SELECT setting FROM pg_catalog.pg_settings WHERE name = 'lock_timeout'");
    const int bound = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1 ? atoi(PQgetvalue(r, 0, 0)) : -1;
    PQclear(r);
    return bound;
}

} // namespace

LockWaitBound::LockWaitBound()
{
    if (depth++ == 0) {
        spentMs = 0;
        sessions.clear();
        waitWords.clear();
        waitHolders.clear();
        waitNoted = false;
        waitSaid = false;
    }
}

LockWaitBound::~LockWaitBound()
{
    if (--depth > 0)
        return;
    for (const auto& s : sessions)
        if (s.second.lowered)
            lowered[s.first] = s.second.own;
    sessions.clear();
    spentMs = 0;
}

bool LockWaitBound::active()
{
    return depth > 0;
}

QString LockWaitBound::unsaidWaitRefusal() const
{
    return waitSaid ? QString() : waitWords;
}

ToldLockWait::ToldLockWait()
{
    ++told;
}

ToldLockWait::~ToldLockWait()
{
    --told;
}

LockProbe::LockProbe()
{
    ++probing;
}

LockProbe::~LockProbe()
{
    --probing;
}

namespace sql::lockwait {

StatementBound beforeStatement(PGconn* conn)
{
    if (!conn || (depth == 0 && lowered.empty()))
        return {};
    // Nothing is asked of a connection that cannot answer at once or whose
    // transaction failed: its statement fails by itself.
    if (PQstatus(conn) != CONNECTION_OK || PQpipelineStatus(conn) != PQ_PIPELINE_OFF || PQisBusy(conn))
        return {};
    const PGTransactionStatusType state = PQtransactionStatus(conn);
    if (state != PQTRANS_IDLE && state != PQTRANS_INTRANS)
        return {};
    // A bound given back outside a transaction stays given back.
    const auto back = lowered.find(conn);
    if (back != lowered.end() && state == PQTRANS_IDLE) {
        giveBack(conn, back->second);
        lowered.erase(back);
    }
    if (depth == 0 || told > 0)
        return {};
    Session& s = sessions[conn];
    if (s.own < 0) {
        s.own = std::max(currentBound(conn), 0);
        s.asked = s.own;
    }
    if (s.own == 0)
        return {};
    // What was lowered inside a transaction may have been undone with it.
    if (s.askedInTransaction && state == PQTRANS_IDLE) {
        s.asked = s.own;
        s.askedInTransaction = false;
    }
    // Once the bound is spent each further wait has a thirtieth of it (a
    // second of 30): a lock held for a moment by another user's step does not
    // fail a command that spent its time on the server working.
    const int least = std::max(s.own / 30, 1);
    const int left = int(std::max<long long>(s.own - spentMs, least));
    const StatementBound bound{left, least};
    if (s.asked - left < least && !(left == least && s.asked > least))
        return bound;
    // Only ever lowered: a bound of 0 is a wait the user was told of, a
    // shorter one a piece of work's own.
    run(conn,
        "SELECT pg_catalog.set_config('lock_timeout', $1, false) FROM pg_catalog.pg_settings "
        "WHERE name = 'lock_timeout' AND setting::integer <> 0 AND setting::integer > $1::integer",
        QByteArray::number(left));
    s.asked = left;
    s.askedInTransaction = state == PQTRANS_INTRANS;
    s.lowered = true;
    return bound;
}

void afterStatement(long long elapsedMs)
{
    if (depth > 0 && told == 0)
        spentMs += elapsedMs;
}

bool waitRefusalWanted()
{
    return depth > 0 && !waitNoted && told == 0 && probing == 0;
}

void noteWaitRefused(const QString& words)
{
    if (!waitRefusalWanted())
        return;
    waitNoted = true;
    waitWords = words;
    // "данные заняты дольше допустимого ожидания: таблицу dm_elements держит …":
    // a text that names the same holders said it.
    const int colon = words.indexOf(QLatin1String(": "));
    waitHolders = colon < 0 ? words : words.mid(colon + 2);
}

void notePrinted(const QString& text)
{
    if (depth > 0 && waitNoted && !waitSaid && text.contains(waitHolders))
        waitSaid = true;
}

} // namespace sql::lockwait
