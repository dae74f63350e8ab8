#include "core/ConnectionFailure.h"
#include "core/DatabaseBackup.h"
#include "core/Sql.h"
#include "support/TestDatabase.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

// The project's TLS settings for the length of a test.
struct ScopedSecurity
{
    sql::ConnectionSecurity kept = sql::connectionSecurity();
    explicit ScopedSecurity(const sql::ConnectionSecurity& security) { sql::setConnectionSecurity(security); }
    ~ScopedSecurity() { sql::setConnectionSecurity(kept); }
};

// The value libpq took for a connection option.
QString option(PGconn* conn, const char* keyword)
{
    QString value;
    PQconninfoOption* options = PQconninfo(conn);
    for (PQconninfoOption* o = options; o && o->keyword; ++o)
        if (std::strcmp(o->keyword, keyword) == 0 && o->val)
            value = QString::fromUtf8(o->val);
    PQconninfoFree(options);
    return value;
}

} // namespace

// Every session takes the project's mode: one that the test server (which
// offers no TLS) cannot give is refused, and said why, in the system's words.
TEST(ConnectionSecurity, EverySessionTakesTheProjectsModeAndARefusalIsSaidInWords)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    const TestDatabase::Server s = TestDatabase::server();
    const struct
    {
        sql::ConnectionSecurity security;
        bool connects;
        QString said;  // a part of the failure's text
    } cases[] = {
        {{"disable", {}}, true, {}},
        {{"prefer", "/etc/velka/ca.crt"}, true, {}},
        {{"require", {}}, false, QStringLiteral("не поддерживает защищенное соединение (TLS), а проект его требует (режим \"require\")")},
        {{"verify-full", "/nonexistent/root.crt"}, false, QStringLiteral("а проект его требует (режим \"verify-full\")")},
        {{"verify", {}}, false, QStringLiteral("Неизвестный режим защиты соединения \"verify\". Допустимы: disable, allow")},
    };
    for (const auto& c : cases) {
        const ScopedSecurity scoped(c.security);
        PGconn* conn = sql::connect(s.host, s.port, db.name(), s.user, s.password, 3);
        EXPECT_EQ(PQstatus(conn) == CONNECTION_OK, c.connects) << c.security.mode.toStdString();
        if (c.connects) {
            EXPECT_EQ(option(conn, "sslmode"), c.security.mode);
            EXPECT_EQ(option(conn, "sslrootcert"), c.security.rootCertificate);
        }
        if (c.connects) {
            EXPECT_EQ(PQsslInUse(conn), 0);
        } else {
            const QString text = connectionFailureText(conn, s.host, s.port, db.name(), s.user, s.password);
            EXPECT_TRUE(text.contains(c.said)) << text.toStdString();
            for (const char* english : {"SSL", "sslmode", "does not exist"})
                EXPECT_FALSE(text.contains(QLatin1String(english))) << text.toStdString();
        }
        PQfinish(conn);
    }
}

// pg_dump reaches the server as the module's sessions do; without a project
// setting, libpq's own environment is left as the user set it.
TEST(ConnectionSecurity, TheBackupToolTakesTheSameSettings)
{
    {
        const ScopedSecurity scoped({"verify-full", "/etc/velka/ca.crt"});
        const QProcessEnvironment env = pgDumpEnvironment(QString());
        EXPECT_EQ(env.value("PGSSLMODE"), "verify-full");
        EXPECT_EQ(env.value("PGSSLROOTCERT"), "/etc/velka/ca.crt");
    }
    const ScopedSecurity none({});
    EXPECT_EQ(pgDumpEnvironment(QString()).value("PGSSLMODE"), qEnvironmentVariable("PGSSLMODE"));
}
