// The host's own editing commands driven by typed answers, as a script or
// the command line gives them.

#include "support/HostDocument.h"
#include "support/PositionDrawing.h"

#include "hostui/HostCommandRunner.h"
#include "hostui/HostEditCommands.h"
#include "nrxhostgate/edprompts.h"
#include "nrxhostgate/hostinput.h"
#include "nrxhostgate/hostoutput.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

class EditCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerHostEditCommands(nullptr);
        HostOutput::instance().clearLog();
    }
    void TearDown() override
    {
        setPickfirstIds({});
        unregisterHostEditCommands();
    }
    // Runs the lines as a script does: a command, then the answers to its prompts ("" is Enter).
    void run(const QStringList& lines)
    {
        HostQueueInput queue;
        for (int i = 1; i < lines.size(); ++i)
            queue.text(lines[i]);
        HostInputScope scope(&queue);
        ASSERT_EQ(HostCommandRunner::run(lines.first()), HostCommandRunner::Result::Ran);
        EXPECT_EQ(queue.remaining(), 0) << lines.join('|').toStdString();
    }
    QString entities() const { return doc.dump(); }

    HostDocument doc;
};

struct DrawCase {
    const char* name;
    QList<QStringList> commands;
    QStringList expected;   // the entities' lines of the dump, in drawing order
};

class DrawingCommands : public EditCommands, public ::testing::WithParamInterface<DrawCase> {};

QStringList entityLines(const QString& dump)
{
    QStringList lines;
    for (const QString& line : dump.split('\n', Qt::SkipEmptyParts))
        if (!line.startsWith(' ') && !line.startsWith(QLatin1String("DRAWORDER")))
            lines << line;
    return lines;
}

} // namespace

TEST_P(DrawingCommands, LeaveTheExpectedEntities)
{
    for (const QStringList& command : GetParam().commands)
        run(command);
    EXPECT_EQ(entityLines(entities()), GetParam().expected) << entities().toStdString();
}

const QString kSquare = QStringLiteral("LWPOLYLINE layer=0 color=256 closed=1 elev=0 (0,0) (10,0) (10,10) (0,10)");

INSTANTIATE_TEST_SUITE_P(
    Host, DrawingCommands,
    ::testing::Values(
        // "Отменить" takes the last point back; "Замкнуть" (any unambiguous start) closes.
        DrawCase{"plineUndoClose",
                 {{"PLINE", "0,0", "10,0", "20,5", QStringLiteral("Отменить"), "10,10", "0,10", QStringLiteral("з")}},
                 {kSquare}},
        DrawCase{"plineGlobalKeywords", {{"PLINE", "0,0", "10,0", "10,10", "0,10", "_Close"}}, {kSquare}},
        // Enter ends an open polyline; a single point draws nothing; undoing to the start point
        // asks for a new start.
        DrawCase{"plineOpen", {{"PLINE", "0,0", "10,0", ""}},
                 {"LWPOLYLINE layer=0 color=256 closed=0 elev=0 (0,0) (10,0)"}},
        DrawCase{"plineOnePoint", {{"PLINE", "0,0", ""}}, {}},
        DrawCase{"plineUndoAll", {{"PLINE", "0,0", "10,0", "_U", "_U", "5,5", "6,6", ""}},
                 {"LWPOLYLINE layer=0 color=256 closed=0 elev=0 (5,5) (6,6)"}},
        // LINE: one line a segment; undo takes the last line back; Close draws the closing one.
        DrawCase{"lineUndoClose",
                 {{"LINE", "0,0", "10,0", "20,20", QStringLiteral("Отменить"), "10,10", QStringLiteral("Замкнуть")}},
                 {"LINE layer=0 color=256 (0,0,0)-(10,0,0)", "LINE layer=0 color=256 (10,0,0)-(10,10,0)",
                  "LINE layer=0 color=256 (10,10,0)-(0,0,0)"}},
        // ERASE by a pick and by a window (only what lies wholly inside).
        DrawCase{"erasePick", {{"PLINE", "0,0", "10,0", "10,10", "0,10", "_C"}, {"ERASE", "5,0", ""}}, {}},
        DrawCase{"eraseWindow",
                 {{"LINE", "0,0", "10,0", ""}, {"LINE", "20,0", "30,0", ""}, {"LINE", "0,5", "100,5", ""},
                  {"ERASE", "-1,-1", "35,8", ""}},
                 {"LINE layer=0 color=256 (0,5,0)-(100,5,0)"}},
        // MOVE by the displacement of two points; the undo journal brings back what ERASE took.
        DrawCase{"move", {{"LINE", "0,0", "10,0", ""}, {"MOVE", "5,0", "", "0,0", "3,4"}},
                 {"LINE layer=0 color=256 (3,4,0)-(13,4,0)"}},
        DrawCase{"undoCount",
                 {{"PLINE", "0,0", "10,0", "10,10", "0,10", "_C"}, {"LINE", "50,0", "60,0", ""},
                  {"ERASE", "5,0", ""}, {"MOVE", "55,0", "", "0,0", "1,1"}, {"UNDO", "3"}},
                 {kSquare}},
        DrawCase{"undoEverything", {{"LINE", "0,0", "10,0", ""}, {"U"}, {"U"}}, {}}),
    [](const ::testing::TestParamInfo<DrawCase>& info) { return std::string(info.param.name); });

TEST_F(EditCommands, UndoSaysWhatItTookBackAndWhenNothingIsLeft)
{
    run({"LINE", "0,0", "10,0", ""});
    run({"UNDO", "2"});
    const QString log = HostOutput::instance().log();
    EXPECT_TRUE(log.contains(QStringLiteral("\nОтменено: LINE\nНечего отменять."))) << log.toStdString();
}

TEST_F(EditCommands, LockedLayersKeepTheirEntities)
{
    doc.addLayer(L"LOCKED", true);
    const NcDbObjectId kept = addPolyline(doc.db, {NcGePoint2d(0, 0), NcGePoint2d(10, 0)}, QStringLiteral("LOCKED"));
    ASSERT_FALSE(kept.isNull());
    run({"ERASE", "5,0", ""});
    EXPECT_TRUE(entities().contains("LWPOLYLINE layer=LOCKED")) << entities().toStdString();
    EXPECT_TRUE(HostOutput::instance().log().contains(QStringLiteral("Не удалено объектов на заблокированных слоях: 1")));
    // Nothing was erased, so there is nothing to undo.
    run({"U"});
    EXPECT_TRUE(HostOutput::instance().log().contains(QStringLiteral("Нечего отменять.")));
}

TEST_F(EditCommands, ThePickFirstSetIsTheSelection)
{
    run({"LINE", "0,0", "10,0", ""});
    run({"LINE", "0,5", "10,5", ""});
    setPickfirstIds({ncedFindEntityAt(NcGePoint3d(5, 5, 0), 0.1)});
    run({"ERASE"});
    EXPECT_EQ(entityLines(entities()), QStringList{"LINE layer=0 color=256 (0,0,0)-(10,0,0)"});
    EXPECT_TRUE(pickfirstIds().empty());
}

TEST_F(EditCommands, APointTypedAtAnEntityPromptPicksTheEntityThere)
{
    run({"PLINE", "0,0", "10,0", "10,10", ""});
    const std::int64_t polyline = ncedFindEntityAt(NcGePoint3d(10, 5, 0), 0.1).handle();
    ASSERT_NE(polyline, 0);
    struct Case {
        QString typed;
        int status;
        std::int64_t handle;
    };
    for (const Case& c : {Case{"10,5", RTNORM, polyline}, Case{"5,0.2", RTNORM, polyline}, Case{"50,50", RTERROR, 0}}) {
        HostQueueInput queue;
        queue.text(c.typed);
        HostInputScope scope(&queue);
        ads_name entity = {0, 0};
        ads_point at = {0, 0, 0};
        EXPECT_EQ(ncedEntSel(L"Укажите линию", entity, at), c.status) << c.typed.toStdString();
        EXPECT_EQ(c.status == RTNORM ? entity[0] : 0, c.handle) << c.typed.toStdString();
    }
}
