#include "core/ConnectionFailure.h"
#include "core/DatabaseBackup.h"
#include "core/ServerAdmin.h"
#include "core/Sql.h"
#include "support/OutsideProgramWait.h"
#include "support/RequiredTools.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Runs a program, as the cluster's owner (postgres) when asOwner and we are root.
bool run(const QString& program, QStringList args, QString* output, bool asOwner = false)
{
    QString binary = program;
    if (asOwner && geteuid() == 0) {
        args = QStringList{"-u", "postgres", "--", program} + args;
        binary = QStringLiteral("runuser");
    }
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(binary, args);
    const bool done = p.waitForFinished(kOutsideProgramMs);
    *output += QString::fromLocal8Bit(p.readAll());
    return done && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// A port nobody listens on now, as the system hands one out.
int freePort()
{
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
        && getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    close(s);
    return port;
}

// A PostgreSQL server of its own that speaks TLS only with a certificate for
// "localhost" signed by a certificate authority made for it; a second
// authority signed nothing of it.
class TlsServer
{
public:
    TlsServer()
    {
        const QString bin = qEnvironmentVariable("VELKA_TEST_PGBIN");
        if (bin.isEmpty() || !m_dir.isValid()) {
            m_error = QStringLiteral("the server's programs or a temporary folder are missing");
            return;
        }
        QDir(m_dir.path()).mkdir("data");
        QFile pw(path("pwfile"));
        pw.open(QIODevice::WriteOnly);
        pw.write(password.toUtf8() + "\n");
        pw.close();
        QFile ext(path("server.ext"));
        ext.open(QIODevice::WriteOnly);
        ext.write("subjectAltName=DNS:localhost\n");
        ext.close();
        const QStringList ec{"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
        const bool made =
            run("openssl", QStringList{"req", "-x509"} + ec + QStringList{"-keyout", path("ca.key"), "-out", caCertificate(), "-days", "2", "-subj", "/CN=Velka test authority"}, &m_error)
            && run("openssl", QStringList{"req", "-x509"} + ec + QStringList{"-keyout", path("other.key"), "-out", otherCertificate(), "-days", "2", "-subj", "/CN=Another authority"}, &m_error)
            && run("openssl", QStringList{"req"} + ec + QStringList{"-keyout", path("server.key"), "-out", path("server.csr"), "-subj", "/CN=localhost"}, &m_error)
            && run("openssl", {"x509", "-req", "-in", path("server.csr"), "-CA", caCertificate(), "-CAkey", path("ca.key"), "-CAcreateserial", "-out", path("server.crt"), "-days", "2", "-extfile", path("server.ext")}, &m_error);
        if (!made)
            return;
        QFile::setPermissions(path("server.key"), QFile::ReadOwner | QFile::WriteOwner);
        if (geteuid() == 0 && !run("chown", {"-R", "postgres:postgres", m_dir.path()}, &m_error))
            return;
        port = QString::number(freePort());
        const QString options = QStringLiteral("-p %1 -c listen_addresses=127.0.0.1 -k %2 -c fsync=off -c ssl=on "
                                               "-c ssl_cert_file=%3 -c ssl_key_file=%4")
                                    .arg(port, path("data"), path("server.crt"), path("server.key"));
        m_started = run(bin + "/initdb", {"-D", path("data"), "-U", user, "--pwfile", path("pwfile"), "--auth=scram-sha-256", "-E", "UTF8", "--locale=C.UTF-8", "--no-sync"}, &m_error, true)
                    && run(bin + "/pg_ctl", {"-D", path("data"), "-l", path("server.log"), "-w", "-t", "60", "-o", options, "start"}, &m_error, true);
    }
    ~TlsServer()
    {
        QString ignored;
        if (m_started)
            run(qEnvironmentVariable("VELKA_TEST_PGBIN") + "/pg_ctl", {"-D", path("data"), "-m", "immediate", "-w", "stop"}, &ignored, true);
    }
    bool started() const { return m_started; }
    QString error() const { return m_error; }
    QString path(const QString& name) const { return m_dir.filePath(name); }
    QString caCertificate() const { return path("ca.crt"); }
    QString otherCertificate() const { return path("other.crt"); }

    const QString user = QStringLiteral("velka_tls");
    const QString password = QStringLiteral("tls-test-password");
    QString port;

private:
    QTemporaryDir m_dir;
    QString m_error;
    bool m_started = false;
};

// The modes, root certificates and names the sessions are walked with.
struct TlsCase
{
    const char* mode;
    QString rootCertificate;
    QString host;
    QString said;  // empty: the session opens, and over TLS
};

QVector<TlsCase> tlsCases(const TlsServer& server)
{
    return {
        {"verify-full", server.caCertificate(), "localhost", {}},
        {"verify-ca", server.caCertificate(), "127.0.0.1", {}},
        {"require", {}, "127.0.0.1", {}},
        {"verify-full", server.caCertificate(), "127.0.0.1", QStringLiteral("Сертификат сервера выдан не на имя \"127.0.0.1\"")},
        {"verify-full", server.otherCertificate(), "localhost",
         QStringLiteral("Сертификат сервера localhost не подтвержден корневым сертификатом \"%1\"").arg(server.otherCertificate())},
        {"verify-ca", server.otherCertificate(), "127.0.0.1", QStringLiteral("не подтвержден корневым сертификатом")},
        {"verify-full", server.path("missing.crt"), "localhost", QStringLiteral("Нет файла корневого сертификата")},
    };
}

struct ScopedSecurity
{
    sql::ConnectionSecurity kept = sql::connectionSecurity();
    explicit ScopedSecurity(const sql::ConnectionSecurity& security) { sql::setConnectionSecurity(security); }
    ~ScopedSecurity() { sql::setConnectionSecurity(kept); }
};

} // namespace

// Against a server that speaks TLS: the server's certificate is checked as the
// project's mode asks (by its authority, and under verify-full by the name the
// project gives the server), a refusal is said in the system's words, and the
// backup reaches the server as the module's own sessions do.
TEST(TlsServer, TheProjectsModeChecksTheServersCertificateAndTheBackupGoesTheSameWay)
{
    VELKA_REQUIRE_DB();
    const TlsServer server;
    if (!server.started())
        VELKA_SKIP_OR_FAIL(("a TLS server could not be started: " + server.error()).toStdString());
    for (const TlsCase& c : tlsCases(server)) {
        SCOPED_TRACE(std::string(c.mode) + " " + c.host.toStdString() + " " + c.rootCertificate.toStdString());
        const ScopedSecurity scoped({QString::fromLatin1(c.mode), c.rootCertificate});
        PGconn* conn = sql::connect(c.host, server.port, "postgres", server.user, server.password, 5);
        if (c.said.isEmpty()) {
            EXPECT_EQ(PQstatus(conn), CONNECTION_OK) << PQerrorMessage(conn);
            EXPECT_EQ(PQsslInUse(conn), 1);
        } else {
            EXPECT_NE(PQstatus(conn), CONNECTION_OK);
            const QString text = connectionFailureText(conn, c.host, server.port, "postgres", server.user, server.password);
            EXPECT_TRUE(text.contains(c.said)) << text.toStdString();
            for (const char* english : {"SSL", "certificate", "does not match"})
                EXPECT_FALSE(text.contains(QLatin1String(english))) << text.toStdString();
        }
        PQfinish(conn);
    }

    QTemporaryDir out;
    const QString pgDump = qEnvironmentVariable("VELKA_TEST_PGBIN") + "/pg_dump";
    const PgDumpConnection connection{"localhost", server.port, server.user, server.password, "postgres", {}, {}};
    {
        const ScopedSecurity scoped({"verify-full", server.caCertificate()});
        const PgDumpResult done = dumpDatabase(pgDump, connection, out.filePath("checked.sql"), nullptr);
        EXPECT_EQ(done.status, PgDumpStatus::Succeeded) << done.errorOutput.toStdString();
    }
    {
        const ScopedSecurity scoped({"verify-full", server.otherCertificate()});
        const PgDumpResult refused = dumpDatabase(pgDump, connection, out.filePath("refused.sql"), nullptr);
        EXPECT_EQ(refused.status, PgDumpStatus::Failed);
        EXPECT_FALSE(QFile::exists(out.filePath("refused.sql")));
    }
}

// The administration dialog's sessions go as the project's do, with the
// settings the dialog took (the project's, or those asked for with none
// open), whatever the project's are: each mode and root certificate of the
// project's walk checks the server for the maintenance session and for
// every database the listing opens, and a refusal is said in the system's
// words.
TEST(TlsServer, TheAdministrationDialogsSessionsCheckTheServerAsTheProjectsDo)
{
    VELKA_REQUIRE_DB();
    const TlsServer server;
    if (!server.started())
        VELKA_SKIP_OR_FAIL(("a TLS server could not be started: " + server.error()).toStdString());
    // The project's own settings would let anything through: the dialog's are taken.
    const ScopedSecurity project({"disable", {}});
    for (const TlsCase& c : tlsCases(server)) {
        SCOPED_TRACE(std::string(c.mode) + " " + c.host.toStdString() + " " + c.rootCertificate.toStdString());
        ServerAdmin admin;
        QString error;
        const bool connected = admin.connect(
            {c.host, server.port, server.user, server.password, {QString::fromLatin1(c.mode), c.rootCertificate}}, &error);
        if (c.said.isEmpty()) {
            ASSERT_TRUE(connected) << error.toStdString();
            EXPECT_EQ(PQsslInUse(admin.connection()), 1);
            bool listed = false;
            const RowsRead<QVector<ServerAdmin::Database>> databases = admin.databases();
            ASSERT_TRUE(databases) << databases.why().toStdString();
            for (const ServerAdmin::Database& db : *databases) {
                if (db.name == QLatin1String("postgres")) {
                    listed = true;
                    EXPECT_NE(db.tables, "-");
                }
            }
            EXPECT_TRUE(listed);
        } else {
            EXPECT_FALSE(connected);
            EXPECT_TRUE(error.contains(c.said)) << error.toStdString();
            for (const char* english : {"SSL", "certificate", "does not match"})
                EXPECT_FALSE(error.contains(QLatin1String(english))) << error.toStdString();
        }
    }
    // A server without TLS is refused when the dialog asks for it, in words:
    // the password is not sent in the clear.
    const TestDatabase::Server plain = TestDatabase::server();
    ServerAdmin admin;
    QString error;
    EXPECT_FALSE(admin.connect({plain.host, plain.port, plain.user, plain.password, {"require", {}}}, &error));
    EXPECT_TRUE(error.contains("не поддерживает защищенное соединение (TLS)")) << error.toStdString();
}
