// A working copy of a position's drawing that a second host left behind on exit
// ("positionID<N>.host<pid>.dwg"): the next load names it and offers it; opened,
// it becomes the working drawing (the working file kept as a numbered copy);
// left, it stays as it is.

#include "PositionProject.h"

#include "core/Sql.h"
#include "support/HostProgramRun.h"
#include "support/RequiredTools.h"

#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

// A process id no process has: one that has ended.
qint64 endedProcess()
{
    QProcess gone;
    gone.start(QStringLiteral("true"), QStringList());
    gone.waitForFinished();
    return gone.processId();
}

class OrphanedDrawingCopy : public ::testing::Test {
protected:
    void SetUp() override
    {
        VELKA_REQUIRE_DB();
        if (!QFile::exists(QStringLiteral(VELKA_MODULE_DIR "/blocks/dm.dwg")))
            VELKA_SKIP_OR_FAIL("no block drawings beside the module");
        ASSERT_TRUE(p.make());
        // A first load makes the working drawing; a host that has ended left its copy with two marks.
        const HostRun r = runHostScript(p.dir.path(), p.loadAndInsertTwoMarks() + QStringList{"SAVEAS", "@file " + marked()});
        ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
        ASSERT_EQ(referencesIn(marked()), 2);
        const HostRun again = runHostScript(p.dir.path(), {"VELKA_LOADPROJECT", "@file " + p.projectFile});
        ASSERT_EQ(again.exitCode, 0) << again.out.toStdString();
        working = bytesOf(p.drawingPath());
        ASSERT_FALSE(working.isEmpty());
        copy = p.drawingPath().chopped(4) + QStringLiteral(".host%1.dwg").arg(endedProcess());
        ASSERT_TRUE(QFile::copy(marked(), copy));
    }
    QString marked() const { return p.dir.filePath("marked.dxf"); }

    PositionProject p;
    QByteArray working;
    QString copy;
};

} // namespace

TEST_F(OrphanedDrawingCopy, ALoadOffersItAndOpensItAsTheWorkingDrawing)
{
    const QString saved = p.dir.filePath("saved.dxf");
    const HostRun r = runHostScript(p.dir.path(), {"VELKA_LOADPROJECT", "@file " + p.projectFile,
                                                   QStringLiteral("@dialog click Открыть копию"), "SAVEAS", "@file " + saved});
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Найдена копия чертежа позиции, оставшаяся от другого сеанса программы: %1").arg(copy)))
        << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Копия %1 открыта как чертеж позиции %2").arg(copy, p.drawingPath())))
        << r.out.toStdString();
    EXPECT_FALSE(QFile::exists(copy));
    EXPECT_EQ(referencesIn(p.drawingPath()), 2);
    EXPECT_EQ(referencesIn(saved), 2);
    // The working file it replaced is kept.
    const QString kept = p.drawingPath().chopped(4) + QStringLiteral(".1.dwg");
    EXPECT_EQ(bytesOf(kept), working);
}

TEST_F(OrphanedDrawingCopy, LeftItStaysAsItIs)
{
    const QByteArray before = bytesOf(copy);
    const HostRun r = runHostScript(p.dir.path(), {"VELKA_LOADPROJECT", "@file " + p.projectFile,
                                                   QStringLiteral("@dialog click Оставить")});
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Копия оставлена: %1").arg(copy))) << r.out.toStdString();
    EXPECT_EQ(bytesOf(copy), before);
    EXPECT_EQ(bytesOf(p.drawingPath()), working);
}

// A host that only took the stored drawing (a script run beside an open
// window) left its copy byte for byte as stored: it holds no work, so the next
// load removes it without a question, and a script goes on.
TEST_F(OrphanedDrawingCopy, OneThatHoldsTheStoredDrawingIsRemovedWithoutAQuestion)
{
    // The working drawing is the one stored; the copy holds it too.
    ASSERT_TRUE(sql::execParams(p.db.conn(),
                                QStringLiteral("insert into positions_files (position_id, content) values ($1, $2)"),
                                {p.position.toInt(), working})
                    .commandOk());
    {
        QFile file(copy);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(working), working.size());
    }
    const HostRun r = runHostScript(p.dir.path(), {"VELKA_LOADPROJECT", "@file " + p.projectFile});
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    EXPECT_FALSE(r.out.contains(QStringLiteral("Найдена копия"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("совпадает с чертежом в БД и удалена: %1").arg(copy))) << r.out.toStdString();
    EXPECT_FALSE(QFile::exists(copy));
    EXPECT_EQ(bytesOf(p.drawingPath()), working);
}
