#include "core/AuditChanges.h"
#include "core/PersonText.h"
#include "core/PositionDrawingHold.h"
#include "core/Sql.h"
#include "support/SessionWaits.h"
#include "support/QtPrinting.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// A session of the module's own kind (its application name names the person).
PGconn* moduleSession(TestDatabase& db)
{
    const TestDatabase::Server& s = db.srv();
    return sql::connect(s.host, s.port, db.name(), s.user, s.password);
}

QString insertPosition(TestDatabase& db)
{
    db.exec("insert into projects (name) values ('П')");
    db.exec("insert into objects (project_id, object) select project_id, 'О' from projects");
    db.exec("insert into subobjects (object_id, subobject) select object_id, 'С' from objects");
    return db.scalar("insert into positions (subobject_id, position) select subobject_id, 'Позиция' from subobjects "
                     "returning position_id");
}

} // namespace

TEST(PersonText, TheRoleAndThePersonBehindIt)
{
    struct Case
    {
        const char* role;
        const char* application;
        const char* text;
    };
    const Case cases[] = {
        {"velka", "Velka ivanov@pc-1", "velka (по словам его программы: ivanov, компьютер pc-1)"},
        {"velka", "Velka user@name@host", "velka (по словам его программы: user@name, компьютер host)"},
        {"velka", "psql", "velka (по словам его программы: psql)"},
        {"velka", "", "velka"},
        {"velka", "Velka ", "velka"},
        {"velka", "Velka @pc-1", "velka (по словам его программы: компьютер pc-1)"},
        {"", "Velka ivanov@pc-1", "по словам программы: ivanov, компьютер pc-1"},
        // What a forger's program says stays its word, beside the role the server names.
        {"velka", "Velka director@boss-pc", "velka (по словам его программы: director, компьютер boss-pc)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(personText(QString::fromUtf8(c.role), QString::fromUtf8(c.application)), QString::fromUtf8(c.text))
            << c.application;
}

// One session holds a position's drawing; another is told who (role, the
// person and computer its program names, since when) and cannot take it; a
// hold is taken once however often it is asked for, and goes with its
// session, whose row then names nobody.
TEST(PositionDrawingHold, OneSessionHoldsItAndItsEndFreesIt)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    const int position = insertPosition(db).toInt();
    PGconn* a = moduleSession(db);
    PGconn* b = moduleSession(db);
    ASSERT_EQ(PQstatus(a), CONNECTION_OK);
    ASSERT_EQ(PQstatus(b), CONNECTION_OK);

    EXPECT_EQ(*positionDrawingHolder(b, position), DrawingHold::Free);
    EXPECT_EQ(takePositionDrawingHold(a, position), DrawingHold::Held);
    EXPECT_EQ(takePositionDrawingHold(a, position), DrawingHold::Held);
    DrawingHolder holder;
    EXPECT_EQ(takePositionDrawingHold(b, position, &holder), DrawingHold::HeldElsewhere);
    EXPECT_EQ(holder.role, db.srv().user);
    EXPECT_EQ(holder.from, sql::applicationName());
    EXPECT_LE(qAbs(holder.since.secsTo(QDateTime::currentDateTime())), 600);
    EXPECT_TRUE(holder.describe().startsWith(
        QStringLiteral("пользователь %1 с ").arg(personText(db.srv().user, sql::applicationName()))))
        << holder.describe().toStdString();
    EXPECT_EQ(*positionDrawingHolder(a, position), DrawingHold::Held);
    // Another position is free.
    const int other = db.scalar("insert into positions (subobject_id, position) select subobject_id, 'Другая' "
                                "from subobjects returning position_id").toInt();
    EXPECT_EQ(takePositionDrawingHold(b, other), DrawingHold::Held);

    // Given up (asked for twice, held once), it is B's.
    releasePositionDrawingHold(a, position);
    EXPECT_EQ(takePositionDrawingHold(b, position), DrawingHold::Held);
    EXPECT_EQ(takePositionDrawingHold(a, position, &holder), DrawingHold::HeldElsewhere);

    // B's session ends without giving it up: its row stays and names nobody.
    const QString pidB = QString::number(PQbackendPID(b));
    PQfinish(b);
    ASSERT_TRUE(sessionGone(db, pidB.toInt())) << "the server never ended B's session";
    EXPECT_EQ(db.scalar(QStringLiteral("select backend_pid from position_drawing_holds where position_id = %1").arg(position)),
              pidB);
    EXPECT_EQ(*positionDrawingHolder(a, position), DrawingHold::Free);
    EXPECT_EQ(takePositionDrawingHold(a, position), DrawingHold::Held);
    PQfinish(a);
}

// A release gives the hold up or says why it did not. A connection inside a
// transaction it does not own, whose rollback would bring the row back, or
// busy with another query, keeps the row and is told so; once the connection
// is free the release goes through. Nothing held is nothing to give up.
TEST(PositionDrawingHold, AReleaseRemovesTheRowOrSaysWhy)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    const int position = insertPosition(db).toInt();
    PGconn* a = moduleSession(db);
    ASSERT_EQ(PQstatus(a), CONNECTION_OK);
    const auto holds = [&] { return db.scalar("select count(*) from position_drawing_holds"); };
    struct Case
    {
        const char* state;
        std::function<void()> before, after;
        const char* error;
    };
    const auto drain = [&] {
        while (PGresult* r = PQgetResult(a))
            PQclear(r);
    };
    const Case cases[] = {
        {"idle", [] {}, [] {}, ""},
        {"in a transaction", [&] { sql::exec(a, QStringLiteral("BEGIN")); },
         [&] { sql::exec(a, QStringLiteral("ROLLBACK")); }, "соединение с БД занято незавершенной транзакцией"},
        {"in a failed transaction", [&] { sql::exec(a, QStringLiteral("BEGIN; SELECT 1/0")); },
         [&] { sql::exec(a, QStringLiteral("ROLLBACK")); }, "соединение с БД занято незавершенной транзакцией"},
        {"busy with a query", [&] { PQsendQuery(a, "SELECT pg_sleep(0.2)"); }, drain,
         "соединение с БД занято другим запросом"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(takePositionDrawingHold(a, position), DrawingHold::Held) << c.state;
        c.before();
        QString error;
        const bool released = releasePositionDrawingHold(a, position, &error);
        c.after();
        EXPECT_EQ(released, *c.error == 0) << c.state;
        EXPECT_EQ(error, QString::fromUtf8(c.error)) << c.state;
        EXPECT_EQ(holds(), released ? "0" : "1") << c.state;
        EXPECT_EQ(PQtransactionStatus(a), PQTRANS_IDLE) << c.state;
        EXPECT_TRUE(releasePositionDrawingHold(a, position, &error)) << c.state << error.toStdString();
        EXPECT_EQ(holds(), "0") << c.state;
    }
    QString error;
    EXPECT_TRUE(releasePositionDrawingHold(a, position, &error));
    EXPECT_TRUE(error.isEmpty());
    // Another session's hold is not this one's to give up: it stays, and nothing is said.
    PGconn* b = moduleSession(db);
    ASSERT_EQ(takePositionDrawingHold(b, position), DrawingHold::Held);
    EXPECT_TRUE(releasePositionDrawingHold(a, position, &error));
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(holds(), "1");
    PQfinish(b);
    PQfinish(a);
}

// A database not brought up to date has nothing to hold by: the drawing is
// opened as before, and nothing is left locked or written.
TEST(PositionDrawingHold, WithoutTheHoldsTableNothingIsHeld)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    const int position = insertPosition(db).toInt();
    db.exec("drop table position_drawing_holds");
    PGconn* a = moduleSession(db);
    QString error;
    EXPECT_EQ(takePositionDrawingHold(a, position, nullptr, &error), DrawingHold::Unavailable);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from pg_locks where locktype = 'advisory' and pid = %1")
                            .arg(PQbackendPID(a))),
              "0");
    // Nor in one without the holds of this version: the advisory lock of
    // before is taken by nobody.
    db.exec("create table position_drawing_holds (position_id integer primary key)");
    db.exec("drop function drawing_hold_alive(integer, text, timestamp with time zone) cascade");
    EXPECT_EQ(takePositionDrawingHold(a, position, nullptr, &error), DrawingHold::Unavailable);
    EXPECT_EQ(db.scalar("select count(*) from position_drawing_holds"), "0");
    // Nor is anything given up.
    error.clear();
    EXPECT_TRUE(releasePositionDrawingHold(a, position, &error));
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    PQfinish(a);
}

// The log names the person and computer of the session that changed a row.
TEST(AuditChanges, TheLogNamesThePersonBehindTheRole)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    const QString position = insertPosition(db);
    PGconn* a = moduleSession(db);
    sql::Result r(PQexec(a, QStringLiteral("insert into dm_elements (type_id, element_name, state_id, position_id) "
                                           "values ('dm', 'ДМ.1', 'exist', %1) returning element_id")
                                .arg(position)
                                .toUtf8()
                                .constData()));
    ASSERT_TRUE(r.tuplesOk());
    const QString id = r.text(0, 0);
    const AuditChange change = lastAuditChanges(db.conn(), "dm_elements", "element_id", {id}).value(id);
    EXPECT_EQ(change.from, sql::applicationName());
    EXPECT_EQ(change.who(), personText(db.srv().user, sql::applicationName()));
    PQfinish(a);
}
