/*
 * Checks how palette sets and their palettes live as docks and tabs in the Qt main window, and who
 * deletes what when either side goes first. A set is created, allowed to dock and restored to a
 * place; palettes are then created with the set as parent and added as tabs. A recording palette
 * logs sizes and destructor runs, which makes ownership countable. The last tests cover the dialog
 * parent widget and the guard that switches the resource handle.
 */
#include "docbar/hostuipaletteset.h"
#include "hostqt/hostqtpalette.h"
#include "hostqt/qwinwidget.h"
#include "hostui/HostMainWindow.h"
#include "nrxhostgate/mainwnd.h"

#include <QApplication>
#include <QDockWidget>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <vector>

namespace {

// Shared by several palettes through a pointer and written even in their destructors, so it must
// outlive them.
struct SizeLog {
    std::vector<QSize> sizes;
    int destroyed = 0;
};

// Logs each size it is given and then passes the call on, since the base class is what resizes the
// palette's widget.
class RecordingPalette : public hostQtPalette {
public:
    explicit RecordingPalette(SizeLog* log) : m_log(log) {}
    ~RecordingPalette() override { ++m_log->destroyed; }
    void OnSize(UINT type, int cx, int cy) override
    {
        EXPECT_EQ(type, SIZE_RESTORED);
        m_log->sizes.push_back(QSize(cx, cy));
        hostQtPalette::OnSize(type, cx, cy);
    }

private:
    SizeLog* m_log;
};

// Runs the steps in the order the set needs: create, allow docking, restore the place. The caller
// deletes the result. It uses EXPECT and not ASSERT because a fatal assertion can only stand in a
// function that returns void.
hostUiPaletteSet* makeSet(HWND parent, const wchar_t* title = L"Набор")
{
    auto* set = new hostUiPaletteSet;
    EXPECT_TRUE(set->Create(title, WS_CHILD | WS_VISIBLE | WS_DLGFRAME, CRect(30, 50, 270, 300), parent, 46));
    set->EnableDocking(CBRS_ALIGN_ANY);
    set->RestoreControlBar(AFX_IDW_DOCKBAR_LEFT, nullptr);
    return set;
}

TEST(PaletteSet, DocksInTheMainWindowWithPalettesAsTabs)
{
    HostMainWindow window;
    window.show();
    // The main window makes itself known while it lives, so its handle can serve as the set's
    // parent.
    ASSERT_EQ(ndsw_ncadMainWnd(), hostHandleOfWidget(&window));
    SizeLog log;
    hostUiPaletteSet* set = makeSet(ndsw_ncadMainWnd());
    auto* first = new RecordingPalette(&log);
    auto* second = new RecordingPalette(&log);
    ASSERT_TRUE(first->Create(WS_CHILD | WS_VISIBLE, L"Первая", set));
    ASSERT_TRUE(second->Create(WS_CHILD | WS_VISIBLE, L"Вторая", set, 0));
    EXPECT_EQ(set->AddPalette(first), 0);
    EXPECT_EQ(set->AddPalette(second), 1);
    // Adding returns the new tab's index, 0 and then 1; a palette that is already in the set gives
    // -1 and the count stays 2.
    EXPECT_EQ(set->AddPalette(second), -1);
    EXPECT_TRUE(set->SetActivePalette(1));
    EXPECT_EQ(set->GetActivePalette(), second);
    EXPECT_TRUE(set->SetActivePalette(0));
    EXPECT_EQ(set->GetPalette(0), first);
    EXPECT_EQ(set->GetPalette(2), nullptr);
    EXPECT_EQ(set->GetPaletteCount(), 2);

    QDockWidget* dock = set->dockWidget();
    ASSERT_NE(dock, nullptr);
    EXPECT_EQ(dock->parentWidget(), &window);
    EXPECT_EQ(window.dockWidgetArea(dock), Qt::LeftDockWidgetArea);
    EXPECT_FALSE(dock->isFloating());
    EXPECT_EQ(dock->windowTitle(), "Набор");
    // CBRS_ALIGN_ANY from makeSet becomes all four dock areas.
    EXPECT_EQ(dock->allowedAreas(), Qt::AllDockWidgetAreas);
    ASSERT_EQ(set->tabWidget()->count(), 2);
    EXPECT_EQ(set->tabWidget()->tabText(1), "Вторая");
    EXPECT_EQ(set->GetControlId(), 46u);

    // The module lays out its form on the palette widget.
    QWidget* content = first->paletteWidget();
    ASSERT_NE(content, nullptr);
    // A widget can hold just one layout, so the palette must leave its own empty for the module to
    // fill.
    EXPECT_EQ(content->layout(), nullptr);
    auto* layout = new QVBoxLayout(content);
    auto* page = new QLabel("страница");
    layout->addWidget(page);
    auto* found = qobject_cast<QVBoxLayout*>(static_cast<hostQtPalette*>(set->GetPalette(0))->paletteWidget()->layout());
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->itemAt(0)->widget(), page);

    // Visibility follows Show, and the window calls see it.
    EXPECT_TRUE(IsWindowVisible(set->GetSafeHwnd()));
    set->Show(false);
    EXPECT_FALSE(set->IsWindowVisible());
    set->Show(true);
    EXPECT_TRUE(IsWindowVisible(set->GetSafeHwnd()));

    // A resize of the palette's window reaches OnSize, which sizes the widget.
    log.sizes.clear();
    EXPECT_TRUE(SetWindowPos(first->GetSafeHwnd(), nullptr, 0, 0, 200, 150, SWP_NOZORDER));
    // Lets pending resize events arrive before the log is read.
    QApplication::processEvents();
    ASSERT_FALSE(log.sizes.empty());
    // Compared with the last entry because more than one resize may have been logged.
    EXPECT_EQ(content->size(), log.sizes.back());

    RECT client;
    EXPECT_TRUE(GetClientRect(set->GetSafeHwnd(), &client));
    EXPECT_GT(client.right, 0);

    // Destroying the window deletes the palettes with it.
    QPointer<QDockWidget> watched(dock);
    EXPECT_TRUE(set->DestroyWindow());
    EXPECT_TRUE(watched.isNull());
    EXPECT_EQ(log.destroyed, 2);
    EXPECT_EQ(set->GetSafeHwnd(), nullptr);
    EXPECT_FALSE(IsWindowVisible(set->GetSafeHwnd()));
    // DestroyWindow removed the window and the palettes but not the set object itself.
    delete set;
}

TEST(PaletteSet, WorksWithoutAMainWindowAndCreatedHidden)
{
    // A main window left alive by an earlier test would make this case meaningless.
    ASSERT_EQ(ndsw_ncadMainWnd(), nullptr);
    auto* set = new hostUiQtPaletteSet;
    // Without WS_VISIBLE the set must stay hidden, even after RestoreControlBar, until Show(true).
    ASSERT_TRUE(set->Create(L"Элемент КВЗ", WS_CHILD | WS_DLGFRAME | WS_TABSTOP, CRect(30, 50, 270, 300), nullptr, 46));
    set->EnableDocking(CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT);
    EXPECT_TRUE(set->RestoreControlBar(AFX_IDW_DOCKBAR_LEFT, nullptr));
    EXPECT_FALSE(set->IsWindowVisible());
    auto* palette = new hostQtPalette;
    palette->Create(WS_CHILD | WS_VISIBLE, L"OI", set);
    set->AddPalette(palette);
    set->Show(true);
    EXPECT_TRUE(set->IsWindowVisible());
    EXPECT_EQ(set->dockWidget()->allowedAreas(), Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    delete set; // the destructor destroys the window too
}

TEST(PaletteSet, SurvivesTheMainWindowGoingFirst)
{
    auto* window = new HostMainWindow;
    hostUiPaletteSet* set = makeSet(ndsw_ncadMainWnd());
    auto* palette = new hostQtPalette;
    palette->Create(WS_CHILD | WS_VISIBLE, L"P", set);
    set->AddPalette(palette);
    // Takes the dock and the palette's widget with it, while the set and palette objects live on
    // with null handles. DestroyWindow then has nothing to destroy and returns false.
    delete window;
    EXPECT_EQ(ndsw_ncadMainWnd(), nullptr);
    EXPECT_EQ(set->GetSafeHwnd(), nullptr);
    EXPECT_EQ(palette->paletteWidget(), nullptr);
    EXPECT_FALSE(set->DestroyWindow());
    delete set;
}

TEST(PaletteSet, APaletteDeletedByItsOwnerLeavesTheSet)
{
    hostUiPaletteSet* set = makeSet(nullptr);
    SizeLog log;
    auto* kept = new RecordingPalette(&log);
    kept->Create(WS_CHILD | WS_VISIBLE, L"kept", set);
    set->AddPalette(kept);
    auto* gone = new RecordingPalette(&log);
    gone->Create(WS_CHILD | WS_VISIBLE, L"gone", set);
    set->AddPalette(gone);
    // The palette has to take itself out of the set and its tab, or the set would later delete it
    // a second time.
    delete gone;
    EXPECT_EQ(1, set->GetPaletteCount());
    EXPECT_EQ(kept, set->GetPalette(0));
    EXPECT_EQ(1, set->tabWidget()->count());
    set->DestroyWindow();   // deletes the palette still in the set, and only that one
    // One deletion by the owner and one by DestroyWindow make 2; a third would mean a double
    // delete.
    EXPECT_EQ(2, log.destroyed);
    delete set;
}

TEST(QWinWidgetTest, ParentsDialogsOnTheMainWindow)
{
    HostMainWindow window;
    window.show();
    {
        QWinWidget wrapper(ndsw_ncadMainWnd());
        wrapper.showCentered();
        EXPECT_EQ(wrapper.parentWidget(), &window);
        // The wrapper is a child and not a window of its own, so dialogs parented to it belong to
        // the main window.
        EXPECT_EQ(wrapper.window(), &window);
        EXPECT_EQ(wrapper.parentWindow(), ndsw_ncadMainWnd());
        EXPECT_EQ(wrapper.pos(), QPoint(window.width() / 2, window.height() / 2));
    }
    // With no parent there is nothing to centre on, and the wrapper stays hidden.
    QWinWidget orphan(nullptr);
    orphan.showCentered();
    EXPECT_FALSE(orphan.isVisible());
}

TEST(ModuleResources, TheGuardSwitchesAndRestores)
{
    // The total only grows, so the test compares against the value at its start and expects 2
    // more. The active count rises and falls with the guards.
    const int before = CNcModuleResourceOverride::totalCount();
    CNcExtensionModule module;
    HINSTANCE previous = AfxGetResourceHandle();
    {
        CNcModuleResourceOverride guard(module.ModuleResourceInstance());
        EXPECT_EQ(AfxGetResourceHandle(), module.ModuleResourceInstance());
        EXPECT_EQ(CNcModuleResourceOverride::activeCount(), 1);
        {
            // Nested guards must end in reverse order: when this one goes, the outer guard's
            // handle is in force again, and the original returns only after the outer one ends.
            CNcModuleResourceOverride inner;
            EXPECT_EQ(CNcModuleResourceOverride::activeCount(), 2);
        }
        EXPECT_EQ(AfxGetResourceHandle(), module.ModuleResourceInstance());
    }
    EXPECT_EQ(AfxGetResourceHandle(), previous);
    EXPECT_EQ(CNcModuleResourceOverride::activeCount(), 0);
    EXPECT_EQ(CNcModuleResourceOverride::totalCount(), before + 2);
}

} // namespace
