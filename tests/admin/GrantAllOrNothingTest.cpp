#include "AdminTestSupport.h"
#include "support/WaitUntil.h"

#include <atomic>
#include <thread>

// "Дать полные права" gives every right or none: another administrator's
// session changes the rights of a sequence of the project and commits while
// the dialog waits for it, so that the server refuses the dialog's statement
// on the sequences, well after its grants on the database and the tables.
// Nothing of them is left: the role may neither connect nor read a table,
// and the message names the refused statement with the server's reason.
TEST(GrantAllOrNothing, ARefusedStatementLeavesNoRightGiven)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    AdminMadeRole colleague("velka_gn_colleague");
    ASSERT_TRUE(colleague.ok);
    const QString sequence = db.scalar("SELECT c.oid::regclass FROM pg_class c WHERE c.relkind = 'S' "
                                       "AND c.relnamespace = 'public'::regnamespace "
                                       "AND c.relname NOT LIKE 'audit%' ORDER BY c.relname LIMIT 1");
    ASSERT_FALSE(sequence.isEmpty());
    const TestDatabase::Server s = TestDatabase::server();
    PGconn* other = psqlAs(db.name(), s.user, s.password);
    ASSERT_TRUE(sql::exec(other, QStringLiteral("BEGIN; GRANT SELECT ON SEQUENCE %1 TO PUBLIC").arg(sequence)).commandOk());
    // Commits once the dialog's session waits for it.
    PGconn* watch = psqlAs(db.name(), s.user, s.password);
    const QByteArray waiting = QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE datname = %1 "
                                              "AND wait_event_type = 'Lock'")
                                   .arg(sql::literal(db.conn(), db.name()))
                                   .toUtf8();
    bool dialogWaited = false;
    std::atomic<bool> granting{true};
    std::thread committer([other, watch, waiting, &dialogWaited, &granting]() {
        (void)waitUntil([&] {
            PGresult* r = PQexec(watch, waiting.constData());
            dialogWaited = PQresultStatus(r) == PGRES_TUPLES_OK && QByteArray(PQgetvalue(r, 0, 0)) != "0";
            PQclear(r);
            return dialogWaited || !granting;
        });
        PQclear(PQexec(other, "COMMIT"));
    });
    QStringList notes;
    QString error;
    const bool given = colleague.admin.grantAll(db.name(), colleague.name, &notes, &error);
    granting = false;
    committer.join();
    PQfinish(other);
    PQfinish(watch);
    ASSERT_TRUE(dialogWaited) << "the grants never waited for the other session's";

    EXPECT_FALSE(given);
    EXPECT_TRUE(error.startsWith(QStringLiteral("Права пользователю %1 в БД %2 не выданы, ни одно: сервер отказал в команде\n")
                                     .arg(colleague.name, db.name())))
        << error.toStdString();
    EXPECT_TRUE(error.contains("ON SEQUENCE") && error.contains(sequence)) << error.toStdString();
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT has_database_privilege('%1', current_database(), 'CONNECT') "
                                       "OR has_table_privilege('%1', 'public.positions', 'SELECT') "
                                       "OR has_sequence_privilege('%1', '%2', 'USAGE')")
                            .arg(colleague.name, sequence)),
              "f");

    // Pressed again, with nobody in the way, it gives them all.
    ASSERT_TRUE(colleague.admin.grantAll(db.name(), colleague.name, &notes, &error)) << error.toStdString();
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT has_database_privilege('%1', current_database(), 'CONNECT') "
                                       "AND has_table_privilege('%1', 'public.positions', 'SELECT') "
                                       "AND has_sequence_privilege('%1', '%2', 'USAGE')")
                            .arg(colleague.name, sequence)),
              "t");
}
