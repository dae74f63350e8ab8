/*
 * Runs changes through a StatementRunner on a TestDatabase and reads audit_log back to see what
 * the triggers recorded. The first test pairs the stored switch with a session setting and
 * compares the logged operations. The second checks the row values, the short text logged in place
 * of a drawing's bytes, and the triggers listed in the PostgreSQL catalog. Both empty the log just
 * before the statements they measure, so the order of the calls matters.
 */
#include "StatementRunner.h"

#include <QCryptographicHash>

// The database logs changes of its tables unless its audit switch, a row
// only administrators write, is off; a session setting changes nothing.
TEST(AuditTrigger, FollowsTheSwitchNotTheSession)
{
    VELKA_REQUIRE_DB();
    const struct {
        const char* sessionSetting; // nullptr: never set in the session
        bool enabled;
        bool logged;
    } cases[] = {{nullptr, true, true}, {"'off'", true, true}, {"'on'", false, false}, {nullptr, false, false}};

    // Each case gets its own database, so neither the switch nor the session setting of one case
    // carries over into the next.
    for (const auto& c : cases) {
        TestDatabase db;
        StatementRunner run(db);
        run.run(QStringLiteral("UPDATE audit_settings SET enabled = %1").arg(c.enabled ? "true" : "false"));
        // Emptied after the switch is set, so that nothing logged earlier can reach the comparison
        // below.
        run.run("DELETE FROM audit_log");
        // The setting's text carries its own SQL quotes because it is spliced into the statement;
        // with nullptr the SET is left out altogether.
        if (c.sessionSetting)
            run.run(QStringLiteral("SET app.audit_enabled = %1").arg(c.sessionSetting));
        // The returned device_id is kept under the name device, which the next two statements use
        // as {device}.
        run.run("insert into devices (name, serial, description) values ('Нивелир','SN-1','') returning device_id", "device");
        run.run("update devices set serial = 'SN-2' where device_id = {device}");
        run.run("delete from devices where device_id = {device}");
        run.run("truncate geometries");
        // The last two fields tell whether old_data and new_data are present: an insert has only
        // the new row (f|t), a delete only the old one (t|f), and a truncate neither (f|f).
        const QStringList expected =
            c.logged ? QStringList({"devices|INSERT|f|t", "devices|UPDATE|t|t", "devices|DELETE|t|f",
                                    "geometries|TRUNCATE|f|f"})
                     : QStringList();
        // Ordering by audit_id makes the result follow the order of the statements, which the list
        // comparison depends on.
        EXPECT_EQ(run.run("select table_name, operation, old_data is not null, new_data is not null from audit_log "
                          "order by audit_id"),
                  expected)
            << (c.sessionSetting ? c.sessionSetting : "unset") << " " << c.enabled;
    }
}

TEST(AuditTrigger, RecordsTheRowAndSkipsBinaryContent)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    StatementRunner run(db);
    buildProjectFixture(run);
    run.run("DELETE FROM audit_log");

    run.run("UPDATE positions SET position='Позиция 1' WHERE position_id={position}");
    // Writing the same values again logs nothing.
    run.run("UPDATE positions SET position='Позиция 1' WHERE position_id={position}");
    // There is no filter here, so the single expected row also proves that the repeated update
    // added nothing.
    EXPECT_EQ(run.run("select table_name, operation, changed_by = current_user, changed_at <= now(), "
                      "old_data->>'position', new_data->>'position' from audit_log"),
              QStringList({"positions|UPDATE|t|t|Новая позиция|Позиция 1"}));

    run.run("DELETE FROM audit_log");
    // The last argument is the zero-based place of the bytea value in the list: 1 here, 0 in the
    // update further down.
    run.runParams("insert into positions_files (position_id, content) values ($1::integer,$2::bytea) returning file_id",
                  {run.id("position").toUtf8(), QByteArray(1000, 'x')}, 1);
    EXPECT_EQ(run.run("select new_data->>'content', new_data->>'position_id' from audit_log"),
              QStringList({run.expand("<1000 байт, SHA-256 "
                                      + QCryptographicHash::hash(QByteArray(1000, 'x'), QCryptographicHash::Sha256).toHex()
                                      + ">|{position}")}));
    // A drawing replaced by another of the same size shows as a change.
    run.run("DELETE FROM audit_log");
    // Both drawings are 1000 bytes long, so only the digest in the logged text can tell them
    // apart.
    run.runParams("update positions_files set content = $1::bytea where position_id = $2::integer",
                  {QByteArray(1000, 'y'), run.id("position").toUtf8()}, 0);
    const auto shown = [](char c) {
        return "<1000 байт, SHA-256 "
               + QString::fromLatin1(QCryptographicHash::hash(QByteArray(1000, c), QCryptographicHash::Sha256).toHex()) + ">";
    };
    EXPECT_EQ(run.run("select operation, old_data->>'content', new_data->>'content' from audit_log "
                      "where table_name = 'positions_files'"),
              QStringList({"UPDATE|" + shown('x') + "|" + shown('y')}));

    // Every table the module writes is logged, its inserts, updates and
    // deletes each by a statement trigger, but the drawings' rows, each by a
    // row trigger; the log itself is not.
    EXPECT_EQ(run.run("select c.relname from pg_class c join pg_namespace n on n.oid = c.relnamespace where "
                      "n.nspname = 'public' and c.relkind = 'r' and (select count(*) from pg_trigger t where "
                      "t.tgrelid = c.oid and t.tgname like c.relname || '\\_audit\\_%' and t.tgname <> c.relname || "
                      "'_audit_truncate' and (t.tgtype & 1) = 0 and t.tgfoid = 'public.audit_rows_change()'::regprocedure) <> 3 "
                      "order by 1"),
              QStringList({"audit_log", "positions_files"}));
    // The lowest bit of tgtype marks a row trigger. The query above counts triggers with it clear,
    // so positions_files appears there as an exception, and this one finds its three row triggers
    // instead.
    EXPECT_EQ(run.run("select count(*) from pg_trigger where tgrelid = 'positions_files'::regclass and (tgtype & 1) = 1 "
                      "and tgfoid = 'public.audit_drawing_change()'::regprocedure"),
              QStringList({"3"}));
}
