/*
 * Feeds inspection documents to the import and reads back what the export writes, against the
 * fixture's database. An import goes from JSON through a plan for each record to the inspection
 * tables, and reports in counters and printed lines; an export goes from the tables to a
 * compressed JSON tree. The tests mostly hold counters, text and stored rows against each other,
 * so that a refused record is seen to leave nothing behind. A HostTranscript has to exist before
 * the call whose text it is to catch. The outcome line and the record plan are also tested alone,
 * without a database.
 */
#include "ExchangeDbFixture.h"

#include "exchange/ExchangeFile.h"
#include "exchange/InspectionExport.h"
#include "support/PictureBytes.h"
#include "support/SessionWaits.h"
#include "exchange/InspectionImport.h"
#include "exchange/InspectionImportPlan.h"

#include "core/StoredPicture.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QJsonDocument>

namespace {

// A small real picture, different for each seed.
QByteArray png(int seed)
{
    // The mask keeps each channel within a byte: at x = 11 with seed 1, red is 11 * 31 + 17 = 358,
    // which becomes 102. Nothing here is random, so a test can call png again with the same seed
    // and compare the bytes with those stored.
    QImage image(12, 8, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb((x * 31 + seed * 17) & 0xff, (y * 13 + seed) & 0xff, seed & 0xff));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Malformed text gives a null document and so an empty object. A typing error in a test's JSON
// therefore shows up as records missing from the counts, not as a parse error.
QJsonObject object(const QByteArray& json)
{
    return QJsonDocument::fromJson(json).object();
}

} // namespace

TEST_F(ExchangeDbTest, ImportInsertsTwoUpdatesOneAndStoresPhotographsByteForByte)
{
    // OVERRIDING SYSTEM VALUE lets the test choose inspect_id itself. Sheet 5 is element 12 in the
    // target cycle and has to be updated; sheet 6 is the same element in cycle 1 and has to stay
    // as it is.
    db().exec("insert into dm_inspection (inspect_id, element_id, cycle_id, note, marknumber) overriding system value values"
              " (5, 12, 2, 'старое', 0), (6, 12, 1, 'другой цикл', 0)");
    const QString b64 = QString::fromLatin1(png(1).toBase64());
    // The cycle_id 7 in the records must give way to the cycle passed to the import, 2. The other
    // values try conversions: true is stored as 1, the number 100 goes into a text note, and an
    // empty photos array leaves the column null. A single arg call fills both places marked %1.
    const QJsonObject root = object(QStringLiteral(R"({"version": "1.0", "dm": [
        {"element_id": 11, "cycle_id": 7, "inspect_id": "99", "note": "O'Brien", "marknumber": 1, "photos": "%1"},
        {"element_id": 12, "cycle_id": 7, "note": "новое", "marknumber": true, "photos": "%1"},
        {"element_id": 13, "note": 100, "photos": []},
        "not a record"]})").arg(b64).toUtf8());
    HostTranscript out;
    const InspectionImportResult result = importInspectionDocument(conn(), root, 2);
    // The group heading counts four entries, but the bare string among them is neither written nor
    // failed: 3 + 0.
    EXPECT_EQ(result.written, 3);
    EXPECT_EQ(result.failed, 0);
    EXPECT_TRUE(out.text().startsWith(QStringLiteral("\nИмпорт группы: dm (4 записей)\n")));
    EXPECT_TRUE(out.text().endsWith(QStringLiteral("\nИмпорт завершен. Успешно вставлено записей: 3, Ошибок: 0\n")));
    EXPECT_TRUE(out.text().contains(QStringLiteral(" - Сохранение фото для inspect_id: 5... OK\n")));
    EXPECT_EQ(db().rows("select element_id, cycle_id, note, marknumber from dm_inspection order by element_id, cycle_id"),
              (QStringList{"11|2|O'Brien|1", "12|1|другой цикл|0", "12|2|новое|1", "13|2|100|"}));
    // The number is still 5, so the existing sheet was updated and not replaced by a new one.
    EXPECT_EQ(db().scalar("select inspect_id from dm_inspection where element_id = 12 and cycle_id = 2"), QStringLiteral("5"));
    // PostgreSQL breaks its Base64 output into lines, while Qt writes one unbroken string, so the
    // line feeds are removed before comparing.
    EXPECT_EQ(db().scalar("select encode(photos, 'base64') from dm_inspection where element_id = 11").remove('\n'), b64);
    EXPECT_EQ(db().scalar("select encode(photos, 'base64') from dm_inspection where inspect_id = 5").remove('\n'), b64);
    EXPECT_EQ(db().scalar("select count(*) from dm_inspection where element_id = 13 and photos is null"), QStringLiteral("1"));
}

TEST_F(ExchangeDbTest, ImportFailuresAreCountedAndTheRestIsWritten)
{
    // Sheet 5 starts with the photograph 0102, which a refused new one must not touch. Sheet 8
    // lets both ts records work on a sheet that already exists.
    db().exec("insert into dm_inspection (inspect_id, element_id, cycle_id, note, photos) overriding system value values"
              " (5, 12, 2, 'старое', '\\x0102');"
              "insert into ts_inspection (inspect_id, element_id, cycle_id, note) overriding system value values (8, 21, 2, 'был')");
    // A record of nothing but a photograph for an existing sheet is written when its
    // photograph is stored (ts) and fails when the photograph cannot be (dm).
    const QJsonObject root = object(QByteArray(R"({
        "cycles": [{"cycle_id": "1"}],
        "dm": [{"element_id": 999, "note": "нет элемента"}, {"element_id": "11"}, {"element_id": 11, "nocolumn": 1},
               {"element_id": 11, "note": "ok"}, {"element_id": 12, "photos": "@@@"}, {"element_id": 12}],
        "ts": [{"element_id": 21, "h": 2.5, "depth": null, "depth_proj": 13.5, "note": "скв"},
               {"element_id": 21, "cycle_id": 4, "photos": "%1"}]})").replace("%1", png(2).toBase64()));
    HostTranscript out;
    const InspectionImportResult result = importInspectionDocument(conn(), root, 2);
    // Written are dm record 4 and both ts records. Failed are the one record of the cycles group
    // and dm records 1, 2, 3 and 5. The last dm record names element 12, whose sheet exists, and
    // brings no field to change, so it is in neither count.
    EXPECT_EQ(result.written, 3);
    EXPECT_EQ(result.failed, 5);
    const QString text = out.text();
    // The common ending of a record's refusal. The line for the cycles group has a different one,
    // because there the group is refused and not a single record.
    const QString nothing = QStringLiteral(". Запись не импортирована, ничего из нее не записано.\n");
    for (const QString& line :
         {QStringLiteral(" Ошибка в группе cycles: такой группы осмотров нет (в базе данных нет таблицы cycles_inspection), "
                         "записей не импортировано: 1\n"),
          QStringLiteral(" Ошибка в группе dm, запись 1 (element_id: 999): поле element_id: значение 999 не найдено в "
                         "таблице dm_elements") + nothing,
          QStringLiteral(" Ошибка в группе dm, запись 2 (element_id: «11»): поле element_id: значение «11» не является "
                         "целым числом") + nothing,
          QStringLiteral(" Ошибка в группе dm, запись 3 (element_id: 11): поля nocolumn нет в таблице dm_inspection") + nothing,
          QStringLiteral(" Ошибка в группе dm, запись 5 (element_id: 12): фото: не удалось декодировать base64") + nothing,
          QStringLiteral(" - Сохранение фото для inspect_id: 8... OK\n")})
        EXPECT_TRUE(text.contains(line)) << line.toStdString() << "\n" << text.toStdString();
    // ERROR is the heading PostgreSQL gives its own messages; these records have to be refused in
    // the module's words.
    EXPECT_FALSE(text.contains(QStringLiteral("ERROR"))) << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral("\nИмпорт завершен с ошибками. Записано записей: 3, не записано: 5 (причины выше)\n")))
        << text.toStdString();
    EXPECT_EQ(db().rows("select element_id, note from dm_inspection order by element_id"), (QStringList{"11|ok", "12|старое"}));
    // Undecodable text in photos neither replaces nor clears the picture stored before.
    EXPECT_EQ(db().scalar("select encode(photos, 'hex') from dm_inspection where inspect_id = 5"), QStringLiteral("0102"));
    // h and depth go to the sheet, depth_proj only to the well; a null depth leaves the well's depth.
    EXPECT_EQ(db().rows("select inspect_id, h, depth, note, encode(photos, 'hex') from ts_inspection"),
              QStringList{"8|2.5||скв|" + QString::fromLatin1(png(2).toHex())});
    EXPECT_EQ(db().rows("select h, depth, depth_proj from ts_elements"), QStringList{"2.5|10|13.5"});
}

// A record goes in whole or not at all: a photograph the server refuses
// takes the record's new note and a TS well's new values back with it, and a
// record refused for a value says so in Russian, naming its group, its
// number, its element_id and the field and value as the file gives them.
TEST_F(ExchangeDbTest, ARecordGoesInWholeOrNotAtAllAndItsRefusalNamesGroupRecordFieldAndValue)
{
    // The trigger refuses an update that changes photos and lets other updates through. A note
    // written ahead of its photograph would therefore stay behind if the record were not undone as
    // a whole. IS DISTINCT FROM also counts a step from null to a value as a change, which sheet 8
    // needs, as it starts without a photograph.
    db().exec("insert into dm_inspection (inspect_id, element_id, cycle_id, note, photos) overriding system value values"
              " (5, 12, 2, 'старое', '\\x0102');"
              "create function refuse_photo() returns trigger language plpgsql as $$ begin"
              " if new.photos is distinct from old.photos then raise exception 'photo refused'; end if; return new; end $$;"
              "create trigger refuse_photo before update on dm_inspection for each row execute function refuse_photo();"
              "create trigger refuse_photo before update on ts_inspection for each row execute function refuse_photo();"
              "insert into ts_inspection (inspect_id, element_id, cycle_id, note) overriding system value values (8, 21, 2, 'был')");
    const QString b64 = QString::fromLatin1(png(3).toBase64());
    // 2147483648 is one more than a 32-bit integer holds. 4294967297 is 2^32 + 1 and would turn
    // into element 1 if it were cut to 32 bits. -1 fits the type but names no element. The two
    // records with photographs meet the trigger.
    const QJsonObject root = object(QStringLiteral(R"({"dm": [
        {"element_id": 12, "note": "новое", "photos": "%1"},
        {"element_id": 11, "marknumber": 2147483648},
        {"element_id": 4294967297, "note": "x"},
        {"element_id": -1, "note": "x"},
        {"element_id": 11, "note": "записано"}],
        "ts": [{"element_id": 21, "h": 7, "depth_proj": 20, "note": "скв", "photos": "%1"}]})").arg(b64).toUtf8());
    HostTranscript out;
    const InspectionImportResult result = importInspectionDocument(conn(), root, 2);
    // The last dm record is the one that gets in; the four before it and the ts record fail.
    EXPECT_EQ(result.written, 1);
    EXPECT_EQ(result.failed, 5);
    const QString text = out.text();
    const QString nothing = QStringLiteral(". Запись не импортирована, ничего из нее не записано.\n");
    // The two records stopped by the trigger are matched as far as the colon, so what follows it
    // is not pinned here.
    for (const QString& line :
         {QStringLiteral(" Ошибка в группе dm, запись 1 (element_id: 12): сервер базы данных отказал: "),
          QStringLiteral(" Ошибка в группе dm, запись 2 (element_id: 11): поле marknumber: значение 2147483648 вне диапазона "
                         "целых чисел поля (от -2147483648 до 2147483647)") + nothing,
          QStringLiteral(" Ошибка в группе dm, запись 3 (element_id: 4294967297): поле element_id: значение 4294967297 вне "
                         "диапазона целых чисел поля (от -2147483648 до 2147483647)") + nothing,
          QStringLiteral(" Ошибка в группе dm, запись 4 (element_id: -1): поле element_id: значение -1 не найдено в таблице "
                         "dm_elements") + nothing,
          QStringLiteral(" Ошибка в группе ts, запись 1 (element_id: 21): сервер базы данных отказал: ")})
        EXPECT_TRUE(text.contains(line)) << line.toStdString() << "\n" << text.toStdString();
    // The server's English texts for a value out of range and for a missing parent row must not
    // appear, as both cases have a Russian reason of their own.
    EXPECT_FALSE(text.contains(QStringLiteral("integer out of range"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("violates foreign key"))) << text.toStdString();
    // Element 11 has its row from the fifth record, since the second, refused for the same
    // element, left none. Element 12 keeps both its old note and its old photograph.
    EXPECT_EQ(db().rows("select element_id, note, encode(photos, 'hex') from dm_inspection order by element_id"),
              (QStringList{"11|записано|", "12|старое|0102"}));
    EXPECT_EQ(db().rows("select note, h from ts_inspection"), QStringList{"был|"});
    // The well lies in another table than the sheet, and neither the 7 nor the 20 of the refused
    // record is left in it.
    EXPECT_EQ(db().rows("select h, depth_proj from ts_elements"), QStringList{"1|12"});
}

// A whole-number field given a fraction is refused with its reason, never
// rounded by the server; a whole number in any notation is written.
TEST_F(ExchangeDbTest, AFractionInAWholeNumberFieldRefusesItsRecord)
{
    // The value is pasted into the JSON text as it stands, so each notation passes through the
    // parser. 1e20 is a whole number but too large, so its reason is the range and not the
    // fraction; it is printed as 1e+20. 4.0 and 5e0 count as whole.
    const struct
    {
        const char* marknumber;
        const char* stored;  // empty: refused
        // A part of the printed line; empty where the value is accepted.
        const char* reason;
    } cases[] = {
        {"2.5", "", "(element_id: 11): поле marknumber: значение 2.5 не является целым числом. Запись не импортирована"},
        {"-0.5", "", "(element_id: 11): поле marknumber: значение -0.5 не является целым числом. Запись не импортирована"},
        {"1e20", "", "(element_id: 11): поле marknumber: значение 1e+20 вне диапазона целых чисел поля"},
        {"3", "3", ""},
        {"4.0", "4", ""},
        {"5e0", "5", ""},
        {"true", "1", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.marknumber);
        // Without a sheet to start from, an accepted value has to insert one row and a refused one
        // has to leave none.
        db().exec("delete from dm_inspection");
        const QJsonObject root = object(
            QStringLiteral(R"({"dm": [{"element_id": 11, "note": "x", "marknumber": %1}]})").arg(QLatin1String(c.marknumber)).toUtf8());
        HostTranscript out;
        const InspectionImportResult result = importInspectionDocument(conn(), root, 2);
        // An empty string starts with its terminator, so a zero first character marks a refusal.
        const bool refused = *c.stored == 0;
        EXPECT_EQ(result.failed, refused ? 1 : 0);
        EXPECT_EQ(result.written, refused ? 0 : 1);
        if (refused) {
            EXPECT_TRUE(out.text().contains(QString::fromUtf8(c.reason))) << out.text().toStdString();
            EXPECT_EQ(db().scalar("select count(*) from dm_inspection"), QStringLiteral("0"));
        } else {
            EXPECT_EQ(db().rows("select element_id, marknumber from dm_inspection"),
                      QStringList{QStringLiteral("11|") + QLatin1String(c.stored)});
        }
    }
}

// Group and member names stand in a statement as identifiers, where a query parameter cannot be
// used, so they are tried apart from values. The names here hold quotes, semicolons, comment marks
// and backslashes.
TEST_F(ExchangeDbTest, PlannedStatementsOfHostileNamesWriteOnlyTheirInspectionTable)
{
    // Both counts are strings and are joined, not added: 2 and 4 would give 24. A row lost from
    // either table changes the result.
    const QString before = db().scalar("select count(*) from cycles") + db().scalar("select count(*) from dm_elements");
    // The name cycles is a plain one and belongs to a real table, but there is no
    // cycles_inspection, so it has to fail like the others.
    const QStringList groups = {"dm\"; DROP TABLE cycles; --", "dm' or 1=1 --", "cycles", "dm_elements; --", "dm\\"};
    const QStringList members = {"note\"; DELETE FROM dm_elements; --", "note'", "element_id) VALUES (1); --", "a\\b"};
    int failures = 0;
    for (const QString& group : groups) {
        for (const QString& member : members) {
            QJsonObject record{{"element_id", 11}, {member, "x'); DELETE FROM cycles; --"}};
            const InspectionImportResult r = importInspectionDocument(conn(), QJsonObject{{group, QJsonArray{record}}}, 2);
            failures += r.failed;
        }
    }
    // Five groups with four members each make 20 documents of one record, and each record has to
    // be counted as failed once.
    EXPECT_EQ(failures, groups.size() * members.size());
    // The same kind of text as the value of a proper field is ordinary data: the record is written
    // and the note comes back character for character, with its closing backslash.
    QJsonObject record{{"element_id", 11}, {"note", "x'); DELETE FROM cycles; --\\"}};
    EXPECT_EQ(importInspectionDocument(conn(), QJsonObject{{"dm", QJsonArray{record}}}, 2).written, 1);
    EXPECT_EQ(db().scalar("select note from dm_inspection"), QStringLiteral("x'); DELETE FROM cycles; --\\"));
    EXPECT_EQ(db().scalar("select count(*) from cycles") + db().scalar("select count(*) from dm_elements"), before);
}

// Notes holding what looks like a placeholder are stored as written, on a
// new sheet and on one the import updates.
TEST_F(ExchangeDbTest, NotesWithPercentSignsAreStoredAsWritten)
{
    db().exec("insert into dm_inspection (inspect_id, element_id, cycle_id, note) overriding system value values"
              " (5, 12, 2, 'старое')");
    // Markers such as %1, %3 and %L1 mean something to QString::arg. A note put into a text on
    // which arg is called again would lose them or take in another value.
    const QStringList notes = {"ширина 5%3 мм", "ссылка %1 на цикл", "%2%1 и %L1, 100%"};
    // The first pass inserts the sheet of element 11 and updates that of element 12. Nothing is
    // deleted in between, so the later passes update both.
    for (const QString& note : notes) {
        HostTranscript out;
        const QJsonObject root{{"dm", QJsonArray{QJsonObject{{"element_id", 11}, {"note", note}},
                                                 QJsonObject{{"element_id", 12}, {"note", note}}}}};
        const InspectionImportResult result = importInspectionDocument(conn(), root, 2);
        EXPECT_EQ(result.written, 2) << out.text().toStdString();
        EXPECT_EQ(result.failed, 0);
        EXPECT_EQ(db().rows("select element_id, note from dm_inspection order by element_id"),
                  (QStringList{"11|" + note, "12|" + note}));
    }
    // After three imports the sheet still has the number it was given at the start, so it was
    // updated in place each time.
    EXPECT_EQ(db().scalar("select inspect_id from dm_inspection where element_id = 12"), QStringLiteral("5"));
}

// A photograph is a picture of the raster formats photographs are taken in:
// an SVG naming a file of the importing user's disk, a picture larger than
// the limit drawn by an SVG, and bytes that are no picture are refused with
// their record, and the import says so.
TEST_F(ExchangeDbTest, PhotographsThatAreNoRasterPictureAreRefused)
{
    QTemporaryDir dir;
    // The SVG below refers to a real picture, so its refusal cannot be put down to a missing file.
    const QString secret = dir.filePath("secret.png");
    {
        // The block closes the file, so the picture is on disk before the SVG naming it is used.
        QFile file(secret);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(png(7));
    }
    const QByteArray svg = QStringLiteral(
        "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"100\" "
        "height=\"100\"><image xlink:href=\"%1\" x=\"0\" y=\"0\" width=\"100\" height=\"100\"/></svg>")
        .arg(secret).toUtf8();
    // A very short text that would draw 20000 by 20000, or 400 million pixels: the size of the
    // data says nothing about the size of the picture.
    const QByteArray huge = "<?xml version=\"1.0\"?><svg xmlns=\"http://www.w3.org/2000/svg\" width=\"20000\" "
                            "height=\"20000\"><rect width=\"20000\" height=\"20000\" fill=\"red\"/></svg>";
    const QByteArray notAPicture = "это не фотография";
    // Damaged pictures are refused as they come in, not dropped by a report later.
    const QByteArray cutBmp = pictureBytes(64, 64, "BMP").left(400);
    // The PNG in front is complete, so what has to be refused here is the text after its end.
    const QByteArray pngWithATail = png(7) + "и еще";
    for (const QByteArray& bytes : {svg, huge, notAPicture, cutBmp, pngWithATail}) {
        // Each kind of bytes starts from an empty table, so the check at the end of the pass
        // concerns that kind alone.
        db().exec("delete from dm_inspection");
        HostTranscript out;
        const QJsonObject root{{"dm", QJsonArray{QJsonObject{{"element_id", 11}, {"note", "фото"},
                                                             {"photos", QString::fromLatin1(bytes.toBase64())}}}}};
        const InspectionImportResult result = importInspectionDocument(conn(), root, 2);
        // The record goes in whole or not at all: its note stays out with its photograph.
        EXPECT_EQ(result.written, 0);
        EXPECT_EQ(result.failed, 1);
        const QString text = out.text();
        EXPECT_TRUE(text.contains(" Ошибка в группе dm, запись 1 (element_id: 11): фото не принимается: ")) << text.toStdString();
        EXPECT_TRUE(text.contains("Запись не импортирована, ничего из нее не записано.")) << text.toStdString();
        EXPECT_TRUE(text.contains("Импорт не выполнен: ни одна запись не записана, ошибок: 1 (причины выше)")) << text.toStdString();
        EXPECT_TRUE(db().rows("select note from dm_inspection").isEmpty());
    }
    // One stored before is not drawn into a report either.
    QString problem;
    EXPECT_TRUE(StoredPicture::read(svg, QSize(400, 400), &problem).isNull());
    EXPECT_TRUE(problem.contains("«SVG» не принимается")) << problem.toStdString();
    // The counterpart of the check above: a PNG read with the same size argument is accepted, so
    // the SVG was refused for its format.
    EXPECT_FALSE(StoredPicture::read(png(7), QSize(400, 400), &problem).isNull()) << problem.toStdString();
}

TEST_F(ExchangeDbTest, ImportFileRefusesWhatIsNoJsonObject)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        QString message;
    };
    // One message serves three cases: an empty file, valid JSON whose top level is an array, and
    // an object cut off in the middle.
    const QString notJson = QStringLiteral("\nОшибка: Некорректный формат JSON или файл пуст.\n");
    const Case cases[] = {
        {"a.json", "", notJson},
        {"b.json", "[1, 2]", notJson},
        {"c.md", "{\"dm\": [", notJson},
    };
    for (const Case& c : cases) {
        HostTranscript out;
        importInspectionFile(conn(), writeBytes(c.bytes, QString::fromLatin1(c.name)), 2);
        EXPECT_EQ(out.text(), c.message) << c.name;
    }
    HostTranscript out;
    // A file that cannot be opened has a message of its own, which gives the path, so it is not
    // mistaken for one with bad content.
    importInspectionFile(conn(), dir() + QStringLiteral("/missing.json"), 2);
    EXPECT_EQ(out.text(), QStringLiteral("\nОшибка: Не удалось открыть файл %1/missing.json\n").arg(dir()));
    EXPECT_EQ(db().scalar("select count(*) from dm_inspection"), QStringLiteral("0"));
}

// The written file is examined first as bytes and then as a parsed tree. The same file is then
// given to the import, which must refuse its records and leave the table as it was.
TEST_F(ExchangeDbTest, ExportWritesTheTreeAndAnExportFedBackWritesNothing)
{
    // Sheets 5 and 6 belong to the exported cycle 2. Sheet 7 is element 11 in cycle 1 and must
    // stay out, which the single sheet found for that element shows. The files are given to
    // element 12 alone, so that the two forms of "photos" can be compared.
    db().exec("insert into dm_inspection (inspect_id, element_id, cycle_id, note, photos) overriding system value values"
              " (5, 11, 2, '100', '\\x0102'), (6, 12, 2, 'трещина', null), (7, 11, 1, 'старый цикл', null);"
              "insert into dm_files (element_id, file_type, content) values (12, 'photo', '\\xffee'), (12, 'abris', '\\x00');"
              "insert into geometries (geom) values (ST_GeomFromText('LINESTRING(500000 6000000, 500100 6000100)', 9999));"
              "insert into states (state_id, note, colorindex) values ('broken', 'Поврежден', 1);");
    HostTranscript out;
    const QString path = dir() + QStringLiteral("/out.json");
    // The arguments after the connection are the project 1, the cycle 2, the analytic filter
    // switched off, and the path, to which the export adds .gz.
    ASSERT_TRUE(exportInspections(conn(), 1, 2, false, path));
    EXPECT_EQ(out.text(), QStringLiteral("\nНачало экспорта (Иерархическая структура)...\n"
                                         "\nЭкспорт (Иерархическая структура) успешно завершен: %1.gz\n").arg(path));
    const ExchangeRead read = readExchangeFile(path + QStringLiteral(".gz"));
    ASSERT_EQ(read.status, ExchangeRead::Ok);
    // The text is the JSON library's indented text of the document, byte for byte.
    EXPECT_EQ(read.data, QJsonDocument(buildExportDocument(conn(), 1, 2, false)).toJson(QJsonDocument::Indented));
    const QJsonObject root = QJsonDocument::fromJson(read.data).object();
    // QJsonObject keeps its keys sorted, so they can be compared with an alphabetical list
    // whatever order they were inserted in.
    EXPECT_EQ(root.keys(), (QStringList{"cycles", "project", "states", "subbases", "version"}));
    EXPECT_EQ(root.value("version").toString(), QStringLiteral("1.0"));
    // Looked for in the raw bytes, because parsing would lose the indentation.
    EXPECT_TRUE(read.data.contains("\n    \"cycles\": [\n"));
    const QJsonArray cycles = root.value("cycles").toArray();
    ASSERT_EQ(cycles.size(), 2);
    // Identifiers are exported as strings, while the cycle's number stays a JSON number and
    // is_current a boolean. Readers depend on these types.
    EXPECT_EQ(cycles[1].toObject().value("cycle_id"), QJsonValue("2"));
    EXPECT_EQ(cycles[1].toObject().value("is_current"), QJsonValue(true));
    EXPECT_EQ(cycles[1].toObject().value("number"), QJsonValue(2));
    const QJsonArray line = root.value("subbases").toArray().first().toObject().value("coordinates").toArray();
    ASSERT_EQ(line.size(), 2);
    // The line starts at x = 500000, the false easting of a UTM zone, so its first point lies on
    // the central meridian: 37 * 6 - 183 = 39 degrees. The longitude comes first in the pair.
    EXPECT_NEAR(line[0].toArray()[0].toDouble(), 39.0, 1e-6);  // the central meridian of zone 37

    const QJsonObject project = root.value("project").toObject();
    EXPECT_EQ(project.value("id"), QJsonValue("1"));
    EXPECT_EQ(project.value("status"), QJsonValue("normal"));
    EXPECT_EQ(project.value("description"), QJsonValue("Место"));
    EXPECT_TRUE(project.value("latitude").isDouble());
    const QJsonObject subobject = project.value("objects")[0].toObject().value("subobjects")[0].toObject();
    const QJsonArray positions = subobject.value("positions").toArray();
    ASSERT_EQ(positions.size(), 2);
    // The order of the positions is not relied on, so the one wanted is picked by its id.
    const QJsonObject p1 = positions[0].toObject().value("id") == QJsonValue("1") ? positions[0].toObject() : positions[1].toObject();
    EXPECT_EQ(p1.keys(), (QStringList{"appearance", "dm", "id", "name", "position_type", "ts"}));
    QJsonObject mark11, mark12;
    // Whatever is not element 11 goes into mark12. This holds as long as the position has no other
    // marks than 11 and 12.
    for (const QJsonValue& e : p1.value("dm").toArray())
        (e.toObject().value("element_id") == QJsonValue("11") ? mark11 : mark12) = e.toObject();
    EXPECT_EQ(mark11.value("element_category"), QJsonValue("dm"));
    EXPECT_EQ(mark11.value("position_id"), QJsonValue("1"));
    EXPECT_NEAR(mark11.value("lon").toDouble(), 39.0, 1e-6);
    const QJsonArray sheets11 = mark11.value("inspections").toArray();
    ASSERT_EQ(sheets11.size(), 1);
    // The table holds the note as the text 100, and the export turns it into a JSON number.
    EXPECT_EQ(sheets11[0].toObject().value("note"), QJsonValue(100));
    EXPECT_EQ(sheets11[0].toObject().value("inspect_id"), QJsonValue("5"));
    // Element 11 has no files, so "photos" is the sheet's own picture as one Base64 string.
    // Element 12 has two files, and there the same key holds an array.
    EXPECT_EQ(sheets11[0].toObject().value("photos"), QJsonValue(QString::fromLatin1(QByteArray("\x01\x02").toBase64())));
    const QJsonArray photos12 = mark12.value("inspections")[0].toObject().value("photos").toArray();
    ASSERT_EQ(photos12.size(), 2);
    // A well without sheets has an empty array here and not a missing key.
    EXPECT_EQ(p1.value("ts")[0].toObject().value("inspections"), QJsonValue(QJsonArray()));
    EXPECT_EQ(p1.value("ts")[0].toObject().value("depth"), QJsonValue(10));

    // The export document is no import document: its arrays fail record by record.
    HostTranscript fedBack;
    const InspectionImportResult result = importInspectionFile(conn(), path + QStringLiteral(".gz"), 1);
    EXPECT_EQ(result.written, 0);
    // The project is an object and the version a string, so the failures come from the arrays:
    // cycles, states and subbases. The cycles account for two of them.
    EXPECT_EQ(result.failed, 2 + 2 + 1);
    EXPECT_EQ(db().scalar("select count(*) from dm_inspection"), QStringLiteral("3"));
}

// A statement refused while the document is built leaves its rows out: the export says so, not success.
TEST_F(ExchangeDbTest, AnExportMissingTheRowsOfARefusedStatementSaysSo)
{
    // One of the export's statements now fails while the others can still be answered, which gives
    // a file that is written but incomplete.
    db().exec("drop table geometries");
    HostTranscript out;
    const QString path = dir() + QStringLiteral("/partial.json");
    // True does not mean that the data are complete: the missing rows are reported in the printed
    // text, so a caller going by the result alone would not learn of them.
    ASSERT_TRUE(exportInspections(conn(), 1, 2, false, path));
    EXPECT_FALSE(out.text().contains(QStringLiteral("успешно"))) << out.text().toStdString();
    EXPECT_TRUE(out.text().contains(QStringLiteral("\nЭкспорт (Иерархическая структура) завершен с ошибками: не все данные прочитаны из "
                                                   "базы данных (")))
        << out.text().toStdString();
    EXPECT_TRUE(out.text().endsWith(QStringLiteral("), их нет в файле %1.gz\n").arg(path))) << out.text().toStdString();
    // Why, in the system's words: never the server's text.
    EXPECT_TRUE(out.text().contains(QStringLiteral("Ошибка выполнения SQL: база данных проекта не обновлена до этой "
                                                   "версии программы")))
        << out.text().toStdString();
    EXPECT_FALSE(out.text().contains(QStringLiteral("does not exist"))) << out.text().toStdString();

    // The next export starts counting afresh.
    db().exec("create table geometries (id serial primary key, geom geometry)");
    // An error count carried over from the first export would bring the line about errors again,
    // although the table is back.
    out.clear();
    ASSERT_TRUE(exportInspections(conn(), 1, 2, false, path));
    EXPECT_TRUE(out.text().endsWith(QStringLiteral("\nЭкспорт (Иерархическая структура) успешно завершен: %1.gz\n").arg(path))) << out.text().toStdString();
}

// Parts of the document that cannot be filled stay as empty containers, so a reader finds the same
// keys in it.
TEST_F(ExchangeDbTest, ExportWithoutGeometriesOrProjectAndWithTheAnalyticFilter)
{
    db().exec("drop table geometries");
    HostTranscript out;
    const QJsonObject root = buildExportDocument(conn(), -1, 2, false);
    // The one error line belongs to the dropped table; the project id -1, which matches no
    // project, adds none.
    EXPECT_EQ(out.text().count(QStringLiteral("Ошибка выполнения SQL: ")), 1);
    EXPECT_EQ(root.value("subbases"), QJsonValue(QJsonArray()));
    EXPECT_EQ(root.value("project"), QJsonValue(QJsonObject()));

    const QJsonObject analytic = buildExportDocument(conn(), 1, 2, true).value("project").toObject();
    const QJsonArray positions = analytic.value("objects")[0].toObject().value("subobjects")[0].toObject().value("positions").toArray();
    // The full export lists two positions for this subobject; with the filter on, P1 alone is
    // left.
    ASSERT_EQ(positions.size(), 1);
    EXPECT_EQ(positions[0].toObject().value("name"), QJsonValue("P1"));
}

// A server gone during the import: one line says so, not a failure per record.
TEST_F(ExchangeDbTest, AnImportOnALostServerSaysSoOnce)
{
    const QJsonObject root = object(R"({"dm": [{"element_id": 11, "note": "a"}, {"element_id": 12, "note": "b"}],
                                         "ts": [{"element_id": 21, "note": "c"}]})");
    // Asked for while the session is still alive, since the number is needed to end it from the
    // other connection.
    const int backend = PQbackendPID(conn());
    // The request goes through db(), a separate session, which stays usable for the check of the
    // table at the end. The import's own connection is not told and finds the loss when it is
    // used.
    db().exec(QStringLiteral("select pg_terminate_backend(%1)").arg(backend));
    // Gone once the server no longer lists it.
    ASSERT_TRUE(sessionGone(db(), backend)) << "the server never ended the terminated session";
    HostTranscript out;
    const InspectionImportResult result = importInspectionDocument(conn(), root, 2);
    // The flag tells an import that was lost from one whose records were refused: both have
    // written nothing.
    EXPECT_FALSE(result.committed);
    EXPECT_EQ(result.written, 0);
    const QString text = out.text();
    // The document has three records in two groups, so a message for each record or each group
    // would give a count above one.
    EXPECT_EQ(text.count(QStringLiteral("Соединение с сервером базы данных потеряно: ")), 1) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Ошибка в "))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Импорт завершен"))) << text.toStdString();
    EXPECT_EQ(db().scalar("select count(*) from dm_inspection"), QStringLiteral("0"));
}

// A committed import says how many records it wrote and how many it did not, never success when none was.
TEST(InspectionImportOutcome, SaysWhatWasWritten)
{
    // The counts of written and failed choose the sentence: neither gives no change, written alone
    // gives success, both give errors, failed alone gives not carried out. Repeats do not affect
    // that choice; above zero they add a line of their own, so 0, 0, 2 still says that nothing
    // changed.
    const struct { int written; int failed; int repeated; const char* line; } cases[] = {
        {0, 0, 0, "\nИмпорт завершен. Ничего не изменилось: в файле нет записей для импорта\n"},
        {3, 0, 0, "\nИмпорт завершен. Успешно вставлено записей: 3, Ошибок: 0\n"},
        {3, 5, 0, "\nИмпорт завершен с ошибками. Записано записей: 3, не записано: 5 (причины выше)\n"},
        {0, 4, 0, "\nИмпорт не выполнен: ни одна запись не записана, ошибок: 4 (причины выше)\n"},
        {3, 0, 1, "\nИмпорт завершен. Успешно вставлено записей: 3, Ошибок: 0\nПовторов пропущено: 1\n"},
        {0, 0, 2, "\nИмпорт завершен. Ничего не изменилось: в файле нет записей для импорта\nПовторов пропущено: 2\n"},
    };
    for (const auto& c : cases) {
        InspectionImportResult result;
        result.written = c.written;
        result.failed = c.failed;
        result.repeated = c.repeated;
        // No import has run here, so the flag is set by hand to ask for the wording of a committed
        // one.
        result.committed = true;
        EXPECT_EQ(inspectionImportOutcome(result), QString::fromUtf8(c.line)) << c.line;
    }
}

namespace {

// The import document a field program makes of an export: every sheet of
// the tree as a flat record of its kind, "element_id" a number.
QJsonObject importDocumentOf(const QJsonObject& exported)
{
    // The export's kinds serve unchanged as the group names of the import. The hash has no fixed
    // order, which does no harm, because the object filled from it sorts its keys.
    QHash<QString, QJsonArray> groups;
    for (const QJsonValue& object : exported.value("project").toObject().value("objects").toArray())
        for (const QJsonValue& subobject : object.toObject().value("subobjects").toArray())
            for (const QJsonValue& position : subobject.toObject().value("positions").toArray())
                for (const QString& kind : {"dm", "ts", "rp", "ggs"})
                    for (const QJsonValue& element : position.toObject().value(kind).toArray())
                        for (const QJsonValue& sheet : element.toObject().value("inspections").toArray()) {
                            QJsonObject record = sheet.toObject();
                            // The export gives identifiers as strings, and the import refuses a
                            // string in element_id, so the value has to become a number here. Text
                            // that is no number would become 0.
                            record.insert("element_id", record.value("element_id").toString().toInt());
                            record.remove("state_id");
                            groups[kind].append(record);
                        }
    QJsonObject root;
    for (auto it = groups.constBegin(); it != groups.constEnd(); ++it)
        root.insert(it.key(), it.value());
    return root;
}

} // namespace

// The sheet's own photograph travels beside the element's files and is
// stored again from the re-imported file; the files, which no sheet column
// takes, are named; every record written names the element it landed on.
TEST_F(ExchangeDbTest, ASheetPhotographTravelsBesideTheElementsFilesAndTheImportNamesWhereEachRecordLanded)
{
    const QByteArray photo = png(3);
    // Both sheets are in cycle 2: element 11 with a photograph and, from the next statement, two
    // files; element 12 with neither.
    db().exec(QStringLiteral("insert into dm_inspection (element_id, cycle_id, note, photos) values "
                             "(11, 2, 'с фото', '\\x%1'), (12, 2, 'без фото', null)").arg(QString::fromLatin1(photo.toHex())));
    db().exec("insert into dm_files (element_id, file_type, content) values (11, 'photo', '\\xffee'), (11, 'abris', '\\x00')");
    const QString path = dir() + QStringLiteral("/out.json");
    {
        // This transcript ends with the block, so the export's lines are not in the text examined
        // after the import.
        HostTranscript quiet;
        ASSERT_TRUE(exportInspections(conn(), 1, 2, false, path));
    }
    const ExchangeRead read = readExchangeFile(path + QStringLiteral(".gz"));
    ASSERT_EQ(read.status, ExchangeRead::Ok);
    const QJsonObject exported = QJsonDocument::fromJson(read.data).object();
    const QJsonObject document = importDocumentOf(exported);
    const QJsonArray dm = document.value("dm").toArray();
    ASSERT_EQ(dm.size(), 2);
    // The order of the exported marks is not relied on, so the two sheets are told apart by
    // element_id.
    const QJsonObject sheet11 = dm[0].toObject().value("element_id").toInt() == 11 ? dm[0].toObject() : dm[1].toObject();
    const QJsonObject sheet12 = dm[0].toObject().value("element_id").toInt() == 11 ? dm[1].toObject() : dm[0].toObject();
    // "photos" keeps the element's files as readers take them; the sheet's photograph is beside them.
    EXPECT_EQ(sheet11.value("photos").toArray().size(), 2);
    EXPECT_EQ(sheet11.value("sheet_photo"), QJsonValue(QString::fromLatin1(photo.toBase64())));
    // With neither files nor a photograph, "photos" is null and there is no "sheet_photo" key at
    // all.
    EXPECT_TRUE(sheet12.value("photos").isNull());
    EXPECT_FALSE(sheet12.contains("sheet_photo"));

    // Fed back into another cycle, the photograph lands on its sheet byte for byte.
    HostTranscript out;
    // Neither element has a sheet in cycle 1 yet, so both records are inserted and the sheets of
    // cycle 2 stay as they were.
    const InspectionImportResult result = importInspectionDocument(conn(), document, 1);
    EXPECT_EQ(result.written, 2);
    EXPECT_EQ(result.failed, 0);
    EXPECT_EQ(db().scalar("select encode(photos, 'hex') from dm_inspection where element_id = 11 and cycle_id = 1"),
              QString::fromLatin1(photo.toHex()));
    EXPECT_EQ(db().scalar("select count(*) from dm_inspection where element_id = 12 and cycle_id = 1 and photos is null"),
              QStringLiteral("1"));
    const QString text = out.text();
    // The place of element 11's record in the group, counted from 1 as the messages do. With two
    // records the other one is 3 - at11: 1 gives 2, and 2 gives 1.
    const int at11 = dm[0].toObject().value("element_id").toInt() == 11 ? 1 : 2;
    for (const QString& line :
         {QStringLiteral(" Запись %1 группы dm записана: Деформационная марка «ДМ.1» (element_id: 11)\n").arg(at11),
          QStringLiteral(" Запись %1 группы dm записана: Деформационная марка «ДМ.2» (element_id: 12)\n").arg(3 - at11),
          QStringLiteral(" Запись %1 группы dm (element_id: 11): не сохранено: файлы элемента в поле photos (2) — "
                         "импорт хранит только фото листа.\n").arg(at11)})
        EXPECT_TRUE(text.contains(line)) << line.toStdString() << "\n" << text.toStdString();
    // The files that were not kept are mentioned but do not make their record a failure: the
    // errors stay at 0.
    EXPECT_TRUE(text.endsWith(QStringLiteral("\nИмпорт завершен. Успешно вставлено записей: 2, Ошибок: 0\n"))) << text.toStdString();
}

// What no sheet column can take is named, never dropped without a word.
TEST(InspectionImportPlan, PhotographsTheSheetCannotTakeAreNamed)
{
    const QString b64 = QString::fromLatin1(png(1).toBase64());
    // The plan is made from column names and types handed to it, so no database is needed. The
    // second list differs from the first in having no photos column.
    InspectionColumnTypes dm{{"element_id", "integer"}, {"cycle_id", "integer"}, {"note", "text"}, {"photos", "bytea"}};
    InspectionColumnTypes tss{{"element_id", "integer"}, {"cycle_id", "integer"}, {"note", "text"}};
    // A string in "photos" is taken as the sheet's picture and an array as the element's files, in
    // which case the picture comes from "sheet_photo". Null, an empty string and an empty array
    // say nothing and cause no remark. The field photo tells whether the plan carries picture
    // bytes, and unplaced is the exact remark expected.
    const struct { const char* group; QJsonObject record; bool photo; const char* unplaced; } cases[] = {
        {"dm", {{"element_id", 1}, {"photos", b64}}, true, ""},
        {"dm", {{"element_id", 1}, {"photos", QJsonArray{b64}}, {"sheet_photo", b64}}, true,
         "файлы элемента в поле photos (1) — импорт хранит только фото листа"},
        {"dm", {{"element_id", 1}, {"photos", QJsonArray{b64, b64}}}, false,
         "файлы элемента в поле photos (2) — импорт хранит только фото листа"},
        {"dm", {{"element_id", 1}, {"photos", QJsonArray{}}}, false, ""},
        {"dm", {{"element_id", 1}, {"photos", ""}}, false, ""},
        {"dm", {{"element_id", 1}, {"photos", QJsonValue()}, {"sheet_photo", QJsonValue()}}, false, ""},
        {"dm", {{"element_id", 1}, {"photos", 5}}, false, "поле photos: значение 5 — не фото"},
        {"tss", {{"element_id", 1}, {"photos", b64}}, false, "фото листа — в таблице tss_inspection нет столбца photos"},
    };
    for (const auto& c : cases) {
        const InspectionRecordPlan plan =
            planInspectionRecord(c.group, c.record, 1, QLatin1String(c.group) == "dm" ? &dm : &tss);
        const QByteArray json = QJsonDocument(c.record).toJson(QJsonDocument::Compact);
        // A photograph that finds no place does not invalidate the plan: the rest of the record
        // can still be written.
        EXPECT_TRUE(plan.valid) << json.constData() << plan.refusal.toStdString();
        EXPECT_EQ(plan.photo == InspectionRecordPlan::PhotoBytes, c.photo) << json.constData();
        EXPECT_EQ(plan.unplacedPhotos, QString::fromUtf8(c.unplaced)) << json.constData();
        // The key belongs to the document and not to the table; listed among the columns, it would
        // make the statement name a column that does not exist.
        EXPECT_FALSE(plan.columns.contains("sheet_photo"));
    }
}

// A record of an element written before it from the same document is no
// second sheet: a repeat is passed over and not counted, one that would
// overwrite what the earlier wrote is refused; both are named.
TEST_F(ExchangeDbTest, ARecordRepeatedInOneDocumentIsNamedAndNotCountedTwice)
{
    // Record 3 repeats record 1 in spite of its cycle_id 9, because the cycle comes from the call.
    // Record 5 would change the note of element 12 and is refused. Record 6 concerns the same
    // element but gives a field that record 2 did not write, so it is added.
    const QJsonObject root = object(QByteArray(R"({"dm": [
        {"element_id": 11, "note": "а", "marknumber": 1},
        {"element_id": 12, "note": "б"},
        {"element_id": 11, "cycle_id": 9, "note": "а", "marknumber": 1},
        {"element_id": 13, "note": "в"},
        {"element_id": 12, "note": "другое"},
        {"element_id": 12, "markmark": 1}]})"));
    HostTranscript out;
    const InspectionImportResult result = importInspectionDocument(conn(), root, 2);
    EXPECT_EQ(result.written, 4);  // 11, 12, 13 and the mark added to 12's sheet
    // With the four written and the one refused, this accounts for the six records of the
    // document.
    EXPECT_EQ(result.repeated, 1);
    EXPECT_EQ(result.failed, 1);
    const QString text = out.text();
    for (const QString& line :
         {QStringLiteral(" Запись 3 группы dm (element_id: 11) пропущена: повторяет запись 1.\n"),
          QStringLiteral(" Ошибка в группе dm, запись 5 (element_id: 12): поле note: значение «другое», а запись 2 этого "
                         "файла уже записала для этого элемента «б». Запись не импортирована, ничего из нее не записано.\n"),
          QStringLiteral("\nИмпорт завершен с ошибками. Записано записей: 4, не записано: 1 (причины выше)\n"
                         "Повторов пропущено: 1\n")})
        EXPECT_TRUE(text.contains(line)) << line.toStdString() << "\n" << text.toStdString();
    // The null marks are shown as a dash, so a mark never given can be told from one stored.
    // Element 12 has the note of record 2 together with the mark of record 6, and nothing of the
    // refused record between them.
    EXPECT_EQ(db().rows("select element_id, note, coalesce(markmark::text, '-') from dm_inspection order by element_id"),
              (QStringList{"11|а|-", "12|б|1", "13|в|-"}));
}
