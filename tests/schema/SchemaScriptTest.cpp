/*
 * Runs resources/database.sql on a newly created database and looks at what is left after a
 * success, after a second run and after an error at the end. EmptyDatabase creates the database,
 * sends the text through PQexec and drops the database again; each outcome is judged by the error
 * text and by counts read afterwards. That a failed run leaves no trace rests on the server, which
 * treats the statements of one query message as one transaction.
 */
#include "support/TestDatabase.h"

#include <QCoreApplication>
#include <QFile>

// Project creation sends the schema file, whole, as one simple query into a new
// database; these tests do the same on a database of their own.
namespace {

QByteArray schemaScript()
{
    QFile f(QStringLiteral(VELKA_SOURCE_DIR "/resources/database.sql"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << "cannot read resources/database.sql";
    return f.readAll();
}

// Owns one database and one connection to it. The name holds the process id, so test processes
// side by side don't collide, but two objects alive at once in one process would.
class EmptyDatabase
{
public:
    EmptyDatabase()
        : m_name(QStringLiteral("schema_script_%1").arg(QCoreApplication::applicationPid()))
    {
        QString error;
        if (!TestDatabase::execMaintenance(QStringLiteral("CREATE DATABASE %1").arg(m_name), &error))
            ADD_FAILURE() << error.toStdString();
        const auto s = TestDatabase::server();
        // These byte arrays have to live until PQconnectdbParams returns, as vals only points into
        // them.
        const QByteArray host = s.host.toUtf8(), port = s.port.toUtf8(), user = s.user.toUtf8(),
                         pass = s.password.toUtf8(), name = m_name.toUtf8();
        const char* keys[] = {"hostaddr", "port", "user", "password", "dbname", nullptr};
        const char* vals[] = {host.constData(), port.constData(), user.constData(), pass.constData(),
                              name.constData(), nullptr};
        m_conn = PQconnectdbParams(keys, vals, 0);
        EXPECT_EQ(PQstatus(m_conn), CONNECTION_OK) << PQerrorMessage(m_conn);
    }
    ~EmptyDatabase()
    {
        // Closes the test's own connection before the drop; FORCE ends other sessions still in the
        // database.
        PQfinish(m_conn);
        TestDatabase::execMaintenance(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_name));
    }

    // Sends the text as one simple query; an empty text when it succeeds, else the server's message.
    QString simpleQuery(const QByteArray& sql)
    {
        // PQexec stops at the first error and otherwise returns the last statement's result, so
        // one status covers the whole script.
        PGresult* r = PQexec(m_conn, sql.constData());
        const auto st = PQresultStatus(r);
        const QString error = (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK)
                                  ? QString()
                                  : QString::fromUtf8(PQresultErrorMessage(r));
        PQclear(r);
        return error;
    }

    QString scalar(const char* sql)
    {
        PGresult* r = PQexec(m_conn, sql);
        const QString v = PQntuples(r) > 0 ? QString::fromUtf8(PQgetvalue(r, 0, 0)) : QString();
        PQclear(r);
        return v;
    }

private:
    QString m_name;
    PGconn* m_conn = nullptr;
};

// Counts indexes and sequences as well as tables and views, so a leftover of those kinds shows
// too.
const char* kObjectCount = "SELECT count(*) FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                           "WHERE n.nspname = 'public'";

} // namespace

TEST(SchemaScript, BuildsAnEmptyDatabaseInOneSimpleQuery)
{
    VELKA_REQUIRE_DB();
    const QByteArray script = schemaScript();
    ASSERT_FALSE(script.isEmpty());
    EXPECT_EQ(QString::fromUtf8(script).toUtf8(), script) << "the script is not valid UTF-8";

    EmptyDatabase db;
    EXPECT_EQ(db.simpleQuery(script), QString());
    EXPECT_EQ(db.scalar("SELECT count(*) FROM pg_extension WHERE extname = 'postgis'"), "1");
    EXPECT_EQ(db.scalar("SELECT count(*) FROM projects"), "0");
    // Project creation's own check: the four tables of the hierarchy are readable.
    EXPECT_EQ(db.simpleQuery("SELECT 1 FROM projects LIMIT 0; SELECT 1 FROM objects LIMIT 0; "
                             "SELECT 1 FROM subobjects LIMIT 0; SELECT 1 FROM positions LIMIT 0;"),
              QString());
}

TEST(SchemaScript, SecondRunFailsAndChangesNothing)
{
    VELKA_REQUIRE_DB();
    EmptyDatabase db;
    ASSERT_EQ(db.simpleQuery(schemaScript()), QString());
    const QString objectsBefore = db.scalar(kObjectCount);
    const QString statesBefore = db.scalar("SELECT count(*) FROM states");

    // The first object that exists already aborts the whole message, so no seed row is inserted
    // twice.
    const QString error = db.simpleQuery(schemaScript());
    EXPECT_TRUE(error.contains("already exists")) << error.toStdString();
    EXPECT_EQ(db.scalar(kObjectCount), objectsBefore);
    EXPECT_EQ(db.scalar("SELECT count(*) FROM states"), statesBefore);
}

TEST(SchemaScript, FailingStatementLeavesNothingBehind)
{
    VELKA_REQUIRE_DB();
    EmptyDatabase db;
    // A script that breaks near its end: the simple query is one transaction.
    const QString error = db.simpleQuery(schemaScript() + "\nSELECT no_such_function();\n");
    EXPECT_FALSE(error.isEmpty());
    // Zero means that everything created before the failing last SELECT was rolled back with it.
    EXPECT_EQ(db.scalar(kObjectCount), "0");
}
