#include "core/Sql.h"
#include "elements/SqlTransaction.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

// Why a transaction could not end, by what it is: a refusal at COMMIT (a
// deferred check, a serialization failure, a statement refused before it) on
// a connection that still works is never said as a lost connection; a
// connection the server ended is.
TEST(SqlTransaction, AFailedCommitIsSaidByWhatItIs)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    const TestDatabase::Server& s = db.srv();
    PGconn* conn = sql::connect(s.host, s.port, db.name(), s.user, s.password);
    ASSERT_EQ(PQstatus(conn), CONNECTION_OK);
    db.exec("CREATE TABLE t (v integer UNIQUE DEFERRABLE INITIALLY DEFERRED);"
            "CREATE TABLE s (v integer);"
            "CREATE FUNCTION refuse_at_commit() RETURNS trigger LANGUAGE plpgsql AS "
            "$$BEGIN RAISE EXCEPTION USING errcode = '40001', message = 'не сериализуется'; END$$;"
            "CREATE CONSTRAINT TRIGGER refuse_at_commit AFTER INSERT ON s DEFERRABLE INITIALLY DEFERRED "
            "FOR EACH ROW EXECUTE FUNCTION refuse_at_commit()");
    const struct
    {
        const char* what;
        const char* statements;
        const char* words;
    } cases[] = {
        {"a deferred unique check", "INSERT INTO t VALUES (1), (1)", "такая запись уже есть"},
        {"a serialization failure", "INSERT INTO s VALUES (1)", "ошибка сериализации"},
        {"a statement refused before", "SELECT 1/0", "сервер базы данных отменил транзакцию"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SqlTransaction t(conn);
        ASSERT_TRUE(t.isOpen());
        sql::exec(conn, QString::fromUtf8(c.statements));
        EXPECT_FALSE(t.commit());
        const ServerRefusal refusal = t.refusal();
        EXPECT_TRUE(refusal.words.contains(QString::fromUtf8(c.words))) << refusal.words.toStdString();
        EXPECT_FALSE(refusal.words.contains(QStringLiteral("потеряно"))) << refusal.words.toStdString();
        EXPECT_EQ(PQstatus(conn), CONNECTION_OK);
        EXPECT_EQ(PQtransactionStatus(conn), PQTRANS_IDLE);
    }
    EXPECT_EQ(db.scalar("SELECT count(*) FROM t"), QStringLiteral("0"));

    // The session ended by the server: then, and only then, the connection is lost.
    SqlTransaction t(conn);
    ASSERT_TRUE(t.isOpen());
    db.exec(QStringLiteral("SELECT pg_terminate_backend(%1, 10000)").arg(PQbackendPID(conn)));
    EXPECT_FALSE(t.commit());
    EXPECT_TRUE(t.refusal().words.startsWith(QStringLiteral("соединение с сервером базы данных потеряно")))
        << t.refusal().words.toStdString();
    EXPECT_TRUE(t.refusal().serverFailed);
    PQfinish(conn);
}
