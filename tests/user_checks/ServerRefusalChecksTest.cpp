// Checks a user runs in the real host program, kept apart from the project's
// tests (ctest -R user_checks): an import the server refuses midway says why
// in words and how many of its rows were written.

#include "support/HostProgramRun.h"
#include "support/HostProject.h"
#include "support/TestDatabase.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// As a user runs it: the server has no room for the third well's
// measurement. The import says so in words (never the server's own lines),
// writes nothing more, and its last line says how many of the four rows were
// written and that the rest were not; the database holds exactly that many.
TEST(ServerRefusalChecks, AnImportTheServerHasNoRoomForSaysWhyAndHowManyWereNotWritten)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    db.exec("insert into projects (project_id, name) overriding system value values (1, 'Проект');"
            "insert into objects (object_id, project_id, object, appearence) overriding system value values (1, 1, 'Объект', 1);"
            "insert into subobjects (subobject_id, object_id, subobject, appearence) overriding system value"
            " values (1, 1, 'Подобъект', 1);"
            "insert into positions (position_id, subobject_id, position, appearence) overriding system value"
            " values (1, 1, 'Позиция 1', 1);"
            "insert into ts_elements (element_id, type_id, element_name, state_id, position_id) overriding system value"
            " values (21, 'ts', 'TS-1', 'exist', 1), (22, 'ts', 'TS-2', 'exist', 1), (23, 'ts', 'TS-3', 'exist', 1),"
            " (24, 'ts', 'TS-4', 'exist', 1);"
            "insert into devices (device_id, name, serial, description) overriding system value values (1, 'Логгер', 'SN-7', '');"
            "insert into performers (performer_id, fullname, name, post) overriding system value values"
            " (1, 'Иванов Иван Иванович', 'Иванов И.И.', '');"
            "insert into cycles (cycle_id, number, date_start, date_end, description) overriding system value values"
            " (1, 1, '2023-03-01', '2023-03-31', '');"
            "create function no_room() returns trigger language plpgsql as $$begin if new.element_id = 23 then "
            "raise exception using errcode = 'disk_full', message = 'could not extend file \"base/16384/16385\": "
            "No space left on device'; end if; return new; end$$;"
            "create trigger no_room before insert on ts_meas for each row execute function no_room()");
    QTemporaryDir dir;
    const QString project = writeHostProject(db, dir.path(), 1);
    const QString csv = dir.filePath("ts.csv");
    {
        QFile f(csv);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("Имя;Серийный номер;Дата замера;Время замера;Темп.возд;0.5;1\n"
                               "TS-1;SN-7;05.03.23;07:05;1;-1,2;-1.3\n"
                               "TS-2;SN-7;05.03.23;07:10;1;-2;-1.75\n"
                               "TS-3;SN-7;05.03.23;07:15;1;-2;-1.5\n"
                               "TS-4;SN-7;05.03.23;07:20;1;-2;-1.5\n")
                    .toUtf8());
    }
    const HostRun r = runHostScript(
        dir.path(), {"VELKA_LOADPROJECT", "@file " + project, "VELKA_IMPORT_TS_MEASURE", "@dialog click OpenFileBtn",
                     "@file " + csv, "@dialog choose OperatorCombo Иванов Иван Иванович - Иванов И.И.",
                     "@dialog click BTNOperatorToAll", "@dialog click ImportBtn", "@dialog click Да для всех",
                     "@dialog click CloseBtn"});
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    const int written = db.scalar("select count(*) from ts_meas").toInt();
    EXPECT_LT(written, 4);
    EXPECT_TRUE(r.out.contains(QStringLiteral("на сервере нет места"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("измерений - %1 из 4; остальные %2 не записаны").arg(written).arg(4 - written)))
        << r.out.toStdString();
    for (const char* raw : {"No space left", "ERROR", "CONTEXT", "PL/pgSQL", "COPY", "INSERT"})
        EXPECT_FALSE(r.out.contains(QLatin1String(raw))) << raw << "\n" << r.out.toStdString();
}
