#include "nrxdbgate/NrxDbGate.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

} // namespace

// A save handing its bytes on a piece at a time (as the store of a position's drawing takes them)
// announces the file's size and hands on exactly the file's bytes, which are those a plain save
// writes, whether the drawing's lines end in LF or, as read, in CR LF; one gathering them gets
// the same. A caller that stops taking pieces leaves the file whole.
TEST(SavedPieces, ThePiecesHandedOnAreTheFilesBytes)
{
    QTemporaryDir dir;
    const QString made = dir.filePath("made.dxf");
    {
        NcDbDatabase db;
        NcDbBlockTableRecord* ms = nullptr;
        ASSERT_EQ(ncdbOpenNcDbObject(ms, db.modelSpaceId(), NcDb::kForWrite), Nc::eOk);
        for (int i = 0; i < 30000; ++i) {
            auto* text = new NcDbText(NcGePoint3d(i * 2.5, i * 0.5, 0), std::to_wstring(i).c_str(), 0.6);
            ms->appendNcDbEntity(text);
            text->close();
        }
        ms->close();
        ASSERT_EQ(db.saveAs(made.toStdWString().c_str()), Nc::eOk);
    }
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
