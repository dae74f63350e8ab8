/*
 * Drives the inspector palette through pickfirst selections in an in-memory drawing and reads the
 * result back as the text of the page on show. A selection change reaches the inspector through an
 * editor reactor, which exists only while the inspector is switched on, so the fixture tests
 * toggle it first. The palette sets, the reactor, the inspector flag, the page registry and the
 * working database are process-wide; the fixture fills them before a test and undoes them
 * afterwards. The last test needs neither database nor drawing and checks only the page registry.
 */
#include "PalettesFixture.h"

#include "core/ModuleSlots.h"
#include "elements/ElementBlocks.h"
#include "elements/ElementListProxyFilterModel.h"
#include "elements/ElementRecord.h"
#include "palettes/ElementList.h"
#include "palettes/ElementListPalette.h"
#include "palettes/PalettePages.h"
#include "palettes/KindPages.h"
#include "palettes/ObjectInspector.h"
#include "palettes/PaletteRefresh.h"
#include "support/ElementDrawing.h"
#include "support/HostTranscript.h"

#include "docbar/hostuipaletteset.h"
#include "hostqt/hostqtpalette.h"
#include "nrxdbgate/NcApDocManager.h"
#include "nrxdbgate/NrxDbGate.h"
#include "nrxdbgate/ncedDrawing.h"
#include "nrxhostgate/hostdialogdriver.h"

#include <QLabel>
#include <QLayout>
#include <QTableView>
#include <QStandardItemModel>

namespace {

// Counts the pick-first notifications.
struct CountingReactor : NcEditorReactor2
{
    int calls = 0;
    std::vector<NcDbObjectId> seen;
    void pickfirstModified() override
    {
        // A notification counts even when it reports an empty selection, so clearing and then
        // picking adds two.
        ++calls;
        // Overwritten on each notification: after a test it holds the last selection, not the
        // history.
        seen = pickfirstIds();
    }
};

// Each test starts with blocks for elements 11 and 12 of kind 0 and element 5 of kind 2, plus a
// plain line that is no element. Only dm_elements has a page, so kind 2 serves as the kind without
// one.
class ObjectInspectorTest : public PalettesDbTest
{
protected:
    void SetUp() override
    {
        PalettesDbTest::SetUp();
        // A fatal failure or skip in the base SetUp leaves only that function, so it has to be
        // checked again here before building on its result.
        if (HasFatalFailure() || IsSkipped())
            return;
        kindpages::unregisterAll();
        // A page of our own: the text names the element and the record's kind.
        kindpages::registerInspector(QStringLiteral("dm_elements"), [](int id, const ElementRecord& record, NcDbObjectId) {
            return static_cast<QWidget*>(new QLabel(QStringLiteral("DM %1 kind %2").arg(id).arg(record.kind)));
        });
        m_drawing = std::make_unique<NcDbDatabase>(true, true);
        // Must come before addElement: inserting and finding a block take no database argument, so
        // they depend on the working one.
        ncdbHostApplicationServices()->setWorkingDatabase(m_drawing.get());
        addAllKindBlockDefs(m_drawing.get());
        // Four decimals on purpose: the zoom test expects them cut to two.
        dm11 = addElement(0, QStringLiteral("11"), 10.1234, 20.5678);
        dm12 = addElement(0, QStringLiteral("12"), 30, 20);
        ts = addElement(2, QStringLiteral("5"), 70, 20);
        auto* l = new NcDbLine(NcGePoint3d(0, 0, 0), NcGePoint3d(1, 1, 0));
        // Opened after the elements are in, because this pointer keeps model space open for write
        // until SetUp returns.
        NcDbObjectPointer<NcDbBlockTableRecord> space(m_drawing->modelSpaceId(), NcDb::kForWrite);
        space->appendNcDbEntity(line, l);
        // Once appended, the line belongs to the drawing's database: it is closed here, never
        // deleted.
        l->close();
    }
    // Also runs after a SetUp that returned early, hence the null checks.
    void TearDown() override
    {
        ModuleSlots& s = moduleSlots();
        if (s.selectionReactor) {
            // The editor must drop its pointer before the reactor is deleted, or the next
            // selection change would call a destroyed object.
            NcEditor::instance()->removeReactor(s.selectionReactor);
            delete s.selectionReactor;
            s.selectionReactor = nullptr;
        }
        projectContext().InspectorOn = false;
        // Walks over the addresses of the slots, so that the slots themselves become null and the
        // next test cannot pick up a deleted set.
        for (hostUiPaletteSet** set : {&s.inspectorPaletteSet, &s.elementListPaletteSet}) {
            if (*set) {
                (*set)->DestroyWindow();
                delete *set;
                *set = nullptr;
            }
        }
        kindpages::unregisterAll();
        // The working database is cleared before the drawing is destroyed, so no dangling pointer
        // is left. The reset does nothing if a test has already moved the drawing out.
        ncdbHostApplicationServices()->setWorkingDatabase(nullptr);
        m_drawing.reset();
        PalettesDbTest::TearDown();
    }
    // Inserts a block and looks it up again by its element_id attribute, giving tests the id to
    // select. A failed insert is reported but does not stop the test.
    NcDbObjectId addElement(int kind, const QString& id, double x, double y)
    {
        ElementRecord r(kind);
        r.setAttribute(QStringLiteral("element_id"), id);
        r.x = x;
        r.y = y;
        EXPECT_TRUE(insertElementBlock(r));
        return findElementBlock(r.blockName, QStringLiteral("element_id"), id);
    }
    // Read from the slot on each call; null until the inspector has been switched on in the test.
    hostUiPaletteSet* set() { return moduleSlots().inspectorPaletteSet; }
    QString pageText()
    {
        auto* palette = set() ? dynamic_cast<hostQtPalette*>(set()->GetPalette(0)) : nullptr;
        QLayout* layout = palette ? palette->paletteWidget()->layout() : nullptr;
        // Exactly one widget is required, so an old page left beside the new one shows up as "<no
        // page>".
        if (!layout || layout->count() != 1)
            return QStringLiteral("<no page>");
        auto* label = qobject_cast<QLabel*>(layout->itemAt(0)->widget());
        return label ? label->text() : QStringLiteral("<other page>");
    }

    std::unique_ptr<NcDbDatabase> m_drawing;
    NcDbObjectId dm11, dm12, ts, line;
};

TEST_F(ObjectInspectorTest, ToggleSwitchesTheReactorAndTheSet)
{
    HostTranscript transcript;
    ObjectInspectorToggle();
    EXPECT_EQ(transcript.text(), QStringLiteral("\n Инспектор объектов включен."));
    ASSERT_NE(set(), nullptr);
    EXPECT_EQ(QString::fromStdWString(set()->GetTitle()), QStringLiteral("Элемент КВЗ"));
    EXPECT_EQ(QString::fromStdWString(set()->GetName()), QStringLiteral("Свойства элемента мониторинга"));
    EXPECT_TRUE(set()->IsWindowVisible());
    EXPECT_TRUE(NcEditor::instance()->hasReactor(moduleSlots().selectionReactor));
    EXPECT_TRUE(projectContext().InspectorOn);

    transcript.clear();
    ObjectInspectorToggle();
    EXPECT_EQ(transcript.text(), QStringLiteral("\n Инспектор объектов отключен."));
    // Switching off hides the set but keeps it, so its page can still be read; the reactor is
    // gone.
    EXPECT_FALSE(set()->IsWindowVisible());
    EXPECT_EQ(pageText(), QStringLiteral("Не выбран элемент мониторинга: выберите его блок в чертеже"));
    EXPECT_EQ(moduleSlots().selectionReactor, nullptr);
    EXPECT_FALSE(projectContext().InspectorOn);

    // A flag that disagrees with the reactor: nothing happens.
    projectContext().InspectorOn = true;
    transcript.clear();
    ObjectInspectorToggle();
    EXPECT_EQ(transcript.text(), QString());
    EXPECT_EQ(moduleSlots().selectionReactor, nullptr);
}

TEST_F(ObjectInspectorTest, SelectionChoosesThePage)
{
    ObjectInspectorToggle();
    setPickfirstIds({dm11});
    EXPECT_EQ(pageText(), QStringLiteral("DM 11 kind 0"));
    setPickfirstIds({line});
    // The line is a selection without an element, which gives a different text from an empty
    // selection.
    EXPECT_EQ(pageText(), QStringLiteral("NONE"));
    setPickfirstIds({dm12});
    // A kind without a registered page keeps the page.
    setPickfirstIds({ts});
    EXPECT_EQ(pageText(), QStringLiteral("DM 12 kind 0"));
    // Three selected: the first one's page.
    setPickfirstIds({dm11, dm12, line});
    EXPECT_EQ(pageText(), QStringLiteral("DM 11 kind 0"));
    setPickfirstIds({});
    EXPECT_EQ(pageText(), QStringLiteral("Не выбран элемент мониторинга: выберите его блок в чертеже"));
}

TEST_F(ObjectInspectorTest, ClosedSetReopensOnSelectionOnly)
{
    ObjectInspectorToggle();
    set()->Show(false);
    // The empty selection still notifies the reactor, which must leave the hidden set alone.
    setPickfirstIds({});
    EXPECT_FALSE(set()->IsWindowVisible());
    setPickfirstIds({dm12});
    EXPECT_TRUE(set()->IsWindowVisible());
    EXPECT_EQ(pageText(), QStringLiteral("DM 12 kind 0"));
}

// An element page lasts no longer than its block's drawing and its project.
TEST_F(ObjectInspectorTest, AnElementPageGoesWithItsDrawingAndWithAProjectLoad)
{
    ObjectInspectorToggle();
    setPickfirstIds({dm11});
    ASSERT_EQ(pageText(), QStringLiteral("DM 11 kind 0"));
    // Another drawing opened and closed: the page stays.
    NcApDocManager* documents = ncDocManagerPtr();
    documents->closeDocument(documents->addDocument(std::make_unique<NcDbDatabase>(true, true), L"other.dwg"));
    EXPECT_EQ(pageText(), QStringLiteral("DM 11 kind 0"));

    // A project loaded: the page is cleared, a hidden set stays hidden.
    set()->Show(false);
    // Called directly, without loading a project, to test the palette's part alone.
    refreshAllPalettes();
    EXPECT_EQ(pageText(), QStringLiteral("Не выбран элемент мониторинга: выберите его блок в чертеже"));
    EXPECT_FALSE(set()->IsWindowVisible());

    // The element's drawing closed: the page goes with it.
    setPickfirstIds({dm12});
    ASSERT_EQ(pageText(), QStringLiteral("DM 12 kind 0"));
    // Cleared first, because closing the document below destroys this drawing while it would still
    // be the working one.
    ncdbHostApplicationServices()->setWorkingDatabase(nullptr);
    // The document takes over the drawing, so closing it also invalidates the ids of its blocks,
    // as the check on dm12 shows.
    documents->closeDocument(documents->addDocument(std::move(m_drawing), L"position.dwg"));
    EXPECT_FALSE(dm12.isValid());
    EXPECT_EQ(pageText(), QStringLiteral("Не выбран элемент мониторинга: выберите его блок в чертеже"));
}

TEST_F(ObjectInspectorTest, ZoomCentresAndMakesTheBlockThePickfirstSet)
{
    ObjectInspectorToggle();
    CountingReactor counter;
    NcEditor::instance()->addReactor(&counter);
    ElementList list;
    auto* view = list.findChild<QTableView*>(QStringLiteral("ElementsModel"));
    int row = -1;
    // The row is searched by element id, since filtering and sorting in the proxy decide where it
    // stands.
    for (int r = 0; r < list.proxyModel()->rowCount(); ++r)
        if (list.proxyModel()->index(r, ElementList::IdCol).data().toInt() == 11)
            row = r;
    ASSERT_GE(row, 0);
    ncedCommandLog().clear();
    list.zoomToElement();  // no current cell: nothing
    EXPECT_TRUE(ncedCommandLog().empty());
    // Making the row current already selects the block, which is the first of the three
    // notifications counted below.
    view->setCurrentIndex(list.proxyModel()->index(row, ElementList::NameCol));
    list.zoomToElement();
    NcEditor::instance()->removeReactor(&counter);
    ASSERT_EQ(ncedCommandLog().size(), 1u);
    // The centre is rounded to two decimals: 10.1234 becomes 10.12 and 20.5678 becomes 20.57.
    EXPECT_EQ(ncedCommandLog()[0], L"_.zoom _Center 10.12,20.57 50");
    // The row made current picked the block once; the zoom clears and picks it again.
    EXPECT_EQ(counter.calls, 3);
    EXPECT_EQ(counter.seen, std::vector<NcDbObjectId>{dm11});
    EXPECT_EQ(pageText(), QStringLiteral("DM 11 kind 0"));
}

// A row clicked in the element list selects its block in the drawing, and the
// inspector shows it; blocks selected in the drawing select their rows.
TEST_F(ObjectInspectorTest, TheListAndTheDrawingFollowEachOther)
{
    ObjectInspectorToggle();
    cmdElementList();
    ASSERT_NE(pageForm<ElementList>(moduleSlots().elementListPaletteSet, 0), nullptr);
    ElementList& list = *pageForm<ElementList>(moduleSlots().elementListPaletteSet, 0);
    EXPECT_EQ(QString::fromStdWString(moduleSlots().elementListPaletteSet->GetName()),
              QStringLiteral("Элементы мониторинга"));
    auto* view = list.findChild<QTableView*>(QStringLiteral("ElementsModel"));
    // The row's name and its id differ: "ДМ2" is element 11.
    ASSERT_TRUE(HostDialogActions::clickItem(view, QStringLiteral("ДМ2")));
    EXPECT_EQ(pickfirstIds(), std::vector<NcDbObjectId>{dm11});
    EXPECT_EQ(pageText(), QStringLiteral("DM 11 kind 0"));

    // An element whose block is not in the drawing clears the drawing's selection.
    ASSERT_TRUE(HostDialogActions::clickItem(view, QStringLiteral("ИГС1")));
    EXPECT_TRUE(pickfirstIds().empty());

    // Ids of the selected rows, read through source rows so the proxy's order does not matter, and
    // sorted so the order of selection does not either.
    const auto selectedIds = [&] {
        QStringList ids;
        for (int row : list.selectedSourceRows())
            ids << list.tableModel()->text(row, ElementList::IdCol);
        ids.sort();
        return ids;
    };
    setPickfirstIds({dm12});
    EXPECT_EQ(selectedIds(), QStringList{QStringLiteral("12")});
    EXPECT_EQ(pageText(), QStringLiteral("DM 12 kind 0"));
    // Selecting the row from the drawing must not echo back and alter the drawing's own selection.
    EXPECT_EQ(pickfirstIds(), std::vector<NcDbObjectId>{dm12});
    setPickfirstIds({dm11, dm12});
    EXPECT_EQ(selectedIds(), (QStringList{QStringLiteral("11"), QStringLiteral("12")}));
    // A selection without elements leaves the list as it was.
    setPickfirstIds({});
    EXPECT_EQ(selectedIds(), (QStringList{QStringLiteral("11"), QStringLiteral("12")}));
}

TEST_F(ObjectInspectorTest, KindIndexesOfThePages)
{
    // An empty family means the kind has no inspector page family, as for 1 or the out-of-list 42,
    // while 9999 maps to "NONE", the text shown for the plain line above.
    const struct {
        std::vector<int> kinds;
        const char* family;
    } cases[] = {{{0, 11, 12, 13}, "DM"}, {{2, 14}, "TS"},  {{3}, "GGS"},  {{5, 18, 19}, "TSG"},
                 {{8, 9, 10, 21}, "RP"},  {{15, 20}, "TSS"}, {{17}, "IGS"}, {{9999}, "NONE"},
                 {{1, 4, 6, 7, 16, 42}, ""}};
    for (const auto& c : cases)
        for (int kind : c.kinds)
            EXPECT_EQ(kindpages::inspectorFamilyOfKind(kind), QString::fromLatin1(c.family)) << kind;
}

} // namespace

TEST(KindPages, TheBuiltKindsRegisterTheirPages)
{
    // Emptied first, so that a page left by an earlier test cannot make the checks pass.
    kindpages::unregisterAll();
    registerKindPalettePages();
    for (const char* table : {"dm_elements", "ggs_elements", "igs_elements", "rp_elements", "ts_elements", "tsg_elements"})
        EXPECT_TRUE(kindpages::hasInspector(QString::fromLatin1(table))) << table;
    kindpages::unregisterAll();
}
