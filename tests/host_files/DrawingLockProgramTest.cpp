#include "PositionProject.h"

#include "core/PositionDocuments.h"
#include "core/PositionDrawingHold.h"
#include "core/ProjectContext.h"
#include "support/HostProgramRun.h"
#include "support/RequiredTools.h"
#include "support/ScopedPassFile.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <pwd.h>
#include <unistd.h>

namespace {

const QString kOutside = QStringLiteral(VELKA_SOURCE_DIR "/tests/host_files/fixtures/outside.dxf");

// How the host names this test process when it holds a drawing.
QString thisProcess()
{
    return QStringLiteral("пользователь %1 на компьютере %2 (процесс %3)")
        .arg(QString::fromLocal8Bit(getpwuid(geteuid())->pw_name), QSysInfo::machineHostName())
        .arg(QCoreApplication::applicationPid());
}

// This process as the first host: the drawing opened as a document, for writing.
NcApDocument* openHere(const QString& path)
{
    auto db = std::make_unique<NcDbDatabase>(false, false);
    if (db->readDwgFile(path.toStdWString().c_str()) != Nc::eOk)
        return nullptr;
    return ncDocManagerPtr()->addDocument(std::move(db), path.toStdWString());
}

} // namespace

// A drawing open in one host is opened read-only by a second one, which says who
// has it, refuses to save over it and saves it under another name; the mark goes
// when the first host closes the drawing, and a mark left by a process that is
// gone does not count.
TEST(DrawingLockProgram, SecondHostOpensReadOnly)
{
    QTemporaryDir dir;
    const QString drawing = dir.filePath("shared.dxf"), other = dir.filePath("other.dxf");
    ASSERT_TRUE(QFile::copy(kOutside, drawing));
    NcApDocument* first = openHere(drawing);
    ASSERT_TRUE(first);
    const QString lock = dir.filePath(".~shared.dxf.lock");
    ASSERT_TRUE(QFile::exists(lock));
    const QByteArray before = bytesOf(drawing);

    HostRun r = runHostScript(dir.path(), {"OPEN", "@file " + drawing, "QSAVE", "SAVEAS", "@file " + other});
    // The refused save makes the run end non-zero, named; the save under another name was done.
    ASSERT_EQ(r.exitCode, 3) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("cadhost: command QSAVE of script line 3 failed: Чертеж %1 открыт только для чтения")
                                   .arg(drawing)))
        << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("\nЧертеж %1 открыт только для чтения: его редактирует %2\n").arg(drawing, thisProcess())))
        << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Чертеж %1 открыт только для чтения и не сохранен").arg(drawing)))
        << r.out.toStdString();
    EXPECT_EQ(bytesOf(drawing), before);
    EXPECT_TRUE(QFile::exists(lock));
    EXPECT_FALSE(QFile::exists(dir.filePath(".~other.dxf.lock")));   // the second host has ended
    EXPECT_EQ(referencesIn(other), referencesIn(drawing));

    // The first host saves and closes: its mark goes, another host writes freely.
    EXPECT_EQ(first->database()->saveAs(drawing.toStdWString().c_str()), Nc::eOk);
    ASSERT_EQ(ncDocManagerPtr()->closeDocument(first), Nc::eOk);
    EXPECT_FALSE(QFile::exists(lock));

    // A mark whose process is gone.
    QProcess gone;
    gone.start(QStringLiteral("true"), QStringList());
    ASSERT_TRUE(gone.waitForFinished());
    QFile stale(lock);
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write(QStringLiteral("user=кто-то\nhost=%1\npid=%2\nstarted=1\n").arg(QSysInfo::machineHostName()).arg(gone.processId()).toUtf8());
    stale.close();
    r = runHostScript(dir.path(), {"OPEN", "@file " + drawing, "QSAVE"});
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    EXPECT_FALSE(r.out.contains(QStringLiteral("только для чтения"))) << r.out.toStdString();
    EXPECT_FALSE(r.out.contains(QStringLiteral("не сохранен"))) << r.out.toStdString();
    EXPECT_FALSE(QFile::exists(lock));
}

// Two hosts on one position and one working folder: the first (this process,
// with the module's own loading) has the position's drawing; the second never
// writes that file: it works on a copy of its own, stores its marks from there
// and, loading again once a drawing is stored, fetches it into its copy again.
TEST(DrawingLockProgram, SecondHostOnAPositionWorksOnACopyOfItsOwn)
{
    VELKA_REQUIRE_DB();
    if (!QFile::exists(QStringLiteral(VELKA_MODULE_DIR "/blocks/dm.dwg")))
        VELKA_SKIP_OR_FAIL("no block drawings beside the module");
    ncDocManagerPtr()->closeAllDocuments();
    PositionProject p;
    ASSERT_TRUE(p.make());
    ProjectContext first;
    {
        const ScopedPassFile pass(p.dir.filePath("pgpass"));
        first.loadProjectFile(p.projectFile);
    }
    ASSERT_TRUE(findOpenDocument(p.drawingPath()));
    // The database's hold of the position's drawing is given up here: this
    // test is about the working file, which stays open in this process.
    QString unreleased;
    EXPECT_TRUE(releasePositionDrawingHold(first.Connection, first.PositionID, &unreleased)) << unreleased.toStdString();
    // Under a loaded server the row was seen to stay now and then, before the release said why; the
    // administrator takes it away for certain, as this test is not about the hold.
    p.db.exec("DELETE FROM position_drawing_holds");
    const QByteArray before = bytesOf(p.drawingPath());
    const QString other = p.dir.filePath("mine.dxf");
    const QString ownCopy = QStringLiteral("\\.host\\d+\\.dwg");

    HostRun r = runHostScript(p.dir.path(), p.loadAndInsertTwoMarks()
                                                + QStringList{"QSAVE", "VELKA_SYNC_DWG_DB", "@dialog click Yes", "Dwg", "SAVEAS",
                                                              "@file " + other});
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QRegularExpression(
        QStringLiteral("Чертеж позиции %1 открыт для записи \\(%2\\); эта программа работает с собственной копией %3")
            .arg(QRegularExpression::escape(p.drawingPath()), QRegularExpression::escape(thisProcess()),
                 QRegularExpression::escape(p.drawingPath().chopped(4)) + ownCopy))))
        << r.out.toStdString();
    EXPECT_FALSE(r.out.contains(QStringLiteral("не сохранен"))) << r.out.toStdString();
    EXPECT_EQ(p.db.scalar("select count(*) from dm_elements"), "2");
    EXPECT_EQ(p.db.scalar("select count(*) from positions_files"), "1");
    EXPECT_EQ(bytesOf(p.drawingPath()), before);
    EXPECT_EQ(referencesIn(other), 2);

    // A stored drawing now: loading again fetches it, never into the file held here. The copy the
    // second host left holds what it stored: it is removed without a question.
    r = runHostScript(p.dir.path(), {"VELKA_LOADPROJECT", "@file " + p.projectFile, "SAVEAS", "@file " + other});
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("эта программа работает с собственной копией"))) << r.out.toStdString();
    EXPECT_FALSE(r.out.contains(QStringLiteral("Найдена копия"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Копия чертежа позиции, оставшаяся от другого сеанса программы, совпадает "
                                              "с чертежом в БД и удалена")))
        << r.out.toStdString();
    EXPECT_EQ(bytesOf(p.drawingPath()), before);
    EXPECT_EQ(referencesIn(other), 2);

    ncDocManagerPtr()->closeAllDocuments();
    EXPECT_FALSE(QFile::exists(QFileInfo(p.drawingPath()).dir().filePath(".~" + QFileInfo(p.drawingPath()).fileName() + ".lock")));
}
