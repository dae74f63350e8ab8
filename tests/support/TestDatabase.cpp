/*
 * Gives each test its own database, copied from a template on the server that the environment
 * names, and drops it afterwards. Creating and altering databases goes through short-lived
 * connections to the "postgres" database, while the test's statements share one connection opened
 * on first use. The drop is sent from the destructor over a third, long-lived connection and runs
 * on while the next test starts. Refused statements become test failures, not return values.
 */
#include "support/TestDatabase.h"

#include "core/ProjectContext.h"
#include "support/WaitUntil.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDateTime>

namespace {

// Tells apart the databases made by one process; the process id in the name tells processes apart.
QAtomicInt g_counter;

PGconn* connectTo(const TestDatabase::Server& s, const QString& db)
{
    // Named variables, because the value list holds bare pointers that must stay valid through the
    // connect call.
    const QByteArray host = s.host.toUtf8(), port = s.port.toUtf8(), user = s.user.toUtf8(),
                     pass = s.password.toUtf8(), name = db.toUtf8();
    // The hostaddr key takes a numeric address, so a host name will not work here.
    const char* keys[] = {"hostaddr", "port", "user", "password", "dbname", "connect_timeout", nullptr};
    const char* vals[] = {host.constData(), port.constData(), user.constData(), pass.constData(),
                          name.constData(), "10", nullptr};
    // The 0 makes libpq take the database name literally and not as a connection string.
    return PQconnectdbParams(keys, vals, 0);
}

QString quoteIdent(PGconn* c, const QString& name)
{
    const QByteArray utf8 = name.toUtf8();
    // Escaping needs the connection for its encoding, and libpq's own free function must release
    // the result.
    char* q = PQescapeIdentifier(c, utf8.constData(), size_t(utf8.size()));
    const QString out = QString::fromUtf8(q);
    PQfreemem(q);
    return out;
}

// Drops a test's database while the next test runs: the test waits only for the drop
// before it, so no more than one is ever in flight and none is left when the program ends.
class PendingDrop
{
public:
    ~PendingDrop() { finish(); }

    void start(const TestDatabase::Server& s, const QString& name)
    {
        // A libpq connection takes one command at a time, so the earlier drop has to finish first.
        finish();
        if (!m_conn || PQstatus(m_conn) != CONNECTION_OK) {
            if (m_conn)
                PQfinish(m_conn);
            m_conn = connectTo(s, QStringLiteral("postgres"));
        }
        // FORCE ends sessions a test left connected, and IF EXISTS covers a database that was
        // never created.
        const QString sql = QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(quoteIdent(m_conn, name));
        // Set only when the query really went out, since finish() waits for results on the
        // strength of it.
        m_inFlight = PQstatus(m_conn) == CONNECTION_OK && PQsendQuery(m_conn, sql.toUtf8().constData());
    }

    void finish()
    {
        if (!m_inFlight)
            return;
        // Results must be read until null before the connection accepts another command.
        while (PGresult* r = PQgetResult(m_conn))
            PQclear(r);
        m_inFlight = false;
    }

private:
    PGconn* m_conn = nullptr;
    bool m_inFlight = false;
};

PendingDrop& pendingDrop()
{
    // Built on first use and destroyed at program exit, where its destructor waits for the last
    // drop.
    static PendingDrop drop;
    return drop;
}

} // namespace

bool TestDatabase::available()
{
    // The port alone decides; it has no default in server(), unlike the host and the template.
    return !qEnvironmentVariableIsEmpty("VELKA_TEST_PGPORT");
}

TestDatabase::Server TestDatabase::server()
{
    Server s;
    s.host = qEnvironmentVariable("VELKA_TEST_PGHOST", "127.0.0.1");
    s.port = qEnvironmentVariable("VELKA_TEST_PGPORT");
    s.user = qEnvironmentVariable("VELKA_TEST_PGUSER");
    s.password = qEnvironmentVariable("VELKA_TEST_PGPASSWORD");
    s.templateDb = qEnvironmentVariable("VELKA_TEST_TEMPLATE", "velka_template");
    return s;
}

namespace {

// execMaintenance, the SQLSTATE of a refusal in `sqlState` when given.
bool runMaintenance(const QString& sql, QString* error, QString* sqlState)
{
    // Connects to "postgres" because a database cannot be dropped over a connection to itself.
    PGconn* c = connectTo(TestDatabase::server(), "postgres");
    bool ok = PQstatus(c) == CONNECTION_OK;
    if (ok) {
        PGresult* r = PQexec(c, sql.toUtf8().constData());
        ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
        if (!ok && error)
            *error = QString::fromUtf8(PQresultErrorMessage(r));
        if (!ok && sqlState)
            *sqlState = QString::fromLatin1(PQresultErrorField(r, PG_DIAG_SQLSTATE));
        PQclear(r);
    } else if (error) {
        *error = QString::fromUtf8(PQerrorMessage(c));
    }
    PQfinish(c);
    return ok;
}

} // namespace

bool TestDatabase::execMaintenance(const QString& sql, QString* error)
{
    return runMaintenance(sql, error, nullptr);
}

TestDatabase::TestDatabase()
    : TestDatabase(QString(), false)
{
}

TestDatabase::TestDatabase(Empty)
    : TestDatabase(QStringLiteral("template1"), false)
{
}

TestDatabase::TestDatabase(OutOfServerLists)
    : TestDatabase(QString(), true)
{
}

TestDatabase::TestDatabase(const QString& templateDb, bool keptOut)
    : m_server(server()), m_keptOut(keptOut)
{
    // An application "my-tests" with process id 123 gets t_my_tests_123_0 first, then
    // t_my_tests_123_1. Cutting the name to 30 characters leaves room for both numbers within
    // PostgreSQL's 63-byte limit.
    m_name = QStringLiteral("t_%1_%2_%3")
                 .arg(QCoreApplication::applicationName().replace('-', '_').left(30))
                 .arg(QCoreApplication::applicationPid())
                 .arg(g_counter.fetchAndAddOrdered(1));
    // Used only to quote the names; runMaintenance opens a connection of its own for each try.
    PGconn* c = connectTo(m_server, "postgres");
    // Copying the template's files is cheaper than logging every page of it, and every test pays it.
    // The lists leave out the templates; nothing copies this one.
    const QString sql = QStringLiteral("CREATE DATABASE %1 TEMPLATE %2 STRATEGY FILE_COPY%3")
                            .arg(quoteIdent(c, m_name),
                                 quoteIdent(c, templateDb.isEmpty() ? m_server.templateDb : templateDb),
                                 keptOut ? QStringLiteral(" IS_TEMPLATE true") : QString());
    PQfinish(c);
    QString error;
    // A template that another session is copying at the same moment is busy (object in use) for
    // as long as the copy takes, which on a loaded machine may be long: tried again until it is
    // free. Any other refusal fails at once.
    (void)waitUntil([&] {
        QString state;
        if (runMaintenance(sql, &error, &state)) {
            // An earlier busy try may have left its message, which would be reported as a failure
            // below.
            error.clear();
            return true;
        }
        // True ends the wait with the error kept. A failed connection sets no state, so it ends
        // the wait as well.
        return state != QLatin1String("55006");
    });
    if (!error.isEmpty())
        ADD_FAILURE() << "cannot create the test database: " << error.toStdString();
}

TestDatabase::~TestDatabase()
{
    // A template cannot be dropped: the database is listed again first.
    if (m_keptOut)
        (void)execMaintenance(QStringLiteral("ALTER DATABASE %1 IS_TEMPLATE false").arg(quoteIdent(conn(), m_name)));
    // The test's own session is closed before the drop is sent.
    if (m_conn)
        PQfinish(m_conn);
    pendingDrop().start(m_server, m_name);
}

void TestDatabase::pointAt(ProjectContext& ctx) const
{
    ctx.SQLType = 0;
    ctx.SQLHost = m_server.host;
    ctx.SQLPort = m_server.port;
    ctx.SQLUser = m_server.user;
    ctx.SQLPass = m_server.password;
    ctx.SQLDatabase = m_name;
}

PGconn* TestDatabase::conn()
{
    // The status is not checked here, so a failed connection shows up as the first statement's
    // failure.
    if (!m_conn)
        m_conn = connectTo(m_server, m_name);
    return m_conn;
}

void TestDatabase::exec(const QString& sql)
{
    PGresult* r = PQexec(conn(), sql.toUtf8().constData());
    const auto st = PQresultStatus(r);
    // Rows are accepted too, so a select can be run for its effect alone. When the text holds
    // several statements, PQexec returns the last result, or the first error.
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK)
        ADD_FAILURE() << "statement failed: " << sql.toStdString() << "\n" << PQresultErrorMessage(r);
    PQclear(r);
}

// No row, an SQL null and a failed query all give a null string; only the failed query also fails
// the test.
QString TestDatabase::scalar(const QString& sql)
{
    PGresult* r = PQexec(conn(), sql.toUtf8().constData());
    QString out;
    if (PQresultStatus(r) != PGRES_TUPLES_OK)
        ADD_FAILURE() << "query failed: " << sql.toStdString() << "\n" << PQresultErrorMessage(r);
    else if (PQntuples(r) > 0 && !PQgetisnull(r, 0, 0))
        out = QString::fromUtf8(PQgetvalue(r, 0, 0));
    else if (PQntuples(r) > 0)
        out = QString();
    PQclear(r);
    return out;
}

// A row of 5, 'ab' and null comes back as "5|ab|": nulls read as empty text, and a bar inside a
// value is not escaped.
QStringList TestDatabase::rows(const QString& sql)
{
    PGresult* r = PQexec(conn(), sql.toUtf8().constData());
    QStringList out;
    if (PQresultStatus(r) != PGRES_TUPLES_OK) {
        ADD_FAILURE() << "query failed: " << sql.toStdString() << "\n" << PQresultErrorMessage(r);
    } else {
        for (int i = 0; i < PQntuples(r); ++i) {
            QStringList cols;
            for (int j = 0; j < PQnfields(r); ++j)
                cols << QString::fromUtf8(PQgetvalue(r, i, j));
            out << cols.join('|');
        }
    }
    PQclear(r);
    return out;
}
