// A save lets go of the file it replaced and of its scratch file on another thread: once that
// thread is done, the process holds neither, however many saves replaced the drawing's file.
#include "DrawingFixture.h"
#include "support/RequiredTools.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThreadPool>

namespace {

const QString kOpenFiles = QStringLiteral("/proc/self/fd");

// The files this process holds open, as the system lists them.
int openFiles()
{
    return QDir(kOpenFiles).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size();
}

} // namespace

TEST_F(DrawingTest, SavesOverTheFileLetGoOfWhatTheyReplaced)
{
    if (!QDir(kOpenFiles).exists())
        VELKA_SKIP_OR_FAIL("the system does not list the open files");
    const NcDbObjectId block = addBlock(L"dm_def", {{L"name", L" "}});
    for (int i = 0; i < 100; ++i)
        insert(block, NcGePoint3d(i, i, 0));
    QTemporaryDir dir;
    const QString file = QDir(dir.path()).filePath(QStringLiteral("positionID7.dwg"));
    const std::wstring path = file.toStdWString();
    ASSERT_EQ(Nc::eOk, db->saveAs(path.c_str()));
    QThreadPool::globalInstance()->waitForDone();
    const int held = openFiles();
    const qint64 size = QFileInfo(file).size();
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(Nc::eOk, db->saveAs(path.c_str()));
        EXPECT_EQ(size, QFileInfo(file).size());
        EXPECT_EQ(QStringList(), QDir(dir.path()).entryList({QStringLiteral("*.body.*")}, QDir::Files | QDir::Hidden));
    }
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_EQ(held, openFiles());
}
