#include <gtest/gtest.h>

#include "core/LockWaitBound.h"
#include "core/ServerRefusal.h"
#include "core/Sql.h"
#include "core/SqlSend.h"
#include "core/WriterRowLock.h"
#include "support/OutsideProgramWait.h"
#include "support/TestDatabase.h"

#include <QElapsedTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// A session of the test's database opened as a user's host opens it, with
// the bound of one wait `boundMs`.
struct Session
{
    PGconn* conn;
    Session(TestDatabase& db, int boundMs)
    {
        sql::setLockWaitMs(boundMs);
        const TestDatabase::Server s = TestDatabase::server();
        conn = sql::connect(s.host, s.port, db.name(), s.user, s.password);
        sql::setLockWaitMs(0);
    }
    ~Session() { PQfinish(conn); }
    bool run(const QString& statement) { return sql::exec(conn, statement).ok(); }
};

// Waits until the backend `pid` waits for a lock, asked on `conn`; false when
// it never does.
bool waitsForLock(PGconn* conn, int pid)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < kOutsideProgramMs) {
        const sql::Result r = sql::execParams(
            conn, QStringLiteral("SELECT count(*) FROM pg_catalog.pg_locks WHERE pid = $1::integer AND NOT granted"),
            {pid});
        if (r.toInt(0, 0) > 0)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// How a piece of work that met the held rows ended: refused for a wait
// beyond the bound, in words that name who held them.
struct Ended
{
    bool waitRefused = false;
    QString words;
};
using Meet = std::function<Ended(PGconn*, const QString&)>;

// A statement's refusal as the module says it.
Ended endedBy(PGconn* conn, const sql::Result& r)
{
    return {r.sqlState() == QLatin1String("55P03"), serverRefusal(conn, r).words};
}

sql::Result firstOf(PGconn* conn, bool pipeline)
{
    sql::Result first;
    for (int ends = 0; ends < 2;) {
        sql::Result r = sql::nextResult(conn);
        if (!r.get()) {
            if (!pipeline)
                break;
            ++ends;
            continue;
        }
        if (r.status() == PGRES_PIPELINE_SYNC)
            break;
        if (!first.get())
            first = std::move(r);
    }
    return first;
}

// The test cluster's address as seen through a forwarder that passes every
// session on and keeps each cancel request (the server out of reach for
// cancels) until let go, when it passes it on too.
class CancelKeepingForwarder
{
public:
    explicit CancelKeepingForwarder(const TestDatabase::Server& server)
    {
        m_server.sin_family = AF_INET;
        m_server.sin_port = htons(quint16(server.port.toUInt()));
        inet_pton(AF_INET, server.host.toLatin1().constData(), &m_server.sin_addr);
        m_listening = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in here{};
        here.sin_family = AF_INET;
        here.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof here;
        if (bind(m_listening, reinterpret_cast<sockaddr*>(&here), size) == 0 && listen(m_listening, 16) == 0 &&
            getsockname(m_listening, reinterpret_cast<sockaddr*>(&here), &size) == 0)
            m_port = QString::number(ntohs(here.sin_port));
        m_accepting = std::thread([this] { accept(); });
    }
    ~CancelKeepingForwarder()
    {
        letCancelsGo();
        shutdown(m_listening, SHUT_RDWR);
        m_accepting.join();
        close(m_listening);
        {
            // Sessions still open (the watch's side session) end here.
            const std::lock_guard<std::mutex> lock(m_mutex);
            for (const int fd : m_open)
                shutdown(fd, SHUT_RDWR);
        }
        for (std::thread& t : m_passing)
            t.join();
    }
    QString port() const { return m_port; }

    // Whether a cancel request came, waiting for it at most kOutsideProgramMs.
    bool cancelKept()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::milliseconds(kOutsideProgramMs), [this] { return m_kept > 0; });
    }
    void letCancelsGo()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_letGo = true;
        m_changed.notify_all();
    }

private:
    // A cancel request: its length, 16, and its code.
    static bool isCancel(const unsigned char* head)
    {
        static const unsigned char cancel[8] = {0, 0, 0, 16, 0x04, 0xd2, 0x16, 0x2e};
        return std::memcmp(head, cancel, sizeof cancel) == 0;
    }

    static bool readAll(int fd, unsigned char* to, std::size_t size)
    {
        for (std::size_t got = 0; got < size;) {
            const ssize_t n = recv(fd, to + got, size - got, 0);
            if (n <= 0)
                return false;
            got += std::size_t(n);
        }
        return true;
    }

    void accept()
    {
        for (;;) {
            const int client = ::accept(m_listening, nullptr, nullptr);
            if (client < 0)
                return;
            m_passing.emplace_back([this, client] { pass(client); });
        }
    }

    void pass(int client)
    {
        unsigned char head[16];
        const int server = socket(AF_INET, SOCK_STREAM, 0);
        if (readAll(client, head, 8)) {
            const bool cancel = isCancel(head);
            if (cancel && readAll(client, head + 8, 8)) {
                std::unique_lock<std::mutex> lock(m_mutex);
                ++m_kept;
                m_changed.notify_all();
                m_changed.wait(lock, [this] { return m_letGo; });
            }
            {
                const std::lock_guard<std::mutex> lock(m_mutex);
                m_open.push_back(client);
            }
            if (connect(server, reinterpret_cast<const sockaddr*>(&m_server), sizeof m_server) == 0 &&
                send(server, head, cancel ? 16 : 8, MSG_NOSIGNAL) == (cancel ? 16 : 8))
                pump(client, server);
        }
        close(server);
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_open.erase(std::remove(m_open.begin(), m_open.end(), client), m_open.end());
        close(client);
    }

    // Passes bytes both ways until either side closes.
    static void pump(int a, int b)
    {
        pollfd fds[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
        unsigned char buffer[8192];
        for (;;) {
            if (poll(fds, 2, -1) < 0)
                return;
            for (int i = 0; i < 2; ++i) {
                if (!fds[i].revents)
                    continue;
                const ssize_t n = recv(fds[i].fd, buffer, sizeof buffer, 0);
                if (n <= 0 || send(fds[1 - i].fd, buffer, std::size_t(n), MSG_NOSIGNAL) != n)
                    return;
            }
        }
    }

    sockaddr_in m_server{};
    int m_listening = -1;
    QString m_port;
    std::thread m_accepting;
    std::vector<std::thread> m_passing;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<int> m_open;
    int m_kept = 0;
    bool m_letGo = false;
};

} // namespace

// One statement meets a row one user holds, then a row another holds: the
// first lets go of his a while before the bound is spent, so the statement
// goes on to wait for the second. The server's bound of each wait alone
// would let it wait the whole bound once more; it is refused once its waits
// together reach the command's bound (with the slack of a look at it), alike
// sent and answered at once, sent ahead and answered later, in a pipeline,
// or taking the rows in turn for writing (as an import takes its cycles'),
// and the refusal is that of a wait beyond the bound, naming who holds the
// rows. The connection then goes on as before.
TEST(LockWaitWatch, OneStatementMeetingLocksInTurnWaitsOneBound)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    db.exec(QStringLiteral("CREATE TABLE public.watch_rows (id integer PRIMARY KEY, v integer); "
                           "INSERT INTO public.watch_rows VALUES (1, 0), (2, 0)"));
    // Released at six tenths of the bound: without the watch the statement
    // would wait the bound again for the second row, 1.6 bounds in all.
    constexpr int kBoundMs = 5000;
    constexpr int kReleaseMs = kBoundMs * 6 / 10;
    constexpr int kAtMostMs = kBoundMs * 3 / 2;
    const QString update = QStringLiteral("UPDATE public.watch_rows SET v = v + 1 WHERE id IN (1, 2)");

    const struct
    {
        const char* name;
        Meet meet;
        // What the words say of the holder.
        const char* named;
    } cases[] = {
        {"answered at once", [](PGconn* conn, const QString& statement) { return endedBy(conn, sql::exec(conn, statement)); },
         "строки таблицы watch_rows держит пользователь %1"},
        {"sent",
         [](PGconn* conn, const QString& statement) {
             EXPECT_TRUE(sql::send(conn, statement));
             return endedBy(conn, firstOf(conn, false));
         },
         "строки таблицы watch_rows держит пользователь %1"},
        {"pipeline",
         [](PGconn* conn, const QString& statement) {
             EXPECT_TRUE(sql::enterPipeline(conn));
             EXPECT_TRUE(sql::sendParams(conn, statement, {}));
             EXPECT_TRUE(sql::pipelineSync(conn));
             const sql::Result first = firstOf(conn, true);
             EXPECT_TRUE(sql::exitPipeline(conn));
             return endedBy(conn, first);
         },
         "строки таблицы watch_rows держит пользователь %1"},
        {"locked for writing",
         [](PGconn* conn, const QString&) {
             EXPECT_TRUE(sql::exec(conn, QStringLiteral("BEGIN")).commandOk());
             const WriterRowLock lock =
                 lockRowsForWriting(conn, QStringLiteral("watch_rows"), QStringLiteral("id"), {1, 2}, kConnectionLockBound);
             EXPECT_TRUE(sql::exec(conn, QStringLiteral("ROLLBACK")).commandOk());
             EXPECT_TRUE(lock.error.isEmpty()) << lock.error.toStdString();
             return Ended{!lock.locked && lock.error.isEmpty(), lock.holders};
         },
         "пользователь %1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Session user(db, kBoundMs), first(db, kBoundMs), second(db, kBoundMs);
        ASSERT_EQ(PQstatus(user.conn), CONNECTION_OK);
        ASSERT_TRUE(first.run(QStringLiteral("BEGIN; SELECT 1 FROM public.watch_rows WHERE id = 1 FOR UPDATE")));
        ASSERT_TRUE(second.run(QStringLiteral("BEGIN; SELECT 1 FROM public.watch_rows WHERE id = 2 FOR UPDATE")));

        std::atomic<bool> released{false};
        std::thread releasing([&] {
            if (waitsForLock(first.conn, PQbackendPID(user.conn)))
                std::this_thread::sleep_for(std::chrono::milliseconds(kReleaseMs));
            first.run(QStringLiteral("ROLLBACK"));
            released = true;
        });
        QElapsedTimer clock;
        bool releasedBeforeEnd = false;
        {
            const LockWaitBound command;
            clock.start();
            const Ended ended = c.meet(user.conn, update);
            const qint64 took = clock.elapsed();
            releasedBeforeEnd = released;
            EXPECT_TRUE(ended.waitRefused) << ended.words.toStdString();
            EXPECT_LT(took, kAtMostMs);
            EXPECT_TRUE(ended.words.contains(QString::fromUtf8(c.named).arg(TestDatabase::server().user)))
                << ended.words.toStdString();
        }
        releasing.join();
        // The statement did go on to the second row.
        EXPECT_TRUE(releasedBeforeEnd);
        ASSERT_TRUE(second.run(QStringLiteral("ROLLBACK")));
        EXPECT_EQ(PQtransactionStatus(user.conn), PQTRANS_IDLE);
        const sql::Result after = sql::exec(user.conn, update);
        EXPECT_TRUE(after.commandOk()) << after.error().toStdString();
        EXPECT_EQ(QString::fromLatin1(PQcmdTuples(after.get())), QStringLiteral("2"));
    }
}

// A statement that waits for nothing runs past the command's bound as long
// as it works: sleeping or busy, it is never cancelled, whether it began with
// the whole bound before it or nothing of it.
TEST(LockWaitWatch, AStatementThatWaitsForNothingRunsOn)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    constexpr int kBoundMs = 1000;
    const QString cases[] = {
        QStringLiteral("SELECT pg_catalog.pg_sleep(2.5)"),
        QStringLiteral("DO $$ DECLARE until timestamptz := pg_catalog.clock_timestamp() + interval '2.5 s'; "
                       "BEGIN WHILE pg_catalog.clock_timestamp() < until LOOP END LOOP; END $$"),
    };
    Session user(db, kBoundMs);
    ASSERT_EQ(PQstatus(user.conn), CONNECTION_OK);
    const LockWaitBound command;
    for (const bool spent : {false, true})
        for (const QString& statement : cases) {
            SCOPED_TRACE(statement.toStdString() + (spent ? " (bound spent)" : ""));
            const sql::Result r = sql::exec(user.conn, statement);
            EXPECT_TRUE(r.ok()) << r.error().toStdString();
        }
}

// A cancel the server does not answer (out of reach at that moment) holds up
// no other connection: while it waits, another session's statements under
// the command's bound are sent, watched and answered; once it arrives, the
// statement it cancels (one that met a row, then another, past the bound) is
// refused for its wait, naming the holder, and its connection goes on.
TEST(LockWaitWatch, ACancelKeptWaitingHoldsUpNoOtherConnection)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    db.exec(QStringLiteral("CREATE TABLE public.watch_rows (id integer PRIMARY KEY, v integer); "
                           "INSERT INTO public.watch_rows VALUES (1, 0), (2, 0)"));
    // The first row is let go at half the bound: the statement then waits
    // for the second until the watch cancels it, the server's own bound of
    // that wait alone half a bound further.
    constexpr int kBoundMs = 3000;
    constexpr int kReleaseMs = kBoundMs / 2;
    const TestDatabase::Server s = TestDatabase::server();
    CancelKeepingForwarder forwarder(s);
    ASSERT_FALSE(forwarder.port().isEmpty());
    sql::setLockWaitMs(kBoundMs);
    const std::unique_ptr<PGconn, decltype(&PQfinish)> opened(
        sql::connect(s.host, forwarder.port(), db.name(), s.user, s.password), PQfinish);
    PGconn* const user = opened.get();
    sql::setLockWaitMs(0);
    Session other(db, kBoundMs), first(db, kBoundMs), second(db, kBoundMs);
    ASSERT_EQ(PQstatus(user), CONNECTION_OK) << PQerrorMessage(user);
    ASSERT_EQ(PQstatus(other.conn), CONNECTION_OK);
    ASSERT_TRUE(first.run(QStringLiteral("BEGIN; SELECT 1 FROM public.watch_rows WHERE id = 1 FOR UPDATE")));
    ASSERT_TRUE(second.run(QStringLiteral("BEGIN; SELECT 1 FROM public.watch_rows WHERE id = 2 FOR UPDATE")));

    std::thread releasing([&] {
        if (waitsForLock(first.conn, PQbackendPID(user)))
            std::this_thread::sleep_for(std::chrono::milliseconds(kReleaseMs));
        first.run(QStringLiteral("ROLLBACK"));
    });
    const QString update = QStringLiteral("UPDATE public.watch_rows SET v = v + 1 WHERE id IN (1, 2)");
    auto held = std::async(std::launch::async, [&] {
        const LockWaitBound command;
        return endedBy(user, sql::exec(user, update));
    });
    const bool kept = forwarder.cancelKept();
    EXPECT_TRUE(kept);
    auto meanwhile = std::async(std::launch::async, [&] {
        const LockWaitBound command;
        bool ok = sql::exec(other.conn, QStringLiteral("SELECT 1")).ok();
        ok = ok && sql::exec(other.conn, QStringLiteral("SELECT 2")).ok();
        return ok;
    });
    EXPECT_EQ(meanwhile.wait_for(std::chrono::milliseconds(kept ? kOutsideProgramMs : 0)), std::future_status::ready);
    forwarder.letCancelsGo();
    EXPECT_TRUE(meanwhile.get());
    const Ended ended = held.get();
    releasing.join();
    EXPECT_TRUE(ended.waitRefused) << ended.words.toStdString();
    EXPECT_TRUE(ended.words.contains(
        QStringLiteral("строки таблицы watch_rows держит пользователь %1").arg(s.user)))
        << ended.words.toStdString();
    ASSERT_TRUE(second.run(QStringLiteral("ROLLBACK")));
    EXPECT_EQ(PQtransactionStatus(user), PQTRANS_IDLE);
    const sql::Result after = sql::exec(user, update);
    EXPECT_TRUE(after.commandOk()) << after.error().toStdString();
    EXPECT_EQ(QString::fromLatin1(PQcmdTuples(after.get())), QStringLiteral("2"));
}
