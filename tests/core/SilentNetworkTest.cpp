#include "core/Sql.h"
#include "support/TestDatabase.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

// A network that drops while a statement is on its way: the host's connection
// gives up within its silence bound (set low here) and says the connection was
// lost, instead of waiting for the system's retransmissions (about fifteen
// minutes). The network is a proxy between the connection and the test server
// that, once cut, forwards nothing more and reads nothing more, without
// closing: what is sent stays unacknowledged, as on a cut line.

namespace {

class CuttableProxy
{
public:
    explicit CuttableProxy(int serverPort) : m_serverPort(serverPort)
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        // A small window: a cut proxy's buffer fills at once.
        const int small = 4096;
        ::setsockopt(m_listener, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(m_listener, 1) != 0
            || ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { run(); });
    }
    ~CuttableProxy()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        for (const int fd : {m_listener, m_client, m_server})
            if (fd >= 0)
                ::close(fd);
    }
    int port() const { return m_port; }
    void cut() { m_cut = true; }

private:
    void run()
    {
        pollfd waiting{m_listener, POLLIN, 0};
        while (!m_stop && ::poll(&waiting, 1, 100) <= 0) {
        }
        if (m_stop)
            return;
        m_client = ::accept(m_listener, nullptr, nullptr);
        m_server = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(quint16(m_serverPort));
        if (m_client < 0 || ::connect(m_server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            return;
        char buffer[4096];
        while (!m_stop) {
            if (m_cut) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                continue;
            }
            pollfd ends[2] = {{m_client, POLLIN, 0}, {m_server, POLLIN, 0}};
            if (::poll(ends, 2, 100) <= 0)
                continue;
            for (int i = 0; i < 2 && !m_cut; ++i) {
                if (!(ends[i].revents & (POLLIN | POLLHUP)))
                    continue;
                const ssize_t n = ::read(ends[i].fd, buffer, sizeof buffer);
                if (n <= 0)
                    return;
                for (ssize_t sent = 0; sent < n;) {
                    const ssize_t w = ::write(i == 0 ? m_server : m_client, buffer + sent, size_t(n - sent));
                    if (w <= 0)
                        return;
                    sent += w;
                }
            }
        }
    }

    const int m_serverPort;
    int m_listener = -1, m_client = -1, m_server = -1, m_port = 0;
    std::atomic<bool> m_stop{false}, m_cut{false};
    std::thread m_thread;
};

} // namespace

TEST(SilentNetwork, AStatementOnItsWayWhenTheNetworkDropsEndsWithinTheBoundAsALostConnection)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    const TestDatabase::Server s = TestDatabase::server();
    CuttableProxy proxy(s.port.toInt());
    ASSERT_GT(proxy.port(), 0);
    const int boundSeconds = 3;
    PGconn* conn = sql::connect(QStringLiteral("127.0.0.1"), QString::number(proxy.port()), db.name(), s.user,
                                s.password, 10, boundSeconds);
    ASSERT_EQ(PQstatus(conn), CONNECTION_OK) << PQerrorMessage(conn);
    // Both ends keep the bound the connection was opened with.
    EXPECT_EQ(sql::exec(conn, QStringLiteral("SHOW tcp_user_timeout")).text(0, 0), QStringLiteral("3000"));

    proxy.cut();
    // A statement larger than what the line's buffers hold, as a drawing or an import's rows are.
    const QString large = QStringLiteral("SELECT length('%1')").arg(QString(16 * 1024 * 1024, QLatin1Char('x')));
    QElapsedTimer took;
    took.start();
    const sql::Result r = sql::exec(conn, large);
    // Generous beside the bound, far below the system's fifteen minutes.
    EXPECT_LT(took.elapsed(), 120000);
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(r.error().startsWith(QStringLiteral("Соединение с сервером базы данных потеряно"))) << r.error().toStdString();
    EXPECT_EQ(PQstatus(conn), CONNECTION_BAD);
    PQfinish(conn);
}
