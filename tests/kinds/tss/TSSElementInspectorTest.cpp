/*
 * Drives the inspector page of a snow survey point against the test database and an in-memory
 * drawing, checking that an apply reaches both the table row and the block, or neither when it is
 * refused. The fixture seeds the rows, inserts one block for element 7 and hands the page its
 * record and block id. The tests then edit child widgets found by object name, call applyChanges
 * and compare the row and the block attributes.
 */
#include "TssDbFixture.h"

#include "elements/ElementBlocks.h"
#include "elements/ElementRecord.h"
#include "kinds/tss/TSSElementInspector.h"
#include "nrxdbgate/NrxDbGate.h"
#include "support/ElementDrawing.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QStandardItemModel>

namespace {

// Т.1 (7, tss_p) at (10, 20) in position 1 with its block; Т.2 (8) in the same
// position and Т.9 in another one; one measurement of Т.1.
class TssPageTest : public TssDbTest
{
protected:
    void SetUp() override
    {
        TssDbTest::SetUp();
        // A fatal assertion or a skip in the base SetUp only returns from that call, so without
        // this check the seeding below would still run.
        if (HasFatalFailure() || IsSkipped())
            return;
        addMeasureLookups();
        db().exec("update tss_elements set x = 10, y = 20 where element_id = 7;"
                  "insert into positions (position_id, subobject_id, position, appearence) overriding system value values"
                  " (2, 1, 'Позиция 2', 2);"
                  "insert into tss_elements (element_id, type_id, element_name, state_id, position_id, x, y, z, h)"
                  " overriding system value values (9, 'tss_p', 'Т.9', 'exist', 2, 0, 0, 0, 1);"
                  "insert into tss_meas (meas_id, element_id, cycle_id, device_id, date, meas_density, meas_heigth, performer_id)"
                  " overriding system value values (1, 7, 1, 1, '2024-03-10', 0.27, 0.45, 1)");
        ASSERT_TRUE(projectContext().loadStates());
        m_drawing = std::make_unique<NcDbDatabase>(true, true);
        // insertElementBlock and findElementBlock take no database argument, so this drawing has
        // to be the working one before they are called.
        ncdbHostApplicationServices()->setWorkingDatabase(m_drawing.get());
        addAllKindBlockDefs(m_drawing.get());
        ElementRecord r(kindIndexOfCode(QStringLiteral("tss_p")));
        r.setAttribute(QStringLiteral("name"), QStringLiteral("Т.1"));
        r.setAttribute(QStringLiteral("element_id"), QStringLiteral("7"));
        r.x = 10;
        r.y = 20;
        // Scale and rotation differ from the defaults 1 and 0, so a kind change that drops them
        // shows up in the test.
        r.scale = 2.5;
        r.blockRotation = 0.5;
        ASSERT_TRUE(insertElementBlock(r));
        m_block = findElementBlock(r.blockName, QStringLiteral("element_id"), QStringLiteral("7"));
        ASSERT_FALSE(m_block.isNull());
        page = std::make_unique<TSSElementInspector>();
        ASSERT_TRUE(page->loadElement(7));
        // loadElement gets only the element id; the drawing side, record and block id, is supplied
        // here by hand.
        page->elementRecord = ElementRecord::fromBlockReference(m_block);
        page->blockId = m_block;
    }
    void TearDown() override
    {
        // The page goes first, then the working database is cleared, so the host keeps no pointer
        // to a deleted drawing. After a skipped SetUp both pointers are null, which reset accepts.
        page.reset();
        ncdbHostApplicationServices()->setWorkingDatabase(nullptr);
        m_drawing.reset();
        TssDbTest::TearDown();
    }
    template <class T> T* child(const char* name) { return page->findChild<T*>(QString::fromLatin1(name)); }

    std::unique_ptr<TSSElementInspector> page;
    std::unique_ptr<NcDbDatabase> m_drawing;
    NcDbObjectId m_block;
};

} // namespace

TEST_F(TssPageTest, TheFormAndAKindChangeBetweenTheTwoPointKinds)
{
    EXPECT_EQ(page->objectName(), QStringLiteral("TSSElementInspectorClass"));
    EXPECT_EQ(page->windowTitle(), QStringLiteral("Паспорт точки снегомерной съемки"));
    auto* heading = child<QLabel>("label");
    ASSERT_TRUE(heading);
    EXPECT_EQ(heading->text(), QStringLiteral("Точка снегомерной съемки"));
    EXPECT_TRUE(heading->wordWrap());
    EXPECT_EQ(page->measuresModel()->rowCount(), 1);
    auto* types = child<QComboBox>("TypeCombo");
    EXPECT_EQ(types->count(), 2);

    types->setCurrentIndex(types->findData(QStringLiteral("tss_h")));
    page->applyChanges();
    EXPECT_EQ(db().scalar("select type_id from tss_elements where element_id = 7"), "tss_h");
    EXPECT_EQ(page->elementRecord.blockName, kindBlockDefName(kindIndexOfCode(QStringLiteral("tss_h"))));
    // The id is taken from the page after the apply, not from m_block, because the element now
    // belongs to another block definition.
    NcDbObjectPointer<NcDbBlockReference> ref(page->blockId, NcDb::kForRead);
    ASSERT_TRUE(ref);
    EXPECT_DOUBLE_EQ(ref->scaleFactors().sx, 2.5);
    EXPECT_DOUBLE_EQ(ref->rotation(), 0.5);
    EXPECT_EQ(attributeText(page->blockId, QStringLiteral("name")), QStringLiteral("Т.1"));
}

TEST_F(TssPageTest, ANameAnyPointInTheDatabaseHasStopsTheApply)
{
    // The whole row is kept as one string, so a change in any column is noticed.
    const QString before = db().rows("select * from tss_elements where element_id = 7").value(0);
    // Т.2 shares position 1 with the edited point and Т.9 lies in position 2: both are refused, so
    // the name is compared beyond the point's own position.
    for (const QString& name : {QStringLiteral("Т.2"), QStringLiteral("Т.9")}) {
        child<QLineEdit>("Name")->setText(name);
        QString seen;
        // The answer is prepared before applyChanges because the message box blocks that call
        // until it is closed.
        answerMessageBox(&seen);
        page->applyChanges();
        EXPECT_EQ(seen, QStringLiteral("Внимание|Изменяемое имя '%1' уже есть в базе").arg(name));
        EXPECT_EQ(db().rows("select * from tss_elements where element_id = 7").value(0), before);
        EXPECT_EQ(attributeText(page->blockId, QStringLiteral("name")), QStringLiteral("Т.1"));
    }
}
