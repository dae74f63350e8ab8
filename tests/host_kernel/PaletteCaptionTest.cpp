// A palette set whose caption changed keeps the place saved under the title it was created with.

#include "docbar/hostuipaletteset.h"
#include "hostui/HostMainWindow.h"
#include "nrxhostgate/mainwnd.h"

#include <QDockWidget>
#include <QSettings>
#include <gtest/gtest.h>

// The place is stored under the creation title, then the caption is changed before the restore. A
// lookup by caption would find nothing.
TEST(PaletteCaption, ShowsTheCaptionAndRestoresThePlaceSavedUnderTheTitle)
{
    const QString key = QStringLiteral("palettes/Элемент КВЗ/");
    QSettings settings(QStringLiteral("cadhost"), QStringLiteral("cadhost"));
    settings.setValue(key + QStringLiteral("floating"), true);
    // Differs from the rectangle passed to Create, which is 240 by 250 at (30, 50), so the final
    // geometry can only match if it was read from the settings.
    settings.setValue(key + QStringLiteral("geometry"), QRect(120, 90, 260, 310));
    settings.sync();

    HostMainWindow window;
    window.show();
    auto* set = new hostUiPaletteSet;
    ASSERT_TRUE(set->Create(L"Элемент КВЗ", WS_CHILD | WS_VISIBLE, CRect(30, 50, 270, 300), ndsw_ncadMainWnd(), 46));
    // Must come before RestoreControlBar for the test to tell title and caption apart.
    set->SetName(L"Свойства элемента мониторинга");
    set->EnableDocking(CBRS_ALIGN_ANY);
    set->RestoreControlBar(AFX_IDW_DOCKBAR_LEFT, nullptr);

    QDockWidget* dock = set->dockWidget();
    ASSERT_NE(dock, nullptr);
    EXPECT_EQ(dock->windowTitle(), QStringLiteral("Свойства элемента мониторинга"));
    EXPECT_EQ(set->GetName(), L"Свойства элемента мониторинга");
    EXPECT_EQ(set->GetTitle(), L"Элемент КВЗ");
    EXPECT_TRUE(dock->isFloating());
    EXPECT_EQ(dock->geometry(), QRect(120, 90, 260, 310));

    delete set;
    // Removes the whole group, both keys included, so nothing carries over to a later run.
    settings.remove(QStringLiteral("palettes/Элемент КВЗ"));
}
