/*
 * Runs SQL against a test database and compares what lands in audit_log with the rows expected for
 * it. The exact-text tests work inside one open transaction and alternate statements with
 * logAndClear, so each comparison sees just the changes made since the one before. Other tests
 * query audit_log directly to check the on/off switch, the triggers on the tables and a COPY of
 * 5000 rows. Expected rows carry literal ids, so adding, removing or reordering an insert shifts
 * the ids in the checks that follow it.
 */
#include "StatementRunner.h"

#include "core/Sql.h"

// The exact rows the audit writes for each kind of statement, in the order of
// audit_id: bulk writes must log what row-by-row writes log.
namespace {

// The digests of binary values are left out here (their own test checks them),
// and so are the copies the server keeps of a stored drawing written over or
// deleted by a session that does not hold it (HeldDrawingWrites checks them).
const char* kLog = "select table_name, operation, changed_by = session_user, changed_at = now(), "
                   "regexp_replace(old_data::text, ', SHA-256 [0-9a-f]+', '', 'g'), "
                   "regexp_replace(new_data::text, ', SHA-256 [0-9a-f]+', '', 'g') from audit_log "
                   "where table_name <> 'positions_files_replaced' order by audit_id";

// One line a row, so that a failure shows the rows themselves.
std::string lines(const QStringList& rows)
{
    // An empty list joins to an empty string, so "nothing was logged" can be compared with
    // std::string().
    return rows.join('\n').toStdString();
}

// Returns the log as text and empties it, so a caller must make all the changes it wants to
// compare before the call. The deletion adds no entries of its own: audit_log is the one table
// without audit triggers, as EveryTableLogsEveryKindOfChange checks.
std::string logAndClear(StatementRunner& run)
{
    // Read before deleting; the other way round every comparison would see an empty log.
    const QStringList rows = run.run(kLog);
    run.run("DELETE FROM audit_log");
    return lines(rows);
}

} // namespace

// Takes one table through single-row and many-row writes. The device ids in the expected rows
// follow from the order of the inserts: 1 from the first statement, 2 to 4 from the second, 5 and
// 6 from the third.
TEST(AuditRows, InsertUpdateDeleteOfOneAndOfManyRows)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    StatementRunner run(db);
    // PostgreSQL's now() stays fixed for a whole transaction, which is what lets kLog compare
    // changed_at with now() and get "t". With each statement in its own transaction the two times
    // would differ. The savepoint below needs an open transaction as well.
    run.run("BEGIN");

    // The empty description must come back as "" and not as null; the next insert covers the null
    // case.
    run.run("insert into devices (name, serial, description) values ('Нивелир','SN-1','') returning device_id");
    EXPECT_EQ(logAndClear(run),
              lines({R"(devices|INSERT|t|t||{"name": "Нивелир", "serial": "SN-1", "device_id": 1, "description": ""})"}));

    run.run("insert into devices (name, serial, description) values ('Тахеометр','T-2',null), ('Нивелир','N-3','б'), "
            "('Рулетка',null,'в')");
    // The rows come from a query here instead of a VALUES list, and columns left out of the insert
    // must still appear in the log as null.
    run.run("insert into devices (name, serial) select 'Прибор ' || g, 'P-' || g from generate_series(1, 2) g");
    EXPECT_EQ(logAndClear(run),
              lines({
                  R"(devices|INSERT|t|t||{"name": "Тахеометр", "serial": "T-2", "device_id": 2, "description": null})",
                  R"(devices|INSERT|t|t||{"name": "Нивелир", "serial": "N-3", "device_id": 3, "description": "б"})",
                  R"(devices|INSERT|t|t||{"name": "Рулетка", "serial": null, "device_id": 4, "description": "в"})",
                  R"(devices|INSERT|t|t||{"name": "Прибор 1", "serial": "P-1", "device_id": 5, "description": null})",
                  R"(devices|INSERT|t|t||{"name": "Прибор 2", "serial": "P-2", "device_id": 6, "description": null})",
              }));

    // A row whose values stay the same is not logged.
    run.run("update devices set serial = 'N-3' where device_id in (2, 3)");
    // Together the two updates match four rows but log three: device 3 already has serial N-3, so
    // the first one logs device 2 alone. The second logs device 1 before device 3, though the list
    // names them the other way round.
    run.run("update devices set description = 'г' where device_id in (3, 1)");
    EXPECT_EQ(
        logAndClear(run),
        lines({
            R"(devices|UPDATE|t|t|{"name": "Тахеометр", "serial": "T-2", "device_id": 2, "description": null}|{"name": "Тахеометр", "serial": "N-3", "device_id": 2, "description": null})",
            R"(devices|UPDATE|t|t|{"name": "Нивелир", "serial": "SN-1", "device_id": 1, "description": ""}|{"name": "Нивелир", "serial": "SN-1", "device_id": 1, "description": "г"})",
            R"(devices|UPDATE|t|t|{"name": "Нивелир", "serial": "N-3", "device_id": 3, "description": "б"}|{"name": "Нивелир", "serial": "N-3", "device_id": 3, "description": "г"})",
        }));

    // A row undone with its savepoint leaves nothing in the log.
    run.run("savepoint row_write");
    // Both an insert and a delete are undone, so the rollback has to take back log rows of either
    // kind. Device 2 exists again afterwards.
    run.run("insert into devices (name) values ('Отменённый')");
    run.run("delete from devices where device_id = 2");
    run.run("rollback to savepoint row_write");
    EXPECT_EQ(logAndClear(run), std::string());

    run.run("delete from devices where device_id = 4");
    run.run("delete from devices where device_id in (5, 1, 6)");
    // No device has this id: a statement that matches no row must add nothing to the three
    // deletions logged above.
    run.run("delete from devices where device_id = 100");
    EXPECT_EQ(logAndClear(run),
              lines({
                  R"(devices|DELETE|t|t|{"name": "Рулетка", "serial": null, "device_id": 4, "description": "в"}|)",
                  R"(devices|DELETE|t|t|{"name": "Нивелир", "serial": "SN-1", "device_id": 1, "description": "г"}|)",
                  R"(devices|DELETE|t|t|{"name": "Прибор 1", "serial": "P-1", "device_id": 5, "description": null}|)",
                  R"(devices|DELETE|t|t|{"name": "Прибор 2", "serial": "P-2", "device_id": 6, "description": null}|)",
              }));
    run.run("ROLLBACK");
}

// Binary columns are logged as their size; null stays null. Rows deleted by
// a statement are logged before the rows their deletion removes by cascade.
TEST(AuditRows, BinaryColumnsAndCascades)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    StatementRunner run(db);
    run.run("BEGIN");
    // The names skip П3, so names and ids part ways: П4 has id 3 and П5 has id 4. The files below
    // refer to the ids.
    run.run("insert into positions (position) values ('П1'), ('П2'), ('П4'), ('П5')");
    // Covers a filled, a null and an empty binary value. The one bound parameter of 1000 bytes is
    // used for files 1 and 4, which is why their expected digests are the same.
    run.runParams("insert into positions_files (position_id, content) values (1, $1::bytea), (2, null), (3, ''::bytea), "
                  "(4, $1::bytea)",
                  {QByteArray(1000, '\0')}, 0);
    // Null and empty must stay apart: file 2 has null for both content and digest, while file 3
    // shows a size of 0 bytes and has a digest.
    EXPECT_EQ(logAndClear(run),
              lines({
                  R"(positions|INSERT|t|t||{"position": "П1", "appearence": 1, "position_id": 1, "subobject_id": null, "position_type": 0})",
                  R"(positions|INSERT|t|t||{"position": "П2", "appearence": 2, "position_id": 2, "subobject_id": null, "position_type": 0})",
                  R"(positions|INSERT|t|t||{"position": "П4", "appearence": 3, "position_id": 3, "subobject_id": null, "position_type": 0})",
                  R"(positions|INSERT|t|t||{"position": "П5", "appearence": 4, "position_id": 4, "subobject_id": null, "position_type": 0})",
                  R"(positions_files|INSERT|t|t||{"content": "<1000 байт>", "file_id": 1, "position_id": 1, "content_digest": "541b3e9daa09b20bf85fa273e5cbd3e80185aa4ec298e765db87742b70138a53"})",
                  R"(positions_files|INSERT|t|t||{"content": null, "file_id": 2, "position_id": 2, "content_digest": null})",
                  R"(positions_files|INSERT|t|t||{"content": "<0 байт>", "file_id": 3, "position_id": 3, "content_digest": "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"})",
                  R"(positions_files|INSERT|t|t||{"content": "<1000 байт>", "file_id": 4, "position_id": 4, "content_digest": "541b3e9daa09b20bf85fa273e5cbd3e80185aa4ec298e765db87742b70138a53"})",
              }));

    // Both files end with the same two bytes and so the same digest, but start from different
    // values, null and empty. The old side of each logged pair has to keep that difference.
    run.run("update positions_files set content = '\\x0102'::bytea where file_id in (2, 3)");
    EXPECT_EQ(
        logAndClear(run),
        lines({
            R"(positions_files|UPDATE|t|t|{"content": null, "file_id": 2, "position_id": 2, "content_digest": null}|{"content": "<2 байт>", "file_id": 2, "position_id": 2, "content_digest": "a12871fee210fb8619291eaea194581cbd2531e4b23759d225f6806923f63222"})",
            R"(positions_files|UPDATE|t|t|{"content": "<0 байт>", "file_id": 3, "position_id": 3, "content_digest": "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"}|{"content": "<2 байт>", "file_id": 3, "position_id": 3, "content_digest": "a12871fee210fb8619291eaea194581cbd2531e4b23759d225f6806923f63222"})",
        }));

    // Deletes a file directly, with no cascade; its position, id 4, stays.
    run.run("delete from positions_files where file_id = 4");
    // Positions 2 and 3 take files 2 and 3 with them. The log must hold both positions first and
    // then both files, not each position followed by its own file.
    run.run("delete from positions where position_id in (2, 3)");
    EXPECT_EQ(logAndClear(run),
              lines({
                  R"(positions_files|DELETE|t|t|{"content": "<1000 байт>", "file_id": 4, "position_id": 4, "content_digest": "541b3e9daa09b20bf85fa273e5cbd3e80185aa4ec298e765db87742b70138a53"}|)",
                  R"(positions|DELETE|t|t|{"position": "П2", "appearence": 2, "position_id": 2, "subobject_id": null, "position_type": 0}|)",
                  R"(positions|DELETE|t|t|{"position": "П4", "appearence": 3, "position_id": 3, "subobject_id": null, "position_type": 0}|)",
                  R"(positions_files|DELETE|t|t|{"content": "<2 байт>", "file_id": 2, "position_id": 2, "content_digest": "a12871fee210fb8619291eaea194581cbd2531e4b23759d225f6806923f63222"}|)",
                  R"(positions_files|DELETE|t|t|{"content": "<2 байт>", "file_id": 3, "position_id": 3, "content_digest": "a12871fee210fb8619291eaea194581cbd2531e4b23759d225f6806923f63222"}|)",
              }));

    // One statement removing several rows with their cascades.
    run.run("insert into positions (position) values ('П3')");
    // Position 5 is the П3 just inserted. The file gets no content, so the cascade below removes
    // one file with bytes and one with null.
    run.run("insert into positions_files (position_id) values (5)");
    // Drops the log rows of the two inserts, leaving just the deletion to be compared.
    run.run("DELETE FROM audit_log");
    run.run("delete from positions where position_id in (1, 5)");
    EXPECT_EQ(logAndClear(run),
              lines({
                  R"(positions|DELETE|t|t|{"position": "П1", "appearence": 1, "position_id": 1, "subobject_id": null, "position_type": 0}|)",
                  R"(positions|DELETE|t|t|{"position": "П3", "appearence": 5, "position_id": 5, "subobject_id": null, "position_type": 0}|)",
                  R"(positions_files|DELETE|t|t|{"content": "<1000 байт>", "file_id": 1, "position_id": 1, "content_digest": "541b3e9daa09b20bf85fa273e5cbd3e80185aa4ec298e765db87742b70138a53"}|)",
                  R"(positions_files|DELETE|t|t|{"content": null, "file_id": 5, "position_id": 5, "content_digest": null}|)",
              }));
    run.run("ROLLBACK");
}

// A binary value is logged as its size whatever the size: one over 128 MB,
// whose hex text a jsonb string cannot hold, is written like any other. An
// update is logged when bytes change though the size stays, and not when the
// same bytes are written again. Each binary column of the schema, and one of
// a table added later, is sized alike.
TEST(AuditRows, BinaryValuesOfAnySizeAreLoggedAsTheirSize)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    StatementRunner run(db);
    run.run("BEGIN");
    run.run("insert into positions (position) values ('П1')");
    // 134217729 is 2^27 + 1 bytes. As hex that makes 2^28 + 2 digits, just over the 2^28 - 1 bytes
    // a jsonb string can hold, so logging the value itself would make the insert fail.
    run.run("insert into positions_files (position_id, content) select position_id, "
            "convert_to(repeat('x', 134217729), 'UTF8') from positions");
    // overlay counts from 1, so this replaces the very last byte, x with y. The size stays the
    // same and the digest alone shows the change.
    run.run("update positions_files set content = overlay(content placing '\\x79'::bytea from 134217729)");
    // Appending nothing builds a new value with the same bytes. Neither this update nor the next
    // one, which assigns a column to itself, may be logged, so one UPDATE row is expected for
    // three statements.
    run.run("update positions_files set content = content || ''::bytea");
    run.run("update positions_files set position_id = position_id");
    EXPECT_EQ(logAndClear(run),
              lines({
                  R"(positions|INSERT|t|t||{"position": "П1", "appearence": 1, "position_id": 1, "subobject_id": null, "position_type": 0})",
                  R"(positions_files|INSERT|t|t||{"content": "<134217729 байт>", "file_id": 1, "position_id": 1, "content_digest": "99215745b9e88c7793d70fbe97d077dcf7fd51e099a6e922f729524e079b90cc"})",
                  R"(positions_files|UPDATE|t|t|{"content": "<134217729 байт>", "file_id": 1, "position_id": 1, "content_digest": "99215745b9e88c7793d70fbe97d077dcf7fd51e099a6e922f729524e079b90cc"}|{"content": "<134217729 байт>", "file_id": 1, "position_id": 1, "content_digest": "5b44918dd1eef22434d8753d2144d57a337677a8df87b8069b21f83d520e3a2a"})",
              }));

    // Gives the inspection below an element to refer to. Its own log row is left out by the
    // table_name condition of the final query.
    run.run("insert into dm_elements (element_id, type_id, element_name) overriding system value "
            "values (1, 'dm', 'ДМ.1')");
    run.run("insert into dm_inspection (inspect_id, element_id, photos) overriding system value "
            "values (1, 1, '\\x0102'::bytea)");
    // The size stays at 2 bytes and kLog's kind of query strips the digest, so the expected row
    // reads the same before and after. That the row exists at all is what proves the change was
    // noticed.
    run.run("update dm_inspection set photos = '\\x0103'::bytea");
    run.run("CREATE TABLE public.scans (scan_id integer, picture bytea)");
    // The trigger argument names the binary column to be logged by size. The trigger has to exist
    // before the first insert, or that insert would go unlogged.
    run.run("CREATE TRIGGER scans_audit AFTER INSERT OR UPDATE OR DELETE ON public.scans FOR EACH ROW "
            "EXECUTE FUNCTION public.audit_row_change('picture')");
    run.run("insert into scans values (1, '\\x01'::bytea), (2, null)");
    run.run("update scans set picture = '\\x02'::bytea where scan_id = 1");
    // Writes the byte that is already there, so the expected log holds one UPDATE of scans, not
    // two.
    run.run("update scans set picture = '\\x02'::bytea where scan_id = 1");
    run.run("delete from scans where scan_id = 1");
    run.run("delete from scans where scan_id = 2");
    EXPECT_EQ(
        lines(run.run("select table_name, operation, regexp_replace(old_data::text, ', SHA-256 [0-9a-f]+', '', 'g'), "
                      "regexp_replace(new_data::text, ', SHA-256 [0-9a-f]+', '', 'g') from audit_log "
                      "where table_name <> 'dm_elements' order by audit_id")),
        lines({
            R"(dm_inspection|INSERT||{"note": null, "photos": "<2 байт>", "railset": null, "cycle_id": null, "markmark": null, "state_id": null, "h_railset": null, "element_id": 1, "inspect_id": 1, "marknumber": null, "inspectresult": null, "constructintegrity": null})",
            R"(dm_inspection|UPDATE|{"note": null, "photos": "<2 байт>", "railset": null, "cycle_id": null, "markmark": null, "state_id": null, "h_railset": null, "element_id": 1, "inspect_id": 1, "marknumber": null, "inspectresult": null, "constructintegrity": null}|{"note": null, "photos": "<2 байт>", "railset": null, "cycle_id": null, "markmark": null, "state_id": null, "h_railset": null, "element_id": 1, "inspect_id": 1, "marknumber": null, "inspectresult": null, "constructintegrity": null})",
            R"(scans|INSERT||{"picture": "<1 байт>", "scan_id": 1})",
            R"(scans|INSERT||{"picture": null, "scan_id": 2})",
            R"(scans|UPDATE|{"picture": "<1 байт>", "scan_id": 1}|{"picture": "<1 байт>", "scan_id": 1})",
            R"(scans|DELETE|{"picture": "<1 байт>", "scan_id": 1}|)",
            R"(scans|DELETE|{"picture": null, "scan_id": 2}|)",
        }));
    run.run("ROLLBACK");
}

// The switch is read when the statement's rows are logged: the row of
// audit_settings decides, whatever the session says.
TEST(AuditRows, ManyRowStatementsFollowTheSwitch)
{
    VELKA_REQUIRE_DB();
    // In every case logged equals enabled, whatever the session setting holds. The last case is
    // the sharpest: the session says on, the table says off, and nothing may be logged.
    const struct {
        const char* sessionSetting; // nullptr: never set in the session
        bool enabled;
        bool logged;
    } cases[] = {{nullptr, true, true}, {"'off'", true, true}, {"'false'", true, true}, {"' On '", false, false}};

    for (const auto& c : cases) {
        // A new database for each case starts the device ids at 1 again and keeps a session
        // setting from reaching the next case.
        TestDatabase db;
        StatementRunner run(db);
        run.run(QStringLiteral("UPDATE audit_settings SET enabled = %1").arg(c.enabled ? "true" : "false"));
        if (c.sessionSetting)
            run.run(QStringLiteral("SET app.audit_enabled = %1").arg(c.sessionSetting));
        run.run("insert into devices (name) select 'Прибор ' || g from generate_series(1, 3) g");
        run.run("update devices set serial = 'S' where device_id <> 2");
        run.run("delete from devices where device_id <> 3");
        // Device 2 is deleted before device 1 because the update skipped it: PostgreSQL writes an
        // updated row as a new version, here placed after the untouched row 2, and the deletion
        // meets the rows in that stored order.
        const QStringList expected =
            c.logged ? QStringList({"INSERT|1", "INSERT|2", "INSERT|3", "UPDATE|1", "UPDATE|3", "DELETE|2", "DELETE|1"})
                     : QStringList();
        // A deletion has no new_data, so the id is then taken from old_data.
        EXPECT_EQ(lines(run.run("select operation, coalesce(new_data, old_data)->>'device_id' from audit_log "
                                "where table_name = 'devices' order by audit_id")),
                  lines(expected))
            << (c.sessionSetting ? c.sessionSetting : "unset") << " " << c.enabled;
    }
}

// Every table but the log has its inserts, updates and deletes logged, and
// through the same functions whichever trigger carries each change.
TEST(AuditRows, EveryTableLogsEveryKindOfChange)
{
    // The query lists the tables whose audit triggers do not cover all three changes. bit_or joins
    // the bits of several triggers: one for inserts (4) and one for updates and deletes (24) give
    // 28 and pass. A table with no such trigger gives null, turned into 0, and is listed. A new
    // public table without audit triggers therefore fails this test.
    VELKA_REQUIRE_DB();
    TestDatabase db;
    StatementRunner run(db);
    // tgtype bits: 4 insert, 8 delete, 16 update.
    EXPECT_EQ(lines(run.run(
                  "select c.relname from pg_class c join pg_namespace n on n.oid = c.relnamespace "
                  "where n.nspname = 'public' and c.relkind = 'r' and coalesce((select bit_or(t.tgtype::int & 28) "
                  "from pg_trigger t join pg_proc p on p.oid = t.tgfoid where t.tgrelid = c.oid "
                  "and p.proname like 'audit\\_%'), 0) <> 28 order by 1")),
              "audit_log");
}

// A bulk write logs every row it wrote, as it wrote it, in the order it wrote
// them; each logged update pairs a row's values before and after, and leaves
// out the rows it did not change.
TEST(AuditRows, ABulkCopyLogsEveryRowAndAnUpdatePairsEachRowsValues)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    StatementRunner run(db);
    // The counts below assume that dm_meas gets the ids 1 to kRows, so that kRows / 3 of them
    // divide by three and kRows / 2 are even.
    constexpr int kRows = 5000;
    run.run("insert into positions (position_id, position) overriding system value values (1, 'П1')");
    run.run("insert into cycles (cycle_id) overriding system value values (1)");
    // Elements 1 to 100 match the i % 100 + 1 of the copied rows.
    run.run("insert into dm_elements (element_id, type_id, element_name, position_id) overriding system value "
            "select i, 'dm', 'ДМ.' || i, 1 from generate_series(1, 100) i");
    // The order check after the copy ranks the whole log without filtering by table, so the setup
    // rows must be gone first.
    run.run("DELETE FROM audit_log");

    QByteArray rows;
    // The first row has element 1, day 1 and -1000.25; the last, i = 4999, has element 100, day 16
    // and 1499.25. QString::arg prints a double with six significant digits, just enough for these
    // values. They are multiples of a quarter, exact in binary, so the later check for meas + 1
    // can use plain equality.
    for (int i = 0; i < kRows; ++i)
        rows += QStringLiteral("%1,1,2024-05-%2,%3\n").arg(i % 100 + 1).arg(i % 28 + 1).arg(i * 0.5 - 1000.25).toUtf8();
    sql::Result copy(PQexec(db.conn(), "COPY dm_meas (element_id, cycle_id, date, meas) FROM STDIN WITH (FORMAT csv)"));
    ASSERT_EQ(copy.status(), PGRES_COPY_IN);
    ASSERT_EQ(PQputCopyData(db.conn(), rows.constData(), rows.size()), 1);
    // A null message ends the copy normally; a text here would make the server abort it.
    ASSERT_EQ(PQputCopyEnd(db.conn(), nullptr), 1);
    sql::Result copied(PQgetResult(db.conn()));
    ASSERT_TRUE(copied.commandOk()) << copied.error().toStdString();
    // libpq takes no new command until PQgetResult has returned null, so the remaining results are
    // drained before the next query.
    while (PGresult* rest = PQgetResult(db.conn()))
        PQclear(rest);

    // Every row, whole, and in the order of its id.
    const QString all = QString::number(kRows);
    // Comparing with to_jsonb(m) checks all columns at once. The first count also catches
    // duplicates: a row logged twice would join twice and push it above 5000.
    EXPECT_EQ(run.run("select count(*), count(*) filter (where a.new_data = to_jsonb(m) and a.old_data is null "
                      "and a.operation = 'INSERT'), bool_and(a.changed_by = session_user) "
                      "from dm_meas m join audit_log a on (a.new_data->>'meas_dm_id')::integer = m.meas_dm_id"),
              QStringList{all + "|" + all + "|t"});
    // Ranks each entry by its place in the log and by its row id, and counts those where the two
    // differ.
    EXPECT_EQ(run.run("select count(*) from (select audit_id, rank() over (order by audit_id) a, "
                      "rank() over (order by (new_data->>'meas_dm_id')::integer) m from audit_log) r where a <> m"),
              QStringList{"0"});

    // Two thirds of the rows change; a third keep their values.
    run.run("DELETE FROM audit_log");
    // The id modulo 3 decides: id 3 keeps both values, id 4 gets a new meas and a new date, id 5 a
    // new meas alone.
    run.run("update dm_meas set meas = case when meas_dm_id % 3 = 0 then meas else meas + 1 end, "
            "date = case when meas_dm_id % 3 = 1 then date + 1 else date end");
    // 5000 / 3 is cut to 1666, the number of ids that divide by three, which leaves 3334 changed
    // rows.
    const QString changed = QString::number(kRows - kRows / 3);
    // The second count takes an entry only if both sides have the same id, meas grew by 1, nothing
    // but meas and date differs, and the new side equals the row now in the table; that last
    // condition also covers the date. The third count must be 0, since rows with an id divisible
    // by three kept their values.
    EXPECT_EQ(run.run("select count(*), count(*) filter (where (old_data->>'meas_dm_id') = (new_data->>'meas_dm_id') "
                      "and (new_data->>'meas')::float8 = (old_data->>'meas')::float8 + 1 "
                      "and new_data - 'meas' - 'date' = old_data - 'meas' - 'date' "
                      "and new_data = (select to_jsonb(m) from dm_meas m "
                      "where m.meas_dm_id = (audit_log.new_data->>'meas_dm_id')::integer)), "
                      "count(*) filter (where (old_data->>'meas_dm_id')::integer % 3 = 0) "
                      "from audit_log where operation = 'UPDATE' and table_name = 'dm_meas'"),
              QStringList{changed + "|" + changed + "|0"});

    // A deletion logs every row as it was; with the audit off, nothing.
    run.run("DELETE FROM audit_log");
    // The copy is taken before the deletion, because afterwards there would be nothing left to
    // compare old_data with.
    run.run("create temp table kept as select * from dm_meas");
    run.run("delete from dm_meas where meas_dm_id % 2 = 0");
    // An entry joins only if it equals the saved row in full, so the 2500 even ids must all have
    // been logged unaltered.
    EXPECT_EQ(run.run("select count(*), count(*) filter (where a.operation = 'DELETE' and a.new_data is null) "
                      "from kept k join audit_log a on a.old_data = to_jsonb(k)"),
              QStringList{QString::number(kRows / 2) + "|" + QString::number(kRows / 2)});
    run.run("update audit_settings set enabled = false");
    // Removes the remaining 2500 rows while the audit is off, so the count below must stay at the
    // 2500 logged earlier.
    run.run("delete from dm_meas");
    run.run("update audit_settings set enabled = true");
    // The table_name condition keeps entries about other tables, such as the switch itself, out of
    // the count.
    EXPECT_EQ(run.run("select count(*) from audit_log where table_name = 'dm_meas'"),
              QStringList{QString::number(kRows / 2)});
}
