#include "nrxdbgate/NrxDbGate.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

NcDbObjectId appendLine(NcDbDatabase& db)
{
    NcDbBlockTableRecord* ms = nullptr;
    EXPECT_EQ(ncdbOpenNcDbObject(ms, db.modelSpaceId(), NcDb::kForWrite), Nc::eOk);
    NcDbObjectId id;
    auto* line = new NcDbLine(NcGePoint3d(0, 0, 0), NcGePoint3d(1, 1, 0));
    EXPECT_EQ(ms->appendNcDbEntity(id, line), Nc::eOk);
    line->close();
    ms->close();
    return id;
}

// A drawing of several megabytes saved to the path: a text at each of `count` points.
void saveDrawingOfTexts(const QString& path, int count)
{
    NcDbDatabase made;
    NcDbBlockTableRecord* ms = nullptr;
    ASSERT_EQ(ncdbOpenNcDbObject(ms, made.modelSpaceId(), NcDb::kForWrite), Nc::eOk);
    for (int i = 0; i < count; ++i) {
        auto* text = new NcDbText(NcGePoint3d(i * 2.5, i * 0.5, 0), std::to_wstring(i).c_str(), 0.6);
        ms->appendNcDbEntity(text);
        text->close();
    }
    ms->close();
    ASSERT_EQ(made.saveAs(path.toStdWString().c_str()), Nc::eOk);
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

} // namespace

// The modified flag: set by what changes the drawing, cleared by reading and saving.
TEST(DrawingFileState, EditsMarkTheDrawingModified)
{
    QTemporaryDir dir;
    const std::wstring path = dir.filePath("a.dxf").toStdWString();
    NcDbDatabase db;
    EXPECT_FALSE(db.isModified());
    const NcDbObjectId line = appendLine(db);
    EXPECT_TRUE(db.isModified());
    ASSERT_EQ(db.saveAs(path.c_str()), Nc::eOk);
    EXPECT_FALSE(db.isModified());

    NcDbLine* opened = nullptr;
    ASSERT_EQ(ncdbOpenNcDbObject(opened, line, NcDb::kForRead), Nc::eOk);
    opened->close();
    EXPECT_FALSE(db.isModified()) << "a read open changes nothing";

    // The module's stamps in the summary information are written again on every
    // open: no edit of the user's.
    NcDbDatabaseSummaryInfo* info = nullptr;
    ASSERT_EQ(ncdbGetSummaryInfo(&db, info), Nc::eOk);
    info->addCustomSummaryInfo(L"position_id", L"7");
    ncdbPutSummaryInfo(info, &db);
    info->release();
    EXPECT_FALSE(db.isModified());

    NcDbDatabase again(false, true);
    ASSERT_EQ(again.readDwgFile(path.c_str()), Nc::eOk);
    EXPECT_FALSE(again.isModified());
    again.setTilemode(0);
    EXPECT_TRUE(again.isModified());
}

// A drawing file changed by another program after the drawing was read is not
// written over: the save is refused with a message and the file stays as it is;
// saving under another name works.
TEST(DrawingFileState, FileChangedOnDiskIsNotOverwritten)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.dxf"), other = dir.filePath("b.dxf");
    {
        NcDbDatabase made;
        ASSERT_EQ(made.saveAs(path.toStdWString().c_str()), Nc::eOk);
    }
    NcDbDatabase db(false, true);
    ASSERT_EQ(db.readDwgFile(path.toStdWString().c_str()), Nc::eOk);
    appendLine(db);
    ASSERT_EQ(db.saveAs(path.toStdWString().c_str()), Nc::eOk) << "its own last save is no change by others";

    {
        NcDbDatabase elsewhere(false, true);
        ASSERT_EQ(elsewhere.readDwgFile(path.toStdWString().c_str()), Nc::eOk);
        appendLine(elsewhere);
        appendLine(elsewhere);
        ASSERT_EQ(elsewhere.saveAs(path.toStdWString().c_str()), Nc::eOk);
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray theirs = f.readAll();
    f.close();

    EXPECT_EQ(db.saveAs(path.toStdWString().c_str()), Nc::eFileAccessErr);
    EXPECT_TRUE(QString::fromStdWString(db.lastFileError()).contains(QStringLiteral("изменен другой программой")))
        << QString::fromStdWString(db.lastFileError()).toStdString();
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), theirs);
    f.close();
    EXPECT_EQ(db.save(), Nc::eFileAccessErr);
    EXPECT_EQ(db.saveAs(other.toStdWString().c_str()), Nc::eOk);
    EXPECT_EQ(db.save(), Nc::eOk);
}

// A drawing of several megabytes is read and digested a piece at a time: the digest still covers
// every byte of the file, so its own save goes through and a change anywhere (in a later piece,
// or after the end of the drawing) is seen.
TEST(DrawingFileState, LargeFileDigestCoversEveryByte)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("large.dxf");
    saveDrawingOfTexts(path, 30000);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray saved = file.readAll();
    file.close();
    ASSERT_GT(saved.size(), 3 << 20) << "the file spans several pieces of the reader";

    struct Case {
        const char* what;
        qsizetype changedAt;   // -1: unchanged; past the end: a byte appended
        bool refused;
    };
    const Case cases[] = {{"unchanged", -1, false},
                          {"a byte in the third megabyte", (2 << 20) + 12345, true},
                          {"a byte after the end of the drawing", saved.size(), true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(saved);
        file.close();
        NcDbDatabase db(false, true);
        ASSERT_EQ(db.readDwgFile(path.toStdWString().c_str()), Nc::eOk);
        if (c.changedAt >= 0) {
            QByteArray theirs = saved;
            if (c.changedAt < theirs.size())
                theirs[int(c.changedAt)] = theirs[int(c.changedAt)] == '7' ? '8' : '7';
            else
                theirs.append('\n');
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(theirs);
            file.close();
        }
        EXPECT_EQ(db.saveAs(path.toStdWString().c_str()), c.refused ? Nc::eFileAccessErr : Nc::eOk)
            << QString::fromStdWString(db.lastFileError()).toStdString();
    }
}

// A save handing its bytes on a piece at a time (as the store of a position's drawing takes them)
// announces the file's size and hands on exactly the file's bytes, which are those a plain save
// writes, whether the drawing's lines end in LF or, as read, in CR LF; one gathering them gets
// the same. A caller that stops taking pieces leaves the file whole.
TEST(DrawingFileState, ThePiecesASaveHandsOnAreTheFilesBytes)
{
    QTemporaryDir dir;
    const QString made = dir.filePath("made.dxf");
    saveDrawingOfTexts(made, 30000);
    QByteArray windows = readAll(made);
    windows.replace("\n", "\r\n");
    const QString windowsPath = dir.filePath("windows.dxf");
    {
        QFile f(windowsPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(windows);
    }
    for (const QString& source : {made, windowsPath}) {
        SCOPED_TRACE(source.toStdString());
        NcDbDatabase db(false, true);
        ASSERT_EQ(db.readDwgFile(source.toStdWString().c_str()), Nc::eOk);
        const QString plain = dir.filePath("plain.dxf"), inPieces = dir.filePath("pieces.dxf");
        ASSERT_EQ(db.saveAs(plain.toStdWString().c_str()), Nc::eOk);
        const QByteArray expected = readAll(plain);
        ASSERT_GT(expected.size(), 3 << 20) << "the drawing comes in several pieces";
        EXPECT_EQ(expected.count("\r\n"), source == windowsPath ? expected.count('\n') : 0);

        std::int64_t announced = -1;
        QByteArray handedOn;
        int pieces = 0;
        ASSERT_EQ(db.saveAs(inPieces.toStdWString().c_str(),
                            NcDbDatabase::WhileSaving([&](std::int64_t size, const NcDbDatabase::SavedPieces& next) {
                                announced = size;
                                QByteArray piece;
                                while (next(&piece) && !piece.isEmpty()) {
                                    handedOn += piece;
                                    ++pieces;
                                }
                            })),
                  Nc::eOk);
        EXPECT_EQ(announced, expected.size());
        EXPECT_GT(pieces, 2);
        EXPECT_EQ(handedOn, expected);
        EXPECT_EQ(readAll(inPieces), expected);

        QByteArray gathered;
        ASSERT_EQ(db.saveAs(inPieces.toStdWString().c_str(), gathered), Nc::eOk);
        EXPECT_EQ(gathered, expected);

        ASSERT_TRUE(QFile::remove(inPieces));
        ASSERT_EQ(db.saveAs(inPieces.toStdWString().c_str(),
                            NcDbDatabase::WhileSaving([&](std::int64_t, const NcDbDatabase::SavedPieces& next) {
                                QByteArray piece;
                                next(&piece);
                            })),
                  Nc::eOk);
        EXPECT_EQ(readAll(inPieces), expected);
        EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("*.body.*")}, QDir::Files | QDir::Hidden), QStringList())
            << "no scratch file is left";
    }
}
