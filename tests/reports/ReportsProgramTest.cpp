// The report generator in the real host program, run from one script on a
// seeded project: a deformation report, a merged position state batch and a
// merged batch of well passports.

#include "support/HostProgramRun.h"
#include "support/HostProject.h"
#include "support/TestDatabase.h"

#include "DocxFixture.h"
#include "docx/DocxXml.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

#include <memory>

namespace {

// A file that cannot be opened gives the same empty array as an empty file, so a caller that cares
// has to check for emptiness itself.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Each test owns a database, a temporary folder and a project file tying the two together. A test
// may add rows or replace templates after SetUp, but before it starts the host, which works on
// what it then finds there.
class ReportsProgram : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VELKA_REQUIRE_DB();
        db.reset(new TestDatabase);
        // Position 1 holds all the marks and wells, position 2 none. Between the cycles ДМ.1 falls
        // from 101.2345 to 101.2301, ДМ.2 stays at 100 and ДМ.10 rises by 0.001, which gives one
        // falling, one unchanged and one rising row. The marks' ids run against their numbers, so
        // sorting by id would show. The well measurements name no air temperature, and the
        // temperature sheet test relies on that.
        db->exec(QStringLiteral(
            "insert into projects (project_id, name) overriding system value values (1, 'Проект');"
            "insert into objects (object_id, project_id, object, appearence) overriding system value values (1, 1, 'Объект', 1);"
            "insert into subobjects (subobject_id, object_id, subobject, appearence) overriding system value values"
            " (1, 1, 'Подобъект', 1);"
            "insert into positions (position_id, subobject_id, position, appearence) overriding system value values"
            " (1, 1, 'Позиция 1', 1), (2, 1, 'Позиция 2', 2);"
            "insert into cycles (cycle_id, number, date_start, date_end) overriding system value values"
            " (1, 1, '2023-03-15', '2023-03-31'), (2, 2, '2024-06-01', '2024-06-30');"
            "insert into dm_elements (element_id, element_name, type_id, state_id, position_id) overriding system value"
            " values (1, 'ДМ.10', 'dm', 'exist', 1), (2, 'ДМ.2', 'dm', 'exist', 1), (3, 'ДМ.1', 'dm', 'exist', 1);"
            "insert into dm_meas (element_id, cycle_id, meas) values (3, 1, 101.2345), (3, 2, 101.2301),"
            " (2, 1, 100), (2, 2, 100), (1, 1, 100), (1, 2, 100.001);"
            "insert into ts_elements (element_id, element_name, type_id, state_id, position_id, z, h) overriding system value"
            " values (11, 'ТС.1', 'ts', 'exist', 1, 100, 1), (12, 'ТС.2', 'ts', 'exist', 1, 100, 1);"
            "insert into ts_meas (element_id, cycle_id, date, meas) values (11, 2, '2024-06-10', '0.5:-1|1:-2'),"
            " (12, 2, '2024-06-11', '0.5:-1.5|1:-2.5');"));
        // The folders have to exist before the templates are copied, as QFile::copy does not
        // create them. Working on copies lets a test overwrite a template without touching the
        // shipped one.
        for (const char* folder : {"work", "tmp", "templates", "out"})
            QDir(dir.path()).mkpath(QLatin1String(folder));
        const QDir shipped(QStringLiteral(VELKA_MODULE_DIR "/templates"));
        for (const QString& name : shipped.entryList(QDir::Files))
            QFile::copy(shipped.filePath(name), dir.filePath("templates/" + name));
        projectFile = writeHostProject(*db, dir.path(), 1, 1, 2);
        ASSERT_FALSE(projectFile.isEmpty());
    }

    std::unique_ptr<TestDatabase> db;
    QTemporaryDir dir;
    QString projectFile;
};

} // namespace

TEST_F(ReportsProgram, DeformationReportAndMergedPositionStatesFromOneScript)
{
    // The measurements are read before and after the run and compared at the end, to show that
    // making reports leaves them unchanged. The explicit order keeps the two readings comparable.
    const QString before = db->rows("select element_id, cycle_id, meas from dm_meas order by 1, 2").join(';');
    const QString def = dir.filePath("out/def.docx");
    const QString urls = dir.filePath("urls.txt");
    // One dialog session makes all three reports. Only the first Generate is followed by a file
    // name; the two batches write several documents under names of their own. The last click
    // closes the dialog so that the script can end.
    const QStringList script = {
        "VELKA_LOADPROJECT", "@file " + projectFile,
        "VELKA_REPORTS",
        QStringLiteral("@dialog choose DocumentList Табл.верт.перемещений"),
        "@dialog click GenerateBTN", "@file " + def,
        QStringLiteral("@dialog choose DocumentList Тех. состояние сооружения."),
        QStringLiteral("@dialog check ProjectTree Позиция 2 on"),
        "@dialog click GenerateBTN",
        QStringLiteral("@dialog choose DocumentList Паспорт термоскважины"),
        "@dialog click ReportTreeFilterElementsWidgetClass/SelectAllBtn",
        "@dialog click GenerateBTN",
        QStringLiteral("@dialog click Отмена")};
    // The extra option makes the host list the addresses it opens in urls.txt, which is read at
    // the end.
    const HostRun r = runHostScript(dir.path(), script, {"--opened-urls", urls});
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();

    EXPECT_TRUE(r.out.contains(QStringLiteral("Начата генерация документа '%1'").arg(def))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Генерация документа '%1' завершена").arg(def)));
    ASSERT_TRUE(QFile::exists(def));
    QStringList rows;
    const QDomDocument doc = fixture::readXml(def, "word/document.xml");
    for (const QDomElement& table : DocxXml::descendants(doc.documentElement(), "w:tbl")) {
        // The document may hold other tables, so rows are gathered only from those that mention
        // the deformation mark. The row numbers used below count within these tables alone.
        if (!fixture::texts(table).join("").contains(QStringLiteral("Деформационная марка")))
            continue;
        for (const QDomElement& tr : DocxXml::descendants(table, "w:tr")) {
            QStringList cells;
            for (const QDomElement& tc : DocxXml::descendants(tr, "w:tc"))
                cells << fixture::texts(tc).join("").trimmed();
            rows << cells.join('|');
        }
    }
    // Both value and mid accept an index past the end and give something empty, so a document with
    // too few rows fails the check with its text printed instead of stopping the program. "Мар.
    // 23" comes from cycle 1, which lies within March 2023.
    EXPECT_TRUE(rows.value(2).contains(QStringLiteral("Мар. 23"))) << rows.join("\n").toStdString();
    // The first four rows are the heading. Changes are printed as the difference times 1000:
    // 101.2301 - 101.2345 = -0.0044 gives -4.4, and 100.001 - 100 gives +1.0 with its sign. With
    // only two cycles the last two columns agree. ДМ.10 comes last although its id is 1, so the
    // rows follow the number in the name.
    EXPECT_EQ(rows.mid(4), QStringList({"Позиция 1", "1|ДМ.1|101.2345|101.2301|-4.4|-4.4", "2|ДМ.2|100.0000|100.0000|0.0|0.0",
                                        "3|ДМ.10|100.0000|100.0010|+1.0|+1.0"}));

    const QString merged = dir.filePath("out/Ведомости_технического_состояния_позиций.docx");
    EXPECT_TRUE(r.out.contains(QStringLiteral("Начата генерация ведомостей технического состояния позиций")));
    // The leading line break is part of the expected text: the message has to start on a line of
    // its own.
    EXPECT_TRUE(r.out.contains(QStringLiteral("\nСоздан объединенный файл: '%1'").arg(merged))) << r.out.toStdString();
    // The script ticks only position 2, yet both documents are expected, so position 1 has to be
    // ticked already when the dialog opens.
    EXPECT_TRUE(QFile::exists(dir.filePath("out/Позиция 1.docx")));
    EXPECT_TRUE(QFile::exists(dir.filePath("out/Позиция 2.docx")));
    EXPECT_TRUE(QFile::exists(merged));

    // The select-all button takes in both seeded wells, so a passport for each is expected beside
    // the merged one.
    const QString passports = dir.filePath("out/Общий_паспорт_термоскважин.docx");
    EXPECT_TRUE(r.out.contains(QStringLiteral("Начата генерация паспортов ТС (Папка '%1')").arg(dir.filePath("out"))))
        << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Завершена генерация паспортов ТС")));
    EXPECT_TRUE(r.out.contains(QStringLiteral("\nСоздан объединенный файл: '%1'").arg(passports)));
    EXPECT_TRUE(QFile::exists(dir.filePath("out/ТС.1.docx")));
    EXPECT_TRUE(QFile::exists(dir.filePath("out/ТС.2.docx")));

    // The deformation report and the two merged files have to be opened. For the single documents
    // of a batch nothing is required here. toString keeps Cyrillic letters readable, so the host's
    // list has to hold them in the same form, as UTF-8.
    const QString opened = QString::fromUtf8(readFile(urls));
    EXPECT_TRUE(opened.contains(QUrl::fromLocalFile(passports).toString())) << opened.toStdString();
    EXPECT_TRUE(opened.contains(QUrl::fromLocalFile(def).toString())) << opened.toStdString();
    EXPECT_TRUE(opened.contains(QUrl::fromLocalFile(merged).toString())) << opened.toStdString();
    EXPECT_EQ(db->rows("select element_id, cycle_id, meas from dm_meas order by 1, 2").join(';'), before);
}

// Two host processes (each with its own hash order) make the same reports of
// the same data byte for byte: the deformation report, the position state
// documents and the well passports with their charts, merged and alone.
TEST_F(ReportsProgram, TheSameDataMakesTheSameDocumentsByteForByte)
{
    // The script is built once and run twice, so both runs get the same choices and the same
    // target paths.
    const QStringList script = {
        "VELKA_LOADPROJECT", "@file " + projectFile,
        "VELKA_REPORTS",
        QStringLiteral("@dialog choose DocumentList Табл.верт.перемещений"),
        "@dialog click GenerateBTN", "@file " + dir.filePath("out/def.docx"),
        QStringLiteral("@dialog choose DocumentList Тех. состояние сооружения."),
        QStringLiteral("@dialog check ProjectTree Позиция 2 on"),
        "@dialog click GenerateBTN",
        QStringLiteral("@dialog choose DocumentList Паспорт термоскважины"),
        "@dialog click ReportTreeFilterElementsWidgetClass/SelectAllBtn",
        "@dialog click GenerateBTN",
        QStringLiteral("@dialog click Отмена")};
    const HostRun first = runHostScript(dir.path(), script);
    ASSERT_EQ(first.exitCode, 0) << first.out.toStdString();
    // The first results are moved away instead of giving the second run another folder. That way
    // both runs write to the same paths, and a path that got into a document could not cause a
    // difference. The rename takes the folder away, so it has to be made again.
    ASSERT_TRUE(QDir(dir.path()).rename("out", "first"));
    ASSERT_TRUE(QDir(dir.path()).mkpath("out"));
    const HostRun second = runHostScript(dir.path(), script);
    ASSERT_EQ(second.exitCode, 0) << second.out.toStdString();

    const QStringList made = QDir(dir.filePath("first")).entryList({"*.docx"}, QDir::Files, QDir::Name);
    // Seven documents: the deformation report, two position states with their merged file, and two
    // passports with theirs (1 + 3 + 3).
    EXPECT_EQ(made.size(), 7) << made.join(", ").toStdString();
    EXPECT_EQ(QDir(dir.filePath("out")).entryList({"*.docx"}, QDir::Files, QDir::Name), made);
    for (const QString& name : made) {
        const QByteArray bytes = readFile(dir.filePath("first/" + name));
        // Two unreadable files would both read as empty and compare equal, so emptiness is ruled
        // out first.
        EXPECT_FALSE(bytes.isEmpty()) << name.toStdString();
        // Compared inside EXPECT_TRUE so that a failure prints the file name and not two binary
        // documents.
        EXPECT_TRUE(bytes == readFile(dir.filePath("out/" + name))) << name.toStdString();
    }
}

// The name the save dialog suggests (the template's name) has no suffix:
// accepting it writes "<name>.docx", which the host opens.
TEST_F(ReportsProgram, ANameWithoutSuffixWritesADocx)
{
    // The path is given to the save dialog as it stands, without a suffix. Everything checked
    // afterwards, from the message to the opened address, has to use the completed name.
    const QString chosen = dir.filePath(QStringLiteral("out/Вертикальные перемещения"));
    const QString urls = dir.filePath("urls.txt");
    const HostRun r = runHostScript(dir.path(),
        {"VELKA_LOADPROJECT", "@file " + projectFile, "VELKA_REPORTS",
         QStringLiteral("@dialog choose DocumentList Табл.верт.перемещений"), "@dialog click GenerateBTN",
         "@file " + chosen, QStringLiteral("@dialog click Отмена")},
        {"--opened-urls", urls});
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    const QString written = chosen + QStringLiteral(".docx");
    EXPECT_TRUE(r.out.contains(QStringLiteral("Генерация документа '%1' завершена").arg(written))) << r.out.toStdString();
    EXPECT_TRUE(QFile::exists(written));
    // The bare name must not be left behind as a second or empty file.
    EXPECT_FALSE(QFile::exists(chosen));
    EXPECT_TRUE(QString::fromUtf8(readFile(urls)).contains(QUrl::fromLocalFile(written).toString()));
}

// Templates from outside: one linking to a file outside it is named with
// that reason and no generation follows, with no message of the zip reader
// about a template without a name; the next report, from a template whose
// picture is cut, is made as usual without the picture decoder's complaint.
TEST_F(ReportsProgram, ARefusedTemplateIsNamedAndNothingIsGeneratedFromIt)
{
    const QString body = fixture::paragraph(QStringLiteral("<w:r><w:t>x</w:t></w:r>"));
    // This replaces the copied deformation template before the host starts. The body is plain text
    // and never uses rId9, so the refusal has to come from the relationship entry itself, not from
    // drawing the picture.
    ASSERT_TRUE(fixture::writePackage(
        dir.filePath("templates/deformations.docx"),
        fixture::minimalPackage(body, QStringLiteral("<Relationship Id=\"rId9\" Type=\"%1\" Target=\"file:///etc/passwd\" "
                                                     "TargetMode=\"External\"/>")
                                          .arg(QLatin1String(DocxXml::ImageRelationshipType)))));
    // A field of the title page's description: a template without one gives no report.
    const QString titleBody = body + fixture::paragraph(fixture::textControl("project_name", {"[Проект]"}));
    fixture::Parts parts = fixture::minimalPackage(titleBody, fixture::imageRelationship("rId9", "media/cut.png"));
    // A PNG starts with an 8-byte signature and a 25-byte header chunk. Keeping 60 bytes leaves
    // those 33 whole and breaks off in what follows, so the picture's size can still be read but
    // its pixels cannot.
    parts.append({QStringLiteral("word/media/cut.png"), fixture::pngBytes(64, 64).left(60)});
    ASSERT_TRUE(fixture::writePackage(dir.filePath("templates/title_page.docx"), parts));

    // No file name follows the first Generate, because a refused template should end before a save
    // path is asked for. The second report in the same session shows that the dialog is still
    // usable after the refusal.
    const HostRun r = runHostScript(dir.path(),
        {"VELKA_LOADPROJECT", "@file " + projectFile, "VELKA_REPORTS",
         QStringLiteral("@dialog choose DocumentList Табл.верт.перемещений"), "@dialog click GenerateBTN",
         QStringLiteral("@dialog choose DocumentList Основной шаблон"), "@dialog click GenerateBTN",
         "@file " + dir.filePath("out/title.docx"), QStringLiteral("@dialog click Отмена")});
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    // The message has to name the template, the part inside it and the target, so that a user can
    // find the link.
    EXPECT_TRUE(r.out.contains(QStringLiteral("deformations.docx: часть word/_rels/document.xml.rels ссылается на внешний "
                                              "файл file:///etc/passwd")))
        << r.out.toStdString();
    // The whole output is searched, the second report's included. The search is case-sensitive:
    // the lower-case "генерация документа" matches the start message "Начата генерация документа",
    // which must not appear for the refused template.
    for (const char* foreign : {"Ошибка загрузки файла", "генерация документа", "QuaZip", "QFSFileEngine", "libpng"})
        EXPECT_FALSE(r.out.contains(QString::fromUtf8(foreign))) << foreign << "\n" << r.out.toStdString();
    // Comparing the full list also rules out a partial file left by the refused template.
    EXPECT_EQ(QDir(dir.filePath("out")).entryList(QDir::Files), QStringList({"title.docx"}));
}

// As the user makes them: the summary sheet covers every position, so its header names «все» for the
// object, the part and the position; a temperature sheet prints a missing air temperature as «-».
TEST_F(ReportsProgram, TheSummaryNamesEveryPositionAndAMissingAirTemperatureIsADash)
{
    const QString summary = dir.filePath("out/summary.docx");
    const QString temperatures = dir.filePath("out/temperatures.docx");
    const HostRun r = runHostScript(dir.path(), {"VELKA_LOADPROJECT", "@file " + projectFile, "VELKA_REPORTS",
                                                 QStringLiteral("@dialog choose DocumentList ГТС сводная."),
                                                 "@dialog click GenerateBTN", "@file " + summary,
                                                 QStringLiteral("@dialog choose DocumentList Ведомость измерения т-р"),
                                                 "@dialog click GenerateBTN", "@file " + temperatures,
                                                 QStringLiteral("@dialog click Отмена")});
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    QStringList header;
    // The pieces of a paragraph are joined with nothing, as a caption and its value may be stored
    // separately. Matches are gathered in document order, so the comparison below demands each
    // caption exactly once and in this sequence.
    for (const QDomElement& p : DocxXml::descendants(fixture::readXml(summary, "word/document.xml").documentElement(), "w:p")) {
        const QString text = fixture::texts(p).join("");
        for (const char* caption : {"Объект:", "Подобъект:", "Позиция:"})
            if (text.startsWith(QString::fromUtf8(caption)))
                header << text;
    }
    EXPECT_EQ(header, QStringList({"Объект: все", "Подобъект: все", "Позиция: все"})) << r.out.toStdString();
    // Joining with a bar makes neighbouring cells one searchable string. "ТС.1|10.06.2024|-|" then
    // ties the dash to that well and date, and the closing bar shows that the dash is the whole
    // entry, not the sign of a negative number.
    const QString sheet = fixture::texts(fixture::readXml(temperatures, "word/document.xml").documentElement()).join("|");
    EXPECT_TRUE(sheet.contains(QStringLiteral("ТС.1|10.06.2024|-|"))) << sheet.toStdString();
}

// «Выводить только дефектные элементы»: the inspection sheet lists only the marks inspected in the
// cycle as unsatisfactory; the uninspected mark is no defect.
TEST_F(ReportsProgram, TheDefectsOnlyInspectionSheetListsTheUnsatisfactoryMarksAlone)
{
    // Covers the three possible states in cycle 2: mark 3 (ДМ.1) has inspectresult 0, mark 2
    // (ДМ.2) has 1, and mark 1 (ДМ.10) has no row at all. Only the first should be listed.
    db->exec("insert into dm_inspection (element_id, cycle_id, marknumber, markmark, constructintegrity, railset,"
             " h_railset, inspectresult, note) values (3, 2, 1, 1, 0, 0, 1, 0, 'сбита'), (2, 2, 1, 1, 1, 1, 1, 1, 'ок')");
    const QString sheet = dir.filePath("out/defects.docx");
    const HostRun r = runHostScript(dir.path(), {"VELKA_LOADPROJECT", "@file " + projectFile, "VELKA_REPORTS",
                                                 QStringLiteral("@dialog choose DocumentList Ведомость обследования КВЗ"),
                                                 "@dialog check DefectOnly on", "@dialog click GenerateBTN", "@file " + sheet,
                                                 QStringLiteral("@dialog click Отмена")});
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    const QString text = fixture::texts(fixture::readXml(sheet, "word/document.xml").documentElement()).join("|");
    // The bar is needed, since "ДМ.1" alone would also be found in "ДМ.10". The last check leaves
    // it out, so that ДМ.10 is ruled out in whatever form it is printed.
    EXPECT_TRUE(text.contains(QStringLiteral("ДМ.1|"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("сбита"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("ДМ.2|"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("ДМ.10"))) << text.toStdString();
}
