#include "core/LockWaitWatch.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace sql::lockwait {
namespace {

using Clock = std::chrono::steady_clock;
using Ms = std::chrono::milliseconds;

// The shortest pause between two looks at a statement that runs on.
constexpr int kShortestLookMs = 50;
// How long the side sessions stay open while a look may be due again soon.
constexpr Ms kSideLinger{5000};
// Connections remembered (their cancel keys) beyond those watched now.
constexpr std::size_t kRemembered = 64;

// A connection's cancel key, independent of the connection once taken: a
// cancel sent outside the lock outlives both the connection and its watch.
using CancelKey = std::shared_ptr<PGcancel>;

CancelKey cancelKeyOf(PGconn* conn)
{
    PGcancel* cancel = PQgetCancel(conn);
    return cancel ? CancelKey(cancel, PQfreeCancel) : CancelKey();
}

// What each watched backend was found doing, asked by its process id.
constexpr const char* kLook =
    "SELECT a.pid, COALESCE(a.state = 'active', false), COALESCE(a.wait_event_type = 'Lock', false),"
    " COALESCE((SELECT EXTRACT(EPOCH FROM pg_catalog.clock_timestamp() - pg_catalog.min(l.waitstart)) * 1000"
    " FROM pg_catalog.pg_locks l WHERE l.pid = a.pid AND NOT l.granted), 0)::float8"
    " FROM pg_catalog.pg_stat_activity a WHERE a.pid = ANY($1::integer[])";

// How a side session reaches the server of a watched connection: that
// connection's own parameters (address, database, user, password, TLS).
struct Reach
{
    std::vector<std::string> keys, values;
    // All of them: connections with the same share one side session.
    std::string id;
};

std::shared_ptr<const Reach> reachOf(PGconn* conn)
{
    auto reach = std::make_shared<Reach>();
    if (PQconninfoOption* options = PQconninfo(conn)) {
        for (const PQconninfoOption* o = options; o->keyword; ++o) {
            if (!o->val)
                continue;
            reach->keys.emplace_back(o->keyword);
            reach->values.emplace_back(o->val);
            reach->id.append(o->keyword).append(1, '=').append(o->val).append(1, '\n');
        }
        PQconninfoFree(options);
    }
    return reach;
}

struct Watched
{
    int pid = 0;
    CancelKey cancel;
    std::shared_ptr<const Reach> reach;
    bool armed = false;
    // Told apart from the statement that follows on the connection.
    unsigned long long statement = 0;
    int leftMs = 0;
    int leastMs = 0;
    Clock::time_point due;
    bool looked = false;
    bool cancelled = false;
    // A cancel of the statement is on its way: the connection's next
    // statement is sent, and what became of this one told, once it arrived.
    bool cancelling = false;
};

// What a look found a backend doing.
struct Seen
{
    bool active = false;
    bool waiting = false;
    double waitedMs = 0;
};

class Watcher
{
public:
    // Never destroyed: a statement sent while the program ends still finds it.
    static Watcher& instance()
    {
        static Watcher* const watcher = new Watcher;
        return *watcher;
    }

    void watch(PGconn* conn, int leftMs, int leastMs)
    {
        const int pid = PQbackendPID(conn);
        std::unique_lock<std::mutex> lock(m_mutex);
        auto found = sentCancelArrived(lock, conn, pid);
        if (found == m_watched.end() || found->second.pid != pid || !found->second.cancel) {
            // A connection not met before (or opened anew at the same
            // address): its cancel key and parameters taken on its own thread.
            lock.unlock();
            CancelKey cancel = cancelKeyOf(conn);
            std::shared_ptr<const Reach> reach = reachOf(conn);
            lock.lock();
            if (m_watched.size() >= kRemembered)
                forgetUnwatched();
            Watched& w = m_watched[conn];
            w.pid = pid;
            w.cancel = std::move(cancel);
            w.reach = std::move(reach);
            // A cancel still on its way was the closed connection's.
            w.cancelling = false;
            found = m_watched.find(conn);
        }
        Watched& w = found->second;
        w.armed = true;
        ++w.statement;
        w.leftMs = leftMs;
        w.leastMs = leastMs;
        w.looked = false;
        w.cancelled = false;
        w.due = Clock::now() + Ms(leftMs + leastMs);
        if (!m_thread.joinable())
            m_thread = std::thread([this] { run(); });
        if (w.due < m_wakeAt)
            m_wake.notify_one();
    }

    void restart(PGconn* conn)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        const auto found = sentCancelArrived(lock, conn);
        if (found == m_watched.end() || !found->second.armed)
            return;
        ++found->second.statement;
        found->second.due = Clock::now() + Ms(found->second.leftMs + found->second.leastMs);
    }

    bool takeCancelled(PGconn* conn, bool end)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        const auto found = sentCancelArrived(lock, conn);
        if (found == m_watched.end())
            return false;
        Watched& w = found->second;
        const bool cancelled = w.cancelled;
        w.cancelled = false;
        if (end && w.armed) {
            w.armed = false;
            // The side sessions may be closed now.
            if (w.looked)
                m_wake.notify_one();
        }
        return cancelled;
    }

    // Ends the thread and closes the side sessions: the module's code is
    // about to be unmapped, and the thread runs in it. A later watch starts
    // the thread again.
    void stop()
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_thread.joinable())
                return;
            m_stopping = true;
        }
        m_wake.notify_all();
        m_thread.join();
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = false;
        m_thread = std::thread();
    }

private:
    struct Due
    {
        PGconn* conn;
        int pid;
        unsigned long long statement;
        std::shared_ptr<const Reach> reach;
    };

    struct Cancel
    {
        PGconn* conn;
        unsigned long long statement;
        CancelKey key;
    };

    // The watch of `conn` once the cancel on its way to its statement (if
    // any) arrived or gave up; `pid` tells the same connection from one
    // opened anew at its address, whose statements wait for no old cancel.
    std::unordered_map<PGconn*, Watched>::iterator sentCancelArrived(std::unique_lock<std::mutex>& lock, PGconn* conn,
                                                                   int pid = 0)
    {
        m_cancelArrived.wait(lock, [&] {
            const auto found = m_watched.find(conn);
            return found == m_watched.end() || !found->second.cancelling || (pid && found->second.pid != pid);
        });
        return m_watched.find(conn);
    }

    void forgetUnwatched()
    {
        for (auto it = m_watched.begin(); it != m_watched.end();) {
            if (it->second.armed || it->second.cancelling)
                ++it;
            else
                it = m_watched.erase(it);
        }
    }

    // Sends the cancels without the lock: a server that cannot be reached
    // keeps its cancel waiting, and only the statements of its connections
    // wait for it, not every other thread's.
    void sendCancels(std::unique_lock<std::mutex>& lock, const std::vector<Cancel>& cancels)
    {
        if (cancels.empty())
            return;
        lock.unlock();
        std::vector<bool> sent;
        for (const Cancel& c : cancels) {
            char error[256];
            sent.push_back(PQcancel(c.key.get(), error, int(sizeof error)) == 1);
        }
        lock.lock();
        for (std::size_t i = 0; i < cancels.size(); ++i) {
            const auto found = m_watched.find(cancels[i].conn);
            // Watched anew meanwhile: the connection was closed.
            if (found == m_watched.end() || found->second.statement != cancels[i].statement)
                continue;
            found->second.cancelling = false;
            if (sent[i])
                found->second.cancelled = true;
        }
        m_cancelArrived.notify_all();
    }

    void run()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            if (m_stopping) {
                lock.unlock();
                closeSides();
                return;
            }
            const Clock::time_point now = Clock::now();
            std::vector<Due> due;
            Clock::time_point next = Clock::time_point::max();
            for (const auto& [conn, w] : m_watched) {
                if (!w.armed)
                    continue;
                if (w.due <= now)
                    due.push_back({conn, w.pid, w.statement, w.reach});
                else
                    next = std::min(next, w.due);
            }
            if (due.empty()) {
                if (!m_sides.empty() && (next == Clock::time_point::max() || next - now > kSideLinger)) {
                    m_wakeAt = Clock::time_point::min();
                    lock.unlock();
                    closeSides();
                    lock.lock();
                    continue;
                }
                const Clock::time_point wake = m_sides.empty() ? next : std::min(next, now + kSideLinger);
                m_wakeAt = wake;
                if (wake == Clock::time_point::max())
                    m_wake.wait(lock);
                else
                    m_wake.wait_until(lock, wake);
                m_wakeAt = Clock::time_point::min();
                continue;
            }
            m_wakeAt = Clock::time_point::min();
            lock.unlock();
            std::map<std::string, std::optional<std::map<int, Seen>>> answers;
            std::map<std::string, std::pair<std::shared_ptr<const Reach>, std::vector<int>>> asks;
            for (const Due& d : due) {
                auto& ask = asks[d.reach->id];
                ask.first = d.reach;
                ask.second.push_back(d.pid);
            }
            for (const auto& [id, ask] : asks)
                answers[id] = look(*ask.first, ask.second);
            lock.lock();
            const Clock::time_point after = Clock::now();
            std::vector<Cancel> cancels;
            for (const Due& d : due) {
                const auto found = m_watched.find(d.conn);
                // Ended meanwhile, or another statement now.
                if (found == m_watched.end() || !found->second.armed || found->second.statement != d.statement)
                    continue;
                if (decide(found->second, answers[d.reach->id], after))
                    cancels.push_back({d.conn, d.statement, found->second.cancel});
            }
            sendCancels(lock, cancels);
        }
    }

    // What is done with a statement due as its backend was found; whether it
    // is to be cancelled.
    static bool decide(Watched& w, const std::optional<std::map<int, Seen>>& answer, Clock::time_point now)
    {
        w.looked = true;
        const Ms again(w.leftMs + w.leastMs);
        // Nobody could be asked: asked again a bound later.
        if (!answer) {
            w.due = now + again;
            return false;
        }
        const auto seen = answer->find(w.pid);
        // The session is gone.
        if (seen == answer->end()) {
            w.armed = false;
            return false;
        }
        // No statement runs (between those of a pipeline): the next one's
        // time starts now.
        if (!seen->second.active) {
            w.due = now + again;
            return false;
        }
        if (seen->second.waiting && seen->second.waitedMs >= w.leastMs) {
            // A cancel that arrives after the statement ended finds the
            // session idle, and the server drops it: the next statement is
            // sent only once this watch is ended, which waits for the cancel
            // to arrive.
            w.due = now + again;
            w.cancelling = bool(w.cancel);
            return w.cancelling;
        }
        const double rest = seen->second.waiting ? w.leastMs - seen->second.waitedMs : double(w.leastMs);
        w.due = now + Ms(std::max(int(rest), kShortestLookMs));
        return false;
    }

    // Asks the server of `reach` what the backends `pids` do, through its
    // side session (opened when needed); none when it cannot be asked.
    std::optional<std::map<int, Seen>> look(const Reach& reach, const std::vector<int>& pids)
    {
        PGconn*& side = m_sides[reach.id];
        if (!side) {
            std::vector<const char*> keys, values;
            for (std::size_t i = 0; i < reach.keys.size(); ++i) {
                keys.push_back(reach.keys[i].c_str());
                values.push_back(reach.values[i].c_str());
            }
            keys.push_back(nullptr);
            values.push_back(nullptr);
            side = PQconnectdbParams(keys.data(), values.data(), 0);
        }
        std::string list = "{";
        for (std::size_t i = 0; i < pids.size(); ++i)
            list.append(i ? "," : "").append(std::to_string(pids[i]));
        list += '}';
        const char* params[] = {list.c_str()};
        // Sent straight through libpq, not through core/Sql.h: the look runs on
        // the watch's thread, on its own side session that no command's bound
        // lowers, and reads only the server's activity views, which no lock a
        // user can take holds back.
        PGresult* r = PQstatus(side) == CONNECTION_OK
                          ? PQexecParams(side, kLook, 1, nullptr, params, nullptr, nullptr, 0)
                          : nullptr;
        if (PQresultStatus(r) != PGRES_TUPLES_OK) {
            PQclear(r);
            PQfinish(side);
            m_sides.erase(reach.id);
            return std::nullopt;
        }
        std::map<int, Seen> seen;
        for (int row = 0; row < PQntuples(r); ++row)
            seen[std::atoi(PQgetvalue(r, row, 0))] = {std::strcmp(PQgetvalue(r, row, 1), "t") == 0,
                                                      std::strcmp(PQgetvalue(r, row, 2), "t") == 0,
                                                      std::atof(PQgetvalue(r, row, 3))};
        PQclear(r);
        return seen;
    }

    void closeSides()
    {
        for (auto& side : m_sides)
            PQfinish(side.second);
        m_sides.clear();
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    // A cancel sent outside the lock arrived or gave up.
    std::condition_variable m_cancelArrived;
    std::thread m_thread;
    bool m_stopping = false;
    // When the thread wakes by itself; the earliest time while it is awake.
    Clock::time_point m_wakeAt = Clock::time_point::min();
    std::unordered_map<PGconn*, Watched> m_watched;
    // The thread's own: one session for each server asked.
    std::map<std::string, PGconn*> m_sides;
};

} // namespace

void watch(PGconn* conn, int leftMs, int leastMs)
{
    if (conn && leftMs > 0)
        Watcher::instance().watch(conn, leftMs, std::max(leastMs, 1));
}

void restartWatch(PGconn* conn)
{
    if (conn)
        Watcher::instance().restart(conn);
}

bool takeCancelled(PGconn* conn)
{
    return conn && Watcher::instance().takeCancelled(conn, false);
}

bool unwatch(PGconn* conn)
{
    return conn && Watcher::instance().takeCancelled(conn, true);
}

void stopWatching()
{
    Watcher::instance().stop();
}

} // namespace sql::lockwait
