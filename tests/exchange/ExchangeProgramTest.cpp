/*
 * Runs the import and export commands inside the host program and checks what they leave behind.
 * Each test seeds a database, writes a project file and input files to a temporary folder, and
 * passes one script of commands and dialog answers to runHostScript. The results are then read
 * from the tables, the program's output and the written files. Because a script runs in order
 * within one run, later commands work on the project loaded first and on the rows earlier ones
 * stored.
 */
#include "exchange/ExchangeFile.h"
#include "support/HostProgramRun.h"
#include "support/HostProject.h"
#include "support/PictureBytes.h"
#include "support/TestDatabase.h"
#include "nrxdbgate/NrxDbGate.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// The import and exchange commands in the real host program, from a script.
namespace {

// A file that cannot be opened reads as empty, so a missing result shows up as a failed comparison
// in the test.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A short write counts as failure, so a test stops before the program is given a cut input file.
bool writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Every id member of the document ("id" or ending "_id") is a string (or null for a NULL).
bool idsAreStrings(const QJsonValue& v)
{
    if (v.isArray()) {
        for (const QJsonValue& item : v.toArray())
            if (!idsAreStrings(item))
                return false;
    } else if (v.isObject()) {
        const QJsonObject o = v.toObject();
        for (auto it = o.constBegin(); it != o.constEnd(); ++it) {
            // The number 5 under "element_id" fails, while "5" and null pass. The underscore
            // matters: a key such as "grid" is not taken for an id.
            if ((it.key() == QLatin1String("id") || it.key().endsWith(QLatin1String("_id"))) && !it.value().isString() &&
                !it.value().isNull())
                return false;
            if (!idsAreStrings(it.value()))
                return false;
        }
    }
    // Plain values end here as true, since only the member name above them can make them wrong.
    return true;
}

} // namespace

// One script covers every command, so the checks after the run follow the script's order:
// elements, geometries, the exported file, inspections, and last the opened help page.
TEST(ExchangeProgram, ImportExportAndDrawingCommandsFromAScript)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    QTemporaryDir dir;
    // Elements 50 to 52 exist beforehand, and the sequence is set to 100, so the query for
    // element_id > 100 finds just the imported ones. Inspection 5 on element 50 in cycle 2 gives
    // the inspection import a row to update, while 51 and 52 have none yet.
    db.exec("insert into spatial_ref_sys (srid, auth_name, auth_srid, proj4text) values"
            " (9999, 'VELKA', 9999, '+proj=utm +zone=37 +datum=WGS84 +units=m +no_defs') on conflict (srid) do nothing;"
            "insert into projects (project_id, name) overriding system value values (1, 'Проект');"
            "insert into objects (object_id, project_id, object, appearence) overriding system value values (1, 1, 'О', 1);"
            "insert into subobjects (subobject_id, object_id, subobject, appearence) overriding system value values (1, 1, 'П', 1);"
            "insert into positions (position_id, subobject_id, position, appearence) overriding system value values"
            " (1, 1, 'P1', 1), (2, 1, 'P2', 2);"
            "insert into dm_elements (element_id, type_id, element_name, state_id, position_id, x, y, z) overriding system value values"
            " (50, 'dm', 'ДМ.50', 'exist', 1, 500000, 6000000, 1), (51, 'dm', 'ДМ.51', 'exist', 1, 500001, 6000001, 1),"
            " (52, 'dm', 'ДМ.52', 'exist', 1, 500002, 6000002, 1);"
            "insert into cycles (cycle_id, number, date_start, date_end, description) overriding system value values"
            " (1, 1, '2024-05-01', '2024-05-31', 'C1'), (2, 2, '2024-06-01', '2024-06-30', 'C2');"
            "insert into dm_inspection (inspect_id, element_id, cycle_id, note) overriding system value values (5, 50, 2, 'старый');"
            "select setval(pg_get_serial_sequence('dm_elements', 'element_id'), 100);"
            "select setval(pg_get_serial_sequence('dm_inspection', 'inspect_id'), 100);");
    {
        NcDbDatabase drawing(true, true);
        // The new drawing is the working database while its entities are built and saved. It is
        // cleared again before the block ends, because the drawing is destroyed there and the host
        // services would keep a dangling pointer.
        ncdbHostApplicationServices()->setWorkingDatabase(&drawing);
        NcDbBlockTableRecord* space = nullptr;
        ASSERT_EQ(ncdbOpenNcDbObject(space, drawing.modelSpaceId(), NcDb::kForWrite), Nc::eOk);
        auto* polyline = new NcDbPolyline;
        // The vertices are offset by (0, 0), (10, 0), (0, 10) and (10, 10), so the closed outline
        // crosses itself.
        for (int i = 0; i < 4; ++i)
            polyline->addVertexAt(unsigned(i), NcGePoint2d(500000 + (i % 2) * 10, 6000000 + (i / 2) * 10));
        polyline->setClosed(true);
        for (NcDbEntity* e : std::vector<NcDbEntity*>{new NcDbLine(NcGePoint3d(500000, 6000000, 0), NcGePoint3d(500100, 6000100, 0)),
                                                       polyline, new NcDbArc(NcGePoint3d(500000, 6000000, 0), 5, 0, 1),
                                                       new NcDbCircle(NcGePoint3d(500000, 6000000, 0), NcGeVector3d(0, 0, 1), 10),
                                                       new NcDbText(NcGePoint3d(0, 0, 0), L"текст")}) {
            // Once appended, an entity belongs to the drawing: it is closed here, not deleted.
            space->appendNcDbEntity(e);
            e->close();
        }
        // The block record was opened for writing and is closed before the drawing is saved.
        space->close();
        const QString path = dir.filePath("stored.dxf");
        ASSERT_EQ(drawing.saveAs(path.toStdWString().c_str()), Nc::eOk);
        ncdbHostApplicationServices()->setWorkingDatabase(nullptr);
        // The saved DXF becomes position 1's stored content. It travels as hex, which has no
        // quotes or backslashes, so it can stand inside the SQL literal as it is.
        db.exec(QStringLiteral("insert into positions_files (position_id, content) values (1, decode('%1', 'hex'))")
                    .arg(QString::fromLatin1(readAll(path).toHex())));
    }
    ProjectFileData d = hostProjectData(1);
    d.projectName = QStringLiteral("Проект");
    d.currentCycleId = 2;
    const QString projectFile = writeHostProject(db, dir.path(), d);
    ASSERT_FALSE(projectFile.isEmpty());
    // The decimal separator is a comma, and the second column is the northing:
    // "6000010,5;500010,25" must arrive as x 500010.25 and y 6000010.5. The other two rows have
    // whole numbers.
    ASSERT_TRUE(writeAll(dir.filePath("elements.csv"), "ДМ.1;6000010,5;500010,25\nДМ.2;6000020;500020\nДМ.3;6000030;500030\n"));
    const QByteArray photo = pictureBytes(4, 3);
    const QString b64 = QString::fromLatin1(photo.toBase64());
    // The three records cover different cases. Element 50 already has an inspection in cycle 2; 51
    // names cycle 7, which is not seeded, yet is expected under the current cycle 2; 52 brings its
    // own inspect_id as a string and no photograph.
    ASSERT_TRUE(writeAll(dir.filePath("import.json"),
                         QStringLiteral(R"({"dm": [{"element_id": 50, "note": "обновлен", "photos": "%1"},
                                                   {"element_id": 51, "note": "новый", "cycle_id": 7, "photos": "%1"},
                                                   {"element_id": 52, "inspect_id": "9", "note": "новый"}]})")
                             .arg(b64)
                             .toUtf8()));
    const QString urls = dir.filePath("urls.txt");

    // The lines starting with @ answer the command above them, in the order its dialogs ask, so
    // moving one line breaks the rest of that command. The project is loaded first because the
    // others work on it. The export stands before the inspection import, so the exported
    // inspections are the seeded ones.
    const QStringList script = {
        "VELKA_LOADPROJECT", "@file " + projectFile,
        "VELKA_IMPORT_ELEMENTS", "@dialog click OpenFileBtn", "@file " + dir.filePath("elements.csv"),
        "@dialog choose ElTypeCombo Деформационная марка", "@dialog choose PositionsCombo P2", "@dialog click ImportBtn",
        "VELKA_DWG_TO_PG", "@dialog choose * Все слои", "@dialog accept", "@dialog click Yes",
        "VELKA_EXPORT_INSPECTIONS", "@dialog choose CycleCombo #1", "@dialog click BrowseBtn", "@file " + dir.filePath("out.json"),
        "@dialog click ExportBtn",
        "VELKA_IMPORT_INSPECTIONS", "@dialog click BrowseBtn", "@file " + dir.filePath("import.json"), "@dialog click ImportBtn",
        "VELKA_HELP"};
    // The program notes the addresses it opens in the file named here, which lets the help command
    // be checked without a browser.
    const HostRun r = runHostScript(dir.path(), script, {"--opened-urls", urls});
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();

    // The last column tells whether the element also got its row in dm_dynprops. An element stored
    // without one would show "f".
    EXPECT_EQ(db.rows("select e.element_name, e.position_id, e.x, e.y, p.element_id is not null from dm_elements e "
                      "left join dm_dynprops p using(element_id) where e.element_id > 100 order by e.element_name"),
              (QStringList{"ДМ.1|2|500010.25|6000010.5|t", "ДМ.2|2|500020|6000020|t", "ДМ.3|2|500030|6000030|t"}));
    EXPECT_TRUE(r.out.contains(QStringLiteral("Новый элемент ДМ.1\nНовый элемент ДМ.2\nНовый элемент ДМ.3")))
        << r.out.toStdString();

    // Five entities were drawn and four linestrings are expected, so one entity yields no row. The
    // first row, with two points, is the line; SRID 9999 is the reference system seeded above.
    EXPECT_EQ(db.rows("select ST_SRID(geom), GeometryType(geom), ST_NPoints(geom) from geometries order by id"),
              (QStringList{"9999|LINESTRING|2", "9999|LINESTRING|6", "9999|LINESTRING|12", "9999|LINESTRING|11"}));

    // The script asked for out.json, and the export adds .gz to the name.
    const QString exported = dir.filePath("out.json.gz");
    EXPECT_TRUE(r.out.contains(QStringLiteral("\nЭкспорт (Иерархическая структура) успешно завершен: %1\n").arg(exported))) << r.out.toStdString();
    const ExchangeRead read = readExchangeFile(exported);
    ASSERT_EQ(read.status, ExchangeRead::Ok);
    const QJsonObject root = QJsonDocument::fromJson(read.data).object();
    // QJsonObject returns its keys sorted, so this list says nothing about their order in the
    // file.
    EXPECT_EQ(root.keys(), (QStringList{"cycles", "project", "states", "subbases", "version"}));
    EXPECT_EQ(root.value("version"), QJsonValue("1.0"));
    EXPECT_EQ(root.value("subbases").toArray().size(), 4);
    EXPECT_TRUE(idsAreStrings(root));

    const QString hex = QString::fromLatin1(photo.toHex());
    // Filtering on cycle 2 also proves that the record naming cycle 7 landed there. The record for
    // 52 has no photograph, so its last field is empty.
    EXPECT_EQ(db.rows("select element_id, note, encode(photos, 'hex') from dm_inspection where cycle_id = 2 order by element_id"),
              (QStringList{"50|обновлен|" + hex, "51|новый|" + hex, "52|новый|"}));
    // The id is still 5, so the inspection of element 50 was updated in place and not replaced by
    // a new row.
    EXPECT_EQ(db.scalar("select inspect_id from dm_inspection where element_id = 50"), QStringLiteral("5"));
    // The count of 3 includes the updated record as well as the two new ones.
    EXPECT_TRUE(r.out.contains(QStringLiteral("\nИмпорт завершен. Успешно вставлено записей: 3, Ошибок: 0\n"))) << r.out.toStdString();

    EXPECT_TRUE(QString::fromUtf8(readAll(urls)).contains(QStringLiteral("manual/index.html"))) << readAll(urls).toStdString();
}

// An inspection file whose records the import refuses, through the command a
// user runs: each refusal names the group, the record, the field and the
// value as the file gives them, in Russian; a record whose photograph is
// refused leaves nothing of itself behind (its note neither), and the other
// records land.
TEST(ExchangeProgram, RefusedInspectionRecordsSayWhyAndLeaveNothingBehind)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    QTemporaryDir dir;
    // Element 50 starts with a note in cycle 2 and element 51 with none. A half-applied refusal
    // would therefore show as a changed note on 50.
    db.exec("insert into projects (project_id, name) overriding system value values (1, 'Проект');"
            "insert into objects (object_id, project_id, object, appearence) overriding system value values (1, 1, 'О', 1);"
            "insert into subobjects (subobject_id, object_id, subobject, appearence) overriding system value values (1, 1, 'П', 1);"
            "insert into positions (position_id, subobject_id, position, appearence) overriding system value values (1, 1, 'P1', 1);"
            "insert into dm_elements (element_id, type_id, element_name, state_id, position_id) overriding system value values"
            " (50, 'dm', 'ДМ.50', 'exist', 1), (51, 'dm', 'ДМ.51', 'exist', 1);"
            "insert into cycles (cycle_id, number, date_start, date_end, description) overriding system value values"
            " (2, 2, '2024-06-01', '2024-06-30', 'C2');"
            "insert into dm_inspection (inspect_id, element_id, cycle_id, note) overriding system value values"
            " (5, 50, 2, 'прежнее');");
    ProjectFileData d = hostProjectData(1);
    d.currentCycleId = 2;
    const QString projectFile = writeHostProject(db, dir.path(), d);
    ASSERT_FALSE(projectFile.isEmpty());
    // This is valid base64, so decoding succeeds and the refusal has to come from the content,
    // which is plain text and no image.
    const QString notAPicture = QString::fromLatin1(QByteArray("это не фотография").toBase64());
    // Each of the first four records fails for its own reason: 2147483648 is one above the largest
    // 32-bit integer; 4294967297 is 2^32 + 1 and would turn into id 1 if cut to 32 bits; -1 is in
    // range but matches no element. The last record uses element 51 again, so it also shows that
    // the refused record 2 does not block a later one for the same element.
    ASSERT_TRUE(writeAll(dir.filePath("import.json"),
                         QStringLiteral(R"({"dm": [{"element_id": 50, "note": "новое", "photos": "%1"},
                                                   {"element_id": 51, "marknumber": 2147483648},
                                                   {"element_id": 4294967297, "note": "x"},
                                                   {"element_id": -1, "note": "x"},
                                                   {"element_id": 51, "note": "записано"}]})")
                             .arg(notAPicture)
                             .toUtf8()));
    const HostRun r = runHostScript(dir.path(), {"VELKA_LOADPROJECT", "@file " + projectFile, "VELKA_IMPORT_INSPECTIONS",
                                                 "@dialog click BrowseBtn", "@file " + dir.filePath("import.json"),
                                                 "@dialog click ImportBtn"});
    // Refused records are reported in the output; the program itself still ends with code 0.
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    // The shared ending of the expected lines for records 2 to 4. The line for record 1 is
    // compared only up to the colon, where the reason for the photograph follows.
    const QString nothing = QStringLiteral(". Запись не импортирована, ничего из нее не записано.");
    for (const QString& line :
         {QStringLiteral("Ошибка в группе dm, запись 1 (element_id: 50): фото не принимается: "),
          QStringLiteral("Ошибка в группе dm, запись 2 (element_id: 51): поле marknumber: значение 2147483648 вне диапазона "
                         "целых чисел поля (от -2147483648 до 2147483647)") + nothing,
          QStringLiteral("Ошибка в группе dm, запись 3 (element_id: 4294967297): поле element_id: значение 4294967297 вне "
                         "диапазона целых чисел поля (от -2147483648 до 2147483647)") + nothing,
          QStringLiteral("Ошибка в группе dm, запись 4 (element_id: -1): поле element_id: значение -1 не найдено в таблице "
                         "dm_elements") + nothing,
          QStringLiteral("Импорт завершен с ошибками. Записано записей: 1, не записано: 4 (причины выше)")})
        EXPECT_TRUE(r.out.contains(line)) << line.toStdString() << "\n" << r.out.toStdString();
    // PostgreSQL's own messages contain this word, so its absence shows that no raw server error
    // reached the user.
    EXPECT_FALSE(r.out.contains(QStringLiteral("ERROR"))) << r.out.toStdString();
    // Element 50 keeps its old note and has no photograph, and 51 holds only the last record's
    // note. One written and four refused make up the five records.
    EXPECT_EQ(db.rows("select element_id, note, photos is null from dm_inspection order by element_id"),
              (QStringList{"50|прежнее|t", "51|записано|t"}));
}
