/*
 * Provokes failed connections and checks the Russian text that connectionFailureText makes of
 * each. The first test needs the test server and varies which password is stored and which is
 * typed; the second needs no server, as its targets cannot be reached. Both go the same way:
 * connect, make sure it failed, take the text while the connection object still exists, free it,
 * then compare.
 */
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
    // The process id keeps test processes running at once from sharing the name, and the drop
    // below clears a database left under it.
    const QString gone = QStringLiteral("velka_gone_%1").arg(QCoreApplication::applicationPid());
    TestDatabase::execMaintenance(QStringLiteral("DROP DATABASE IF EXISTS \"%1\"").arg(gone));
    QTemporaryDir dir;
    const ScopedPassFile passFile(dir.filePath("pgpass"));

    // The first two cases differ only in storedFor. With a password stored for the existing
    // database the text must name the missing one; with nothing stored it can only ask for a
    // password.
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
        {"gone, nothing stored for the server", gone, QString(), QString(),
         QStringLiteral("Сервер требует пароль пользователя \"%1\": введите пароль.").arg(s.user)},
        {"there, its own password missing", existing.name(), QStringLiteral("postgres"), QString(),
         QStringLiteral("Сервер требует пароль пользователя \"%1\": введите пароль.").arg(s.user)},
        {"gone, a wrong password typed", gone, QString(), QStringLiteral("wrong"),
         QStringLiteral("Неверный пароль пользователя \"%1\"").arg(s.user)},
    };
    for (const auto& c : cases) {
        // The cases share one password file, so both databases a case can store for are first
        // given an empty password; otherwise the first case's entry would still be there in the
        // second.
        pgpass::store(s.host, s.port, existing.name(), s.user, QString());
        pgpass::store(s.host, s.port, QStringLiteral("postgres"), s.user, QString());
        if (!c.storedFor.isEmpty()) {
            ASSERT_TRUE(pgpass::store(s.host, s.port, c.storedFor, s.user, s.password)) << c.what;
        }
        PGconn* failed = sql::connect(s.host, s.port, c.database, s.user, c.password, 3);
        ASSERT_NE(PQstatus(failed), CONNECTION_OK) << c.what;
        // The text is made from the failed connection, so it must come before PQfinish, which
        // frees the object. A failed connection has to be freed too.
        const QString text = connectionFailureText(failed, s.host, s.port, c.database, s.user, c.password);
        PQfinish(failed);
        EXPECT_TRUE(text.contains(c.expected)) << c.what << ": " << text.toStdString();
        // A known failure is said in Russian only: libpq's English stays out.
        for (const char* english : {"no password supplied", "password authentication failed", "does not exist", "FATAL"})
            EXPECT_FALSE(text.contains(QLatin1String(english))) << c.what << ": " << text.toStdString();
    }
}

// Refused, timed out, unknown host: each in Russian without libpq's words; a failure not recognised
// keeps them as details.
TEST(ConnectionFailure, KnownFailuresAreSaidInRussianAndOthersKeepTheDetails)
{
    // Each target fails without a server's help: port 1 on the loopback address, a name under
    // .invalid, which is reserved never to resolve, and a host starting with a slash, which libpq
    // takes as a socket directory.
    const struct
    {
        const char* what;
        QString host, port;
        QString expected;
        bool details;
    } cases[] = {
        {"nothing listening", QStringLiteral("127.0.0.1"), QStringLiteral("1"),
         QStringLiteral("На сервере 127.0.0.1 нет ответа на порту 1."), false},
        {"unknown host", QStringLiteral("no-such-host.invalid"), QStringLiteral("5432"),
         QStringLiteral("Сервер no-such-host.invalid (порт 5432) недоступен."), false},
        {"no socket there", QStringLiteral("/nonexistent-velka-dir"), QStringLiteral("5432"),
         QStringLiteral("Не удалось подключиться к серверу /nonexistent-velka-dir:5432.\n"
                        "Подробности (сообщение сервера): "),
         true},
    };
    for (const auto& c : cases) {
        PGconn* failed = sql::connect(c.host, c.port, QStringLiteral("postgres"), QStringLiteral("nobody"),
                                      QStringLiteral("secret"), 3);
        ASSERT_NE(PQstatus(failed), CONNECTION_OK) << c.what;
        const QString text = connectionFailureText(failed, c.host, c.port, QStringLiteral("postgres"),
                                                   QStringLiteral("nobody"), QStringLiteral("secret"));
        PQfinish(failed);
        EXPECT_TRUE(text.contains(c.expected)) << c.what << ": " << text.toStdString();
        // Compared both ways: a recognised failure must not show the details heading, and an
        // unrecognised one must.
        EXPECT_EQ(c.details, text.contains(QStringLiteral("Подробности"))) << c.what << ": " << text.toStdString();
        for (const char* english : {"Connection refused", "Is the server running", "could not translate"})
            EXPECT_FALSE(!c.details && text.contains(QLatin1String(english))) << c.what << ": " << text.toStdString();
        // Holds for the case with details as well, where the server library's own words are passed
        // on.
        EXPECT_FALSE(text.contains(QStringLiteral("secret"))) << c.what;
    }
}
