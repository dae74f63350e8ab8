#include "ContextFixture.h"
#include "core/PositionDocuments.h"
#include "core/PositionDrawingHold.h"
#include "core/ReadOnlyNotice.h"
#include "core/StoredPositionDrawing.h"
#include "core/WorkingDrawingFiles.h"
#include "support/HostTranscript.h"
#include "support/ScopedPassFile.h"
#include "support/StatementCounter.h"

#include "nrxdbgate/NrxDbGate.h"
#include "nrxhostgate/hostdialogdriver.h"
#include "nrxhostgate/mainwnd.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QMessageBox>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A connected context on a project with two positions; the drawings live in a
// temporary folder and every document opened is closed afterwards.
struct PositionDrawing : ::testing::Test
{
    TestDatabase db;
    QStringList ids;
    ProjectContext ctx;
    QTemporaryDir temp;
    int first = -1, second = -1;

    void SetUp() override
    {
        ncDocManagerPtr()->closeAllDocuments();
        if (!TestDatabase::available())
            return;
        ids = buildProjectTree(db);
        first = ids[3].toInt();
        second = ids[4].toInt();
        pointAt(ctx, db);
        ctx.TempDir = temp.path();
        ASSERT_TRUE(ctx.connectDatabase());
    }
    void TearDown() override { ncDocManagerPtr()->closeAllDocuments(); }

    // A drawing file's bytes with one layer of its own, to recognise it when opened.
    QByteArray drawingWithLayer(const wchar_t* layerName)
    {
        NcDbDatabase drawing(true, true);
        NcDbLayerTable* layers = nullptr;
        EXPECT_EQ(drawing.getLayerTable(layers, NcDb::kForWrite), Nc::eOk);
        auto* layer = new NcDbLayerTableRecord;
        layer->setName(layerName);
        NcDbObjectId id;
        layers->add(id, layer);
        layer->close();
        layers->close();
        drawing.setClayer(id);
        const QString path = temp.filePath("source.dwg");
        EXPECT_EQ(drawing.saveAs(path.toStdWString().c_str()), Nc::eOk);
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }

    void storeDrawing(int position, const QByteArray& bytes)
    {
        db.exec(QStringLiteral("INSERT INTO positions_files (position_id, content) VALUES (%1, decode('%2', 'hex'))")
                    .arg(QString::number(position), QString::fromLatin1(bytes.toHex())));
    }

    static void writeFile(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    static QByteArray readFile(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
    }

    QString property(const char* key)
    {
        return documentCustomProperty(findOpenDocument(ctx.PositionDrawingPath), QLatin1String(key));
    }
};

} // namespace

TEST_F(PositionDrawing, NewPositionGetsItsDrawingFromTheTemplate)
{
    VELKA_REQUIRE_DB();
    ASSERT_TRUE(ctx.setCurrentPosition(first));
    EXPECT_EQ(ctx.FileID, -1);
    EXPECT_TRUE(QFile::exists(ctx.PositionDrawingPath));
    NcApDocument* doc = findOpenDocument(ctx.PositionDrawingPath);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(ncDocManagerPtr()->curDocument(), doc);
    EXPECT_EQ(currentDocumentFileName(), ctx.PositionDrawingPath);
    EXPECT_EQ(currentLayerName(), "0");
    EXPECT_EQ(property("project"), QStringLiteral("Проект"));
    EXPECT_EQ(property("position_id"), QString::number(first));
    EXPECT_EQ(property("missing"), "");

    // The first store inserts a row and takes its id; the next one updates it.
    ASSERT_TRUE(saveDocumentAs(ctx.PositionDrawingPath));
    ASSERT_TRUE(ctx.storeCurrentPositionDrawing());
    EXPECT_EQ(db.scalar("SELECT count(*) FROM positions_files"), "1");
    EXPECT_EQ(db.scalar("SELECT file_id FROM positions_files"), QString::number(ctx.FileID));
    ASSERT_TRUE(ctx.storeCurrentPositionDrawing());
    EXPECT_EQ(db.scalar("SELECT count(*) FROM positions_files"), "1");
}

// A store names the digest of the drawing it sends where the database takes
// it from the writer; in a database its owner has not upgraded yet the server
// computes it (and would refuse the writer's). Today's database takes the
// drawing in pieces through positions_files_store; one upgraded before that
// takes it as one value of the store's statement.
TEST_F(PositionDrawing, AStoreKeepsTheDigestOfWhatItStored)
{
    VELKA_REQUIRE_DB();
    struct Case
    {
        const char* name;
        const char* change;   // what makes the database as old as the case
        int copied;           // statements sending the drawing in pieces
        int named;            // statements naming the digest beside the bytes
    };
    const Case cases[] = {
        {"today", "", 2, 0},
        {"before the pieces", "DROP VIEW positions_files_store", 0, 2},
        {"the server computing the digest",
         "ALTER TABLE positions_files DROP COLUMN content_digest CASCADE; "
         "ALTER TABLE positions_files ADD COLUMN content_digest text "
         "GENERATED ALWAYS AS (encode(sha256(content), 'hex')) STORED",
         0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (*c.change)
            db.exec(QString::fromUtf8(c.change));
        const int position = db.scalar(QStringLiteral("INSERT INTO positions (subobject_id, position) VALUES (%1, "
                                                      "'%2') RETURNING position_id").arg(ids[2], c.name)).toInt();
        ASSERT_TRUE(ctx.setCurrentPosition(position));
        ASSERT_TRUE(saveDocumentAs(ctx.PositionDrawingPath));
        StatementCounter counter(ctx.Connection);
        ASSERT_TRUE(ctx.storeCurrentPositionDrawing());
        ASSERT_TRUE(ctx.storeCurrentPositionDrawing());
        int named = 0, copied = 0;
        for (const std::string& statement : counter.statements()) {
            named += statement.find("content_digest = $4") != std::string::npos ||
                     statement.find("content_digest) select") != std::string::npos;
            copied += statement.find("COPY public.positions_files_store") != std::string::npos;
        }
        EXPECT_EQ(named, c.named);
        EXPECT_EQ(copied, c.copied);
        const QString where = QStringLiteral(" FROM positions_files WHERE position_id = %1").arg(position);
        EXPECT_EQ(db.scalar("SELECT count(*)" + where), "1");
        EXPECT_EQ(db.scalar("SELECT content_digest = encode(sha256(content), 'hex')" + where), "t");
        EXPECT_EQ(db.scalar("SELECT file_id" + where), QString::number(ctx.FileID));
        EXPECT_EQ(ctx.FileDigest, db.scalar("SELECT content_digest" + where));
        closeDocument(ctx.PositionDrawingPath);
    }
}

// "Чертеж" sends the store a piece at a time while the drawing's file is
// written, and the database keeps it only once the file took the drawing:
// stored whole with its digest and its audit entry, the bytes handed on being
// the file's; a save failing after the bytes went, pieces that could not be
// read (the save then fails) or that end short of the drawing's size, or the
// connection lost while the file is still being written, leave the stored
// drawing, its digest and the audit as they were, the lost connection said in
// words, and the drawing kept in its file.
TEST_F(PositionDrawing, AStoreSentWhileTheFileIsWrittenIsKeptOnlyWithItsFile)
{
    VELKA_REQUIRE_DB();
    using Outcome = ProjectContext::SavedDrawingStore;
    // What becomes of the pieces after the first.
    enum class Rest { Given, Unreadable, Missing };
    struct Case
    {
        const char* name;
        bool fileTakesIt;
        Rest rest;
        bool connectionCut;
        Outcome outcome;
        const char* told;
    };
    // The cut comes last: it ends the session that holds the drawing.
    const Case cases[] = {
        {"stored", true, Rest::Given, false, Outcome::Stored, ""},
        {"the file not written", false, Rest::Given, false, Outcome::NotSaved, ""},
        {"the pieces unreadable after the first", false, Rest::Unreadable, false, Outcome::NotSaved, ""},
        {"the pieces ending after the first", true, Rest::Missing, false, Outcome::NotStored, "\n"},
        {"the connection lost while the file is written", true, Rest::Given, true, Outcome::NotStored,
         "\nЧертеж позиции в БД не обновлен, он сохранен в файле "},
    };
    storeDrawing(second, drawingWithLayer(L"Сохраненный"));
    ASSERT_TRUE(ctx.setCurrentPosition(second));
    const QString where = QStringLiteral(" FROM positions_files WHERE position_id = %1").arg(second);
    // Lines enough for the drawing to come in several pieces, and one more at each store, so
    // that every store changes the stored drawing and is logged.
    int line = 0;
    const auto draw = [&](int lines) {
        NcDbBlockTableRecord* space = nullptr;
        ASSERT_EQ(ncdbOpenNcDbObject(space, findOpenDocument(ctx.PositionDrawingPath)->database()->modelSpaceId(),
                                     NcDb::kForWrite),
                  Nc::eOk);
        for (int i = 0; i < lines; ++i) {
            auto* edit = new NcDbLine(NcGePoint3d(0, 0, 0), NcGePoint3d(++line, 1, 0));
            space->appendNcDbEntity(edit);
            edit->close();
        }
        space->close();
    };
    draw(15000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        draw(1);
        const QString before = db.scalar("SELECT encode(content, 'hex')" + where);
        const QString logged = db.scalar("SELECT count(*) FROM audit_log WHERE table_name = 'positions_files'");
        const QString digest = ctx.FileDigest;
        const int backend = PQbackendPID(ctx.Connection);
        bool sent = false;
        qint64 announced = -1;
        QByteArray handedOn;
        int pieces = 0;
        HostTranscript out;
        const Outcome outcome = ctx.saveAndStoreCurrentPositionDrawing([&](const auto& whileWriting) {
            const bool done = saveDocumentAs(ctx.PositionDrawingPath, ctx, [&](qint64 size, const auto& saved) {
                announced = size;
                whileWriting(size, [&](QByteArray* piece) {
                    if (pieces > 1 && c.rest == Rest::Unreadable)
                        return false;
                    if (pieces > 1 && c.rest == Rest::Missing) {
                        piece->clear();
                        return true;
                    }
                    const bool read = saved(piece);
                    pieces += piece->isEmpty() ? 0 : 1;
                    handedOn += *piece;
                    return read;
                });
                sent = true;
                if (c.connectionCut)
                    db.exec(QStringLiteral("SELECT pg_terminate_backend(%1, 60000)").arg(backend));
            });
            return done && c.fileTakesIt;
        });
        EXPECT_TRUE(sent);
        EXPECT_EQ(outcome, c.outcome);
        const QByteArray written = readFile(ctx.PositionDrawingPath);
        EXPECT_EQ(announced, written.size());
        if (c.rest == Rest::Given) {
            EXPECT_GT(pieces, 2);
            EXPECT_EQ(handedOn, written);
        }
        const QString after = db.scalar("SELECT count(*) FROM audit_log WHERE table_name = 'positions_files'");
        if (c.outcome == Outcome::Stored) {
            EXPECT_EQ(db.scalar("SELECT encode(content, 'hex')" + where), QString::fromLatin1(written.toHex()));
            EXPECT_EQ(db.scalar("SELECT content_digest" + where), drawingDigest(written));
            EXPECT_EQ(ctx.FileDigest, drawingDigest(written));
            EXPECT_EQ(after.toInt(), logged.toInt() + 1);
        } else {
            EXPECT_EQ(db.scalar("SELECT encode(content, 'hex')" + where), before);
            EXPECT_EQ(ctx.FileDigest, digest);
            EXPECT_EQ(after, logged);
        }
        EXPECT_TRUE(out.text().contains(QString::fromUtf8(c.told) + (c.connectionCut ? ctx.PositionDrawingPath : "")))
            << out.text().toStdString();
        EXPECT_EQ(out.text().startsWith(QStringLiteral("\nСоединение с сервером базы данных потеряно: ")),
                  c.connectionCut)
            << out.text().toStdString();
        EXPECT_FALSE(out.text().contains(QStringLiteral("FATAL"))) << out.text().toStdString();
        // Nothing of the store is left waiting on the server.
        // (Other suites run beside this one on the same server: only this
        // database's sessions count.)
        EXPECT_EQ(db.scalar("SELECT count(*) FROM pg_stat_activity WHERE state LIKE 'idle in transaction%'"
                            " AND datname = current_database()"),
                  "0");
    }
}

// A drawing larger than one value of the server holds is refused before
// anything is written, whether it would be the position's first drawing or
// replace the stored one, and whichever way it is stored: the stored drawing
// (or its absence), the digest the host keeps and the working file stay as
// they were. One of exactly the limit is stored.
TEST_F(PositionDrawing, ADrawingBeyondWhatOneValueHoldsIsRefusedWritingNothing)
{
    VELKA_REQUIRE_DB();
    const QByteArray stored = drawingWithLayer(L"Сохраненный");
    storeDrawing(second, stored);
    for (const int position : {first, second}) {
        for (const bool replacing : {false, true}) {
            SCOPED_TRACE(testing::Message() << "position " << position << (replacing ? " replaced" : " stored"));
            ASSERT_TRUE(ctx.setCurrentPosition(position));
            const QByteArray mine = drawingWithLayer(L"Мой");
            writeFile(ctx.PositionDrawingPath, mine);
            const QString before = db.scalar("SELECT coalesce(encode(content, 'hex'), 'none') FROM positions "
                                             "LEFT JOIN positions_files USING (position_id) WHERE position_id = " +
                                             QString::number(position));
            const QString digest = ctx.FileDigest;
            const QString logged = db.scalar("SELECT count(*) FROM audit_log WHERE table_name = 'positions_files'");
            const auto store = [&] {
                return replacing ? ctx.replacePositionDrawing(position, ctx.PositionDrawingPath)
                                 : ctx.storeCurrentPositionDrawing();
            };

            ctx.StoredDrawingLimit = mine.size() - 1;
            HostTranscript out;
            EXPECT_FALSE(store());
            EXPECT_TRUE(out.text().contains(
                QStringLiteral("Чертеж позиции в БД не записан: в нем %1 байт, а одно поле БД вмещает не более %2 байт. "
                               "В БД ничего не изменено, чертеж остался в файле %3.")
                    .arg(QLocale(QLocale::Russian).toString(mine.size()),
                         QLocale(QLocale::Russian).toString(mine.size() - 1),
                         QDir::toNativeSeparators(ctx.PositionDrawingPath))))
                << out.text().toStdString();
            EXPECT_EQ(db.scalar("SELECT coalesce(encode(content, 'hex'), 'none') FROM positions LEFT JOIN positions_files "
                                "USING (position_id) WHERE position_id = " + QString::number(position)),
                      before);
            EXPECT_EQ(db.scalar("SELECT count(*) FROM audit_log WHERE table_name = 'positions_files'"), logged);
            EXPECT_EQ(ctx.FileDigest, digest);
            EXPECT_EQ(readFile(ctx.PositionDrawingPath), mine);

            ctx.StoredDrawingLimit = mine.size();
            EXPECT_TRUE(store());
            EXPECT_EQ(db.scalar("SELECT encode(content, 'hex') FROM positions_files WHERE position_id = " +
                                QString::number(position)),
                      QString::fromLatin1(mine.toHex()));
            ctx.StoredDrawingLimit = kStoredDrawingLimit;
            closeDocument(ctx.PositionDrawingPath);
            ctx.PositionID = -1;
            db.exec("DELETE FROM position_drawing_holds");
            if (position == second)
                db.exec("UPDATE positions_files SET content = decode('" + QString::fromLatin1(stored.toHex()) +
                        "', 'hex') WHERE position_id = " + QString::number(second));
        }
    }
}

// The stored drawing reads back byte for byte whatever its length, in one slice or many, packed by the
// server or not; a position without one, or whose drawing is NULL, has none.
TEST_F(PositionDrawing, TheStoredDrawingReadsBackWhole)
{
    VELKA_REQUIRE_DB();
    QByteArray bytes;
    bool found = true;
    ASSERT_TRUE(readStoredPositionDrawing(ctx.Connection, second, &bytes, &found));
    EXPECT_FALSE(found);
    db.exec(QStringLiteral("INSERT INTO positions_files (position_id, content) VALUES (%1, NULL)").arg(second));
    ASSERT_TRUE(readStoredPositionDrawing(ctx.Connection, second, &bytes, &found));
    EXPECT_FALSE(found);

    QByteArray random(3 * (1 << 20) + 17, Qt::Uninitialized);
    quint32 state = 12345;
    for (char& c : random) {
        state = state * 1664525u + 1013904223u;
        c = char(state >> 24);
    }
    const QByteArray cases[] = {QByteArray(), QByteArray("0\nSECTION\n"), QByteArray(1 << 20, 'a'),
                                QByteArray(5 * (1 << 20) + 3, 'x'), random};
    for (const QByteArray& stored : cases) {
        db.exec(QStringLiteral("DELETE FROM positions_files"));
        storeDrawing(second, stored);
        const int fileId = db.scalar(QStringLiteral("SELECT file_id FROM positions_files")).toInt();
        int readId = -1;
        QString error;
        bytes = "before";
        ASSERT_TRUE(readStoredPositionDrawing(ctx.Connection, second, &bytes, &found, &readId, &error))
            << error.toStdString();
        EXPECT_TRUE(found);
        EXPECT_EQ(readId, fileId);
        EXPECT_EQ(bytes.size(), stored.size());
        EXPECT_TRUE(bytes == stored) << stored.size() << " bytes";
    }
}

TEST_F(PositionDrawing, StoredDrawingIsFetchedAndOpened)
{
    VELKA_REQUIRE_DB();
    storeDrawing(second, drawingWithLayer(L"Стена"));
    ASSERT_TRUE(ctx.setCurrentPosition(first));
    const QString firstPath = ctx.PositionDrawingPath;
    ASSERT_TRUE(ctx.setCurrentPosition(second));
    EXPECT_NE(ctx.FileID, -1);
    // The previous drawing was closed; the stored one is current.
    EXPECT_EQ(findOpenDocument(firstPath), nullptr);
    EXPECT_EQ(ncDocManagerPtr()->documentCount(), 1);
    EXPECT_EQ(currentDocumentFileName(), ctx.PositionDrawingPath);
    EXPECT_EQ(currentLayerName(), QStringLiteral("Стена"));
    EXPECT_EQ(property("position_id"), QString::number(second));

    // Made current again, a working file as it was fetched is replaced
    // without a question, and kept as a numbered copy.
    HostTranscript out;
    const QByteArray fetched = readFile(ctx.PositionDrawingPath);
    ASSERT_TRUE(ctx.setCurrentPosition(second));
    EXPECT_EQ(out.text(), "");
    const QString copy1 = temp.filePath(QStringLiteral("positionID%1.1.dwg").arg(second));
    EXPECT_FALSE(QFile::exists(copy1));  // identical: nothing to keep

    // A working file edited since it was fetched is replaced only when the
    // user takes the stored drawing; it is then kept as the next numbered copy.
    const QString text = QStringLiteral("Чертеж позиции в рабочей папке изменен после сохранения в БД:\n%1\n\n"
                                        "«Сохранить в БД» — открыть чертеж рабочей папки и записать его в БД.\n"
                                        "«Взять из БД» — открыть чертеж из БД; чертеж рабочей папки будет сохранен как %2.\n"
                                        "«Отмена» — ничего не менять.")
                             .arg(ctx.PositionDrawingPath, copy1);
    const auto answer = [&](const QString& button) {
        HostDialogDriver::instance().answerNext([=](QWidget* d) {
            EXPECT_EQ(static_cast<QMessageBox*>(d)->text(), text);
            HostDialogActions::click(d, button);
        });
    };
    writeFile(ctx.PositionDrawingPath, "local edits");
    answer(QStringLiteral("Отмена"));
    out.clear();
    EXPECT_FALSE(ctx.setCurrentPosition(second));
    EXPECT_EQ(out.text(), QStringLiteral("\nТекущая позиция не изменена.\n"));
    EXPECT_EQ(readFile(ctx.PositionDrawingPath), "local edits");
    EXPECT_FALSE(QFile::exists(copy1));

    answer(QStringLiteral("Взять из БД"));
    out.clear();
    ASSERT_TRUE(ctx.setCurrentPosition(second));
    EXPECT_EQ(currentLayerName(), QStringLiteral("Стена"));
    EXPECT_EQ(ncDocManagerPtr()->documentCount(), 1);
    EXPECT_EQ(readFile(copy1), "local edits");
    EXPECT_EQ(readFile(ctx.PositionDrawingPath), fetched);
    EXPECT_EQ(out.text(), QStringLiteral("\nПредыдущий чертеж позиции сохранен как %1\n").arg(copy1));
    EXPECT_EQ(HostDialogDriver::instance().pendingAnswers(), 0);

    // Keeping the working file stores it.
    const QByteArray mine = drawingWithLayer(L"Моя");
    writeFile(ctx.PositionDrawingPath, mine);
    HostDialogDriver::instance().answerNext([](QWidget* d) { HostDialogActions::click(d, QStringLiteral("Сохранить в БД")); });
    ASSERT_TRUE(ctx.setCurrentPosition(second));
    EXPECT_EQ(currentLayerName(), QStringLiteral("Моя"));
    EXPECT_EQ(readFile(ctx.PositionDrawingPath), mine);
    EXPECT_EQ(db.scalar("SELECT encode(content, 'hex') FROM positions_files"), QString::fromLatin1(mine.toHex()));
    EXPECT_EQ(HostDialogDriver::instance().pendingAnswers(), 0);
}

// The stored drawing is fetched only when the working file does not hold it:
// the digest the database keeps beside the drawing tells, whoever stored it.
// A file of the stored length with one byte changed is an edit, and a database
// that keeps no digest yet fetches the drawing as before.
TEST_F(PositionDrawing, AWorkingFileAsStoredOpensWithoutFetchingTheDrawing)
{
    VELKA_REQUIRE_DB();
    const QByteArray wall = drawingWithLayer(L"Стена");
    storeDrawing(second, wall);
    ASSERT_TRUE(ctx.setCurrentPosition(second));
    const QString path = ctx.PositionDrawingPath;
    const auto fetches = [&] {
        StatementCounter counter(ctx.Connection);
        EXPECT_TRUE(ctx.setCurrentPosition(second));
        int n = 0;
        for (const std::string& statement : counter.statements())
            n += statement.find("substring(c.content from") != std::string::npos;
        return n;
    };
    const QString storedDigest = db.scalar("SELECT encode(sha256(content), 'hex') FROM positions_files");

    HostTranscript out;
    EXPECT_EQ(fetches(), 0);
    EXPECT_EQ(out.text(), "");
    EXPECT_EQ(currentLayerName(), QStringLiteral("Стена"));
    EXPECT_EQ(ctx.FileDigest, storedDigest);
    EXPECT_EQ(readFile(path), wall);

    // Another writer's drawing (of any program: the server keeps the digest)
    // replaces the file as fetched, without a question.
    const QByteArray theirs = drawingWithLayer(L"Их");
    db.exec(QStringLiteral("UPDATE positions_files SET content = decode('%1', 'hex')")
                .arg(QString::fromLatin1(theirs.toHex())));
    EXPECT_EQ(fetches(), 1);
    EXPECT_EQ(currentLayerName(), QStringLiteral("Их"));
    EXPECT_EQ(readFile(path), theirs);
    EXPECT_EQ(ctx.FileDigest, db.scalar("SELECT content_digest FROM positions_files"));
    EXPECT_EQ(fetches(), 0);

    QByteArray edited = theirs;
    edited[edited.size() / 2] = char(edited[edited.size() / 2] ^ 1);
    writeFile(path, edited);
    HostDialogDriver::instance().answerNext([](QWidget* d) { HostDialogActions::click(d, QStringLiteral("Отмена")); });
    out.clear();
    EXPECT_FALSE(ctx.setCurrentPosition(second));
    EXPECT_EQ(out.text(), QStringLiteral("\nТекущая позиция не изменена.\n"));
    EXPECT_EQ(readFile(path), edited);
    EXPECT_EQ(HostDialogDriver::instance().pendingAnswers(), 0);

    writeFile(path, theirs);
    db.exec("ALTER TABLE positions_files DROP COLUMN content_digest CASCADE");
    out.clear();
    EXPECT_EQ(fetches(), 1);
    EXPECT_EQ(out.text(), "");
    EXPECT_EQ(currentLayerName(), QStringLiteral("Их"));
    EXPECT_EQ(readFile(path), theirs);
}

// Only the last few replaced working files are kept, each under its own number.
TEST_F(PositionDrawing, ReplacedWorkingFilesAreKeptAsTheLastFiveCopies)
{
    VELKA_REQUIRE_DB();
    storeDrawing(second, drawingWithLayer(L"Стена"));
    const QString path = ctx.positionDrawingPath(second);
    for (int i = 1; i <= 7; ++i) {
        writeFile(path, QByteArray("edits ") + QByteArray::number(i));
        HostDialogDriver::instance().answerNext([](QWidget* d) { HostDialogActions::click(d, QStringLiteral("Взять из БД")); });
        ASSERT_TRUE(ctx.setCurrentPosition(second));
    }
    QStringList expected;
    for (int n = 3; n <= 7; ++n)
        expected << QStringLiteral("positionID%1.%2.dwg").arg(second).arg(n);
    EXPECT_EQ(QDir(temp.path()).entryList({QStringLiteral("positionID%1.*.dwg").arg(second)}, QDir::Files, QDir::Name),
              expected);
    EXPECT_EQ(readFile(temp.filePath(QStringLiteral("positionID%1.7.dwg").arg(second))), "edits 7");
}

TEST_F(PositionDrawing, WorkingCopyIsOpenedWhileNothingIsStored)
{
    VELKA_REQUIRE_DB();
    const QString path = ctx.positionDrawingPath(first);
    const QByteArray work = drawingWithLayer(L"Стена");
    writeFile(path, work);
    HostTranscript out;
    ASSERT_TRUE(ctx.setCurrentPosition(first));
    EXPECT_EQ(ctx.FileID, -1);
    EXPECT_EQ(currentDocumentFileName(), path);
    EXPECT_EQ(currentLayerName(), QStringLiteral("Стена"));
    EXPECT_EQ(property("position_id"), QString::number(first));
    EXPECT_EQ(readFile(path), work);
    EXPECT_EQ(QDir(temp.path()).entryList({QStringLiteral("positionID%1.*.dwg").arg(first)}), QStringList());
    EXPECT_EQ(out.text(), "");
}

// A project removed from its folder leaves its drawings; a new project there
// keeps no drawing of its first position, whose number the old one had too.
TEST_F(PositionDrawing, AnotherProjectsDrawingLeftInTheFolderIsKeptAsideNotOpened)
{
    VELKA_REQUIRE_DB();
    const QString path = ctx.positionDrawingPath(first);
    const QByteArray old = drawingWithLayer(L"Стена");
    writeFile(path, old);
    recordDrawingDigest(path, drawingDigest(old), true);
    const QString kept = temp.filePath(QStringLiteral("positionID%1.1.dwg").arg(first));
    HostTranscript out;
    ASSERT_TRUE(ctx.setCurrentPosition(first));
    EXPECT_EQ(ctx.FileID, -1);
    EXPECT_EQ(currentDocumentFileName(), path);
    EXPECT_EQ(currentLayerName(), "0");
    EXPECT_EQ(readFile(kept), old);
    EXPECT_EQ(recordedDrawingDigest(path), QString());
    EXPECT_EQ(out.text(), QStringLiteral("\nЧертеж %1 взят из базы данных другого проекта: у позиции ID=%2 в базе "
                                         "данных проекта чертежа нет, ей создан новый чертеж\n"
                                         "\nПредыдущий чертеж позиции сохранен как %3\n")
                              .arg(path)
                              .arg(first)
                              .arg(kept));

    // Made current again, the new drawing is the position's own.
    ASSERT_TRUE(ctx.setCurrentPosition(second));
    HostTranscript again;
    ASSERT_TRUE(ctx.setCurrentPosition(first));
    EXPECT_EQ(currentDocumentFileName(), path);
    EXPECT_EQ(again.text().contains(QStringLiteral("другого проекта")), false);
}

TEST_F(PositionDrawing, UnreadableWorkingCopyIsKeptBesideTheNewDrawing)
{
    VELKA_REQUIRE_DB();
    const QString path = ctx.positionDrawingPath(first);
    const QString older = temp.filePath(QStringLiteral("positionID%1.1.dwg").arg(first));
    const QString kept = temp.filePath(QStringLiteral("positionID%1.2.dwg").arg(first));
    writeFile(older, "older copy");
    writeFile(path, "half-written drawing");
    HostTranscript out;
    ASSERT_TRUE(ctx.setCurrentPosition(first));
    EXPECT_EQ(currentDocumentFileName(), path);
    EXPECT_EQ(currentLayerName(), "0");
    EXPECT_EQ(readFile(older), "older copy");
    EXPECT_EQ(readFile(kept), "half-written drawing");
    EXPECT_EQ(out.text(), QStringLiteral("\nПредыдущий чертеж позиции сохранен как %1\n").arg(kept));
}

TEST_F(PositionDrawing, UnreadableStoredDrawingStillMakesThePositionCurrent)
{
    VELKA_REQUIRE_DB();
    storeDrawing(first, "this is not a drawing");
    HostTranscript out;
    ASSERT_TRUE(ctx.setCurrentPosition(first));
    EXPECT_EQ(ctx.PositionID, first);
    EXPECT_EQ(ctx.PositionName, QStringLiteral("Позиция 1"));
    EXPECT_EQ(findOpenDocument(ctx.PositionDrawingPath), nullptr);
    EXPECT_EQ(out.text(), QStringLiteral("\nНе удалось открыть чертеж позиции %1\n").arg(ctx.PositionDrawingPath));
    EXPECT_EQ(db.rows("SELECT convert_from(content, 'UTF8') FROM positions_files"),
              QStringList{"this is not a drawing"});
}

TEST_F(PositionDrawing, NoPositionLeavesTheDrawingOpen)
{
    VELKA_REQUIRE_DB();
    ASSERT_TRUE(ctx.setCurrentPosition(first));
    const QString path = ctx.PositionDrawingPath;
    EXPECT_TRUE(ctx.setCurrentPosition(-1));
    EXPECT_NE(findOpenDocument(path), nullptr);
    EXPECT_EQ(ctx.PositionDrawingPath, path);
}

TEST_F(PositionDrawing, DocumentsAreFoundByTheirExactPath)
{
    VELKA_REQUIRE_DB();
    ASSERT_TRUE(ctx.setCurrentPosition(first));
    const QString path = ctx.PositionDrawingPath;
    EXPECT_EQ(findOpenDocument(path.toUpper()), nullptr);
    EXPECT_EQ(findOpenDocument(QString(path).replace("/positionID", "//positionID")), nullptr);
    EXPECT_FALSE(closeDocument(path + "x"));
    EXPECT_FALSE(saveDocumentAs(path + "x"));
    EXPECT_TRUE(closeDocument(path));
    EXPECT_EQ(ncDocManagerPtr()->documentCount(), 0);
    EXPECT_EQ(currentLayerName(), "");
    EXPECT_EQ(currentDocumentFileName(), "");
}

TEST_F(PositionDrawing, NothingIsStampedWithoutAProject)
{
    VELKA_REQUIRE_DB();
    ASSERT_TRUE(ctx.setCurrentPosition(first));
    NcApDocument* doc = findOpenDocument(ctx.PositionDrawingPath);
    ASSERT_NE(doc, nullptr);
    ProjectContext none;
    EXPECT_FALSE(setDocumentCustomProperty(doc, "position_id", "999", none));
    EXPECT_FALSE(stampProjectProperty(doc, none));
    EXPECT_EQ(documentCustomProperty(doc, "position_id"), QString::number(first));
    EXPECT_TRUE(setDocumentCustomProperty(doc, "position_id", "5", ctx));
    EXPECT_EQ(documentCustomProperty(doc, "position_id"), "5");
}

// Two hosts with folders of their own on one position: the second store over
// the first one's newer drawing is refused until the user replaces it on
// purpose; cancelling leaves the stored drawing as the other host stored it.
TEST_F(PositionDrawing, StoreOverANewerDrawingIsReplacedOnlyOnPurpose)
{
    VELKA_REQUIRE_DB();
    storeDrawing(second, drawingWithLayer(L"Стена"));
    ProjectContext other;
    QTemporaryDir otherTemp;
    pointAt(other, db);
    other.TempDir = otherTemp.path();
    ASSERT_TRUE(other.connectDatabase());
    ASSERT_TRUE(ctx.setCurrentPosition(second));
    // Drawings still meet when holds are not kept (a database not brought up
    // to date): each host here gives its hold up, and forgets it had one,
    // before the other stores. (A host that loses a hold it knows of is
    // read-only from then on.)
    releasePositionDrawingHold(ctx.Connection, second);
    ctx.HeldPositionID = -1;
    const QByteArray theirs = drawingWithLayer(L"Их");
    ASSERT_TRUE(other.setCurrentPosition(second));
    EXPECT_FALSE(other.PositionDrawingReadOnly);
    writeFile(other.PositionDrawingPath, theirs);
    ASSERT_TRUE(other.storeCurrentPositionDrawing());
    releasePositionDrawingHold(other.Connection, second);
    other.HeldPositionID = -1;

    const QByteArray mine = drawingWithLayer(L"Моя");
    writeFile(ctx.PositionDrawingPath, mine);
    QString asked;
    HostDialogDriver::instance().answerNext([&](QWidget* d) {
        asked = static_cast<QMessageBox*>(d)->text();
        HostDialogActions::click(d, QStringLiteral("Отмена"));
    });
    HostTranscript out;
    EXPECT_FALSE(ctx.storeCurrentPositionDrawing());
    EXPECT_TRUE(asked.startsWith(QStringLiteral("Чертеж позиции в БД сохранен после того, как этот чертеж был получен из "
                                                "БД: его сохранил пользователь %1 ").arg(db.srv().user)))
        << asked.toStdString();
    EXPECT_TRUE(out.text().endsWith(QStringLiteral("Чертеж позиции в БД не изменен.\n"))) << out.text().toStdString();
    EXPECT_EQ(db.scalar("SELECT encode(content, 'hex') FROM positions_files"), QString::fromLatin1(theirs.toHex()));

    HostDialogDriver::instance().answerNext([](QWidget* d) { HostDialogActions::click(d, QStringLiteral("Заменить в БД")); });
    EXPECT_TRUE(ctx.storeCurrentPositionDrawing());
    EXPECT_EQ(db.scalar("SELECT encode(content, 'hex') FROM positions_files"), QString::fromLatin1(mine.toHex()));
    // Now the other host's copy is the older one.
    releasePositionDrawingHold(ctx.Connection, second);
    ctx.HeldPositionID = -1;
    writeFile(other.PositionDrawingPath, theirs + "\n");
    HostDialogDriver::instance().answerNext([](QWidget* d) { HostDialogActions::click(d, QStringLiteral("Отмена")); });
    EXPECT_FALSE(other.storeCurrentPositionDrawing());
    EXPECT_EQ(db.scalar("SELECT encode(content, 'hex') FROM positions_files"), QString::fromLatin1(mine.toHex()));

    // Stored as "Чертеж" stores it, sent in pieces while the file is written: the newer drawing is
    // found once they went, and replaced on purpose by the drawing just saved, read back from its file.
    closeDocument(other.PositionDrawingPath);
    ASSERT_TRUE(openDrawingDocument(other.PositionDrawingPath, other));
    HostDialogDriver::instance().answerNext([](QWidget* d) { HostDialogActions::click(d, QStringLiteral("Заменить в БД")); });
    EXPECT_EQ(other.saveAndStoreCurrentPositionDrawing([&](const auto& whileWriting) {
        return saveDocumentAs(other.PositionDrawingPath, other, whileWriting);
    }),
              ProjectContext::SavedDrawingStore::Stored);
    const QByteArray saved = readFile(other.PositionDrawingPath);
    EXPECT_EQ(db.scalar("SELECT encode(content, 'hex') FROM positions_files"), QString::fromLatin1(saved.toHex()));
    EXPECT_EQ(other.FileDigest, drawingDigest(saved));
    EXPECT_EQ(HostDialogDriver::instance().pendingAnswers(), 0);
    closeDocument(other.PositionDrawingPath);
}

// A replace writes the file's drawing over the stored one, or stores it as
// the position's first when none is stored, whether the database takes it in
// pieces or is one made before positions_files_store; the context then knows
// the stored row and its digest. A replace that stores nothing (here a
// trigger skips the first drawing, as the one another host stored meanwhile
// would stop it) says so and is not taken for done.
TEST_F(PositionDrawing, AReplaceStoresThePositionsFirstDrawingOrSaysItStoredNothing)
{
    VELKA_REQUIRE_DB();
    const QString file = temp.filePath("replacing.dwg");
    writeFile(file, drawingWithLayer(L"Заменяющий"));
    const QString replacing = QString::fromLatin1(readFile(file).toHex());
    for (const bool inPieces : {true, false}) {
        SCOPED_TRACE(inPieces ? "in pieces" : "before the pieces");
        if (!inPieces)
            db.exec("DROP VIEW positions_files_store");
        db.exec("DELETE FROM positions_files");
        storeDrawing(second, drawingWithLayer(L"Сохраненный"));
        for (const int position : {first, second}) {
            ctx.PositionID = position;
            HostTranscript out;
            ASSERT_TRUE(ctx.replacePositionDrawing(position, file)) << out.text().toStdString();
            const QString where = QStringLiteral(" FROM positions_files WHERE position_id = %1").arg(position);
            EXPECT_EQ(db.scalar("SELECT count(*)" + where), "1");
            EXPECT_EQ(db.scalar("SELECT encode(content, 'hex')" + where), replacing);
            EXPECT_EQ(db.scalar("SELECT file_id" + where), QString::number(ctx.FileID));
            EXPECT_EQ(ctx.FileDigest, db.scalar("SELECT content_digest" + where));
        }

        db.exec(QStringLiteral("DELETE FROM positions_files WHERE position_id = %1").arg(first));
        db.exec("CREATE FUNCTION skip() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN RETURN NULL; END $$");
        db.exec("CREATE TRIGGER a_skip BEFORE INSERT ON positions_files FOR EACH ROW EXECUTE FUNCTION skip()");
        ctx.PositionID = first;
        ctx.FileID = -1;
        HostTranscript out;
        EXPECT_FALSE(ctx.replacePositionDrawing(first, file));
        EXPECT_TRUE(out.text().startsWith(QStringLiteral("\nЧертеж позиции в БД не заменен: в это время его сохранил ")))
            << out.text().toStdString();
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM positions_files WHERE position_id = %1").arg(first)), "0");
        EXPECT_EQ(ctx.FileID, -1);
        db.exec("DROP FUNCTION skip() CASCADE");
    }
    ctx.PositionID = -1;
}

// A store the server refuses while the drawing goes in, or whose session ends
// then, leaves the stored drawing, its digest and the audit as they were: the
// refusal is said in the server's words alone (not where in the store it came
// from), the lost connection in the module's, with the file the drawing stays
// in. (The session's end comes last.)
TEST_F(PositionDrawing, AStoreCutShortWhileTheDrawingGoesInLeavesTheStoredOne)
{
    VELKA_REQUIRE_DB();
    const QByteArray stored = drawingWithLayer(L"Сохраненный");
    storeDrawing(second, stored);
    ASSERT_TRUE(ctx.setCurrentPosition(second));
    struct Case
    {
        const char* name;
        const char* act;   // what the server does once the drawing is in
        const char* told;
        bool lost;
    };
    const Case cases[] = {
        {"refused", "RAISE EXCEPTION 'чертеж не принят сервером';", "чертеж не принят сервером", false},
        {"the session ended", "PERFORM pg_terminate_backend(pg_backend_pid()); PERFORM pg_sleep(10);",
         "\nСоединение с сервером базы данных потеряно: ", true},
    };
    const QString where = QStringLiteral(" FROM positions_files WHERE position_id = %1").arg(second);
    const auto logged = [&] { return db.scalar("SELECT count(*) FROM audit_log WHERE table_name = 'positions_files'"); };
    const auto cutShort = [&](const QString& act) {
        db.exec(QStringLiteral("CREATE OR REPLACE FUNCTION public.cut_short() RETURNS trigger LANGUAGE plpgsql AS "
                               "$$ BEGIN %1 RETURN NEW; END $$").arg(act));
    };
    cutShort(QString());
    db.exec("CREATE TRIGGER cut_short BEFORE UPDATE ON positions_files FOR EACH ROW EXECUTE FUNCTION public.cut_short()");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cutShort(QString::fromUtf8(c.act));
        writeFile(ctx.PositionDrawingPath, drawingWithLayer(L"Мой"));
        const QString digest = ctx.FileDigest;
        const QString before = logged();
        HostTranscript out;
        EXPECT_FALSE(ctx.storeCurrentPositionDrawing());
        EXPECT_TRUE(out.text().startsWith(QLatin1Char('\n'))) << out.text().toStdString();
        EXPECT_TRUE(out.text().contains(QString::fromUtf8(c.told))) << out.text().toStdString();
        EXPECT_EQ(out.text().contains(ctx.PositionDrawingPath), c.lost) << out.text().toStdString();
        for (const char* inner : {"FATAL", "CONTEXT", "positions_files_store"})
            EXPECT_FALSE(out.text().contains(QLatin1String(inner))) << out.text().toStdString();
        EXPECT_EQ(db.scalar("SELECT encode(content, 'hex')" + where), QString::fromLatin1(stored.toHex()));
        EXPECT_EQ(db.scalar("SELECT content_digest" + where), drawingDigest(stored));
        EXPECT_EQ(ctx.FileDigest, digest);
        EXPECT_EQ(logged(), before);
    }
    db.exec("DROP TRIGGER cut_short ON positions_files; DROP FUNCTION public.cut_short()");
}

// A hold lost while the drawing is open, its row removed by the administrator
// or the drawing taken over by another host: the store is refused and said so,
// the stored drawing stays as it was, the working file keeps the user's
// drawing, and the drawing is read-only from then on.
TEST_F(PositionDrawing, AStoreAfterTheHoldWasLostWritesNothing)
{
    VELKA_REQUIRE_DB();
    const QByteArray stored = drawingWithLayer(L"Сохраненный");
    storeDrawing(second, stored);
    struct Case
    {
        const char* loss;
        const char* told;
    };
    const Case cases[] = {
        {"removed", "Чертеж позиции больше не удерживается этой программой: удержание было снято в БД "
                    "(администратором или владельцем проекта, или пока соединение с БД прерывалось)."},
        {"taken over", "Чертеж позиции больше не удерживается этой программой: его забрал пользователь "},
    };
    for (const Case& c : cases) {
        ProjectContext other;
        pointAt(other, db);
        ASSERT_TRUE(other.connectDatabase());
        ASSERT_TRUE(ctx.setCurrentPosition(second)) << c.loss;
        ASSERT_EQ(ctx.HeldPositionID, second) << c.loss;
        ASSERT_FALSE(ctx.PositionDrawingReadOnly) << c.loss;
        if (QLatin1String(c.loss) == QLatin1String("removed"))
            db.exec("DELETE FROM position_drawing_holds");
        else
            ASSERT_EQ(takePositionDrawingHold(other.Connection, second, nullptr, nullptr, nullptr, true),
                      DrawingHold::Held);
        const QByteArray mine = drawingWithLayer(L"Мой");
        writeFile(ctx.PositionDrawingPath, mine);

        HostTranscript out;
        EXPECT_FALSE(ctx.storeCurrentPositionDrawing()) << c.loss;
        EXPECT_TRUE(out.text().contains(QString::fromUtf8(c.told))) << out.text().toStdString();
        EXPECT_TRUE(out.text().endsWith(QStringLiteral("Чертеж позиции в БД не обновлен: эта программа его больше не удерживает.\n"))) << out.text().toStdString();
        EXPECT_FALSE(out.text().contains(QStringLiteral("записан в БД"))) << out.text().toStdString();
        EXPECT_EQ(db.scalar("SELECT encode(content, 'hex') FROM positions_files"), QString::fromLatin1(stored.toHex()))
            << c.loss;
        EXPECT_EQ(readFile(ctx.PositionDrawingPath), mine) << c.loss;
        EXPECT_TRUE(ctx.PositionDrawingReadOnly) << c.loss;
        EXPECT_EQ(ctx.HeldPositionID, -1) << c.loss;
        // Asked again, it is refused again without writing.
        EXPECT_FALSE(ctx.storeCurrentPositionDrawing()) << c.loss;
        EXPECT_EQ(db.scalar("SELECT encode(content, 'hex') FROM positions_files"), QString::fromLatin1(stored.toHex()))
            << c.loss;
        // The next round opens the stored drawing again, as it stands.
        closeDocument(ctx.PositionDrawingPath);
        writeFile(ctx.PositionDrawingPath, stored);
        ctx.PositionID = -1;
        db.exec("DELETE FROM position_drawing_holds");
    }
}

// The password from the password file, as the module keeps it: a hold lost
// with its session (ended by the server, or a cut network) while another host
// took the drawing is told at the next question, and the drawing turns
// read-only, as with a password typed at the load.
TEST_F(PositionDrawing, AHoldLostWithItsSessionIsToldWhateverGaveThePassword)
{
    VELKA_REQUIRE_DB();
    QFile passFile(temp.filePath("pgpass"));
    ASSERT_TRUE(passFile.open(QIODevice::WriteOnly));
    passFile.write(QStringLiteral("%1:%2:*:%3:%4\n").arg(db.srv().host, db.srv().port, db.srv().user, db.srv().password).toUtf8());
    passFile.close();
    passFile.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    ScopedPassFile pointed(passFile.fileName());
    for (const bool typed : {true, false}) {
        SCOPED_TRACE(typed ? "typed" : "from the password file");
        ProjectContext mine;
        pointAt(mine, db);
        mine.TempDir = temp.path();
        if (!typed)
            mine.SQLPass.clear();
        ASSERT_TRUE(mine.connectDatabase());
        ASSERT_TRUE(mine.setCurrentPosition(second));
        ASSERT_EQ(mine.HeldPositionID, second);

        db.exec(QStringLiteral("SELECT pg_terminate_backend(%1)").arg(PQbackendPID(mine.Connection)));
        ASSERT_EQ(takePositionDrawingHold(ctx.Connection, second, nullptr, nullptr, nullptr, true), DrawingHold::Held);

        HostTranscript out;
        EXPECT_FALSE(mine.drawingMayWriteDatabase());
        EXPECT_TRUE(out.text().contains(QStringLiteral("Чертеж позиции больше не удерживается этой программой: его забрал")))
            << out.text().toStdString();
        EXPECT_TRUE(mine.PositionDrawingReadOnly);
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT backend_pid FROM position_drawing_holds WHERE position_id = %1").arg(second)),
                  QString::number(PQbackendPID(ctx.Connection)));
        releasePositionDrawingHold(ctx.Connection, second);
        closeDocument(mine.PositionDrawingPath);
    }
}

// Read-only and a hold taken are told where they stay: a message box over
// the main window that work goes on beside, and a mark in the window's title
// for as long as the drawing is read-only.
TEST_F(PositionDrawing, ReadOnlyAndATakenHoldAreShownWhereTheyStay)
{
    VELKA_REQUIRE_DB();
    QWidget window;
    hostSetMainWindow(&window);
    struct Cleared
    {
        ~Cleared() { hostSetMainWindow(nullptr); }
    } cleared;
    ProjectContext other;
    pointAt(other, db);
    ASSERT_TRUE(other.connectDatabase());
    ASSERT_EQ(takePositionDrawingHold(other.Connection, second), DrawingHold::Held);

    ctx.ProjectName = QStringLiteral("Проект");
    ASSERT_TRUE(ctx.setCurrentPosition(second));
    ASSERT_TRUE(ctx.PositionDrawingReadOnly);
    EXPECT_TRUE(shownReadOnlyNotice().startsWith(
        QStringLiteral("Чертеж позиции открыт только для чтения: его редактирует пользователь %1").arg(db.srv().user)))
        << shownReadOnlyNotice().toStdString();
    EXPECT_TRUE(window.property("moduleContext").toString().endsWith(QStringLiteral("[чертеж только для чтения]")))
        << window.property("moduleContext").toString().toStdString();
    // The box leaves work going on: nothing modal.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    // A drawing held here and taken over: told the same way.
    ASSERT_TRUE(ctx.setCurrentPosition(first));
    ASSERT_FALSE(ctx.PositionDrawingReadOnly);
    EXPECT_FALSE(window.property("moduleContext").toString().contains(QStringLiteral("только для чтения")));
    ASSERT_EQ(takePositionDrawingHold(other.Connection, first, nullptr, nullptr, nullptr, true), DrawingHold::Held);
    HostTranscript out;
    EXPECT_FALSE(ctx.drawingMayWriteDatabase());
    EXPECT_TRUE(shownReadOnlyNotice().startsWith(QStringLiteral("Чертеж позиции больше не удерживается этой программой: "
                                                                "его забрал")))
        << shownReadOnlyNotice().toStdString();
    EXPECT_TRUE(window.property("moduleContext").toString().endsWith(QStringLiteral("[чертеж только для чтения]")));
    closeDocument(ctx.PositionDrawingPath);
}
