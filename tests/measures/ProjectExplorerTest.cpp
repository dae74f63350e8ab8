/*
 * Drives the project explorer command against the fixture's database: first the refresh functions
 * while no explorer exists, then three runs of the command that create, hide and show the palette
 * set. Both tests watch the set through the shared explorerPaletteSet slot and need it null at the
 * start, so the guard empties it afterwards. Page contents are checked by counting list rows after
 * inserts made directly in the database.
 */
#include "MeasuresFixture.h"
#include "app/CommandTable.h"
#include "core/ModuleSlots.h"
#include "measures/CyclesListForm.h"
#include "measures/DevicesListForm.h"
#include "measures/PerformersListForm.h"
#include "palettes/PalettePages.h"
#include "palettes/PaletteRefresh.h"
#include "palettes/ProjectExplorer.h"
#include "palettes/ProjectExplorerWidget.h"

#include <QDockWidget>
#include <QListWidget>
#include <cstring>
#include <gtest/gtest.h>

namespace {

int listCount(QWidget* form, const char* list)
{
    return form->findChild<QListWidget*>(list)->count();
}

// Removes the explorer set a test made.
struct ExplorerSetGuard
{
    ~ExplorerSetGuard()
    {
        // A reference to the slot rather than a copy of the pointer: the null assignment below
        // then reaches the slot, and later tests find no dangling set.
        hostUiPaletteSet*& set = moduleSlots().explorerPaletteSet;
        if (set) {
            set->DestroyWindow();
            delete set;
            set = nullptr;
        }
    }
};

} // namespace

TEST_F(MeasuresDbTest, RefreshersDoNothingBeforeTheExplorerExists)
{
    ASSERT_EQ(moduleSlots().explorerPaletteSet, nullptr);
    refreshCyclesPage();
    refreshDevicesPage();
    refreshPerformersPage();
    refreshAllPalettes();
    EXPECT_EQ(moduleSlots().explorerPaletteSet, nullptr);
}

TEST_F(MeasuresDbTest, ProjectExplorerCreatesReloadsAndToggles)
{
    // Stands before the first ASSERT, which returns from the test when it fails; the destructor
    // still removes the set then.
    ExplorerSetGuard guard;
    bool registered = false;
    for (const CommandEntry& entry : commandTable())
        registered = registered || (std::strcmp(entry.name, "VELKA_PROJECT_EXPLORER") == 0 && entry.handler == &cmdProjectExplorer);
    EXPECT_TRUE(registered);

    cmdProjectExplorer();
    hostUiPaletteSet* set = moduleSlots().explorerPaletteSet;
    ASSERT_NE(set, nullptr);
    EXPECT_NE(dynamic_cast<hostUiQtPaletteSet*>(set), nullptr);
    EXPECT_EQ(set->GetTitle(), L"Состав проекта");
    EXPECT_EQ(set->GetControlId(), 46u);
    EXPECT_EQ(set->GetDockingStyle(), DWORD(CBRS_ALIGN_ANY));
    ASSERT_EQ(set->GetPaletteCount(), 4);
    const wchar_t* titles[] = {L"Состав", L"Циклы измерений", L"Оборудование", L"Исполнители"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(set->GetPalette(i)->GetName(), titles[i]);
        EXPECT_NE(dynamic_cast<PE_Palette*>(set->GetPalette(i)), nullptr);
    }
    EXPECT_EQ(set->GetActivePalette(), set->GetPalette(0));
    EXPECT_TRUE(set->IsWindowVisible());
    auto* cycles = pageForm<CyclesListForm>(set, 1);
    auto* devices = pageForm<DevicesListForm>(set, 2);
    auto* performers = pageForm<PerformersListForm>(set, 3);
    ASSERT_TRUE(cycles && devices && performers);
    EXPECT_NE(pageForm<ProjectExplorerWidget>(set, 0), nullptr);
    EXPECT_EQ(listCount(cycles, "Cycles"), 2);

    // The refreshers and the palette refresh reload the pages.
    db().exec("insert into cycles (number) values (3); insert into devices (name) values ('x');"
              "insert into performers (name) values ('y')");
    // Reloads the cycles page alone: cycles go from 2 to 3, while the devices list stays at 2
    // although its table already holds the new row.
    refreshCyclesPage();
    EXPECT_EQ(listCount(cycles, "Cycles"), 3);
    EXPECT_EQ(listCount(devices, "Devices"), 2);
    refreshAllPalettes();
    EXPECT_EQ(listCount(devices, "Devices"), 3);
    EXPECT_EQ(listCount(performers, "Performers"), 3);

    // Second run: reload and hide; third: reload and show.
    db().exec("insert into devices (name) values ('z')");
    // The devices list going from 3 to 4 shows that this run reloads the pages even as it hides
    // the set.
    cmdProjectExplorer();
    EXPECT_FALSE(set->IsWindowVisible());
    EXPECT_EQ(listCount(devices, "Devices"), 4);
    EXPECT_EQ(moduleSlots().explorerPaletteSet, set);
    cmdProjectExplorer();
    EXPECT_TRUE(set->IsWindowVisible());
}
