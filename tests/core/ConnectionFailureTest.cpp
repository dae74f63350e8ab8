#include "core/ConnectionFailure.h"
#include "core/PgPassFile.h"
#include "core/Sql.h"
#include "support/ScopedPassFile.h"
#include "support/TestDatabase.h"

#include <QCoreApplication>
#include <QTemporaryDir>

// The password file holds one password per database: a project whose database
// is gone finds none, and libpq says only that no password was supplied.
TEST(ConnectionFailure, AMissingDatabaseIsNamedAsTheCause)
{
    VELKA_REQUIRE_DB();
    TestDatabase existing;
    const TestDatabase::Server s = TestDatabase::server();
    const QString gone = QStringLiteral("velka_gone_%1").arg(QCoreApplication::applicationPid());
    TestDatabase::execMaintenance(QStringLiteral("DROP DATABASE IF EXISTS \"%1\"").arg(gone));
    QTemporaryDir dir;
    const ScopedPassFile passFile(dir.filePath("pgpass"));

    const struct
    {
        const char* what;
        QString database;
        QString storedFor;   // the database whose password the file holds
        QString password;    // typed by the user
        QString expected;    // a part of the text
    } cases[] = {
        {"gone, another database's password stored", gone, existing.name(), QString(),
         QStringLiteral("База данных \"%1\" не существует на сервере %2:%3.").arg(gone, s.host, s.port)},
        {"gone, nothing stored for the server", gone, QString(), QString(), QStringLiteral("no password supplied")},
        {"there, its own password missing", existing.name(), QStringLiteral("postgres"), QString(),
         QStringLiteral("no password supplied")},
        {"gone, a wrong password typed", gone, QString(), QStringLiteral("wrong"),
         QStringLiteral("password authentication failed")},
    };
    for (const auto& c : cases) {
        pgpass::store(s.host, s.port, existing.name(), s.user, QString());
        pgpass::store(s.host, s.port, QStringLiteral("postgres"), s.user, QString());
        if (!c.storedFor.isEmpty()) {
            ASSERT_TRUE(pgpass::store(s.host, s.port, c.storedFor, s.user, s.password)) << c.what;
        }
        PGconn* failed = sql::connect(s.host, s.port, c.database, s.user, c.password, 3);
        ASSERT_NE(PQstatus(failed), CONNECTION_OK) << c.what;
        const QString text = connectionFailureText(failed, s.host, s.port, c.database, s.user, c.password);
        PQfinish(failed);
        EXPECT_TRUE(text.contains(c.expected)) << c.what << ": " << text.toStdString();
    }
}
