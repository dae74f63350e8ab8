/*
 * The tests follow the pickfirst selection from the calls that set it to the reactors told of it,
 * and check how ncedCommand() records and hands on a command line. A probe reactor reads the
 * selection back inside each notification, so what it gathers shows the state the listeners see.
 * Reactors and handlers refer to locals of a test and are taken off before it ends.
 */
#include "DrawingFixture.h"

#include "editorreactor.h"
#include "hostinput.h"
#include "hostui/HostDrawingCommands.h"

namespace {

// Records what ncedSSGet("_I") answers at each notification.
struct PickfirstProbe : NcEditorReactor2
{
    // One entry for each notification, in order; an empty one means that ncedSSGet() found no
    // selection.
    std::vector<std::vector<NcDbObjectId>> seen;
    void pickfirstModified() override
    {
        std::vector<NcDbObjectId> ids;
        ads_name set;
        if (ncedSSGet(L"_I", nullptr, nullptr, nullptr, set) == RTNORM) {
            std::int32_t n = 0;
            ncedSSLength(set, &n);
            for (std::int32_t i = 0; i < n; ++i) {
                ads_name e;
                ncedSSName(set, i, e);
                ids.push_back(NcDbObjectId(e[0]));
            }
            // Freed only here, since a set exists only where ncedSSGet() returned RTNORM.
            ncedSSFree(set);
        }
        seen.push_back(ids);
    }
};

using Pickfirst = DrawingTest;

TEST_F(Pickfirst, SetFirstReplacesClearsAndNotifiesAfterTheChange)
{
    const NcDbObjectId a = appendToModelSpace(new NcDbPoint(NcGePoint3d(0, 0, 0)));
    const NcDbObjectId b = appendToModelSpace(new NcDbPoint(NcGePoint3d(1, 0, 0)));
    PickfirstProbe probe;
    NcEditor::instance()->addReactor(&probe);
    ads_name none;
    EXPECT_NE(RTNORM, ncedSSGet(L"_I", nullptr, nullptr, nullptr, none));

    ads_name ea, eb, set;
    ncdbGetAdsName(ea, a);
    ncdbGetAdsName(eb, b);
    // A null set asks for a new one holding this entity; the next call adds to that same set.
    ASSERT_EQ(RTNORM, ncedSSAdd(ea, nullptr, set));
    ASSERT_EQ(RTNORM, ncedSSAdd(eb, set, set));
    EXPECT_EQ(RTNORM, ncedSSSetFirst(set, nullptr));
    // The selection does not depend on the caller's set, which can be freed at once.
    ncedSSFree(set);
    EXPECT_EQ(RTNORM, ncedSSSetFirst(nullptr, nullptr));
    setPickfirstIds({b});
    NcEditor::instance()->removeReactor(&probe);

    ASSERT_EQ(probe.seen.size(), 3u);
    EXPECT_EQ(probe.seen[0], (std::vector<NcDbObjectId>{a, b}));
    EXPECT_TRUE(probe.seen[1].empty());
    EXPECT_EQ(probe.seen[2], std::vector<NcDbObjectId>{b});
    // Clears the selection after the probe is removed, so this change is not counted.
    setPickfirstIds({});
}

TEST_F(Pickfirst, CommandItemsRunTheZoomAndAreRecorded)
{
    std::vector<std::wstring> handled;
    ncDocManagerPtr()->setCommandStringHandler([&](NcApDocument*, const std::wstring& s) { handled.push_back(s); });
    ncedCommandLog().clear();
    // Without a document the command is recorded but has nothing to run in.
    EXPECT_EQ(RTERROR, ncedCommand(RTSTR, L"_.zoom", RTSTR, L"_Center", RTSTR, L"1.00,2.00", RTSTR, L"50", RTNONE));
    NcApDocument* doc = ncDocManagerPtr()->addDocument(std::make_unique<NcDbDatabase>(), L"Drawing1.dwg");
    ASSERT_NE(doc, nullptr);
    // Type and value pairs up to RTNONE are joined by blanks into one line. The log holds both
    // commands, the handler only this one.
    EXPECT_EQ(RTNORM, ncedCommand(RTSTR, L"_.zoom", RTSTR, L"_Center", RTSTR, L"10.12,20.57", RTSTR, L"50", RTNONE));
    EXPECT_EQ(ncedCommandLog(),
              (std::vector<std::wstring>{L"_.zoom _Center 1.00,2.00 50", L"_.zoom _Center 10.12,20.57 50"}));
    EXPECT_EQ(handled, std::vector<std::wstring>{L"_.zoom _Center 10.12,20.57 50"});
    // The handler captures a local by reference, so it is dropped before that goes out of scope.
    ncDocManagerPtr()->setCommandStringHandler(nullptr);
    ncDocManagerPtr()->closeAllDocuments();
}

TEST_F(Pickfirst, CommandPicksTheEntitiesAtThePoints)
{
    const NcDbObjectId a = appendToModelSpace(new NcDbPoint(NcGePoint3d(0, 0, 0)));
    const NcDbObjectId b = appendToModelSpace(new NcDbPoint(NcGePoint3d(10, 0, 0)));
    PickfirstProbe probe;
    NcEditor::instance()->addReactor(&probe);
    {
        HostQueueInput input;
        // Picks b, then a, then b again, then an empty spot; the repeat and the miss add nothing,
        // which leaves {b, a} and a single notification.
        input.point(10, 0).point(0, 0).point(10, 0).point(50, 50).enter();
        HostInputScope scope(&input);
        cmdPickfirst();
    }
    {
        HostQueueInput input;
        // Enter with no point picked clears the selection, and that too is notified once.
        input.enter();
        HostInputScope scope(&input);
        cmdPickfirst();
    }
    NcEditor::instance()->removeReactor(&probe);
    ASSERT_EQ(probe.seen.size(), 2u);
    EXPECT_EQ(probe.seen[0], (std::vector<NcDbObjectId>{b, a}));
    EXPECT_TRUE(probe.seen[1].empty());
}

} // namespace
