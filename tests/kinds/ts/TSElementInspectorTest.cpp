/*
 * Runs the inspector page of one well against a test database and an in-memory drawing, and checks
 * that row and block change together or not at all. The fixture seeds element 21 with two
 * measurements, inserts a matching block and hands it to the page. The tests then set widgets
 * found by object name, call the page's methods and read the outcome back from SQL, the block's
 * attributes and the measurement model. A reply to a message box has to be queued before the call
 * that raises it.
 */
#include "TsDbFixture.h"

#include "elements/ElementBlocks.h"
#include "elements/ElementKinds.h"
#include "elements/ElementRecord.h"
#include "kinds/ts/TSElementInspector.h"
#include "kinds/ts/TSMeasure.h"
#include "nrxdbgate/NrxDbGate.h"
#include "nrxhostgate/hostdialogdriver.h"
#include "support/ElementDrawing.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QStandardItemModel>
#include <QTableView>

namespace {

class TsInspectorTest : public TsDbTest
{
protected:
    void SetUp() override
    {
        TsDbTest::SetUp();
        // A fatal failure or a skip in the base SetUp only returns from that function, so without
        // this check the seeding would go on without its database.
        if (HasFatalFailure() || IsSkipped())
            return;
        // The coordinates have more decimals than the page shows (1.23456 against 1.235), so a
        // save that wrote the shown text back would be noticed. Measurement 42 is dated before 41,
        // so date order differs from id order.
        db().exec("insert into ts_types (type_id, name) values ('ts', 'ТС'), ('tt', 'ТТ') on conflict do nothing;"
                  "insert into states (state_id, note) values ('exist', 'Существует'), ('lost', 'Утрачена') on conflict do nothing;"
                  "update ts_elements set x = 1.23456, y = 2.5, z = 100.00049, h = 0.3, depth_proj = 10, depth = 9.5"
                  " where element_id = 21;"
                  "insert into ts_meas (meas_ts_id, element_id, cycle_id, device_id, date, t_vozd, meas, performer_id)"
                  " overriding system value values (41, 21, 2, 1, '2023-03-10', -5, '0.50:-1.00', 1),"
                  " (42, 21, 1, 1, '2023-03-02', -5, '0.50:-2.00', 1);");
        ASSERT_TRUE(projectContext().loadStates());
        m_drawing = std::make_unique<NcDbDatabase>(true, true);
        // insertElementBlock and findElementBlock are given no drawing, so the working database
        // has to be set before they are called.
        ncdbHostApplicationServices()->setWorkingDatabase(m_drawing.get());
        addAllKindBlockDefs(m_drawing.get());
        ElementRecord r(kindIndexOfCode(QStringLiteral("ts")));
        r.setAttribute(QStringLiteral("name"), QStringLiteral("TS-1"));
        // This attribute ties the block to row 21; findElementBlock looks the block up by it
        // below.
        r.setAttribute(QStringLiteral("element_id"), QStringLiteral("21"));
        r.x = 1.23456;
        r.y = 2.5;
        ASSERT_TRUE(insertElementBlock(r));
        m_block = findElementBlock(r.blockName, QStringLiteral("element_id"), QStringLiteral("21"));
        ASSERT_FALSE(m_block.isNull());
        page = std::make_unique<TSElementInspector>();
        ASSERT_TRUE(page->loadElement(21));
        // loadElement gets only the element id, so the block side is filled in by hand from the
        // block just inserted.
        page->record = ElementRecord::fromBlockReference(m_block);
        page->blockId = m_block;
    }
    void TearDown() override
    {
        // The page goes before the drawing its block id points into, and the host lets go of the
        // drawing before it is freed. This also runs after a SetUp that stopped early, when both
        // pointers may still be empty.
        page.reset();
        ncdbHostApplicationServices()->setWorkingDatabase(nullptr);
        m_drawing.reset();
        TsDbTest::TearDown();
    }
    QLineEdit* edit(const char* name) { return page->findChild<QLineEdit*>(QString::fromLatin1(name)); }
    QComboBox* combo(const char* name) { return page->findChild<QComboBox*>(QString::fromLatin1(name)); }
    // Replies to the next dialog only, so each expected box needs its own call. Title and text are
    // noted before the click, because the click closes the box.
    void answer(QMessageBox::StandardButton button)
    {
        HostDialogDriver::instance().answerNext([this, button](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_TRUE(box);
            boxes << box->windowTitle() + QLatin1Char('|') + box->text();
            box->button(button)->click();
        });
    }
    // Columns are joined with '|', as in "ts|TS-1|exist|1|...". A missing row gives an empty
    // string instead of an out-of-range access.
    QString row()
    {
        return db().rows("select type_id, element_name, state_id, position_id, x, y, z, h, depth_proj, depth"
                         " from ts_elements where element_id = 21").value(0);
    }

    // One "title|text" entry per answered box, oldest first. Entries pile up until a test clears
    // the list.
    QStringList boxes;
    std::unique_ptr<TSElementInspector> page;
    std::unique_ptr<NcDbDatabase> m_drawing;
    NcDbObjectId m_block;
};

} // namespace

TEST_F(TsInspectorTest, LoadsTheRowAndItsMeasurements)
{
    EXPECT_EQ(edit("CoordX")->text(), QStringLiteral("1.235"));
    EXPECT_EQ(edit("CoordZ")->text(), QStringLiteral("100.000"));
    EXPECT_EQ(edit("ProjectDepth")->text(), QStringLiteral("10.00"));
    EXPECT_EQ(edit("Depth")->text(), QStringLiteral("9.50"));
    EXPECT_EQ(combo("TypeCombo")->currentData().toString(), QStringLiteral("ts"));
    ASSERT_EQ(page->measures().size(), 2);
    EXPECT_EQ(page->measures()[0]->measId, 42);  // by date
    EXPECT_EQ(page->measuresModel()->index(0, 0).data(Qt::UserRole).toInt(), 42);

    // An unknown id is not a load failure: the call returns true and leaves zeros and an empty
    // table.
    TSElementInspector missing;
    EXPECT_TRUE(missing.loadElement(999));
    EXPECT_EQ(missing.findChild<QLineEdit*>(QStringLiteral("CoordX"))->text(), QStringLiteral("0.000"));
    EXPECT_EQ(missing.findChild<QLineEdit*>(QStringLiteral("Depth"))->text(), QStringLiteral("0.00"));
    EXPECT_EQ(missing.measuresModel()->rowCount(), 0);
}

TEST_F(TsInspectorTest, ApplyWritesRowAndBlockTogether)
{
    // A comma is read as the decimal mark, so this is stored as 5.5.
    edit("CoordY")->setText(QStringLiteral("5,5"));
    // The apostrophe would end an SQL literal if it were pasted in unescaped; it has to reach both
    // row and attribute intact.
    edit("Name")->setText(QStringLiteral("TS-1'б"));
    edit("Depth")->setText(QString());  // not a number: the depths stay
    ASSERT_TRUE(page->applyChanges());
    // the fields left as shown keep the stored values unrounded
    EXPECT_EQ(row(), QStringLiteral("ts|TS-1'б|exist|1|1.23456|5.5|100.00049|0.3|10|9.5"));
    EXPECT_EQ(attributeText(page->blockId, QStringLiteral("name")), QStringLiteral("TS-1'б"));
    edit("Depth")->setText(QStringLiteral("8.123"));
    ASSERT_TRUE(page->applyChanges());
    EXPECT_TRUE(row().endsWith(QStringLiteral("|10|8.123")));  // stored as typed, never rounded
    // a typed depth is read like a file value; a text without a number is refused
    edit("Depth")->setText(QStringLiteral("7,25"));
    ASSERT_TRUE(page->applyChanges());
    EXPECT_TRUE(row().endsWith(QStringLiteral("|10|7.25"))) << row().toStdString();
    edit("ProjectDepth")->setText(QStringLiteral("глубже"));
    answer(QMessageBox::Ok);
    EXPECT_FALSE(page->applyChanges());
    EXPECT_EQ(boxes.value(0), QStringLiteral("Внимание|Неверное числовое значение: глубже"));
    EXPECT_TRUE(row().endsWith(QStringLiteral("|10|7.25")));
    boxes.clear();
    // Puts a readable number back, so that the next refusal can only come from the name.
    edit("ProjectDepth")->setText(QStringLiteral("10.00"));

    // another well's name, of any position, is refused; a different case is accepted
    edit("Name")->setText(QStringLiteral("TS-3"));
    answer(QMessageBox::Ok);
    EXPECT_FALSE(page->applyChanges());
    EXPECT_EQ(boxes.value(0), QStringLiteral("Внимание|Изменяемое имя 'TS-3' уже есть в базе"));
    edit("Name")->setText(QStringLiteral("ts-3"));
    ASSERT_TRUE(page->applyChanges());
    EXPECT_TRUE(row().startsWith(QStringLiteral("ts|ts-3|")));

    // an unreadable coordinate stops the save
    edit("CoordZ")->setText(QStringLiteral("abc"));
    answer(QMessageBox::Ok);
    EXPECT_FALSE(page->applyChanges());
    // Index 1, because the refused name above still occupies index 0.
    EXPECT_EQ(boxes.value(1), QStringLiteral("Внимание|Неверное числовое значение: abc"));
}

// The passport renames the row only and reloads the page: the page's apply
// takes the stored name as the well's own and gives it to the block.
TEST_F(TsInspectorTest, ApplyAfterARenameByThePassport)
{
    db().exec("update ts_elements set element_name = 'TS-1-new' where element_id = 21");
    // Only the row has the new name so far; the block still says TS-1 until the apply.
    ASSERT_TRUE(page->loadElement(21));
    edit("CoordY")->setText(QStringLiteral("7"));
    ASSERT_TRUE(page->applyChanges()) << boxes.join('\n').toStdString();
    EXPECT_EQ(row(), QStringLiteral("ts|TS-1-new|exist|1|1.23456|7|100.00049|0.3|10|9.5"));
    EXPECT_EQ(attributeText(page->blockId, QStringLiteral("name")), QStringLiteral("TS-1-new"));
    // another well's name stays refused
    edit("Name")->setText(QStringLiteral("TS-2"));
    answer(QMessageBox::Ok);
    EXPECT_FALSE(page->applyChanges());
    EXPECT_EQ(boxes.value(0), QStringLiteral("Внимание|Изменяемое имя 'TS-2' уже есть в базе"));
}

TEST_F(TsInspectorTest, TypeChangeReplacesTheBlockAndAMissingBlockWritesNothing)
{
    combo("TypeCombo")->setCurrentIndex(combo("TypeCombo")->findData(QStringLiteral("tt")));
    // A type change puts in a different block, so the page has to take over the new id. The
    // element_id attribute checked below shows that the new block still belongs to well 21.
    const NcDbObjectId before = page->blockId;
    ASSERT_TRUE(page->applyChanges());
    EXPECT_NE(page->blockId, before);
    EXPECT_TRUE(row().startsWith(QStringLiteral("tt|")));
    EXPECT_EQ(attributeText(page->blockId, QStringLiteral("element_id")), QStringLiteral("21"));

    // With no block to update, the apply has to stop before it touches the row, so TS-99 must not
    // appear in the database.
    page->blockId = NcDbObjectId();
    edit("Name")->setText(QStringLiteral("TS-99"));
    answer(QMessageBox::Ok);
    EXPECT_FALSE(page->applyChanges());
    EXPECT_EQ(boxes.value(0), QStringLiteral("Внимание|Элемент не найден в открытом чертеже: выберите его в чертеже заново"));
    EXPECT_TRUE(row().contains(QStringLiteral("|TS-1|")));

    TSElementInspector empty;
    EXPECT_FALSE(empty.applyChanges());
}

TEST_F(TsInspectorTest, DeleteAsksAndEditNeedsACurrentRow)
{
    page->deleteMeasure();  // no current row: nothing
    EXPECT_EQ(db().scalar("select count(*) from ts_meas"), QStringLiteral("2"));
    auto* table = page->findChild<QTableView*>(QStringLiteral("MeasTable"));
    // Rows follow the dates, so row 1 is measurement 41 and only 42 is left after the deletion.
    table->setCurrentIndex(page->measuresModel()->index(1, 0));
    answer(QMessageBox::No);
    page->deleteMeasure();
    EXPECT_EQ(db().scalar("select count(*) from ts_meas"), QStringLiteral("2"));
    answer(QMessageBox::Yes);
    page->deleteMeasure();
    EXPECT_EQ(db().rows("select meas_ts_id from ts_meas"), QStringList{"42"});
    EXPECT_EQ(page->measuresModel()->rowCount(), 1);
    EXPECT_EQ(boxes.value(0), QStringLiteral("Внимание|Измерение будет удалено"));
}
