/*
 * Runs the host program on a script and checks what it left in the database and in the exported
 * file. The whole path goes through one run: load the project, copy, export, close, then create
 * the inspection sheets. Each later step works on the data written by the one before it.
 */
#include "support/HostProgramRun.h"
#include "support/HostProject.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// The real host program: the measurements of cycle 1 carried into cycle 2
// (ДМ3's replaced), exported, then one sheet for cycle 2 made the sheet of
// every mark of the position.
TEST(ManagersProgram, CopyExportAndSheetsFromAHostScript)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    // Marks 1 to 3 stand in position 1 and have measurements in cycle 1; only ДМ3 has one in cycle
    // 2, with the value 99. Mark 9 stands in position 2, with state 'ruin' and neither
    // measurements nor sheets.
    db.exec("insert into projects (project_id, name) overriding system value values (1, 'Проект'), (2, 'Другой');"
            "insert into objects (object_id, project_id, object, appearence) overriding system value values "
            " (1, 1, 'Объект 1', 1), (2, 2, 'О', 1);"
            "insert into subobjects (subobject_id, object_id, subobject, appearence) overriding system value values "
            " (1, 1, 'Подобъект 1', 1), (2, 2, 'П', 1);"
            "insert into positions (position_id, subobject_id, position, appearence) overriding system value values "
            " (1, 1, 'Поз.1', 1), (2, 2, 'П9', 1);"
            "insert into states (state_id, note) values ('lost', 'Утрачен'), ('ruin', 'Разрушен') on conflict do nothing;"
            "insert into performers (performer_id, fullname, name, post) overriding system value values (1, 'Иванов Иван', 'Иванов И.', '');"
            "insert into devices (device_id, name, serial, description) overriding system value values (1, 'Нивелир', 'SN-77', '');"
            "insert into cycles (cycle_id, number, date_start, date_end, description) overriding system value values"
            " (1, 1, '2024-03-01', '2024-03-31', ''), (2, 2, '2024-09-01', '2024-09-30', '');"
            "insert into dm_elements (element_id, type_id, element_name, state_id, position_id, x, y) overriding system value "
            " values (1, 'dm', 'ДМ1', 'exist', 1, 0, 0), (2, 'dm', 'ДМ2', 'exist', 1, 1, 0), (3, 'dm', 'ДМ3', 'exist', 1, 2, 0), "
            " (9, 'dm', 'ДМ9', 'ruin', 2, 0, 0);"
            "insert into dm_meas (element_id, cycle_id, device_id, date, meas, performer_id) values "
            " (1, 1, 1, '2024-03-05', 101.1, 1), (2, 1, 1, '2024-03-05', 102.2, 1), (3, 1, 1, '2024-03-06', 103.3, 1), "
            " (3, 2, 1, '2024-09-06', 99, 1);");
    QTemporaryDir dir;
    const QString project = writeHostProject(db, dir.path(), 1, 1, 2);
    const QString csv = dir.filePath("dm.csv");
    // The entries are used in order, each dialog answer following the command or click that opens
    // the dialog. The first "Yes" confirms the copy, the second the replacement for ДМ3. "#1"
    // counts from zero and picks cycle 2.
    const HostRun r = runHostScript(
        dir.path(), QStringList{"VELKA_LOADPROJECT", "@file " + project, "VELKA_ELEMENT_MEASURES",
                                "@dialog click CopyMeasBTN", "@dialog click Yes", "@dialog click Yes",
                                "@dialog click ExportMeasBTN", "@file " + csv, "@dialog click Ok",
                                "@dialog click CloseBtn", "VELKA_ELEMENT_INSPECTIONS", "@dialog click CreateInspectionBTN",
                                "@dialog choose CycleCombo #1", QStringLiteral("@dialog choose StateCombo Утрачен"),
                                "@dialog click ApplyBTN", "@dialog click CloseBtn"});
    // Stops here on failure, with the program's output, since nothing below would mean anything.
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    EXPECT_GE(r.out.indexOf(QStringLiteral("Экспорт успешно завершен: измерений ")), 0) << r.out.toStdString();
    // The copies keep the source's date, device and performer, so cycle 2 holds March dates. For
    // ДМ3 the 99 is gone and 103.3 stands in its place.
    EXPECT_EQ(db.rows("select element_id, date, meas, device_id, performer_id from dm_meas where cycle_id = 2 "
                      "order by element_id"),
              (QStringList{"1|2024-03-05|101.1|1|1", "2|2024-03-05|102.2|1|1", "3|2024-03-06|103.3|1|1"}));
    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // Each mark appears twice with equal values, once for cycle 1 and once for its copy in cycle
    // 2. The elevation gets at least three places: 101.1 is written as 101.100.
    EXPECT_EQ(QString::fromUtf8(bytes),
              QStringLiteral("Имя;Дата;Отметка;SN прибора\n"
                             "ДМ1;05.03.2024;101.100;SN-77\nДМ1;05.03.2024;101.100;SN-77\n"
                             "ДМ2;05.03.2024;102.200;SN-77\nДМ2;05.03.2024;102.200;SN-77\n"
                             "ДМ3;06.03.2024;103.300;SN-77\nДМ3;06.03.2024;103.300;SN-77\n"));
    EXPECT_EQ(db.rows("select element_id, cycle_id, state_id from dm_inspection order by element_id"),
              (QStringList{"1|2|lost", "2|2|lost", "3|2|lost"}));
    // Mark 9 changes from 'ruin' to 'exist' although it is outside the position: creating sheets
    // recomputes the states of the whole kind, and it has no sheet.
    EXPECT_EQ(db.rows("select element_id, state_id from dm_elements order by element_id"),
              (QStringList{"1|lost", "2|lost", "3|lost", "9|exist"}));
}
