/*
 * Runs the geology commands in the host program from a script and checks the printed text, the
 * database rows and the exported file. Each test seeds a database with fixed ids, writes a host
 * project file for it and the CSV files, and then hands the whole session to the host as a list of
 * commands and dialog answers. The entries are worked off in order, so each answer must stand
 * right after the step that asks for it. The checks run after the host has ended, and its output
 * is attached to most of them because it is the only trace of a failed session.
 */
#include "support/HostProject.h"
#include "support/QtPrinting.h"
#include "support/HostProgramRun.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextCodec>
#include <gtest/gtest.h>

namespace {

// Writes the bytes as they are, with no line end conversion. A failed ASSERT leaves only this
// helper, not the calling test, which then goes on without the file.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Returns an empty array when the file cannot be opened. A missing export thus fails at the line
// count in the test.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// The catalogue and the well import driven from a host script, as a site
// engineer would: a CSV import, a new entry with a pattern and a colour, a
// delete and a refused delete (two layers of C-1 and one of C-3), an export;
// then the geology of three wells
// from a Windows-1251 file.
TEST(GeologyProgram, CatalogueAndWellImportFromAScript)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    // Ids are set by hand so that the checks can name them. The catalogue's sequence is then moved
    // to 10, so the next generated id is 11 and cannot collide with entries 3 and 8. ИГЭ-3 is used
    // by three layers and ИГЭ-8 by none, which decides which of the two can be deleted.
    db.exec("insert into projects (project_id, name) overriding system value values (1, 'Проект');"
            "insert into objects (object_id, project_id, object) overriding system value values (1, 1, 'Объект');"
            "insert into subobjects (subobject_id, object_id, subobject) overriding system value values (1, 1, 'Подобъект');"
            "insert into positions (position_id, subobject_id, position) overriding system value values (1, 1, 'Позиция 1');"
            "insert into igs_elements (element_id, element_name, position_id, z) overriding system value "
            " values (1, 'C-1', 1, 90), (2, 'C-2', 1, 91), (3, 'C-3', 1, 92);"
            "insert into geology_ege_catalog (ege_id, project_id, code, name) overriding system value "
            " values (3, 1, 'ИГЭ-3', 'Старое'), (8, 1, 'ИГЭ-8', 'Лишнее');"
            "select setval(pg_get_serial_sequence('geology_ege_catalog', 'ege_id'), 10);"
            "insert into igs_geology_elements (element_id, description, ground_water_level) values (1, 'старое', 2.5);"
            "insert into igs_geology_layers (element_id, ege_id, depth_from, depth_to) values (1, 3, 0, 1), (1, 3, 1, 2);"
            "insert into igs_geology_layers (element_id, ege_id, depth_from, depth_to) values (3, 3, 0, 5);");
    QTemporaryDir dir;
    const QString project = writeHostProject(db, dir.path(), 1);
    ASSERT_FALSE(project.isEmpty());
    const QString ege = dir.filePath("ege.csv");
    // ИГЭ-3 is already in the catalogue under the name "Старое", so its line updates an entry and
    // the other two add new ones. Decimal commas and points are mixed on purpose: "-0,2" must be
    // stored as -0.2 and "1,5" as 1.5.
    writeFile(ege, QStringLiteral("code;name;hatch_pattern_name;hatch_scale;color_hex;t_bf\n"
                                  "ИГЭ-1;Суглинок;LOAM;1;#C8B48C;-0,2\n"
                                  "ИГЭ-2;Песок мелкий;SAND;1,5;#F0E68C;-0.1\n"
                                  "ИГЭ-3;Глина;CLAY;;;\n").toUtf8());
    const QString exported = dir.filePath("export.csv");
    const QString wells = dir.filePath("wells.csv");
    // C-2 relies on ИГЭ-5, which exists only once the script has created it in the catalogue
    // dialog. C-9 is not in the database and ИГЭ-7 is in no catalogue, so these two lines have to
    // be left out.
    writeFile(wells, QTextCodec::codecForName("Windows-1251")->fromUnicode(QStringLiteral(
                         "Имя скважины;Дата бурения;Отметка;ИГЭ;Мощность;ИГЭ;Мощность\r\n"
                         "C-1;12.07.2022;101,25;ИГЭ-1;2,5;ИГЭ-2;1.75\r\n"
                         "C-2;13.07.2022;99.8;ИГЭ-5;3\r\n"
                         "C-9;13.07.2022;98;ИГЭ-1;1\r\n"
                         "C-3;14.07.2022;100;ИГЭ-7;1\r\n")));

    // The catalogue part must come before the well import, which needs the codes it adds. The
    // colour 160,120,80 is A0, 78 and 50 in hexadecimal, hence #A07850 in the checks. The encoding
    // is switched after the file is opened, so the dialog has to read the same file again.
    const HostRun run = runHostScript(dir.path(), {
        "VELKA_LOADPROJECT", "@file " + project,
        "VELKA_EGE",
        "@dialog click ImportCsvBtn",
        "@file " + ege,
        "@dialog accept",
        "@dialog click CreateBtn",
        "@dialog set code ИГЭ-5",
        "@dialog set name Торф",
        "@dialog choose hatch_pattern_name PEAT - Торф",
        "@dialog set hatch_scale 2.50",
        "@dialog click color_hex_btn",
        "@color 160,120,80",
        "@dialog click Сохранить",
        "@dialog choose CatalogTable ИГЭ-8",
        "@dialog click DeleteBtn",
        "@dialog choose CatalogTable ИГЭ-3",
        "@dialog click DeleteBtn",
        "@dialog accept",
        "@dialog click ExportCsvBtn",
        "@file " + exported,
        "@dialog accept",
        "@dialog click CloseBtn",
        "VELKA_IMPORT_GEOLOGY",
        "@dialog click OpenFileBtn",
        "@file " + wells,
        "@dialog check EncodingCP1251",
        "@dialog click ImportBtn",
    });
    ASSERT_EQ(run.exitCode, 0) << run.out.toStdString();
    // Two layers of C-1 and one of C-3 make the 3 in this message. The count is taken before the
    // well import, which later replaces the layers of C-1.
    EXPECT_TRUE(run.out.contains(QStringLiteral("Невозможно удалить ИГЭ. Он используется в 3 слоях."))) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("\n Строка 4 (C-9) не импортирована: скважина не найдена в базе данных")));
    EXPECT_FALSE(run.out.contains(QStringLiteral("[DEBUG]")));
    // Only C-1 and C-2 were fit to be written, and both were, so the line does not speak of errors
    // although two lines of the file were left out.
    EXPECT_TRUE(run.out.contains(QStringLiteral("\n Импорт геологии завершен. Импортировано скважин: 2")))
        << run.out.toStdString();

    // ИГЭ-8 is gone and ИГЭ-3 has its new name. The entry made in the form carries a salinization
    // type and a zero from the form's fields, while those from the CSV keep null in columns the
    // file did not have; "-" stands for null here.
    EXPECT_EQ(db.rows("select code, name, coalesce(hatch_pattern_name, '-'), coalesce(hatch_scale::text, '-'), "
                      "coalesce(color_hex, '-'), coalesce(t_bf::text, '-'), coalesce(salinization_type, '-'), "
                      "coalesce(d_sal::text, '-'), coalesce(rho::text, '-'), project_id from geology_ege_catalog order by code"),
              (QStringList{QStringLiteral("ИГЭ-1|Суглинок|LOAM|1|#C8B48C|-0.2|-|-|-|1"),
                           QStringLiteral("ИГЭ-2|Песок мелкий|SAND|1.5|#F0E68C|-0.1|-|-|-|1"),
                           QStringLiteral("ИГЭ-3|Глина|CLAY|-|-|-|-|-|-|1"),
                           QStringLiteral("ИГЭ-5|Торф|PEAT|2.5|#A07850|-|NON_SALINE|0|-|1")}));

    const QString out = QString::fromUtf8(readAll(exported));
    // Each line, including the last, ends in CR LF, so splitting gives the header, four entries
    // and one empty string: six parts.
    const QStringList lines = out.split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 6) << out.toStdString();
    EXPECT_FALSE(out.startsWith(QChar(0xFEFF)));
    EXPECT_EQ(lines[0].split(';').size(), 34);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("code;name;description;hatch_pattern_name;hatch_scale;color_hex;rho;")));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("ИГЭ-1;")));
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("ИГЭ-2;")));
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral("ИГЭ-3;")));
    // The separators add up to the 34 columns of the header: 5 in the first piece, 20 for empty
    // cells, 2 around the type and the zero, and 6 at the end make 33.
    EXPECT_EQ(lines[4], QStringLiteral("ИГЭ-5;Торф;;PEAT;2.5;#A07850") + QString(20, ';') + QStringLiteral(";NON_SALINE;0")
                            + QString(6, ';'));
    EXPECT_EQ(lines[5], QString());

    // The old description and water level of C-1 are gone, since an import replaces the record.
    // C-3 has no record, because its line was left out.
    EXPECT_EQ(db.rows("select element_id, coalesce(drilling_date::text, '-'), coalesce(description, '-'), "
                      "coalesce(ground_water_level::text, '-') from igs_geology_elements order by element_id"),
              (QStringList{"1|2022-07-12|-|-", "2|2022-07-13|-|-"}));
    // C-3 keeps its old layer of ИГЭ-3. Updating that entry from the CSV kept it usable by the
    // layers that refer to it.
    EXPECT_EQ(db.rows("select element_id, c.code, depth_from, depth_to, coalesce(l.description, '-') from igs_geology_layers l "
                      "join geology_ege_catalog c using (ege_id) order by element_id, depth_from"),
              (QStringList{QStringLiteral("1|ИГЭ-1|0|2.5|-"), QStringLiteral("1|ИГЭ-2|2.5|4.25|-"),
                           QStringLiteral("2|ИГЭ-5|0|3|-"), QStringLiteral("3|ИГЭ-3|0|5|-")}));
    // C-3 stays at 92 although its line says 100: a line left out changes nothing of its well, not
    // even the elevation.
    EXPECT_EQ(db.rows("select element_id, z from igs_elements order by element_id"),
              (QStringList{"1|101.25", "2|99.8", "3|92"}));
}

// A well file as an engineer may get it wrong: a negative thickness, the same
// well twice in two letter cases, thicknesses of "nan" and 1e308. No line
// stores an upside-down layer, the doubled well is neither written twice nor
// counted twice, and every line left out is named with its reason.
TEST(GeologyProgram, AFileWithFaultyLinesStoresNoneOfThem)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    // Wells 1 and 2 start with a layer of ИГЭ-3, 7 m and 8 m deep. If a faulty line wrote or
    // deleted anything, these two rows would show it.
    db.exec("insert into projects (project_id, name) overriding system value values (1, 'Проект');"
            "insert into objects (object_id, project_id, object) overriding system value values (1, 1, 'Объект');"
            "insert into subobjects (subobject_id, object_id, subobject) overriding system value values (1, 1, 'Подобъект');"
            "insert into positions (position_id, subobject_id, position) overriding system value values (1, 1, 'Позиция 1');"
            "insert into igs_elements (element_id, element_name, position_id, z) overriding system value "
            " values (1, 'С-1', 1, 90), (2, 'С-2', 1, 91), (3, 'С-3', 1, 92), (4, 'С-4', 1, 93), (5, 'С-5', 1, 94);"
            "insert into geology_ege_catalog (ege_id, project_id, code, name) overriding system value "
            " values (1, 1, 'ИГЭ-1', 'Суглинок'), (2, 1, 'ИГЭ-2', 'Песок'), (3, 1, 'ИГЭ-3', 'Глина');"
            "insert into igs_geology_layers (element_id, ege_id, depth_from, depth_to) values (1, 3, 0, 7), (2, 3, 0, 8);");
    QTemporaryDir dir;
    const QString project = writeHostProject(db, dir.path(), 1);
    ASSERT_FALSE(project.isEmpty());
    const QString wells = dir.filePath("wells.csv");
    // Written as UTF-8, so the script below needs no step to change the encoding. The third well
    // line names the first well again, in lower case and with a trailing blank, and must still be
    // found to be the same one.
    writeFile(wells, QStringLiteral("Имя скважины;Дата бурения;Отметка;ИГЭ;Мощность;ИГЭ;Мощность\n"
                                    "С-1;05.04.2021;100;ИГЭ-1;1.5;ИГЭ-2;2\n"
                                    "С-2;05.04.2021;99.5;ИГЭ-1;-1;ИГЭ-2;3\n"
                                    "с-1 ;06.04.2021;101;ИГЭ-3;4\n"
                                    "С-3;05.04.2021;99;ИГЭ-1;nan\n"
                                    "С-4;05.04.2021;98;ИГЭ-1;1e308\n"
                                    "С-5;05.04.2021;97;ИГЭ-1;0,1;ИГЭ-2;0,2\n").toUtf8());
    const HostRun run = runHostScript(dir.path(), {
        "VELKA_LOADPROJECT", "@file " + project,
        "VELKA_IMPORT_GEOLOGY",
        "@dialog click OpenFileBtn",
        "@file " + wells,
        "@dialog click ImportBtn",
    });
    ASSERT_EQ(run.exitCode, 0) << run.out.toStdString();
    for (const QString& line : {
             // Both lines of a doubled well are refused, because nothing tells which is right.
             // Each message spells the name as its own line does but lists the same two line
             // numbers.
             QStringLiteral("\n Строка 2 (С-1) не импортирована: Скважина С-1 указана в файле 2 раза (строки 2, 4): оставьте одну строку"),
             QStringLiteral("\n Строка 3 (С-2) не импортирована: Ячейка 5: толщина слоя ИГЭ-1 «-1» должна быть больше нуля"),
             QStringLiteral("\n Строка 4 (с-1) не импортирована: Скважина с-1 указана в файле 2 раза (строки 2, 4): оставьте одну строку"),
             QStringLiteral("\n Строка 5 (С-3) не импортирована: Ячейка 5: толщина слоя ИГЭ-1 «nan» — не число"),
             QStringLiteral("\n Строка 6 (С-4) не импортирована: Ячейка 5: толщина слоя ИГЭ-1 «1e308» — подошва слоя глубже 10000 м"),
             QStringLiteral("\n Импорт геологии завершен. Импортировано скважин: 1")})
        EXPECT_TRUE(run.out.contains(line)) << line.toStdString() << "\n" << run.out.toStdString();
    EXPECT_FALSE(run.out.contains(QStringLiteral("[DEBUG]")));
    // The faulty lines have to be stopped before any statement is sent, so the server has nothing
    // to complain of.
    EXPECT_FALSE(run.out.contains(QStringLiteral("Ошибка SQL")));
    // Only С-5 is written, its depths the exact sums; the others keep what they had.
    EXPECT_EQ(db.rows("select element_id, ege_id, depth_from, depth_to from igs_geology_layers order by element_id, depth_from"),
              (QStringList{"1|3|0|7", "2|3|0|8", "5|1|0|0.1", "5|2|0.1|0.3"}));
    // Only С-5 takes its elevation from the file. С-1 keeps 90 although two lines offered it 100
    // and 101.
    EXPECT_EQ(db.rows("select element_id, z from igs_elements order by element_id"),
              (QStringList{"1|90", "2|91", "3|92", "4|93", "5|97"}));
    // Looks over the whole table, not only the wells of the file, for a layer whose bottom is not
    // below its top.
    EXPECT_EQ(db.scalar("select count(*) from igs_geology_layers where depth_to <= depth_from"), QStringLiteral("0"));
}
