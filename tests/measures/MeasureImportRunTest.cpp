#include "MeasuresFixture.h"

#include "core/Sql.h"
#include "kinds/dm/DMMeasure.h"
#include "measures/MeasureImportRun.h"
#include "measures/MeasureLookups.h"
#include "support/SessionWaits.h"

#include <QCoreApplication>
#include <limits>
#include <memory>
#include <atomic>
#include <thread>
#include <vector>

namespace {

// One measurement per row, in the order given.
struct MarkRow
{
    int element, cycle, device;
    double meas;
};

QList<BaseMeasure*> rowMeasures(MeasureLookupSet& lookups, const std::vector<MarkRow>& rows,
                                std::vector<std::unique_ptr<DMMeasure>>* owned)
{
    QList<BaseMeasure*> records;
    for (const MarkRow& r : rows) {
        auto* m = new DMMeasure(lookups);
        m->setElementById(r.element);
        m->setCycleById(r.cycle);
        m->setDeviceById(r.device);
        m->setPerformerById(1);
        m->date = QDateTime(QDate(2023, r.cycle == 1 ? 3 : 9, 15), QTime(0, 0));
        m->meas = r.meas;
        owned->emplace_back(m);
        records << m;
    }
    return records;
}

// One measurement of each mark in the spring cycle, in the order given.
QList<BaseMeasure*> springMeasures(MeasureLookupSet& lookups, std::initializer_list<int> elements,
                                   std::vector<std::unique_ptr<DMMeasure>>* owned)
{
    std::vector<MarkRow> rows;
    for (int element : elements)
        rows.push_back({element, 1, 1, 100.5});
    return rowMeasures(lookups, rows, owned);
}

} // namespace

// Whatever the batch, the import writes what the rows' own statements would
// write one by one: an overwrite stays an UPDATE of the stored row, a row the
// server refuses (a device gone since the file was read, a value no statement
// can carry) is reported and undone alone while the rows around it, in the
// same batch or in batches sent after it, land; the audit log holds the same
// entries; and the row lines come in row order, in one print once the
// transaction is committed, before the summary.
TEST_F(MeasuresDbTest, AnImportWritesWhatTheRowsOwnStatementsWriteWhateverTheBatch)
{
    MeasureLookupSet lookups;
    ASSERT_TRUE(lookups.load(QStringLiteral("dm_elements"), 1));
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<MarkRow> rows = {
        {11, 1, 1, 100.5},   // overwrites the stored row
        {12, 1, 2, 101.25},  // a new row with the device gone
        {11, 2, 1, 102},
        {12, 2, 1, inf},     // no statement can carry it
        {11, 1, 2, 103},     // an overwrite with the device gone
        {12, 2, 1, 104.5},   // the row above was not written: new
        {11, 2, 1, 105},     // overwrites the row written above
    };
    std::vector<std::unique_ptr<DMMeasure>> owned;
    const QList<BaseMeasure*> records = rowMeasures(lookups, rows, &owned);
    db().exec("delete from devices where device_id = 2");
    const QString done = QStringLiteral("+%1"), failed = QStringLiteral("-%1");
    // Each row not written says why in words.
    const QString deviceGone = QStringLiteral(": прибор удален другим пользователем во время записи");
    const QStringList lines = {done.arg("ДМ.001"), failed.arg("ДМ.002") + deviceGone, done.arg("ДМ.001"),
                               failed.arg("ДМ.002") + QStringLiteral(": в строке нет значений, которые можно записать"),
                               failed.arg("ДМ.001") + deviceGone, done.arg("ДМ.002"), done.arg("ДМ.001"),
                               "Импорт измерений завершен. В базе данных создано (обновлено) измерений - 4 из 7; "
                               "не записано - 3 "};
    const QStringList audit = {
        "INSERT|11|2||102",
        "INSERT|12|2||104.5",
        "UPDATE|11|1|100|100.5",
        "UPDATE|11|2|102|105",
    };
    for (int batch : {1000, 3, 2, 1}) {
        SCOPED_TRACE(batch);
        db().exec("delete from dm_meas;"
                  "insert into dm_meas (meas_dm_id, element_id, cycle_id, device_id, date, meas, performer_id)"
                  " overriding system value values (500, 11, 1, 1, '2023-03-02', 100, 1);"
                  "delete from audit_log");
        QStringList asked;
        QStringList printed;
        MeasureImportRun run(ctx().connection(), {done, failed, QStringLiteral("!%1")},
                             [&](const QStringList& names) {
                                 // Every row before it is written: the connection is free.
                                 EXPECT_TRUE(sql::exec(ctx().connection(), QStringLiteral("select 1")).tuplesOk());
                                 asked << names.join(QLatin1Char(','));
                                 return MeasureImportRun::Yes;
                             },
                             batch);
        run.setPrinter([&](const QString& text) { printed << text; });
        EXPECT_EQ(run.run(records), lines);
        // One question before anything is written; ДМ.002's first row of
        // cycle 2 has no value and is never sent, so its second row is new.
        EXPECT_EQ(asked, (QStringList{"ДМ.001,ДМ.001,ДМ.001"}));
        EXPECT_EQ(printed.join(QString()), lines.join(QString()));
        EXPECT_EQ(printed.size(), 2);
        EXPECT_EQ(db().rows("select meas_dm_id = 500, element_id, cycle_id, device_id, meas from dm_meas"
                            " order by element_id, cycle_id"),
                  (QStringList{"t|11|1|1|100.5", "f|11|2|1|105", "f|12|2|1|104.5"}));
        QStringList entries = db().rows(
            "select operation, new_data->>'element_id', new_data->>'cycle_id', old_data->>'meas', new_data->>'meas'"
            " from audit_log where table_name = 'dm_meas'");
        entries.sort();
        EXPECT_EQ(entries, audit);
    }
}

// New rows go by COPY while overwrites are prepared only once a batch has
// some: a batch of overwrites made while the server still writes the new
// rows before it waits for them, and a later row of a pair COPY wrote
// overwrites that row. Nothing is written twice, each line is the row's own.
TEST_F(MeasuresDbTest, OverwritesAfterNewRowsWaitForTheirBatchAndFindTheRowsItWrote)
{
    MeasureLookupSet lookups;
    ASSERT_TRUE(lookups.load(QStringLiteral("dm_elements"), 1));
    std::vector<std::unique_ptr<DMMeasure>> owned;
    const QList<BaseMeasure*> records =
        rowMeasures(lookups, {{11, 1, 1, 100}, {12, 1, 1, 101}, {11, 2, 1, 102}, {12, 2, 1, 103}, {11, 1, 1, 104}}, &owned);
    for (int batch : {2, 1000}) {
        SCOPED_TRACE(batch);
        db().exec("delete from dm_meas;"
                  "insert into dm_meas (meas_dm_id, element_id, cycle_id, device_id, date, meas, performer_id)"
                  " overriding system value values (500, 12, 2, 1, '2023-09-02', 1, 1);"
                  "delete from audit_log");
        MeasureImportRun run(ctx().connection(), {"+%1", "-%1", "!%1"},
                             [](const QStringList&) { return MeasureImportRun::Yes; }, batch);
        EXPECT_EQ(run.run(records), (QStringList{"+ДМ.001", "+ДМ.002", "+ДМ.001", "+ДМ.002", "+ДМ.001",
                                                 "Импорт измерений завершен. В базе данных создано (обновлено) измерений - 5 "}));
        EXPECT_EQ(db().rows("select element_id, cycle_id, meas, meas_dm_id = 500 from dm_meas order by element_id, cycle_id"),
                  (QStringList{"11|1|104|f", "11|2|102|f", "12|1|101|f", "12|2|103|t"}));
        EXPECT_EQ(db().rows("select operation, count(*) from audit_log where table_name = 'dm_meas' group by 1 order by 1"),
                  (QStringList{"INSERT|3", "UPDATE|2"}));
    }
}

// A transaction the server refuses at its commit (a deferred check) stores
// nothing: no row is said to be imported, however many were sent, and the
// closing line says that nothing was written.
TEST_F(MeasuresDbTest, AnImportWhoseCommitFailsSaysNoRowImportedAndStoresNothing)
{
    MeasureLookupSet lookups;
    ASSERT_TRUE(lookups.load(QStringLiteral("dm_elements"), 1));
    db().exec("create function refuse_at_commit() returns trigger language plpgsql as "
              "$$begin raise exception 'отказ при фиксации'; end$$;"
              "create constraint trigger refuse_at_commit after insert on dm_meas deferrable initially deferred "
              "for each row execute function refuse_at_commit()");
    const QStringList before = db().rows("select element_id, cycle_id, meas from dm_meas order by 1, 2");
    std::vector<std::unique_ptr<DMMeasure>> owned;
    const QList<BaseMeasure*> records = springMeasures(lookups, {11, 12}, &owned);
    for (int batch : {1000, 1}) {
        SCOPED_TRACE(batch);
        QStringList printed;
        MeasureImportRun run(ctx().connection(), {"+%1", "-%1", "!%1"},
                             [](const QStringList&) { return MeasureImportRun::Yes; }, batch);
        run.setPrinter([&](const QString& text) { printed << text; });
        const QStringList lines = run.run(records);
        ASSERT_EQ(lines.size(), 2) << lines.join('\n').toStdString();
        EXPECT_TRUE(lines[0].startsWith(QStringLiteral("!"))) << lines[0].toStdString();
        EXPECT_TRUE(lines[0].contains(QStringLiteral("отказ при фиксации"))) << lines[0].toStdString();
        EXPECT_EQ(lines[1], QStringLiteral("\nИмпорт измерений не выполнен: ни одно измерение не записано, база "
                                           "данных не изменилась"));
        EXPECT_EQ(printed.join(QString()), lines.join(QString()));
        EXPECT_EQ(run.written(), 0);
        EXPECT_EQ(db().rows("select element_id, cycle_id, meas from dm_meas order by 1, 2"), before);
    }
}

// The server went away before the import: it asks nothing (no answer could be
// written) and says once that nothing was written and what to do.
TEST_F(MeasuresDbTest, AnImportWithoutTheServerAsksNothingAndSaysOnceThatNothingWasWritten)
{
    MeasureLookupSet lookups;
    ASSERT_TRUE(lookups.load(QStringLiteral("dm_elements"), 1));
    db().exec("insert into dm_meas (element_id, cycle_id, device_id, date, meas, performer_id)"
              " values (11, 1, 1, '2023-03-02', 100, 1)");
    std::vector<std::unique_ptr<DMMeasure>> owned;
    const QList<BaseMeasure*> records = springMeasures(lookups, {11, 12}, &owned);
    const int pid = PQbackendPID(ctx().connection());
    db().exec(QStringLiteral("select pg_terminate_backend(%1)").arg(pid));
    ASSERT_TRUE(sessionGone(db(), pid)) << "the server never ended the terminated session";

    QStringList asked;
    MeasureImportRun run(ctx().connection(), {"+%1", "-%1", "!%1"}, [&](const QStringList& names) {
        asked += names;
        return MeasureImportRun::Yes;
    });
    const QStringList lines = run.run(records);
    EXPECT_TRUE(asked.isEmpty()) << asked.join(',').toStdString();
    ASSERT_EQ(lines.size(), 1) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("\nСоединение с сервером базы данных потеряно: "))) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains(QStringLiteral("Импорт не выполнен, ничего из него не записано в базу данных.")));
    EXPECT_EQ(db().rows("select element_id, meas from dm_meas"), QStringList{"11|100"});
}

// A user who may add measurements and cycles but not change the cycles
// cannot have the cycles' rows: after the one question put with nothing held,
// the import says why in the system's words, asks nothing more and writes
// nothing.
TEST_F(MeasuresDbTest, AnImportRefusedTheCyclesSaysWhyInTheSystemsWords)
{
    MeasureLookupSet lookups;
    ASSERT_TRUE(lookups.load(QStringLiteral("dm_elements"), 1));
    db().exec("insert into dm_meas (element_id, cycle_id, device_id, date, meas, performer_id)"
              " values (11, 1, 1, '2023-03-02', 100, 1)");
    const QString role = QStringLiteral("velka_meas_adder_%1").arg(QCoreApplication::applicationPid());
    struct Role
    {
        TestDatabase& db;
        QString name;
        ~Role()
        {
            db.exec(QStringLiteral("DROP OWNED BY %1").arg(name));
            TestDatabase::execMaintenance(QStringLiteral("DROP ROLE IF EXISTS %1").arg(name));
        }
    } adder{db(), role};
    ASSERT_TRUE(TestDatabase::execMaintenance(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD 'secret'").arg(role)));
    db().exec(QStringLiteral("GRANT CONNECT ON DATABASE %1 TO %2; GRANT SELECT ON ALL TABLES IN SCHEMA public TO %2; "
                             "GRANT INSERT ON cycles TO %2; GRANT INSERT, UPDATE ON dm_meas TO %2; "
                             "GRANT USAGE ON ALL SEQUENCES IN SCHEMA public TO %2")
                  .arg(db().name(), role));
    PGconn* conn = sql::connect(db().srv().host, db().srv().port, db().name(), role, QStringLiteral("secret"));
    ASSERT_EQ(PQstatus(conn), CONNECTION_OK);
    std::vector<std::unique_ptr<DMMeasure>> owned;
    const QList<BaseMeasure*> records = springMeasures(lookups, {11, 12}, &owned);
    QStringList asked;
    {
        MeasureImportRun run(conn, {"+%1", "-%1", "!%1"}, [&](const QStringList& names) {
            asked += names;
            return MeasureImportRun::Yes;
        });
        const QStringList lines = run.run(records);
        ASSERT_EQ(lines.size(), 1) << lines.join('\n').toStdString();
        EXPECT_TRUE(lines[0].startsWith(QStringLiteral("\nИмпорт измерений не выполнен: нет прав на запись в проект "
                                                       "(база данных %1)")
                                            .arg(db().name())))
            << lines[0].toStdString();
    }
    EXPECT_EQ(asked, QStringList{"ДМ.001"});
    EXPECT_EQ(db().rows("select element_id, meas from dm_meas"), QStringList{"11|100"});
    PQfinish(conn);
}

// A deletion of marks locks their rows in id order. An import whose file names
// the marks in another order (ДМ.002 before ДМ.001) holds their rows in id order
// too before writing: while the deletion holds ДМ.001, the import waits for it
// holding nothing, so the deletion takes ДМ.002 as well and goes through, and
// the import then finds the marks gone. Neither meets a deadlock (the import
// that held ДМ.002 first would have met one, then written its rows one by one).
TEST_F(MeasuresDbTest, AnImportAndADeletionOfItsMarksWaitForEachOtherWithoutADeadlock)
{
    MeasureLookupSet lookups;
    ASSERT_TRUE(lookups.load(QStringLiteral("dm_elements"), 1));
    std::vector<std::unique_ptr<DMMeasure>> owned;
    const QList<BaseMeasure*> records = springMeasures(lookups, {12, 11}, &owned);
    PGconn* deleting = db().conn();
    ASSERT_TRUE(sql::exec(deleting, "SET lock_timeout = '20s'").commandOk());
    ASSERT_TRUE(sql::exec(deleting, "BEGIN").commandOk());
    ASSERT_TRUE(sql::exec(deleting, "SELECT element_id FROM dm_elements WHERE element_id = 11 FOR UPDATE").tuplesOk());

    const int importing = PQbackendPID(ctx().connection());
    QStringList lines;
    std::atomic<bool> imported{false};
    std::thread import([&] {
        MeasureImportRun run(ctx().connection(), {"+%1", "-%1", "!%1"}, [](const QStringList&) { return MeasureImportRun::Yes; });
        lines = run.run(records);
        imported = true;
    });
    if (!sessionsWaitForLocks(db(), 1, QStringLiteral("pid = %1").arg(importing), [&] { return imported.load(); })) {
        sql::exec(deleting, "COMMIT");
        import.join();
        FAIL() << "the import never waited for the held row";
    }
    // Waiting for ДМ.001, the import holds nothing of ДМ.002.
    const sql::Result second =
        sql::exec(deleting, "SELECT element_id FROM dm_elements WHERE element_id = 12 FOR UPDATE NOWAIT");
    EXPECT_TRUE(second.tuplesOk()) << second.error().toStdString();
    const sql::Result deleted = sql::exec(deleting, "DELETE FROM dm_elements WHERE element_id IN (11, 12)");
    EXPECT_TRUE(deleted.commandOk()) << deleted.error().toStdString();
    EXPECT_TRUE(sql::exec(deleting, "COMMIT").commandOk());
    import.join();
    EXPECT_FALSE(lines.join('\n').contains("deadlock")) << lines.join('\n').toStdString();
    EXPECT_EQ(db().scalar("select count(*) from dm_elements where element_id in (11, 12)"), "0");
    EXPECT_EQ(db().scalar("select count(*) from dm_meas where element_id in (11, 12)"), "0");
}
