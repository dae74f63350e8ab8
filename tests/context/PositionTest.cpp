/*
 * Runs a ProjectContext through switching the current position and through storing, fetching and
 * exporting its drawing, checking the database rows, the files on disk and the messages printed to
 * the host. Switching to a position reads its names, restarts the element numbering after the
 * highest number found and leaves the position's drawing open in the host's document manager. The
 * database tests use PositionFixture, which builds a project tree and connects the context before
 * the test body runs. The other tests cover the number parsing and a context with no connection.
 */
#include "ContextFixture.h"
#include "core/PositionDocuments.h"
#include "support/HostTranscript.h"

#include "nrxdbgate/NcApDocManager.h"
#include "support/NoConnectionText.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A connected context on a fresh project database with two positions, its
// drawings in a temporary folder.
struct PositionFixture : ::testing::Test
{
    TestDatabase db;
    QStringList ids;
    ProjectContext ctx;
    QTemporaryDir temp;
    // Both stay -1 when no test database is available.
    int first = -1, second = -1;

    void SetUp() override
    {
        // Leaving early keeps ctx unconnected, so every test on this fixture has to start with
        // VELKA_REQUIRE_DB() before it touches db or ctx.
        if (!TestDatabase::available())
            return;
        // The ids come back in tree order: index 0 is the project, 3 and 4 are the two positions.
        ids = buildProjectTree(db);
        first = ids[3].toInt();
        second = ids[4].toInt();
        pointAt(ctx, db);
        // Drawing paths are built from TempDir, so it is set before a test makes a position
        // current.
        ctx.TempDir = temp.path();
        ASSERT_TRUE(ctx.connectDatabase());
    }
    // The document manager outlives the fixture, so a drawing left open would still count as open
    // in the next test. This runs before temp is destroyed and its folder removed.
    void TearDown() override { ncDocManagerPtr()->closeAllDocuments(); }

    // The names are pasted between single quotes as they are, so a name passed here must not
    // contain a quote.
    void addElements(const char* table, int position, const QStringList& names)
    {
        for (const QString& name : names)
            db.exec(QStringLiteral("INSERT INTO %1 (element_name, position_id) VALUES ('%2', %3)")
                        .arg(QLatin1String(table), name, QString::number(position)));
    }

    // A file that can't be opened gives an empty array, the same as an empty file, so compare the
    // result with content that isn't empty.
    QByteArray fileBytes(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

} // namespace

TEST(MaxElementNumber, FirstRunOfDigitsOfEachName)
{
    struct Case { QStringList names; int expected; };
    // Without digits the result is 99, which makes the next number 100. Just the first run in a
    // name counts, so "ДМ.12-3" gives 12, not 3. A run too large for a 32-bit int counts as 0 but
    // still as a number found: "2147483648" with "X" gives 0, not 99.
    const Case cases[] = {
        {{}, 99},
        {{"X", "Y"}, 99},
        {{QStringLiteral("ДМ.7"), QStringLiteral("ДМ.103"), "X"}, 103},
        {{QStringLiteral("ДМ.12-3")}, 12},
        {{"A5", "B0042"}, 42},
        {{"N99999999999999999999"}, 0},
        {{"2"}, 2},
        // 32 bits exactly and one beyond; leading zeros; a sign is no digit.
        {{"2147483647"}, 2147483647},
        {{"2147483648", "X"}, 0},
        {{"N0000000000000000000007"}, 7},
        {{"a-5"}, 5},
        // Digits of other scripts are not numbers of the name.
        {{QStringLiteral("ДМ.٣"), QStringLiteral("Ｘ１２")}, 99},
    };
    for (const Case& c : cases)
        EXPECT_EQ(maxElementNumber(c.names), c.expected) << c.names.join(',').toStdString();
}

TEST_F(PositionFixture, NumberingRestartsFromThePositionsNames)
{
    VELKA_REQUIRE_DB();
    addElements("dm_elements", first, {QStringLiteral("ДМ.7"), QStringLiteral("ДМ.103"), "X"});
    // A name of the other position. If the query were not limited to one position, the DM counter
    // below would be 501 instead of 104.
    addElements("dm_elements", second, {QStringLiteral("ДМ.500")});
    addElements("tss_elements", first, {QStringLiteral("ТСС.4")});
    // Hand-made settings with no elements behind them; the switch has to leave them as they are.
    ctx.enumerator(ProjectContext::IGS) = EnumeratorSettings(QStringLiteral("СКВ-"), 17, 2);

    EXPECT_TRUE(ctx.setCurrentPosition(first));
    EXPECT_EQ(ctx.PositionID, first);
    EXPECT_EQ(ctx.PositionName, QStringLiteral("Позиция 1"));
    EXPECT_EQ(ctx.SubobjectName, QStringLiteral("Подобъект"));
    EXPECT_EQ(ctx.ObjectName, QStringLiteral("Объект"));
    EXPECT_EQ(ctx.ProjectName, QStringLiteral("Проект"));
    EXPECT_EQ(ctx.ProjectID, ids[0].toInt());
    EXPECT_EQ(ctx.PositionDrawingPath, temp.path() + QStringLiteral("/positionID%1.dwg").arg(first));
    // The highest DM name is 103, so numbering goes on at 104. TS has no names and starts at 99 +
    // 1 = 100.
    EXPECT_EQ(ctx.enumerator(ProjectContext::DM), EnumeratorSettings(QStringLiteral("ДМ."), 104, 3));
    EXPECT_EQ(ctx.enumerator(ProjectContext::TS), EnumeratorSettings(QStringLiteral("ТС."), 100, 3));
    const EnumeratorSettings tss = ctx.enumerator(ProjectContext::TSS);
    EXPECT_EQ(tss.counter, 5);
    // Cyrillic letters only: the list's search for "ТСС" finds the names.
    EXPECT_EQ(tss.prefix, QStringLiteral("ТСС."));
    // U+0421 is the Cyrillic letter that looks just like a Latin C, so a mixed-up prefix would not
    // be visible in the source.
    EXPECT_EQ(tss.prefix.at(1), QChar(0x0421));
    EXPECT_EQ(ctx.enumerator(ProjectContext::RP).prefix, "RP.");
    EXPECT_EQ(ctx.enumerator(ProjectContext::GGS).prefix, QStringLiteral("ГГС."));
    EXPECT_EQ(ctx.tsgEnumerator(), EnumeratorSettings(QStringLiteral("ТСГ."), 100, 3));
    EXPECT_EQ(ctx.enumerator(ProjectContext::IGS), EnumeratorSettings(QStringLiteral("СКВ-"), 17, 2));

    EXPECT_TRUE(ctx.setCurrentPosition(second));
    // The counters are worked out anew, not carried over: DM goes from 104 to 501, and TSS falls
    // from 5 back to 100 because this position has no such names.
    EXPECT_EQ(ctx.enumerator(ProjectContext::DM).counter, 501);
    EXPECT_EQ(ctx.enumerator(ProjectContext::TSS).counter, 100);
}

TEST_F(PositionFixture, UnknownPositionKeepsTheCurrentOne)
{
    VELKA_REQUIRE_DB();
    ASSERT_TRUE(ctx.setCurrentPosition(first));
    const QString path = ctx.PositionDrawingPath;
    // Created after the successful switch, so the exact comparison below sees just the message of
    // the refused one.
    HostTranscript out;
    EXPECT_FALSE(ctx.setCurrentPosition(987654));
    EXPECT_EQ(ctx.PositionID, first);
    EXPECT_EQ(ctx.PositionDrawingPath, path);
    // Said, and the drawing of the current position stays open.
    EXPECT_EQ(out.text(), QStringLiteral("\nПозиция ID=987654 не найдена в базе данных проекта\n"));
    EXPECT_NE(findOpenDocument(path), nullptr);

    // A position has one stored drawing: the database refuses a second one.
    db.exec(QStringLiteral("INSERT INTO positions_files (position_id, content) VALUES (%1, 'a')").arg(second));
    // Run through libpq directly because the test needs the result object to read the error code,
    // and then has to free it with PQclear.
    PGresult* refused = PQexec(db.conn(), QStringLiteral("INSERT INTO positions_files (position_id, content) "
                                                         "VALUES (%1, 'b')").arg(second).toUtf8().constData());
    // 23505 is PostgreSQL's code for a unique violation, so a failure for another reason would not
    // pass.
    EXPECT_STREQ(PQresultErrorField(refused, PG_DIAG_SQLSTATE), "23505");
    PQclear(refused);
}

TEST_F(PositionFixture, RefusedQueryKeepsPositionAndNumbering)
{
    VELKA_REQUIRE_DB();
    addElements("dm_elements", first, {QStringLiteral("ДМ.7")});
    ASSERT_TRUE(ctx.setCurrentPosition(first));
    const EnumeratorSettings dm = ctx.enumerator(ProjectContext::DM);
    // The position itself still exists, but a query on its stored drawing now fails. This
    // separates a failed query from an unknown id.
    db.exec("ALTER TABLE positions_files RENAME TO positions_files_old");
    // Would move the DM counter to 901 if the numbering were changed before the switch is known to
    // succeed.
    addElements("dm_elements", second, {QStringLiteral("ДМ.900")});
    HostTranscript out;
    EXPECT_FALSE(ctx.setCurrentPosition(second));
    EXPECT_EQ(ctx.PositionID, first);
    EXPECT_EQ(ctx.enumerator(ProjectContext::DM), dm);
    // Just the start is compared; the text after the colon is left open and printed if the check
    // fails.
    EXPECT_TRUE(out.text().startsWith(QStringLiteral("\nПозиция ID=%1 не сделана текущей: ").arg(second)))
        << out.text().toStdString();
    EXPECT_NE(findOpenDocument(ctx.PositionDrawingPath), nullptr);
}

TEST_F(PositionFixture, NoPositionReadsTheProjectAgain)
{
    VELKA_REQUIRE_DB();
    ASSERT_TRUE(ctx.setCurrentPosition(first));
    const QString path = ctx.PositionDrawingPath;
    // Wiped by hand, so the values checked below must have been read from the database again.
    ctx.ProjectID = -1;
    ctx.ProjectName.clear();
    // -1 stands for no position and counts as success as long as a project is found.
    EXPECT_TRUE(ctx.setCurrentPosition(-1));
    EXPECT_EQ(ctx.PositionID, -1);
    EXPECT_EQ(ctx.ObjectID, -1);
    EXPECT_EQ(ctx.SubobjectID, -1);
    EXPECT_EQ(ctx.PositionName, "");
    EXPECT_EQ(ctx.ProjectID, ids[0].toInt());
    EXPECT_EQ(ctx.ProjectName, QStringLiteral("Проект"));
    // The path is not cleared along with the position; it still names the last drawing.
    EXPECT_EQ(ctx.PositionDrawingPath, path);
}

TEST_F(PositionFixture, EmptyProjectsTableLeavesNoProject)
{
    VELKA_REQUIRE_DB();
    // A second database that gets no project tree, since the fixture's own one already holds a
    // project.
    TestDatabase empty;
    ProjectContext bare;
    pointAt(bare, empty);
    bare.TempDir = temp.path();
    ASSERT_TRUE(bare.connectDatabase());
    EXPECT_FALSE(bare.setCurrentPosition(-1));
    EXPECT_EQ(bare.ProjectID, -1);
    EXPECT_FALSE(bare.setCurrentPosition(5));  // no such position
    EXPECT_EQ(bare.ProjectID, -1);
}

TEST(Position, WithoutAConnectionTheIdIsTakenAsItIs)
{
    // There is no fixture here to close documents, and the count of 0 below needs a clean start.
    ncDocManagerPtr()->closeAllDocuments();
    ProjectContext ctx;
    QTemporaryDir temp;
    ctx.TempDir = temp.path();
    EXPECT_TRUE(ctx.setCurrentPosition(42));
    EXPECT_EQ(ctx.PositionID, 42);
    EXPECT_EQ(ctx.PositionDrawingPath, temp.path() + "/positionID42.dwg");
    EXPECT_EQ(ctx.enumerator(ProjectContext::DM), ctx.DefaultEnumerators[ProjectContext::DM]);
    EXPECT_EQ(ncDocManagerPtr()->documentCount(), 0);  // nothing opened without the database
    HostTranscript out;
    EXPECT_FALSE(ctx.storeCurrentPositionDrawing());
    // The file "x" was never created, yet the message is about the connection, so that is checked
    // before the file is read.
    EXPECT_FALSE(ctx.replacePositionDrawing(42, temp.filePath("x")));
    EXPECT_EQ(withoutNoConnectionAdvice(out.text()), QStringLiteral("\nНе установлено соединение с базой данных\n"
                                         "\nНе установлено соединение с базой данных\n"));
}

TEST(Position, EmptyTemporaryFolderFallsBackToTheUsersTemporaryArea)
{
    ProjectContext ctx;
    ctx.SQLHost = "db.example";
    ctx.SQLPort = "5432";
    ctx.SQLDatabase = "doroga";
    const QString folder = fallbackDrawingFolder("db.example", "5432", "doroga");
    EXPECT_EQ(ctx.drawingFolder(), folder);
    EXPECT_TRUE(ctx.positionDrawingPath(3).startsWith(folder + "/positionID3.dwg"));
    EXPECT_TRUE(QFileInfo(folder).isAbsolute());
    // Another project database has a folder of its own: two projects opened
    // without a temporary folder never share a position's drawing file.
    const QString others[] = {fallbackDrawingFolder("db.example", "5432", "most"),
                              fallbackDrawingFolder("db.example", "5433", "doroga"),
                              fallbackDrawingFolder("other", "5432", "doroga")};
    // Each of these differs from the first in one part: database, port or host. All the folders
    // sit side by side under one parent.
    for (const QString& other : others) {
        EXPECT_NE(other, folder);
        EXPECT_EQ(QFileInfo(other).absolutePath(), QFileInfo(folder).absolutePath());
    }
    // A database name is one folder name, whatever it holds.
    EXPECT_EQ(QFileInfo(fallbackDrawingFolder("h", "1", "../a/b:c")).absolutePath(), QFileInfo(folder).absolutePath());
}

TEST_F(PositionFixture, StoreInsertsThenUpdatesAndFetchWritesTheBytes)
{
    VELKA_REQUIRE_DB();
    ASSERT_TRUE(ctx.setCurrentPosition(first));
    EXPECT_EQ(ctx.FileID, -1);
    // Holds a zero byte and 0xff, so content handled as a C string or as UTF-8 text would come
    // back damaged. The length is taken from sizeof, less the closing zero, because strlen would
    // stop at the embedded one.
    static const char bytes[] = "0\r\nSECTION\r\n\x00\xff binary \xd0\x94";
    const QByteArray drawing(bytes, int(sizeof bytes) - 1);
    {
        // The inner block closes the file, which flushes the bytes to disk before the store reads
        // them.
        QFile f(ctx.PositionDrawingPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(drawing);
    }
    ASSERT_TRUE(ctx.storeCurrentPositionDrawing());
    EXPECT_NE(ctx.FileID, -1);
    EXPECT_EQ(db.scalar("SELECT count(*) FROM positions_files"), "1");
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT file_id FROM positions_files WHERE position_id = %1").arg(first)),
              QString::number(ctx.FileID));

    const QByteArray changed = drawing + "more";
    {
        QFile f(ctx.PositionDrawingPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(changed);
    }
    // The position already has a row, so this store must update it; the count stays at 1.
    ASSERT_TRUE(ctx.storeCurrentPositionDrawing());
    EXPECT_EQ(db.scalar("SELECT count(*) FROM positions_files"), "1");
    // Removed so that the bytes compared below can only have been written by the fetch.
    QFile::remove(ctx.PositionDrawingPath);
    ASSERT_TRUE(ctx.fetchPositionDrawing(first));
    EXPECT_EQ(fileBytes(ctx.PositionDrawingPath), changed);

    // Stores and fetches leave no copy of the drawing behind.
    EXPECT_EQ(QDir(temp.path()).entryList({QStringLiteral("positionID%1.dwg.*").arg(first)}), QStringList());

    // Replacing from another file.
    const QString other = temp.filePath("other.dwg");
    {
        QFile f(other);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("other");
    }
    ASSERT_TRUE(ctx.replacePositionDrawing(first, other));
    // The content is stored as bytes, and convert_from turns it into text for comparison. No WHERE
    // is needed with a single row.
    EXPECT_EQ(db.scalar("SELECT convert_from(content, 'UTF8') FROM positions_files"), "other");
}

TEST_F(PositionFixture, StoreReportsWhatFails)
{
    VELKA_REQUIRE_DB();
    ASSERT_TRUE(ctx.setCurrentPosition(first));
    HostTranscript out;
    QFile::remove(ctx.PositionDrawingPath);
    EXPECT_FALSE(ctx.storeCurrentPositionDrawing());
    EXPECT_EQ(out.text(), QStringLiteral("\n Не удается прочитать файл %1").arg(ctx.PositionDrawingPath));

    {
        QFile f(ctx.PositionDrawingPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    db.exec("CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS "
            "$$ BEGIN RAISE EXCEPTION 'хранение запрещено'; END $$");
    // The trigger raises an error on insert and on update, so the drawing can be read from disk
    // but the database rejects it.
    db.exec("CREATE TRIGGER refuse BEFORE INSERT OR UPDATE ON positions_files FOR EACH ROW EXECUTE FUNCTION refuse()");
    // Drops the message about the unreadable file, so the next check sees what the second attempt
    // printed.
    out.clear();
    EXPECT_FALSE(ctx.storeCurrentPositionDrawing());
    // No row was written, so there must be no file id either.
    EXPECT_EQ(ctx.FileID, -1);
    EXPECT_TRUE(out.text().contains(QStringLiteral("хранение запрещено"))) << out.text().toStdString();
}

TEST_F(PositionFixture, FetchWithoutAStoredDrawingWritesNothing)
{
    VELKA_REQUIRE_DB();
    const QString path = ctx.positionDrawingPath(first);
    EXPECT_FALSE(ctx.fetchPositionDrawing(first));
    EXPECT_FALSE(QFile::exists(path));
    // A marker value: a failed export must leave the caller's path untouched.
    QString out = "unchanged";
    EXPECT_FALSE(ctx.exportPositionDrawingFile(first, out));
    EXPECT_EQ(out, "unchanged");
}

TEST_F(PositionFixture, ExportNameLosesForbiddenCharacters)
{
    VELKA_REQUIRE_DB();
    db.exec(QStringLiteral("INSERT INTO positions_files (position_id, content) VALUES (%1, 'drawing')").arg(second));
    // After the C++ and SQL escapes the name is A/B:C<>\"'?*|,=Д, where the doubled quote stands
    // for one. Dropping the punctuation leaves ABCД, and the position id in front keeps equal
    // names apart.
    db.exec(QStringLiteral("UPDATE positions SET position = 'A/B:C<>\\\"''?*|,=Д' WHERE position_id = %1").arg(second));
    QString path;
    // The position was never made current; the export works from the id alone.
    ASSERT_TRUE(ctx.exportPositionDrawingFile(second, path));
    EXPECT_EQ(path, temp.path() + QStringLiteral("/ID%1_ABCД.dwg").arg(second));
    EXPECT_EQ(fileBytes(path), QByteArray("drawing"));
}
