// The module's palette sets docked above or below the drawing on a 1280 × 800
// screen keep a height their pages are usable at: not collapsed to their tab
// bar, whether the user docks them there or they open where they were left.

#include "PalettesFixture.h"

#include "app/ModuleEntry.h"
#include "docbar/paletteplacement.h"
#include "hostui/HostApplicationSetup.h"
#include "hostui/HostMainWindow.h"
#include "palettes/ElementListPalette.h"
#include "palettes/ProjectExplorer.h"
#include "support/OutsideProgramWait.h"

#include <QDockWidget>
#include <QSettings>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <functional>

namespace {

class PaletteDockSides : public PalettesDbTest
{
protected:
    void SetUp() override
    {
        PalettesDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
        openWindow();
    }
    void TearDown() override
    {
        closeWindow();
        PalettesDbTest::TearDown();
    }

    void openWindow()
    {
        window = std::make_unique<HostMainWindow>();
        window->setGeometry(placed);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        cmdProjectExplorer();
        cmdElementList();
        // The user docks a palette elsewhere some time after it opened, once the window has
        // laid it out (a loaded machine takes longer): both shown, each page given its room.
        ASSERT_TRUE(QTest::qWaitFor(
            [this] {
                const QList<QDockWidget*> shown = palettes();
                return shown.size() == 2 && std::all_of(shown.begin(), shown.end(), [](QDockWidget* dock) {
                           QTabWidget* pages = dock->findChildren<QTabWidget*>().value(0);
                           return pages && pages->currentWidget() && pages->currentWidget()->isVisible()
                                  && pages->currentWidget()->height() > 0;
                       });
            },
            kOutsideProgramMs))
            << "the window never laid out the two palettes";
    }
    // The palette sets go as at the module's unload, before the window that holds them.
    void closeWindow()
    {
        if (!window)
            return;
        unloadModule();
        window.reset();
    }

    QList<QDockWidget*> palettes() const
    {
        QList<QDockWidget*> out;
        for (QDockWidget* dock : window->findChildren<QDockWidget*>())
            if (dock->isVisible() && dock != window->commandLineDock())
                out << dock;
        return out;
    }

    // The height of the page a palette set shows, once the window has laid it out (a loaded
    // machine takes longer): waits while it is lower than a usable page, as long as the window
    // may take; the height it has then.
    static int pageHeight(QDockWidget* dock)
    {
        QTabWidget* pages = dock->findChildren<QTabWidget*>().value(0);
        if (!pages || !pages->currentWidget())
            return -1;
        (void)QTest::qWaitFor([pages] { return pages->currentWidget()->height() >= 150; }, kOutsideProgramMs);
        return pages->currentWidget()->height();
    }
    static int tabBarHeight(QDockWidget* dock) { return dock->findChildren<QTabWidget*>().value(0)->tabBar()->height(); }

    const QRect placed = hostMainWindowGeometry(QRect(0, 0, 1280, 800), 30);
    QTemporaryDir settings;
    std::unique_ptr<HostMainWindow> window;
};

} // namespace

TEST_F(PaletteDockSides, APaletteDockedAboveOrBelowTheDrawingKeepsAUsableHeight)
{
    const QList<QDockWidget*> docks = palettes();
    ASSERT_EQ(docks.size(), 2);
    for (const Qt::DockWidgetArea side : {Qt::TopDockWidgetArea, Qt::BottomDockWidgetArea}) {
        for (QDockWidget* dock : docks) {
            SCOPED_TRACE(dock->windowTitle().toStdString() + (side == Qt::TopDockWidgetArea ? " on top" : " at the bottom"));
            window->addDockWidget(side, dock);
            ASSERT_EQ(window->dockWidgetArea(dock), side);
            EXPECT_GE(pageHeight(dock), 150);
            EXPECT_GT(pageHeight(dock), 3 * tabBarHeight(dock));
            EXPECT_LE(window->height(), placed.height());
        }
    }

    // Left at the top: it opens there next time at a usable height too, even when the height
    // remembered was its tab bar's.
    window->addDockWidget(Qt::TopDockWidgetArea, docks.first());
    window->addDockWidget(Qt::LeftDockWidgetArea, docks.last());
    const QString title = docks.first()->windowTitle();
    hostSavePalettePlacements(window.get());
    QSettings(QStringLiteral("cadhost"), QStringLiteral("cadhost"))
        .setValue(QStringLiteral("palettes/%1/size").arg(title), 60);
    closeWindow();
    openWindow();
    QDockWidget* reopened = nullptr;
    for (QDockWidget* dock : palettes())
        if (dock->windowTitle() == title)
            reopened = dock;
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(window->dockWidgetArea(reopened), Qt::TopDockWidgetArea);
    EXPECT_GE(pageHeight(reopened), 150);
}

// VELKA_ELEMENT_LIST typed again brings the list back in sight: docked in tabs with the
// explorer, it comes back as the current tab, whether it was hidden or behind the explorer's tab.
TEST_F(PaletteDockSides, TheElementListTypedAgainComesBackAsTheCurrentTab)
{
    QDockWidget* list = window->findChild<QDockWidget*>(QStringLiteral("Элементы КВЗ"));
    QDockWidget* explorer = window->findChild<QDockWidget*>(QStringLiteral("Состав проекта"));
    ASSERT_TRUE(list && explorer);
    ASSERT_TRUE(window->tabifiedDockWidgets(list).contains(explorer));
    // In sight: shown, and its tab the current one of its tab bar.
    const auto inSight = [this](QDockWidget* dock) {
        if (dock->isHidden())
            return false;
        for (QTabBar* tabs : window->findChildren<QTabBar*>())
            for (int i = 0; i < tabs->count(); ++i)
                if (tabs->tabText(i) == dock->windowTitle())
                    return tabs->currentIndex() == i;
        return true;
    };

    // Hidden, then typed again: it comes back in front of the explorer's tab.
    // Each step is waited for as long as the window may take to show it.
    explorer->raise();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !inSight(list); }, kOutsideProgramMs)) << "the explorer never came in front";
    cmdElementList();
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->isHidden(); }, kOutsideProgramMs)) << "the list was never hidden";
    cmdElementList();
    EXPECT_TRUE(QTest::qWaitFor([&] { return inSight(list); }, kOutsideProgramMs)) << "the list never came back in sight";
    EXPECT_FALSE(inSight(explorer));
}
