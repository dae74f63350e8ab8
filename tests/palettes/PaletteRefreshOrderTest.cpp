/*
 * Checks which palette pages a refresh reloads and in what order, judged by the SQL that reaches
 * the server. The tests open palette sets with their commands, run one refresh or command while a
 * StatementCounter listens on the context's connection, and turn the recorded statements into one
 * position per kPages row. Comparing those positions gives the order, and -1 shows that a page
 * stayed untouched. Two tests also change the database first and read the tree's model, so a
 * statement sent without its result being shown would fail too.
 */
#include "PalettesFixture.h"
#include "support/StatementCounter.h"

#include "core/ModuleSlots.h"
#include "palettes/ElementListPalette.h"
#include "palettes/PalettePages.h"
#include "palettes/PaletteRefresh.h"
#include "palettes/ProjectExplorer.h"
#include "palettes/ProjectExplorerWidget.h"
#include "palettes/ProjectSettingsPalette.h"

#include "docbar/hostuipaletteset.h"

#include <QStandardItemModel>

namespace {

// The pages whose reload sends a statement of its own, with a piece of it.
struct PageStatement
{
    const char* page;
    const char* piece;
};
// The row order is the expected reload order, and the tests index into it: 0 is the settings set,
// 1 to 4 the explorer, 5 the element list. A piece is matched as a plain substring, so its case
// and spacing must equal the SQL sent.
const PageStatement kPages[] = {
    {"settings 3 (states legend)", "SELECT state_id, note , colorindex FROM states"},
    {"explorer 0 (tree)", "select * from positions_counts"},
    {"explorer 1 (cycles)", "select cycle_id, number, TO_CHAR"},
    {"explorer 2 (devices)", "select device_id, name, serial, description from devices"},
    {"explorer 3 (performers)", "select performer_id,fullname,name,post from performers"},
    {"element list", "STRING_AGG(cycle_id"},
};

class PaletteRefreshOrderTest : public PalettesDbTest
{
protected:
    void TearDown() override
    {
        // Goes through the slots by address, so that each can be nulled after its delete; a
        // pointer left behind would reach the next test. The sets go before the base class drops
        // the database.
        for (hostUiPaletteSet** slot : {&moduleSlots().settingsPaletteSet, &moduleSlots().explorerPaletteSet,
                                        &moduleSlots().elementListPaletteSet}) {
            if (*slot) {
                (*slot)->DestroyWindow();
                delete *slot;
                *slot = nullptr;
            }
        }
        PalettesDbTest::TearDown();
    }
    // Where each page's statement was first sent (-1: never).
    static std::vector<int> firstPlaces(const std::vector<std::string>& sent)
    {
        std::vector<int> places;
        for (const PageStatement& page : kPages) {
            int place = -1;
            // Stops at the first match, so a statement sent twice counts where it came first: a
            // tree query at 1 and 4 gives 1.
            for (int i = 0; i < int(sent.size()) && place < 0; ++i)
                if (sent[i].find(page.piece) != std::string::npos)
                    place = i;
            places.push_back(place);
        }
        return places;
    }
};

} // namespace

TEST_F(PaletteRefreshOrderTest, EveryExistingPageReloadsInTheFixedOrder)
{
    cmdProjectSettings();
    cmdProjectExplorer();
    cmdElementList();
    auto* tree = pageForm<ProjectExplorerWidget>(moduleSlots().explorerPaletteSet, 0);
    ASSERT_NE(tree, nullptr);
    // Added after the tree was filled, so only a reload can show it.
    db().exec("insert into objects (object_id, project_id, object) overriding system value values (50, 1, 'Новое')");

    std::vector<std::string> sent;
    {
        StatementCounter trace(projectContext().connection());
        refreshAllPalettes();
        sent = trace.statements();
    }
    const std::vector<int> places = firstPlaces(sent);
    for (size_t i = 0; i < places.size(); ++i) {
        EXPECT_GE(places[i], 0) << kPages[i].page << " was not reloaded";
        if (i > 0) {
            EXPECT_LT(places[i - 1], places[i]) << kPages[i - 1].page << " after " << kPages[i].page;
        }
    }
    // Child 0 is the fixture's object 1; the new object 50 follows it.
    EXPECT_EQ(tree->treeModel()->item(0)->child(1)->text(), "Новое");
}

TEST_F(PaletteRefreshOrderTest, SetsNotCreatedAreSkipped)
{
    // Only the explorer: its four pages and nothing of the other sets.
    cmdProjectExplorer();
    std::vector<std::string> sent;
    {
        StatementCounter trace(projectContext().connection());
        refreshAllPalettes();
        sent = trace.statements();
    }
    const std::vector<int> places = firstPlaces(sent);
    EXPECT_EQ(places.front(), -1);
    EXPECT_EQ(places.back(), -1);
    for (size_t i = 1; i + 1 < places.size(); ++i)
        EXPECT_GE(places[i], 0) << kPages[i].page;
}

TEST_F(PaletteRefreshOrderTest, ExplorerCommandReloadsTheTreeBeforeTheLists)
{
    cmdProjectExplorer();
    hostUiPaletteSet* set = moduleSlots().explorerPaletteSet;
    auto* tree = pageForm<ProjectExplorerWidget>(set, 0);
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->treeModel()->item(0)->text(), "Проект");
    db().exec("update projects set name = 'Переименован'");
    std::vector<std::string> sent;
    {
        StatementCounter trace(projectContext().connection());
        cmdProjectExplorer();
        sent = trace.statements();
    }
    // The second command hides the open set, yet the tree has been reloaded.
    EXPECT_FALSE(set->IsWindowVisible());
    EXPECT_EQ(tree->treeModel()->item(0)->text(), "Переименован");
    const std::vector<int> places = firstPlaces(sent);
    // Without this check a tree that sent nothing, at -1, would still pass as coming before the
    // cycles.
    EXPECT_GE(places[1], 0);
    EXPECT_LT(places[1], places[2]);
    EXPECT_LT(places[2], places[3]);
    EXPECT_LT(places[3], places[4]);
}
