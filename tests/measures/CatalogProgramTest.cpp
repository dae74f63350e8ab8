/*
 * Seeds a database with one project that holds a measured cycle, a device and a performer, then
 * runs the host program twice on the same project file and temporary directory. Each run replays a
 * list of commands and window or dialog answers, after which the checks read the exit code, the
 * printed output, the tables and the saved project. The second run depends on the first, because
 * it needs the device rows that the first import left behind.
 */
#include "support/HostProject.h"
#include "support/HostProgramRun.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A file that cannot be opened yields an empty array, so a missing project file shows up as failed
// contains() checks.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Returns void because ASSERT_TRUE needs that. A failed open leaves only this helper, and the
// calling test runs on with the failure recorded. The QFile destructor closes the file, so the
// bytes are written out before the host reads them.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

// The explorer's catalogue pages driven from a host script: a cycle created
// and made base and current, a refused delete, a device file imported twice,
// a performer created, and the project saved.
TEST(CatalogProgram, ExplorerPagesFromAScript)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    // Explicit ids do not advance the sequences, so the setval calls put each one at 1 and the
    // next insert gets 2, the id expected further down. The dm_meas row is what ties a measurement
    // to cycle 1.
    db.exec("insert into projects (project_id, name) overriding system value values (1, 'Проект');"
            "insert into objects (object_id, project_id, object) overriding system value values (1, 1, 'Объект');"
            "insert into subobjects (subobject_id, object_id, subobject) overriding system value values (1, 1, 'Подобъект');"
            "insert into positions (position_id, subobject_id, position) overriding system value values (1, 1, 'Позиция 1');"
            "insert into dm_elements (element_id, element_name, position_id) overriding system value values (1, 'ДМ.001', 1);"
            "insert into cycles (cycle_id, number, date_start, date_end, description) overriding system value "
            " values (1, 1, '2023-03-01', '2023-03-31', 'первый');"
            "insert into devices (device_id, name, serial, description) overriding system value values (1, 'D1', '0001', '');"
            "insert into performers (performer_id, fullname, name, post) overriding system value values (1, 'P1', 'P1', '');"
            "insert into dm_meas (element_id, cycle_id, device_id, date, meas, performer_id) values (1, 1, 1, '2023-03-05', 10, 1);"
            "select setval(pg_get_serial_sequence('cycles', 'cycle_id'), 1);"
            "select setval(pg_get_serial_sequence('devices', 'device_id'), 1);"
            "select setval(pg_get_serial_sequence('performers', 'performer_id'), 1);");
    QTemporaryDir dir;
    const QString project = writeHostProject(db, dir.path(), 1);
    ASSERT_FALSE(project.isEmpty());
    const QString devices = dir.filePath("devices.csv");
    // The second row has an empty description and is still expected in the table, while the third
    // has no serial and is expected to be left out.
    writeFile(devices, QStringLiteral("Нивелир;1234;Описание\nТахеометр;5678;\nПустой;;\n").toUtf8());

    // "choose" and "menu" take the widget name up to the first blank, so the
    // list is named below its form rather than below the page "Циклы измерений".
    const HostRun first = runHostScript(dir.path(), {
        "VELKA_LOADPROJECT", "@file " + project,
        "VELKA_PROJECT_EXPLORER",
        "@window click Циклы измерений/CreateBTN",
        "@dialog set CycleNumber 2",
        "@dialog set DateBegin 2024-03-01",
        "@dialog set DateEnd 2024-03-31",
        "@dialog choose CycleStatus Активный",
        "@dialog set Description весна'24",
        "@dialog click SaveBtn",
        "@window choose Циклы измерений/Cycles 2 - 01.03.24 - 31.03.24 - весна'24",
        "@window menu Циклы измерений/Cycles Установить исходным",
        "@window menu Циклы измерений/Cycles Установить текущим",
        "@window choose Циклы измерений/Cycles #0",
        "@window click Циклы измерений/DeleteBTN",
        "@dialog click Ok",
        "@window click Оборудование/ImportBtn",
        "@dialog click OpenFileBtn",
        "@file " + devices,
        "@dialog click ImportBtn",
        "@window click Исполнители/CreateBTN",
        "@dialog set Name O'Brien",
        "@dialog click SaveBtn",
        "VELKA_SAVEPROJECT",
    });
    ASSERT_EQ(first.exitCode, 0) << first.out.toStdString();
    EXPECT_TRUE(first.out.contains("Цикл содержит измерения. Удаление невозможно!")) << first.out.toStdString();

    // Both rows must remain after the refused delete, and the apostrophe must reach the column
    // intact. The parentheses around QStringList keep the commas in its braces from splitting the
    // macro's arguments.
    EXPECT_EQ(db.rows("select cycle_id, number, date_start, date_end, description, cycle_status from cycles order by cycle_id"),
              (QStringList{"1|1|2023-03-01|2023-03-31|первый|0", "2|2|2024-03-01|2024-03-31|весна'24|1"}));
    const QByteArray saved = readAll(project);
    // The value is the new cycle's id: the sequence stood at 1, so the insert got 2.
    EXPECT_TRUE(saved.contains("<BaseCycleID Value=\"2\"/>")) << saved.constData();
    EXPECT_TRUE(saved.contains("<CurrentCycleID Value=\"2\"/>"));
    EXPECT_EQ(db.rows("select device_id, name, serial, description from devices order by device_id"),
              (QStringList{"1|D1|0001|", "2|Нивелир|1234|Описание", "3|Тахеометр|5678|"}));
    EXPECT_TRUE(first.out.contains("Добавлено устройство Нивелир-1234-Описание (ID:2)"));
    EXPECT_EQ(db.rows("select name from performers order by performer_id"), (QStringList{"P1", "O'Brien"}));

    // The same file again, answered "Нет" for both known serials.
    const HostRun second = runHostScript(dir.path(), {
        "VELKA_LOADPROJECT", "@file " + project,
        "VELKA_PROJECT_EXPLORER",
        "@window click Оборудование/ImportBtn",
        "@dialog click OpenFileBtn",
        "@file " + devices,
        "@dialog click ImportBtn",
        "@dialog click Нет",
        "@dialog click Нет",
    });
    ASSERT_EQ(second.exitCode, 0) << second.out.toStdString();
    EXPECT_TRUE(second.out.contains("Пропуск устройства  SN: 1234  (ID: 2)")) << second.out.toStdString();
    // The seeded device plus the two from the first run make 3, so a repeated import must add no
    // row.
    EXPECT_EQ(db.scalar("select count(*) from devices"), "3");
}
