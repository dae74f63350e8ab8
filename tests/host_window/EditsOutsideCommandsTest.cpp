// A drawing changed outside any command (a palette's or a module window's
// edit, which writes rows of its own beside the block) is a barrier for U:
// U never takes back a command's edit made before such a change.

#include "support/HostDocument.h"

#include "cadhost/DrawingEdits.h"
#include "hostui/HostCommandRunner.h"
#include "hostui/HostEditCommands.h"
#include "nrxdbgate/NrxDbGate.h"
#include "nrxhostgate/hostinput.h"
#include "nrxhostgate/hostoutput.h"

#include <gtest/gtest.h>

namespace {

class EditsOutsideCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerHostEditCommands(nullptr);
        HostOutput::instance().clearLog();
    }
    void TearDown() override { unregisterHostEditCommands(); }

    void run(const QStringList& lines)
    {
        HostQueueInput queue;
        for (int i = 1; i < lines.size(); ++i)
            queue.text(lines[i]);
        HostInputScope scope(&queue);
        ASSERT_EQ(HostCommandRunner::run(lines.first()), HostCommandRunner::Result::Ran);
    }

    // The start point of the only line of the drawing.
    NcGePoint3d lineStart() const
    {
        NcDbObjectPointer<NcDbBlockTableRecord> space(doc.db->modelSpaceId(), NcDb::kForRead);
        for (const NcDbObjectId& id : space->entityIds()) {
            NcDbObjectPointer<NcDbLine> line(id, NcDb::kForRead);
            if (line)
                return line->startPoint();
        }
        return NcGePoint3d(-1, -1, -1);
    }

    HostDocument doc;
};

} // namespace

TEST_F(EditsOutsideCommands, UStopsAtAChangeMadeBetweenCommands)
{
    run({"LINE", "0,0", "10,0", ""});
    run({"MOVE", "5,0", "", "0,0", "0,5"});
    ASSERT_EQ(lineStart(), NcGePoint3d(0, 5, 0));
    // A palette moves the line on its own, as the inspector's Apply moves a block.
    {
        NcDbObjectId id;
        {
            NcDbObjectPointer<NcDbBlockTableRecord> space(doc.db->modelSpaceId(), NcDb::kForRead);
            id = space->entityIds().front();
        }
        DrawingEdits::move({id}, NcGeVector3d(100, 0, 0));
    }
    run({"U"});
    run({"U"});
    // The line stays where the palette left it: MOVE is not taken back past the change.
    EXPECT_EQ(lineStart(), NcGePoint3d(100, 5, 0));
    const QString log = HostOutput::instance().log();
    EXPECT_EQ(log.count(QStringLiteral("Изменение чертежа вне команды (в палитре или окне модуля) нельзя отменить "
                                       "командой U; более ранние изменения чертежа не отменяются.")),
              2)
        << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("Отменено: MOVE"))) << log.toStdString();

    // Commands after the change are undone as before, up to it.
    run({"LINE", "0,50", "10,50", ""});
    run({"U"});
    EXPECT_TRUE(HostOutput::instance().log().endsWith(QStringLiteral("\nОтменено: LINE"))) << HostOutput::instance().log().toStdString();
}

// Nothing changed between commands: U takes back command after command.
TEST_F(EditsOutsideCommands, WithoutSuchAChangeUTakesBackTheCommands)
{
    run({"LINE", "0,0", "10,0", ""});
    run({"MOVE", "5,0", "", "0,0", "0,5"});
    run({"U"});
    EXPECT_EQ(lineStart(), NcGePoint3d(0, 0, 0));
    EXPECT_TRUE(HostOutput::instance().log().contains(QStringLiteral("\nОтменено: MOVE"))) << HostOutput::instance().log().toStdString();
}
