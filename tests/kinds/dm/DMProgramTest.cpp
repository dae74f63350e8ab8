/*
 * Runs the import and prediction commands in a host driven by a script, then checks what the host
 * printed and which rows it left. Each test fills a database of its own, writes a project file for
 * it into a temporary folder and hands the script lines to the host. In a script a bare line is a
 * command, an "@file" line answers a file window and an "@dialog" line acts on an open window. The
 * lines therefore have to stand in the order in which the windows appear. Most tests run one host
 * at a time; the one about simultaneous imports runs two, the first of them on a thread.
 */
#include "support/HostProgramRun.h"
#include "support/HostProject.h"
#include "support/ScopedTimeZone.h"
#include "support/TestDatabase.h"
#include "support/WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <thread>
#include <gtest/gtest.h>

namespace {

// Each insert names the id of the row before it, so the chain runs from project to object,
// subobject and position. The ids are given explicitly, which "overriding system value" permits
// for identity columns, so that tests can rely on position 1 and performer 1.
void buildPosition(TestDatabase& db)
{
    db.exec("insert into projects (project_id, name) overriding system value values (1, 'Проект');"
            "insert into objects (object_id, project_id, object, appearence) overriding system value values (1, 1, 'Объект', 1);"
            "insert into subobjects (subobject_id, object_id, subobject, appearence) overriding system value values (1, 1, 'Подобъект', 1);"
            "insert into positions (position_id, subobject_id, position, appearence) overriding system value values (1, 1, 'Позиция 1', 1);"
            "insert into performers (performer_id, fullname, name, post) overriding system value values (1, 'Иванов Иван', 'Иванов И.', '');");
}

// The position of buildPosition with two marks, a device and cycle 2, for the
// files from outside below.
void buildMarks(TestDatabase& db)
{
    // Has to come first, as the marks and the position attributes refer to position 1.
    buildPosition(db);
    db.exec("insert into positions_attributes (position_id, averagediff) values (1, 2);"
            "insert into dm_elements (element_id, type_id, element_name, state_id, position_id) overriding system value"
            " values (21, 'dm', 'DM-001', 'exist', 1), (22, 'dm', 'DM-002', 'exist', 1);"
            "insert into devices (device_id, name, serial) overriding system value values (1, 'Нивелир', '1234');"
            "insert into cycles (cycle_id, number, date_start, date_end, description) overriding system value values"
            " (2, 2, '2024-03-01', '2024-03-31', '');");
}

// Writes the bytes unchanged, so the caller decides the encoding and the line ends. An empty path
// is returned when the file cannot be opened or is not written in full.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return QString();
    return path;
}

const QByteArray kHeader = QStringLiteral("Имя;Дата;Отметка;SN прибора\n").toUtf8();

// Opens the file in the import, gives the performer to every row and
// presses "Импорт", answering yes to the questions that come.
QStringList importScript(const QString& project, const QString& csv)
{
    // The "@dialog?" lines answer a question only if it comes, so the same script serves files
    // that raise two questions, one or none. The plain "@dialog" lines are steps that every run
    // goes through.
    return {"VELKA_LOADPROJECT", "@file " + project, "VELKA_IMPORT_DM_MEASURE", "@dialog click OpenFileBtn",
            "@file " + csv, "@dialog choose OperatorCombo Иванов Иван - Иванов И.", "@dialog click BTNOperatorToAll",
            "@dialog click ImportBtn", "@dialog? click Да", "@dialog? click Да", "@dialog click CloseBtn"};
}

} // namespace

TEST(DMProgram, ImportFromAHostScript)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    buildPosition(db);
    // No device is inserted: the script has to create it from within the import. The measurement
    // of cycle 1 has no device either and must come through the import untouched.
    db.exec("insert into positions_attributes (position_id, averagediff) values (1, 2);"
            "insert into dm_elements (element_id, type_id, element_name, state_id, position_id) overriding system value"
            " values (21, 'dm', 'ДМ.001', 'exist', 1);"
            "insert into cycles (cycle_id, number, date_start, date_end, description) overriding system value values"
            " (1, 1, '2024-01-01', '2024-01-31', ''), (2, 2, '2024-03-01', '2024-03-31', '');"
            "insert into dm_meas (element_id, cycle_id, date, meas, performer_id) values (21, 1, '2024-01-15', 100.000, 1);");
    QTemporaryDir dir;
    const QString project = writeHostProject(db, dir.path(), 1);
    const QString csv = dir.filePath("dm.csv");
    {
        // The inner block closes the file, and so flushes it, before the host reads it.
        QFile f(csv);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The file writes DM-001 in Latin letters with a hyphen, while the mark is stored as
        // ДМ.001 in Cyrillic with a point. The import has to match the two, and to read a
        // two-digit year and a decimal comma.
        f.write(QStringLiteral("Имя;Дата;Отметка;SN прибора\nDM-001;15.03.24;100,021;1234").toUtf8());
    }
    // Device 1234 is created before the import button is pressed, because the row names that
    // serial number and the table of devices is still empty.
    const HostRun r = runHostScript(dir.path(),
        {"VELKA_LOADPROJECT", "@file " + project, "VELKA_IMPORT_DM_MEASURE", "@dialog click OpenFileBtn", "@file " + csv,
         "@dialog click BTNDevicesList", "@dialog click CreateBTN", "@dialog set Name Нивелир", "@dialog set Serial 1234",
         "@dialog click SaveBtn", "@dialog click OK", "@dialog choose OperatorCombo Иванов Иван - Иванов И.",
         "@dialog click BTNOperatorToAll", "@dialog click ImportBtn", "@dialog click Да", "@dialog click CloseBtn"});
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    EXPECT_EQ(db.rows("select name, serial from devices"), QStringList{QStringLiteral("Нивелир|1234")});
    // The database assigns this id, so it is read back and not assumed.
    const QString device = db.scalar("select device_id from devices");
    // The empty third field is the missing device of the old measurement. The new row goes to
    // cycle 2, whose dates include 15 March.
    EXPECT_EQ(db.rows("select element_id, cycle_id, device_id, date, meas, performer_id from dm_meas order by cycle_id"),
              (QStringList{QStringLiteral("21|1||2024-01-15|100|1"),
                           QStringLiteral("21|2|%1|2024-03-15|100.021|1").arg(device)}));
    // indexOf gives -1 for a text that is not found, so the position is checked first; with -1 the
    // comparison of the order below would pass without the line for the mark.
    const int done = r.out.indexOf(QStringLiteral("\nИмпорт измерений для деформационной марки DM-001 завершен"));
    EXPECT_GE(done, 0) << r.out.toStdString();
    EXPECT_GT(r.out.indexOf(QStringLiteral("Импорт измерений завершен. В базе данных создано (обновлено) измерений - 1 ")), done);
}

TEST(DMProgram, PredictionFromAHostScript)
{
    VELKA_REQUIRE_DB();
    const velkatest::ScopedTimeZone zone("Europe/Moscow");
    TestDatabase db;
    buildPosition(db);
    // ДМ.001 drops 0.003 every 30 days, and 31 March is 30 days after its last measurement, which
    // gives 99.991. ДМ.002 was measured only twice and must appear neither in the file nor among
    // the stored data.
    db.exec("insert into dm_elements (element_id, type_id, element_name, state_id, position_id) overriding system value"
            " values (21, 'dm', 'ДМ.001', 'exist', 1), (22, 'dm', 'ДМ.002', 'exist', 1);"
            "insert into cycles (cycle_id, number, date_start, date_end, description) overriding system value values"
            " (1, 1, '2024-01-01', '2024-01-15', ''), (2, 2, '2024-01-16', '2024-02-15', ''), (3, 3, '2024-02-16', '2024-03-15', '');"
            "insert into dm_meas (element_id, cycle_id, date, meas) values (21, 1, '2024-01-01', 100.000),"
            " (21, 2, '2024-01-31', 99.997), (21, 3, '2024-03-01', 99.994), (22, 1, '2024-01-01', 50), (22, 3, '2024-03-01', 50);");
    QTemporaryDir dir;
    // The last two arguments are the base and current cycle, stored with the prediction below as
    // 1|3.
    const QString project = writeHostProject(db, dir.path(), 1, 1, 3);
    const QString out = dir.filePath("out.csv");
    // Cancel answers the device question and lets the export go on with serial 00000, so the file
    // answer has to follow it. Saving comes next, with a prompt for the name.
    const HostRun r = runHostScript(dir.path(),
        {"VELKA_LOADPROJECT", "@file " + project, "VELKA_DEFORMATION_PREDICTION", "@dialog set PredictionDate 2024-03-31",
         "@dialog click ExportBTN", "@dialog click Отмена", "@file " + out, "@dialog click WriteBTN",
         "@dialog set * Прогноз А", "@dialog accept", "@dialog click CloseBtn"});
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << r.out.toStdString();
    // Compared as bytes: UTF-8 without a byte order mark, and no line break after the last row.
    EXPECT_EQ(f.readAll(), QStringLiteral("Имя;Дата;Отметка;SN прибора\nДМ.001;31.03.2024;99.9910;00000").toUtf8());
    EXPECT_TRUE(r.out.contains(QStringLiteral("Прогноз 'Прогноз А' сохранен в БД"))) << r.out.toStdString();
    EXPECT_EQ(db.rows("select name, prediction_date, begin_cycle_id, end_cycle_id from dm_predictions"),
              QStringList{QStringLiteral("Прогноз А|2024-03-31|1|3")});
    EXPECT_EQ(db.rows("select e.element_name, d.prediction_date, d.meas from dm_predictions_data d join dm_elements e using (element_id)"),
              QStringList{QStringLiteral("ДМ.001|2024-03-31|99.991")});
}

// The same prediction stored from computers in two time zones, measured across
// the daylight-saving change of one of them, stores the same elevations.
TEST(DMProgram, OnePredictionWhateverTheTimeZone)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    buildPosition(db);
    // In Berlin the clocks went forward on 31 March 2024, so that local day had 23 hours; Tokyo
    // has no such change. A trend fitted to elapsed local hours would see uneven steps in one zone
    // and equal steps in the other, and so give two different elevations.
    db.exec("insert into dm_elements (element_id, type_id, element_name, state_id, position_id) overriding system value"
            " values (21, 'dm', 'ДМ.001', 'exist', 1), (22, 'dm', 'ДМ.002', 'exist', 1);"
            "insert into cycles (cycle_id, number, date_start, date_end, description) overriding system value values"
            " (1, 1, '2024-03-25', '2024-03-30', ''), (2, 2, '2024-03-31', '2024-03-31', ''), (3, 3, '2024-04-01', '2024-04-05', '');"
            "insert into dm_meas (element_id, cycle_id, date, meas) values (21, 1, '2024-03-30', 100.000),"
            " (21, 2, '2024-03-31', 100.010), (21, 3, '2024-04-01', 100.030), (22, 1, '2024-03-30', 50.000),"
            " (22, 2, '2024-03-31', 49.990), (22, 3, '2024-04-01', 49.985);");
    QTemporaryDir dir;
    const QString project = writeHostProject(db, dir.path(), 1, 1, 3);
    for (const char* zoneName : {"Europe/Berlin", "Asia/Tokyo"}) {
        // Lives for one pass of the loop, so the host is started while this zone is set.
        const velkatest::ScopedTimeZone zone(zoneName);
        // The prediction is named after the zone, which keeps both results apart in one database.
        // The date lies 61 days past the last measurement, so a small difference in slope grows
        // enough to show.
        const HostRun r = runHostScript(dir.path(),
            {"VELKA_LOADPROJECT", "@file " + project, "VELKA_DEFORMATION_PREDICTION",
             "@dialog set PredictionDate 2024-06-01", "@dialog click WriteBTN",
             QStringLiteral("@dialog set * ") + QLatin1String(zoneName), "@dialog accept", "@dialog click CloseBtn"});
        ASSERT_EQ(r.exitCode, 0) << zoneName << r.out.toStdString();
    }
    // Sorted by the name of the mark, so that two results can be compared row by row.
    const auto stored = [&](const char* name) {
        return db.rows(QStringLiteral("select e.element_name, d.meas from dm_predictions_data d join dm_elements e"
                                      " using (element_id) join dm_predictions p using (prediction_id)"
                                      " where p.name = '%1' order by 1").arg(QLatin1String(name)));
    };
    // Without this check two empty results would count as equal.
    ASSERT_EQ(stored("Europe/Berlin").size(), 2);
    EXPECT_EQ(stored("Europe/Berlin"), stored("Asia/Tokyo"));
}

// Two hosts import the same measurements into one cycle at once. The first
// import is held inside its transaction (a trigger sleeps on its insert); the
// second waits for it, then finds its row and overwrites it after asking: one
// measurement per mark.
TEST(DMProgram, TwoImportsIntoOneCycleAtOnceLeaveOneMeasurement)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    buildPosition(db);
    // The trigger sleeps only while import_held is empty, so the first insert is held for 6
    // seconds and inserts after its commit are not. The marker row belongs to the same transaction
    // as the held insert and becomes visible to others only when that commits.
    db.exec("insert into dm_elements (element_id, type_id, element_name, state_id, position_id) overriding system value"
            " values (21, 'dm', 'ДМ.001', 'exist', 1);"
            "insert into devices (device_id, name, serial) overriding system value values (1, 'Нивелир', '1234');"
            "insert into cycles (cycle_id, number, date_start, date_end, description) overriding system value values"
            " (2, 2, '2024-03-01', '2024-03-31', '');"
            "create table import_held (n integer);"
            "create function hold_first_import() returns trigger language plpgsql as $$ begin"
            " if not exists (select 1 from import_held) then insert into import_held values (1);"
            " perform pg_sleep(6); end if; return new; end $$;"
            "create trigger hold_first_import before insert on dm_meas for each row execute function hold_first_import();");
    // Separate folders, since both hosts use the same file names.
    QTemporaryDir first, second;
    // Writes the project and the csv file for one host and returns its script. With asked set, a
    // second "Да" is added for the overwrite question, which only the later host should meet. The
    // csv file is closed when the lambda returns, so it is complete before a host starts.
    const auto script = [&](const QTemporaryDir& dir, const char* value, bool asked) {
        const QString project = writeHostProject(db, dir.path(), 1);
        const QString csv = dir.filePath("dm.csv");
        QFile f(csv);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("Имя;Дата;Отметка;SN прибора\nDM-001;15.03.24;%1;1234").arg(value).toUtf8());
        QStringList lines{"VELKA_LOADPROJECT", "@file " + project, "VELKA_IMPORT_DM_MEASURE",
                          "@dialog click OpenFileBtn", "@file " + csv,
                          "@dialog choose OperatorCombo Иванов Иван - Иванов И.", "@dialog click BTNOperatorToAll",
                          "@dialog click ImportBtn", "@dialog click Да"};  // the data seem invalid: import them
        if (asked)
            lines << "@dialog click Да";  // overwrite the measurement found
        return lines << "@dialog click CloseBtn";
    };
    // Both scripts are built before the thread starts, which keeps the file writing and its checks
    // on this thread.
    const QStringList firstLines = script(first, "100,021", false);
    const QStringList secondLines = script(second, "100,034", true);
    // Written by the thread and read here only after join. While the thread runs, only the atomic
    // firstEnded is looked at.
    HostRun firstRun{-1, QString()};
    std::atomic<bool> firstEnded{false};
    std::thread firstHost([&] {
        firstRun = runHostScript(first.path(), firstLines);
        firstEnded = true;
    });
    // The second host starts once the first is inside its transaction.
    bool held = false;
    (void)waitUntil([&] {
        // A session of this database waiting in pg_sleep is the first host inside the trigger, and
        // so inside its open transaction.
        held = db.scalar("select count(*) from pg_stat_activity where datname = current_database() and "
                         "wait_event = 'PgSleep'") == "1";
        // Also stops when the first host has ended, so a host that never reached its insert does
        // not use up the whole waiting time.
        return held || firstEnded;
    });
    // The thread has to be joined before FAIL leaves the test: destroying a joinable std::thread
    // ends the whole program.
    if (!held) {
        firstHost.join();
        FAIL() << "the first host never came inside its transaction\n" << firstRun.out.toStdString();
    }
    // Runs on this thread and returns when the second host has finished; the first is joined after
    // it, so neither result is read too early.
    const HostRun secondRun = runHostScript(second.path(), secondLines);
    firstHost.join();
    ASSERT_EQ(firstRun.exitCode, 0) << firstRun.out.toStdString();
    ASSERT_EQ(secondRun.exitCode, 0) << secondRun.out.toStdString();
    EXPECT_TRUE(secondRun.out.contains(QStringLiteral("уже содержит измерения для заданного цикла"))
                || secondRun.out.contains(QStringLiteral("Импорт измерений для деформационной марки DM-001 завершен")))
        << secondRun.out.toStdString();
    // Two rows would mean that the second import missed the row of the first, and 100.021 that its
    // overwrite was lost.
    EXPECT_EQ(db.rows("select element_id, cycle_id, meas from dm_meas"), QStringList{"21|2|100.034"});
}

// Files from outside through the import as a user runs it: one question for
// all the repeated rows of a file, and a file or line that gives nothing says why.
// Thirty rows of two marks in one cycle: the rows after the first of each mark
// would overwrite what an earlier row writes. One question names the marks
// and counts the rows; "Да" writes them all, one measurement per mark.
TEST(DMProgram, RepeatedRowsAskOneQuestionForTheWholeFile)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    buildMarks(db);
    QTemporaryDir dir;
    const QString project = writeHostProject(db, dir.path(), 1);
    QByteArray csv = kHeader;
    // The marks alternate and the values run from 100,010 to 100,039. The last row of DM-001 is i
    // = 28 with 100,038, and that of DM-002 is i = 29 with 100,039; these two values must remain.
    for (int i = 0; i < 30; ++i)
        csv += QStringLiteral("DM-00%1;15.03.24;100,0%2;1234\n").arg(i % 2 + 1).arg(10 + i).toUtf8();
    const HostRun r = runHostScript(dir.path(), importScript(project, writeFile(dir, "dm.csv", csv)));
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    // Counts a part of the question that does not depend on the marks, so a second question about
    // any mark would be noticed.
    EXPECT_EQ(r.out.count(QStringLiteral("измерения для заданного цикла")), 1) << r.out.toStdString();
    // The first row of each mark overwrites nothing in the empty table, so 30 - 2 = 28 rows are
    // repeats.
    EXPECT_TRUE(r.out.contains(QStringLiteral("Деформационная марка DM-001, DM-002 уже содержат измерения для заданного цикла"
                                              " (28 строк файла).\n Перезаписать данные измерений? ")))
        << r.out.toStdString();
    // The total counts rows written, not measurements left: 30 writes end in two rows of the
    // table.
    EXPECT_TRUE(r.out.contains(QStringLiteral("В базе данных создано (обновлено) измерений - 30 "))) << r.out.toStdString();
    EXPECT_EQ(db.rows("select element_id, cycle_id, meas from dm_meas order by element_id"),
              (QStringList{"21|2|100.038", "22|2|100.039"}));
}

// A file in an encoding the import does not read, and lines that cannot give
// a measurement (a name of 10 MB, a NUL in a name, an unknown device, too few
// columns): nothing is written, and the closing line says why, counting the
// lines by reason; a file with such lines besides good ones writes the good ones.
TEST(DMProgram, AnImportThatWritesNothingSaysWhy)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    buildMarks(db);
    QTemporaryDir dir;
    const QString project = writeHostProject(db, dir.path(), 1);
    const QString text = QStringLiteral("Имя;Дата;Отметка;SN прибора\nDM-001;15.03.24;100,021;1234\n");
    // The bytes FF FE are the byte order mark of little-endian UTF-16, so the loop puts the low
    // byte of each character first: "D" becomes 44 00.
    QByteArray utf16Bytes("\xFF\xFE");
    for (const QChar c : text)
        utf16Bytes += QByteArray(1, char(c.unicode() & 0xff)) + QByteArray(1, char(c.unicode() >> 8));
    QByteArray faults = kHeader;
    faults += "DM-" + QByteArray(10 * 1024 * 1024, 'x') + ";15.03.24;100,021;1234\n";
    // The literal is split after the NUL because a hex escape takes in every hex digit that
    // follows, so "\x0001" would be a single character.
    const char nul[] = "DM-0\x00" "01;15.03.24;100,021;1234\n";
    // The length is passed explicitly, since a constructor given only the pointer would stop at
    // the NUL inside the name. One is taken off for the terminator.
    faults += QByteArray(nul, int(sizeof nul) - 1);
    // Only serial 1234 is in the table of devices, so this line fails for its device alone.
    faults += "DM-002;15.03.24;100,021;9999\n";
    faults += "DM-002;15.03.24\n";
    // A blank line is not counted as a fault: the closing line reports 4, one for each of the
    // lines above.
    faults += "\n";
    struct Case
    {
        const char* name;
        QByteArray bytes;
        QString closing;
        QStringList rows;
    };
    const QString nothing = QStringLiteral("Импорт измерений завершен. Ничего не изменилось");
    // The first file is refused as a whole, the second line by line. The third adds one good line
    // to the same faults; its expected text stops at the bracket because the case before it
    // already checks the reasons.
    const Case cases[] = {
        {"utf16.csv", utf16Bytes,
         nothing + QStringLiteral(": файл не прочитан: файл в кодировке UTF-16, импорт читает только Windows-1251 и "
                                  "UTF-8: сохраните файл в UTF-8"),
         {}},
        {"faults.csv", faults,
         nothing + QStringLiteral("\nНе импортировано строк файла: 4 (В строке нет всех столбцов шаблона — 1 строка; "
                                  "Строка длиннее 10000 символов — 1 строка; Строка содержит символ NUL — 1 строка; "
                                  "Прибор не найден — 1 строка)"),
         {}},
        {"mixed.csv", faults + "DM-001;15.03.24;100,021;1234\n",
         QStringLiteral("Импорт измерений завершен. В базе данных создано (обновлено) измерений - 1 \nНе импортировано "
                        "строк файла: 4 ("),
         {"21|100.021"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty table, so its rows cannot come from the case before.
        db.exec("delete from dm_meas");
        const HostRun r = runHostScript(dir.path(), importScript(project, writeFile(dir, c.name, c.bytes)));
        // The output is cut in the failure message, since it could hold the 10 MB name if the
        // import printed it.
        ASSERT_EQ(r.exitCode, 0) << r.out.left(4000).toStdString();
        EXPECT_TRUE(r.out.contains(c.closing)) << r.out.left(4000).toStdString();
        EXPECT_EQ(db.rows("select element_id, meas from dm_meas"), c.rows);
        // Nothing of the long line is printed whole.
        EXPECT_LT(r.out.size(), 100000);
    }
}

// What a user gets in the host: a file whose elevations carry units and
// digits of other scripts stores each as the number it writes, converted to
// metres, or leaves its line out with the reason; every line is counted.
TEST(DMProgram, CellsWithUnitsAndOtherDigitsAreStoredAsWrittenOrRefused)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    buildMarks(db);
    // Three more marks give each row of the file its own mark, so no row repeats another and each
    // stored value can be traced to one cell.
    db.exec("update positions_attributes set averagediff = null;"
            "insert into dm_elements (element_id, type_id, element_name, state_id, position_id) overriding system value"
            " values (23, 'dm', 'DM-003', 'exist', 1), (24, 'dm', 'DM-004', 'exist', 1), (25, 'dm', 'DM-005', 'exist', 1);");
    QTemporaryDir dir;
    const QString project = writeHostProject(db, dir.path(), 1);
    // 100500 мм is divided by 1000 and stored as 100.5. U+0663 is the Arabic-Indic digit three, so
    // the second cell reads 13, and two full-width zeros (U+FF10) make the fourth 100. U+00B3 is a
    // superscript three, not a decimal digit, so the third cell is refused and not read as 103.
    // The last cell holds a word and no number.
    const QByteArray csv = kHeader + QStringLiteral("DM-001;15.03.24;100500 мм;1234\n"
                                                    "DM-002;15.03.24;1\u0663;1234\n"
                                                    "DM-003;15.03.24;10\u00b3;1234\n"
                                                    "DM-004;15.03.24;1\uff10\uff10;1234\n"
                                                    "DM-005;15.03.24;нет;1234\n")
                                         .toUtf8();
    const HostRun r = runHostScript(dir.path(), importScript(project, writeFile(dir, "cells.csv", csv)));
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    // Marks 23 and 25 have no row: a refused cell must not leave a zero or a partly read number.
    // With the three stored rows, the two refusals account for all five lines of the file.
    EXPECT_EQ(db.rows("select element_id, meas from dm_meas order by element_id"),
              (QStringList{"21|100.5", "22|13", "24|100"}));
    EXPECT_TRUE(r.out.contains(QStringLiteral("В базе данных создано (обновлено) измерений - 3 \nНе импортировано строк "
                                              "файла: 2 (Неверное число — 1 строка; Нет данных — 1 строка)")))
        << r.out.toStdString();
}
