/*
 * Runs the logger import end to end: it seeds a database, writes a host project and a CSV file,
 * drives the dialogs through a host script and then compares the stored rows and the script's
 * output. The steps depend on each other: the project row must exist before the project file is
 * written for it, and the CSV must be closed before the script reads it. The same import is
 * scripted twice in one run, so the second pass meets the rows the first one stored.
 */
#include "support/HostProgramRun.h"
#include "support/HostProject.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A project with one position holding the wells TS-1… TS-<wells> (ids from
// 21), the logger SN-7, one performer and the cycles 1 (to 5 March 2023) and 2.
void projectWithWells(TestDatabase& db, int wells)
{
    // One values tuple for each well, with ids counted from 21: two wells give (21, TS-1) and (22,
    // TS-2). With none the list is empty and the insert below would not parse.
    QStringList rows;
    for (int i = 1; i <= wells; ++i)
        rows << QStringLiteral("(%1, 'ts', 'TS-%2', 'exist', 1)").arg(20 + i).arg(i);
    // Parents come before the rows that refer to them, from project down to wells. The ids are
    // given explicitly because the test compares against fixed numbers.
    db.exec(QStringLiteral(
                "insert into projects (project_id, name) overriding system value values (1, 'Проект');"
                "insert into objects (object_id, project_id, object, appearence) overriding system value values (1, 1, 'Объект', 1);"
                "insert into subobjects (subobject_id, object_id, subobject, appearence) overriding system value values (1, 1, 'Подобъект', 1);"
                "insert into positions (position_id, subobject_id, position, appearence) overriding system value values (1, 1, 'Позиция 1', 1);"
                "insert into ts_elements (element_id, type_id, element_name, state_id, position_id) overriding system value"
                " values %1;"
                "insert into devices (device_id, name, serial, description) overriding system value values (1, 'Логгер', 'SN-7', '');"
                "insert into performers (performer_id, fullname, name, post) overriding system value values"
                " (1, 'Иванов Иван Иванович', 'Иванов И.И.', '');"
                "insert into cycles (cycle_id, number, date_start, date_end, description) overriding system value values"
                " (1, 1, '2023-03-01', '2023-03-05', ''), (2, 2, '2023-03-06', '2023-03-31', '');")
                .arg(rows.join(", ")));
}

} // namespace

TEST(TSProgram, ImportLoggerFileFromAHostScript)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    projectWithWells(db, 2);
    QTemporaryDir dir;
    const QString project = writeHostProject(db, dir.path(), 1);
    const QString csv = dir.filePath("ts.csv");
    {
        // The inner scope closes the file, and so flushes it, before the script starts.
        QFile f(csv);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The rows mix two- and four-digit years, decimal points and commas, and leave the last
        // two depths of TS-2 empty.
        f.write(QStringLiteral("Отчёт логгера\n"
                               "Имя;Серийный номер;Дата замера;Время замера;Темп.возд;0.5;1;2;3\n"
                               "TS-1;SN-7;05.03.23;07:05;-12.5;-1,2;-1.3;-0.9;-0.5\n"
                               "TS-2;SN-7;05.03.2023;07:40;-12,0;-2;-1.75;;\n"
                               "TS-1;SN-7;06.03.23;07:05;-10.5;-1.1;-1.2;-0.8;-0.4\n")
                    .toUtf8());
    }
    const QStringList import{"VELKA_IMPORT_TS_MEASURE", "@dialog click OpenFileBtn", "@file " + csv,
                             "@dialog choose OperatorCombo Иванов Иван Иванович - Иванов И.И.",
                             "@dialog click BTNOperatorToAll", "@dialog click ImportBtn"};
    const HostRun r = runHostScript(dir.path(),
        QStringList{"VELKA_LOADPROJECT", "@file " + project} + import +
            QStringList{"@dialog click Да для всех", "@dialog click CloseBtn"} + import +
            QStringList{"@dialog click Да для всех", "@dialog click Нет для всех", "@dialog click CloseBtn"});
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    // The cycle follows from the date: 5 March is the last day of cycle 1 and still belongs to it,
    // 6 March falls in cycle 2. Empty cells give no depth pair, so TS-2 keeps two of its four.
    EXPECT_EQ(db.rows("select element_id, cycle_id, device_id, date, t_vozd, meas, performer_id from ts_meas order by meas_ts_id"),
              (QStringList{"21|1|1|2023-03-05|-12.5|0.50:-1.20|1.00:-1.30|2.00:-0.90|3.00:-0.50|1",
                           "22|1|1|2023-03-05|-12|0.50:-2.00|1.00:-1.75|1",
                           "21|2|1|2023-03-06|-10.5|0.50:-1.10|1.00:-1.20|2.00:-0.80|3.00:-0.40|1"}));
    const QString lines = QStringLiteral("\nИмпорт измерений для термоскважины TS-1 завершен"
                                         "\nИмпорт измерений для термоскважины TS-2 завершен"
                                         "\nИмпорт измерений для термоскважины TS-1 завершен");
    // The three positions must rise: the lines for the wells, the closing line with 3
    // measurements, then the second pass reporting no change.
    const int done = r.out.indexOf(lines);
    EXPECT_GE(done, 0) << r.out.toStdString();
    const int closing = r.out.indexOf(QStringLiteral("Импорт измерений завершен. В базе данных создано (обновлено) измерений - 3 "));
    EXPECT_GT(closing, done);
    EXPECT_GT(r.out.indexOf(QStringLiteral("Импорт измерений завершен. Ничего не изменилось")), closing);
}
