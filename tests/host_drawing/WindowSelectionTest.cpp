/*
 * Drives the drawing view of a real main window with synthetic clicks and keys, then checks the
 * pickfirst selection, the pixels drawn and the number of editor notifications. The fixture puts
 * two entities in model space before the window is shown and zoomed, so world points can be mapped
 * to widget pixels. Its reactor counts selection changes over a whole test, which makes the
 * expected counts running totals.
 */
#include "DrawingFixture.h"

#include "cadhost/DrawingRenderer.h"
#include "cadhost/DrawingView.h"
#include "editorreactor.h"
#include "edcommandstack.h"
#include "hostui/HostCommandRunner.h"
#include "hostui/HostMainWindow.h"

#include <QImage>
#include <QTest>

namespace {

struct PickfirstCounter : NcEditorReactor2
{
    int fired = 0;
    void pickfirstModified() override { ++fired; }
};

// A line along the x axis and a circle away from it, in a shown window
// zoomed to them.
class WindowSelection : public DrawingTest
{
protected:
    void SetUp() override
    {
        DrawingTest::SetUp();
        line = appendToModelSpace(new NcDbLine(NcGePoint3d(0, 0, 0), NcGePoint3d(100, 0, 0)));
        circle = appendToModelSpace(new NcDbCircle(NcGePoint3d(50, 60, 0), NcGeVector3d::kZAxis, 10));
        window = std::make_unique<HostMainWindow>();
        window->resize(800, 600);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        view()->zoomExtents();
        // Added last, so the count covers only what the test itself does.
        NcEditor::instance()->addReactor(&counter);
    }
    void TearDown() override
    {
        // Removed before the selection is cleared, so the counter, a member of this fixture, is
        // neither notified by the cleanup nor left registered after it.
        NcEditor::instance()->removeReactor(&counter);
        setPickfirstIds({});
        window.reset();
        DrawingTest::TearDown();
    }
public:
    // Public because the command's lambda calls clickAt through a WindowSelection pointer, which a
    // derived test class may not do with protected members.
    DrawingView* view() const { return window->drawingView(); }
    QPoint screenAt(double x, double y) const { return view()->worldToScreen(x, y).toPoint(); }
    void clickAt(double x, double y) { QTest::mouseClick(view(), Qt::LeftButton, Qt::NoModifier, screenAt(x, y)); }
    // Whether the pixels around the point show the highlight colour (blended
    // with the background by the antialiasing).
    bool highlightedAt(double x, double y) const
    {
        const QImage shot = view()->grab().toImage();
        const QPoint at = screenAt(x, y);
        for (int dx = -2; dx <= 2; ++dx) {
            for (int dy = -2; dy <= 2; ++dy) {
                const QColor c = shot.pixelColor(at + QPoint(dx, dy));
                // Grey has equal channels and fails; a yellowish (255, 200, 60) gives 195 and 140
                // and passes.
                if (c.red() - c.blue() > 120 && c.green() - c.blue() > 60)
                    return true;
            }
        }
        return false;
    }

protected:
    NcDbObjectId line, circle;
    std::unique_ptr<HostMainWindow> window;
    PickfirstCounter counter;
};

// Lets the captureless command lambda reach the running fixture.
WindowSelection* g_test = nullptr;

} // namespace

TEST_F(WindowSelection, ClickSelectsTheEntityAndDrawsItHighlighted)
{
    EXPECT_FALSE(highlightedAt(50, 0));
    clickAt(50, 0);
    EXPECT_EQ(pickfirstIds(), std::vector<NcDbObjectId>{line});
    EXPECT_EQ(counter.fired, 1);
    EXPECT_TRUE(highlightedAt(50, 0));
    // (40, 60) is the circle's leftmost point: centre x 50 less radius 10.
    EXPECT_FALSE(highlightedAt(40, 60));

    // Another entity replaces it.
    clickAt(40, 60);
    EXPECT_EQ(pickfirstIds(), std::vector<NcDbObjectId>{circle});
    EXPECT_TRUE(highlightedAt(40, 60));
    EXPECT_FALSE(highlightedAt(50, 0));

    // A click on nothing clears it.
    clickAt(80, 40);
    EXPECT_TRUE(pickfirstIds().empty());
    // One notification each for the line, the circle and the clearing.
    EXPECT_EQ(counter.fired, 3);
}

TEST_F(WindowSelection, EscapeClearsTheSelection)
{
    clickAt(10, 0);
    ASSERT_EQ(pickfirstIds(), std::vector<NcDbObjectId>{line});
    QTest::keyClick(view(), Qt::Key_Escape);
    EXPECT_TRUE(pickfirstIds().empty());
    EXPECT_EQ(counter.fired, 2);
    // Nothing selected: Esc notifies nobody.
    QTest::keyClick(view(), Qt::Key_Escape);
    EXPECT_EQ(counter.fired, 2);
}

TEST_F(WindowSelection, ClicksDuringACommandSelectNothing)
{
    g_test = this;
    ASSERT_EQ(0, GetCommandStack()->addCommand(L"SELECTIONTEST", L"_CLICKINSIDE", L"CLICKINSIDE", NCRX_CMD_MODAL, [] {
        EXPECT_TRUE(HostCommandRunner::isRunning());
        g_test->clickAt(50, 0);
    }));
    EXPECT_EQ(HostCommandRunner::run(QStringLiteral("CLICKINSIDE")), HostCommandRunner::Result::Ran);
    GetCommandStack()->removeGroup(L"SELECTIONTEST");
    EXPECT_FALSE(HostCommandRunner::isRunning());
    EXPECT_TRUE(pickfirstIds().empty());
    // The click must not even notify, besides leaving the selection empty.
    EXPECT_EQ(counter.fired, 0);
}
