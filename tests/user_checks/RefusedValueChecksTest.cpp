// Checks a user runs in the real host program, kept apart from the project's
// tests (ctest -R user_checks): a value the program cannot read keeps the
// stored one and says so, and what a user imports into a form is saved.

#include "support/HostProgramRun.h"
#include "support/HostProject.h"
#include "support/RequiredTools.h"
#include "support/TestDatabase.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTextCodec>
#include <gtest/gtest.h>

namespace {

void positionOne(TestDatabase& db)
{
    db.exec("insert into projects (project_id, name) overriding system value values (1, 'Проект');"
            "insert into objects (object_id, project_id, object, appearence) overriding system value values (1, 1, 'Объект', 1);"
            "insert into subobjects (subobject_id, object_id, subobject, appearence) overriding system value"
            " values (1, 1, 'Подобъект', 1);"
            "insert into positions (position_id, subobject_id, position, appearence) overriding system value"
            " values (1, 1, 'Позиция 1', 1);");
}

} // namespace

// As a user runs it: a geology well inserted into the drawing, picked, its
// drilling date set to 01.07.2020 in the object inspector; then a date that is
// no day of the calendar typed and "Применить" pressed. The stored date stays
// 01.07.2020 and the user reads why, each time.
TEST(RefusedValueChecks, AnImpossibleDrillingDateInTheInspectorKeepsTheStoredDate)
{
    VELKA_REQUIRE_DB();
    if (!QFile::exists(QStringLiteral(VELKA_MODULE_DIR "/blocks/dm.dwg")))
        VELKA_SKIP_OR_FAIL("no block drawings beside the module");
    TestDatabase db;
    positionOne(db);
    QTemporaryDir dir;
    const QString project = writeHostProject(db, dir.path(), 1);
    ASSERT_FALSE(project.isEmpty());
    const QStringList impossible = {"31.04.2026", "29.02.2025", "00.00.0000", "05.03.2026 10:00"};
    QStringList script = {"VELKA_LOADPROJECT", "@file " + project,
                          "VELKA_INSERT_IGS", QStringLiteral("Да"), "10,20", "",
                          "VELKA_OBJECT_INSPECTOR",
                          "PICKFIRST", "10,20", "",
                          QStringLiteral("@window set Объект/DrillingDate 01.07.2020"),
                          QStringLiteral("@window click Объект/ApplyBtn")};
    for (const QString& date : impossible)
        script << QStringLiteral("@window set Объект/DrillingDate ") + date << QStringLiteral("@window click Объект/ApplyBtn")
               << QStringLiteral("@dialog accept");
    const HostRun r = runHostScript(dir.path(), script);
    EXPECT_EQ(db.rows("select coalesce(g.drilling_date::text, 'NULL') from igs_elements e"
                      " join igs_geology_elements g using (element_id)"),
              QStringList{QStringLiteral("2020-07-01")})
        << r.out.toStdString();
    for (const QString& date : impossible)
        EXPECT_TRUE(r.out.contains(
            QStringLiteral("Дата «%1» не принята: нужна дата календаря в виде дд.мм.гггг; оставлена прежняя").arg(date)))
            << date.toStdString() << "\n" << r.out.toStdString();
    EXPECT_EQ(r.exitCode, 0) << r.out.toStdString();
}

// As a user runs it: the TSG catalogue, an entry chosen, "Импорт CSV" of a
// file of wind speeds and coefficients on the heat-exchange table's menu,
// "Сохранить". The database holds the imported table, and the catalogue
// opened again shows it.
TEST(RefusedValueChecks, AHeatExchangeTableImportedAndSavedIsInTheDatabase)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    positionOne(db);
    db.exec("insert into tsg_catalog (catalog_id, name, note, heat_exchange_params) overriding system value"
            " values (1, 'Тип 1', '', '0.00:12.50|5.00:20.00'), (2, 'Тип 2', '', '');");
    QTemporaryDir dir;
    const QString project = writeHostProject(db, dir.path(), 1);
    ASSERT_FALSE(project.isEmpty());
    const QString csv = dir.filePath("heat.csv");
    {
        QFile f(csv);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("speed;a\n1;10,5\n3,5;15.25\n7;0.125");
    }
    const QString exported = dir.filePath("again.csv");
    const HostRun r = runHostScript(dir.path(), {
        "VELKA_LOADPROJECT", "@file " + project,
        "VELKA_TSG_CATALOG",
        QStringLiteral("@dialog choose TSGRecordsList Тип 1"),
        QStringLiteral("@dialog menu HeatExchangeView Импорт CSV"),
        "@file " + csv,
        QStringLiteral("@dialog click SaveBtn"),
        QStringLiteral("@dialog click CloseBtn"),
        "VELKA_TSG_CATALOG",
        QStringLiteral("@dialog choose TSGRecordsList Тип 1"),
        QStringLiteral("@dialog menu HeatExchangeView Экспорт CSV"),
        "@file " + exported,
        QStringLiteral("@dialog click CloseBtn"),
    });
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    EXPECT_EQ(db.rows("select catalog_id, heat_exchange_params from tsg_catalog order by catalog_id"),
              (QStringList{QStringLiteral("1|1.00:10.50|3.50:15.25|7.00:0.125"), QStringLiteral("2|")}))
        << r.out.toStdString();
    QFile again(exported);
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(QTextCodec::codecForName("Windows-1251")->toUnicode(again.readAll()),
              QStringLiteral("Скорость ветра м/с; a конд.\n1.00;10.50\n3.50;15.25\n7.00;0.125"));
}
