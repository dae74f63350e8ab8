// A module's command registered as only adding to the drawing (NCRX_CMD_UNDO_ADDITIONS, as the maps,
// profiles and diagrams are) is one step of U: U erases everything it added, at once, and the U after
// goes on to the edit before it. Any other module command that changed the drawing stays a barrier,
// as does a command so registered that added nothing (it changed what was there).

#include "support/HostDocument.h"

#include "cadhost/DrawingEdits.h"
#include "hostui/HostCommandRunner.h"
#include "hostui/HostEditCommands.h"
#include "nrxdbgate/NrxDbGate.h"
#include "nrxhostgate/edcommandstack.h"
#include "nrxhostgate/hostinput.h"
#include "nrxhostgate/hostoutput.h"

#include <gtest/gtest.h>

namespace {

NcDbDatabase* working() { return ncdbHostApplicationServices()->workingDatabase(); }

void addLine(double y)
{
    DrawingEdits::appendToModelSpace(working(), new NcDbLine(NcGePoint3d(0, y, 0), NcGePoint3d(10, y, 0)));
}

std::vector<NcDbObjectId> lines()
{
    std::vector<NcDbObjectId> found;
    NcDbObjectPointer<NcDbBlockTableRecord> space(working()->modelSpaceId(), NcDb::kForRead);
    for (const NcDbObjectId& id : space->entityIds()) {
        NcDbObjectPointer<NcDbLine> line(id, NcDb::kForRead);
        if (line)
            found.push_back(id);
    }
    return found;
}

// A map: three lines at once.
void addThree()
{
    for (double y : {100.0, 101.0, 102.0})
        addLine(y);
}
// A command that writes rows beside what it adds: one line.
void addOneWithRows() { addLine(200); }
// Registered as adding only, yet it moves what was there.
void moveAll() { DrawingEdits::move(lines(), NcGeVector3d(0, 1000, 0)); }

class ModuleCommandUndo : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerHostEditCommands(nullptr);
        GetCommandStack()->addCommand(L"UNDOTEST", L"_ADDTHREE", L"ADDTHREE", NCRX_CMD_TRANSPARENT | NCRX_CMD_UNDO_ADDITIONS, &addThree);
        GetCommandStack()->addCommand(L"UNDOTEST", L"_ADDONE", L"ADDONE", NCRX_CMD_TRANSPARENT, &addOneWithRows);
        GetCommandStack()->addCommand(L"UNDOTEST", L"_MOVEALL", L"MOVEALL", NCRX_CMD_TRANSPARENT | NCRX_CMD_UNDO_ADDITIONS, &moveAll);
        HostOutput::instance().clearLog();
    }
    void TearDown() override
    {
        GetCommandStack()->removeGroup(L"UNDOTEST");
        unregisterHostEditCommands();
    }

    void run(const QStringList& typed)
    {
        HostQueueInput queue;
        for (int i = 1; i < typed.size(); ++i)
            queue.text(typed[i]);
        HostInputScope scope(&queue);
        ASSERT_EQ(HostCommandRunner::run(typed.first()), HostCommandRunner::Result::Ran);
    }

    HostDocument doc;
};

} // namespace

TEST_F(ModuleCommandUndo, UTakesBackWhatACommandOnlyAddingAddedAsOneStep)
{
    run({"LINE", "0,0", "10,0", ""});
    ASSERT_EQ(1u, lines().size());
    run({"ADDTHREE"});
    run({"ADDTHREE"});
    ASSERT_EQ(7u, lines().size());
    run({"U"});
    EXPECT_EQ(4u, lines().size());
    run({"U"});
    EXPECT_EQ(1u, lines().size());
    run({"U"});
    EXPECT_TRUE(lines().empty());
    const QString log = HostOutput::instance().log();
    EXPECT_EQ(2, log.count(QStringLiteral("\nОтменено: ADDTHREE"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("\nОтменено: LINE"))) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("нельзя отменить"))) << log.toStdString();
}

TEST_F(ModuleCommandUndo, AnyOtherModuleCommandStaysABarrier)
{
    for (const char* command : {"ADDONE", "MOVEALL"}) {
        SCOPED_TRACE(command);
        HostOutput::instance().clearLog();
        run({"LINE", "0,0", "10,0", ""});
        run({QString::fromLatin1(command)});
        const std::size_t after = lines().size();
        run({"U"});
        EXPECT_EQ(after, lines().size());
        EXPECT_TRUE(HostOutput::instance().log().contains(
            QStringLiteral("Команду модуля %1 нельзя отменить командой U; более ранние изменения чертежа не отменяются.").arg(command)))
            << HostOutput::instance().log().toStdString();
    }
}
