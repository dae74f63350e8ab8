// Checks a user runs in the real host program, kept apart from the project's
// tests (ctest -R user_checks): the EGE catalogue's own CSV comes back as it
// left, and the geology import reads its dates as the measurement imports do.

#include "support/HostProgramRun.h"
#include "support/HostProject.h"
#include "support/QtPrinting.h"
#include "support/TestDatabase.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

bool writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

void projectWithWells(TestDatabase& db)
{
    db.exec("insert into projects (project_id, name) overriding system value values (1, 'Проект');"
            "insert into objects (object_id, project_id, object) overriding system value values (1, 1, 'Объект');"
            "insert into subobjects (subobject_id, object_id, subobject) overriding system value values (1, 1, 'Подобъект');"
            "insert into positions (position_id, subobject_id, position) overriding system value values (1, 1, 'Позиция 1');"
            "insert into igs_elements (element_id, element_name, position_id, z) overriding system value "
            " values (1, 'С-1', 1, 90), (2, 'С-2', 1, 91);"
            "insert into igs_geology_elements (element_id, drilling_date) values (1, '2020-01-01'), (2, '2021-06-01');");
}

} // namespace

// As a user runs it: the catalogue exported to CSV and imported back, into
// the catalogue emptied, is the catalogue it was: a description of two lines,
// a ";" and quotes in a name, a name "true", a description "007", no colour.
TEST(DatesAndCatalogueChecks, TheEgeCatalogueExportedAndImportedBackIsUnchanged)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    projectWithWells(db);
    db.exec("insert into geology_ege_catalog (project_id, code, name, description, hatch_pattern_name, color_hex, rho, rho_d)"
            " values (1, 'ИГЭ-01', 'Суглинок; тугопластичный', 'Первая строка' || chr(10) || 'строки', 'LOAM', '#C8B48C',"
            " 1.95, 1.61), (1, 'ИГЭ-02', 'Песок \"мелкий\"', '007', 'SAND', NULL, -0.125, NULL),"
            " (1, 'ИГЭ-03', 'true', NULL, NULL, '#FFFFFF', NULL, 0.000136)");
    const QString catalogue = "select (to_jsonb(c) - 'ege_id')::text from geology_ege_catalog c order by code";
    const QStringList before = db.rows(catalogue);
    ASSERT_EQ(before.size(), 3);
    QTemporaryDir dir;
    const QString project = writeHostProject(db, dir.path(), 1);
    ASSERT_FALSE(project.isEmpty());
    const QString file = dir.filePath("ege.csv");

    HostRun run = runHostScript(dir.path(), {
        "VELKA_LOADPROJECT", "@file " + project,
        "VELKA_EGE",
        "@dialog click ExportCsvBtn",
        "@file " + file,
        "@dialog accept",
        "@dialog click CloseBtn",
    });
    ASSERT_EQ(run.exitCode, 0) << run.out.toStdString();
    db.exec("delete from geology_ege_catalog");
    run = runHostScript(dir.path(), {
        "VELKA_LOADPROJECT", "@file " + project,
        "VELKA_EGE",
        "@dialog click ImportCsvBtn",
        "@file " + file,
        "@dialog accept",
        "@dialog click CloseBtn",
    });
    ASSERT_EQ(run.exitCode, 0) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("Создано новых: 3"))) << run.out.toStdString();
    EXPECT_FALSE(run.out.contains(QStringLiteral("Строк с ошибками"))) << run.out.toStdString();
    EXPECT_EQ(db.rows(catalogue), before);
}

// As a user runs it: the geology import reads "05.03.26" as 5 March 2026, as
// the measurement imports and the manual do, and an impossible "31.04.2026"
// keeps the well's stored date and says why.
TEST(DatesAndCatalogueChecks, TheGeologyImportReadsATwoDigitYearAsTheMeasurementImports)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    projectWithWells(db);
    db.exec("insert into geology_ege_catalog (project_id, code, name) values (1, 'ИГЭ-1', 'Суглинок')");
    QTemporaryDir dir;
    const QString project = writeHostProject(db, dir.path(), 1);
    ASSERT_FALSE(project.isEmpty());
    const QString wells = dir.filePath("wells.csv");
    ASSERT_TRUE(writeAll(wells, QStringLiteral("Имя скважины;Дата бурения;Отметка;ИГЭ;Мощность\n"
                                               "С-1;05.03.26;100;ИГЭ-1;1.5\n"
                                               "С-2;31.04.2026;99;ИГЭ-1;2\n").toUtf8()));
    const HostRun run = runHostScript(dir.path(), {
        "VELKA_LOADPROJECT", "@file " + project,
        "VELKA_IMPORT_GEOLOGY",
        "@dialog click OpenFileBtn",
        "@file " + wells,
        "@dialog click ImportBtn",
    });
    ASSERT_EQ(run.exitCode, 0) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("\n Строка 3 (С-2): Ячейка 2: дата «31.04.2026» не прочитана: нужна дата "
                                                "календаря в виде дд.мм.гггг; дата бурения в базе данных оставлена прежней")))
        << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("\n Импорт геологии завершен. Импортировано скважин: 2")))
        << run.out.toStdString();
    EXPECT_EQ(db.rows("select element_id, drilling_date from igs_geology_elements order by element_id"),
              (QStringList{"1|2026-03-05", "2|2021-06-01"}));
    EXPECT_EQ(db.rows("select element_id, depth_to from igs_geology_layers order by element_id"),
              (QStringList{"1|1.5", "2|2"}));
}
