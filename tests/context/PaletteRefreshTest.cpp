#include "ContextFixture.h"
#include "core/ModuleSlots.h"
#include "core/PaletteRefreshHook.h"
#include "core/ProjectContext.h"
#include "core/SQLForm.h"
#include "palettes/PaletteRefresh.h"

#include "docbar/hostuipaletteset.h"
#include "hostqt/hostqtpalette.h"
#include "nrxhostgate/hostfiledialogs.h"

#include <QLineEdit>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// A project settings set whose page 1 holds a connection page, as the
// settings command builds it; removed again with the object.
struct SettingsSet
{
    hostUiPaletteSet* set = new hostUiPaletteSet;
    SQLForm* form = nullptr;

    SettingsSet()
    {
        set->Create(L"Параметры проекта", WS_CHILD, CRect(30, 50, 270, 300), nullptr, 46);
        for (const wchar_t* name : {L"Проект", L"SQL"}) {
            auto* palette = new hostQtPalette;
            palette->Create(WS_CHILD | WS_VISIBLE, name, set, 0);
            set->AddPalette(palette);
        }
        QWidget* page = static_cast<hostQtPalette*>(set->GetPalette(1))->paletteWidget();
        auto* layout = new QVBoxLayout(page);
        form = new SQLForm(page);
        layout->addWidget(form);
        moduleSlots().settingsPaletteSet = set;
        // As the module's start-up does: the connection page reaches the palettes through the hook.
        setPaletteRefresh(&refreshAllPalettes);
    }
    ~SettingsSet()
    {
        setPaletteRefresh(nullptr);
        moduleSlots().settingsPaletteSet = nullptr;
        set->DestroyWindow();
        delete set;
    }
};


} // namespace

TEST(PaletteRefresh, NothingToDoWithoutSets)
{
    ASSERT_EQ(moduleSlots().settingsPaletteSet, nullptr);
    refreshAllPalettes();
}

TEST(PaletteRefresh, ConnectionPageFollowsTheContext)
{
    ModuleContextGuard keep;
    SettingsSet settings;
    projectContext().SQLHost = "10.1.2.3";
    refreshAllPalettes();
    EXPECT_EQ(settings.form->findChild<QLineEdit*>("SQL_host")->text(), "10.1.2.3");

    // A cancelled project load still refreshes the pages.
    projectContext().SQLHost = "10.9.9.9";
    HostFileAnswers::instance().pushCancel();
    cmdLoadProject();
    EXPECT_EQ(settings.form->findChild<QLineEdit*>("SQL_host")->text(), "10.9.9.9");
}

TEST(PaletteRefresh, ConnectWithoutAServerStillRefreshes)
{
    ModuleContextGuard keep;
    SettingsSet settings;
    ProjectContext& ctx = projectContext();
    ctx.SQLHost = "127.0.0.1";
    ctx.SQLPort = "1";  // nothing listens there
    ctx.SQLDatabase = "none";
    ctx.PositionID = 5;
    settings.form->connectProject();
    EXPECT_EQ(settings.form->findChild<QLineEdit*>("SQL_port")->text(), "1");
    EXPECT_EQ(ctx.PositionID, 5);  // not connected: the position stays
    EXPECT_FALSE(ctx.Connected);
}
