/*
 * Drives the tsg inspector page against a database row and the matching block in a drawing. The
 * fixture builds both, loads element 7 into the page and hands it the block; the tests then set
 * the page's widgets by object name, apply, and compare the row with the block. That comparison
 * matters because some fields go into the row only. The catalogue dialog opened from the page is
 * answered by queued callbacks that click its buttons.
 */
#include "TsgDbFixture.h"

#include "elements/ElementBlocks.h"
#include "elements/ElementRecord.h"
#include "kinds/tsg/TSGElementInspector.h"
#include "nrxdbgate/NrxDbGate.h"
#include "support/ElementDrawing.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

namespace {

// ТСГ.100 (7, kind tsg, entry 2, e 5.123456) with its block in a drawing of every
// element block; entries 1 «Тип 1»/«X» and 2 «Тип 2»/«Y».
class TsgPageTest : public TsgDbTest
{
protected:
    void SetUp() override
    {
        TsgDbTest::SetUp();
        // A fatal failure or a skip in the base SetUp only returns from that function, so it has
        // to be checked here before the database is used.
        if (HasFatalFailure() || IsSkipped())
            return;
        addMeasureLookups();
        addEntry(1, "Тип 1", "X");
        addEntry(2, "Тип 2", "Y");
        db().exec("update tsg_elements set catalog_id = 2, e = 5.123456, x = 10, y = 20 where element_id = 7");
        ASSERT_TRUE(projectContext().loadStates());
        m_drawing = std::make_unique<NcDbDatabase>(true, true);
        // The block calls below are given no drawing, so this one has to be the working database
        // before they run.
        ncdbHostApplicationServices()->setWorkingDatabase(m_drawing.get());
        addAllKindBlockDefs(m_drawing.get());
        ElementRecord r(kindIndexOfCode(QStringLiteral("tsg")));
        r.setAttribute(QStringLiteral("name"), QStringLiteral("ТСГ.100"));
        r.setAttribute(QStringLiteral("element_id"), QStringLiteral("7"));
        // Deliberately unlike the row's 5.123456, so that a write of the depth into the block
        // would be noticed.
        r.setAttribute(QStringLiteral("de"), QStringLiteral("5.00"));
        r.x = 10;
        r.y = 20;
        // Neither the scale nor the rotation is a neutral value, so a block put back at 1 and 0
        // would fail the kind change test.
        r.scale = 2.5;
        r.blockRotation = 0.5;
        ASSERT_TRUE(insertElementBlock(r));
        m_block = findElementBlock(r.blockName, QStringLiteral("element_id"), QStringLiteral("7"));
        ASSERT_FALSE(m_block.isNull());
        page = std::make_unique<TSGElementInspector>();
        ASSERT_TRUE(page->loadElement(7));
        // loadElement() is given only the id, so the block and the record read from it are set on
        // the page separately.
        page->elementRecord = ElementRecord::fromBlockReference(m_block);
        page->blockId = m_block;
    }
    // The page goes first, while its drawing still exists; then the host lets go of the drawing
    // before it is deleted, so that it never holds a dangling pointer. After a skipped SetUp the
    // pointers are null and the resets do nothing.
    void TearDown() override
    {
        page.reset();
        ncdbHostApplicationServices()->setWorkingDatabase(nullptr);
        m_drawing.reset();
        TsgDbTest::TearDown();
    }
    template <class T> T* child(const char* name) { return page->findChild<T*>(QString::fromLatin1(name)); }
    // Selects by the item's data, not by its position. Data that is not in the list gives index
    // -1, which leaves the combo with no current item.
    void choose(const char* combo, const QVariant& data)
    {
        auto* c = child<QComboBox>(combo);
        c->setCurrentIndex(c->findData(data));
    }

    std::unique_ptr<TSGElementInspector> page;
    std::unique_ptr<NcDbDatabase> m_drawing;
    NcDbObjectId m_block;
};

} // namespace

TEST_F(TsgPageTest, DepthAndCatalogueGoIntoTheRowOnly)
{
    EXPECT_EQ(page->objectName(), QStringLiteral("TSGElementInspectorClass"));
    EXPECT_EQ(page->windowTitle(), QStringLiteral("Паспорт термостабилитзационного элемента"));
    EXPECT_EQ(child<QLineEdit>("CoordE")->text(), QStringLiteral("5.123"));
    EXPECT_EQ(child<QComboBox>("CatalogCombo")->currentText(), QStringLiteral("Тип 2 - Y"));

    // A decimal comma is accepted: 6,5 is stored as 6.5.
    child<QLineEdit>("CoordE")->setText(QStringLiteral("6,5"));
    choose("CatalogCombo", 1);
    child<QLineEdit>("CoordX")->setText(QStringLiteral("11"));
    page->applyChanges();
    EXPECT_EQ(db().rows("select e, catalog_id, x from tsg_elements where element_id = 7"), QStringList{"6.5|1|11"});
    EXPECT_EQ(attributeText(page->blockId, QStringLiteral("de")), QStringLiteral("5.00"));

    // Left as shown, the depth keeps its stored value.
    child<QLineEdit>("CoordE")->setText(QStringLiteral("6.500"));
    // Changed behind the page's back to a value with more places than the field shows. After the
    // reload the field holds 6.543, and writing that text back would cut the stored 6.54321.
    db().exec("update tsg_elements set e = 6.54321 where element_id = 7");
    ASSERT_TRUE(page->loadElement(7));
    page->applyChanges();
    EXPECT_EQ(db().scalar("select e from tsg_elements where element_id = 7"), "6.54321");

    // A refused depth writes nothing.
    child<QLineEdit>("CoordE")->setText(QStringLiteral("x"));
    child<QLineEdit>("CoordX")->setText(QStringLiteral("99"));
    QString seen;
    answerMessageBox(&seen);
    page->applyChanges();
    EXPECT_EQ(seen, QStringLiteral("Внимание|Неверное числовое значение: x"));
    // The new X was valid by itself, but the row still has 11 from the first apply: the depth is
    // checked before anything is written.
    EXPECT_EQ(db().scalar("select x from tsg_elements where element_id = 7"), "11");
}

TEST_F(TsgPageTest, AKindChangeAmongTheStabilisersKeepsScaleAndRotation)
{
    choose("TypeCombo", QStringLiteral("tsg_g"));
    page->applyChanges();
    EXPECT_EQ(db().scalar("select type_id from tsg_elements where element_id = 7"), "tsg_g");
    NcDbObjectPointer<NcDbBlockReference> ref(page->blockId, NcDb::kForRead);
    ASSERT_TRUE(ref);
    EXPECT_DOUBLE_EQ(ref->scaleFactors().sx, 2.5);
    EXPECT_DOUBLE_EQ(ref->rotation(), 0.5);
    // The record held by the page must follow the new kind too, not just the row.
    EXPECT_EQ(page->elementRecord.blockName, kindBlockDefName(kindIndexOfCode(QStringLiteral("tsg_g"))));
}

TEST_F(TsgPageTest, TheCatalogueDialogReloadsTheComboKeepingTheEntry)
{
    // The shown entry renamed in the dialog.
    HostDialogDriver::instance().answerNext([](QWidget* w) {
        auto* list = w->findChild<QTableView*>(QStringLiteral("TSGRecordsList"));
        // Rows count from 0, so this is entry 2, the one the element uses.
        list->selectRow(1);
        w->findChild<QLineEdit*>(QStringLiteral("Name"))->setText(QStringLiteral("Тип 2Б"));
        w->findChild<QPushButton*>(QStringLiteral("SaveBtn"))->click();
        w->findChild<QPushButton*>(QStringLiteral("CloseBtn"))->click();
    });
    page->openCatalog();
    EXPECT_EQ(child<QComboBox>("CatalogCombo")->currentText(), QStringLiteral("Тип 2Б - Y"));

    // The shown entry deleted there: no entry is current.
    HostDialogDriver::instance().answerNext([](QWidget* w) {
        w->findChild<QTableView*>(QStringLiteral("TSGRecordsList"))->selectRow(1);
        w->findChild<QAbstractButton*>(QStringLiteral("DeleteBTN"))->click();
        w->findChild<QPushButton*>(QStringLiteral("CloseBtn"))->click();
    });
    page->openCatalog();
    EXPECT_EQ(child<QComboBox>("CatalogCombo")->count(), 1);
    // With its entry gone the combo shows nothing; it does not fall back to the remaining entry 1.
    EXPECT_EQ(child<QComboBox>("CatalogCombo")->currentIndex(), -1);
    // Applied then, the loaded entry stays in the row.
    page->applyChanges();
    // An empty choice is not taken as a wish to clear the column: the row keeps 2 although that
    // entry has been deleted.
    EXPECT_EQ(db().scalar("select catalog_id from tsg_elements where element_id = 7"), "2");
}
