/*
 * Drives the inspector page of a hydrogeological well against a test database and an in-memory
 * drawing, which both hold the same well, element 21. Each test loads the page, changes its
 * widgets as a user would, calls applyChanges or a measurement action, and then compares the
 * stored row, the block in the drawing and the message boxes. The row is written before the block,
 * so a refusal at any checked stage has to leave the drawing as it was. Modal dialogs block their
 * caller, so their answers are queued before the call that opens them.
 */
#include "GgsDbFixture.h"

#include "elements/ElementBlocks.h"
#include "elements/ElementRecord.h"
#include "kinds/ggs/GGSElementInspector.h"
#include "kinds/ggs/GGSMeasureEditDialog.h"
#include "nrxdbgate/NrxDbGate.h"
#include "nrxhostgate/hostdialogdriver.h"
#include "support/ElementDrawing.h"
#include "support/HostTranscript.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>

namespace {

// Ties one well row to one block reference through the element_id attribute. The page is handed
// the block by hand after loadElement, and later reloads of element 21 in the tests keep working
// with that same block.
class GgsPageTest : public GgsDbTest
{
protected:
    void SetUp() override
    {
        GgsDbTest::SetUp();
        // A fatal failure or skip in the base SetUp only returns from that function, so it has to
        // be tested here before the database is used.
        if (HasFatalFailure() || IsSkipped())
            return;
        // The foreign type is there to be refused later. The coordinates have more than three
        // decimals, so a value rounded by the page would show up in the row.
        db().exec("insert into ggs_types (type_id, name) values ('tsg', 'Чужой тип') on conflict do nothing;"
                  "insert into states (state_id, note, colorindex) values ('exist', 'Существует', 3), ('bad', 'Повреждена', 1)"
                  " on conflict do nothing;"
                  "update ggs_elements set x = 10.12345, y = 20.5, z = 5.00049, h = 1.25 where element_id = 21;");
        // Loaded after the insert above, so that the new states are among those read.
        ASSERT_TRUE(projectContext().loadStates());
        m_drawing = std::make_unique<NcDbDatabase>(true, true);
        // The new database must be the working one before the block definitions and the well's
        // block go in, as insertElementBlock and findElementBlock are given no database.
        ncdbHostApplicationServices()->setWorkingDatabase(m_drawing.get());
        addAllKindBlockDefs(m_drawing.get());
        ElementRecord r(kindIndexOfCode(QStringLiteral("ggs")));
        r.setAttribute(QStringLiteral("name"), QStringLiteral("G1"));
        r.setAttribute(QStringLiteral("element_id"), QStringLiteral("21"));
        r.x = 10.12345;
        r.y = 20.5;
        ASSERT_TRUE(insertElementBlock(r));
        m_block = findElementBlock(r.blockName, QStringLiteral("element_id"), QStringLiteral("21"));
        ASSERT_FALSE(m_block.isNull());

        page = std::make_unique<GGSElementInspector>();
        ASSERT_TRUE(page->loadElement(21));
        page->elementRecord = ElementRecord::fromBlockReference(m_block);
        page->blockId = m_block;
    }
    void TearDown() override
    {
        // The page goes first, while the drawing its blockId points into still exists, and the
        // working database is cleared before the drawing is freed. Left to the destructor, members
        // would go in reverse order of declaration, the drawing before the page.
        page.reset();
        ncdbHostApplicationServices()->setWorkingDatabase(nullptr);
        m_drawing.reset();
        GgsDbTest::TearDown();
    }
    template <class T> T* child(const char* name) { return page->findChild<T*>(QString::fromLatin1(name)); }
    // Answers just the next modal window, so it is called again before each action that should ask
    // something. The text is stored before the click, because the click ends the box.
    void expectBox(QMessageBox::StandardButton button = QMessageBox::Ok)
    {
        HostDialogDriver::instance().answerNext([this, button](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_TRUE(box);
            m_boxes << box->text();
            box->button(button)->click();
        });
    }
    // Columns come joined by '|', in the order of the select; value(0) gives an empty string when
    // the row is gone.
    QString row() { return db().rows("select type_id, element_name, state_id, position_id, x, y, z, h from ggs_elements where element_id = 21").value(0); }
    QPointF blockPoint()
    {
        NcDbObjectPointer<NcDbBlockReference> ref(page->blockId, NcDb::kForRead);
        // The point (-1, -1) marks a block that could not be opened; it matches no position the
        // tests expect.
        return ref ? QPointF(ref->position().x, ref->position().y) : QPointF(-1, -1);
    }

    std::unique_ptr<GGSElementInspector> page;
    std::unique_ptr<NcDbDatabase> m_drawing;
    NcDbObjectId m_block;
    QStringList m_boxes;
};

} // namespace

TEST_F(GgsPageTest, LoadShowsTheRowAndAMissingIdChangesNothing)
{
    EXPECT_EQ(page->objectName(), QStringLiteral("GGSElementInspectorClass"));
    EXPECT_EQ(page->windowTitle(), QStringLiteral("Паспорт гидрогеологической скважины"));
    EXPECT_EQ(child<QLabel>("label_6")->text(), QStringLiteral("Координата X "));
    EXPECT_EQ(child<QLabel>("element_id")->text(), QStringLiteral("21"));
    // The fields show three decimals: 10.12345 appears as 10.123 and 5.00049 as 5.000.
    EXPECT_EQ(child<QLineEdit>("CoordX")->text(), QStringLiteral("10.123"));
    EXPECT_EQ(child<QLineEdit>("CoordZ")->text(), QStringLiteral("5.000"));
    EXPECT_EQ(page->measuresModel()->rowCount(), 1);
    EXPECT_FALSE(page->loadElement(999));
    EXPECT_EQ(page->elementId(), 21);

    GGSElementInspector fresh;
    // A page that never loaded an element has nothing to write, so its apply button stays
    // disabled.
    EXPECT_FALSE(fresh.loadElement(999));
    EXPECT_FALSE(fresh.findChild<QPushButton*>(QStringLiteral("ApplyBtn"))->isEnabled());
}

TEST_F(GgsPageTest, ApplyInPlaceWritesTheRowThenTheBlock)
{
    // The spaces are to be trimmed, the apostrophe has to survive the SQL, and the decimal comma
    // below is read as a point, giving 30.25.
    child<QLineEdit>("Name")->setText(QStringLiteral("  G1'x  "));
    child<QLineEdit>("CoordY")->setText(QStringLiteral("30,25"));
    child<QComboBox>("StateCombo")->setCurrentIndex(child<QComboBox>("StateCombo")->findData(QStringLiteral("bad")));
    page->applyChanges();
    EXPECT_TRUE(m_boxes.isEmpty());
    // Unchanged fields keep the stored values unrounded.
    EXPECT_EQ(row(), QStringLiteral("ggs|G1'x|bad|1|10.12345|30.25|5.00049|1.25"));
    EXPECT_EQ(attributeText(page->blockId, QStringLiteral("name")), QStringLiteral("G1'x"));
    EXPECT_EQ(blockPoint(), QPointF(10.12345, 30.25));
    // The same id shows that the block was changed in place and not replaced by a new one.
    EXPECT_EQ(page->blockId, m_block);
}

TEST_F(GgsPageTest, ApplyAfterARenameByThePassport)
{
    // The passport renames the row only; the block keeps the old name until the page applies.
    db().exec("update ggs_elements set element_name = 'G1-new' where element_id = 21");
    // The reload takes the new name from the row, so the name field is not edited here, yet the
    // block must still receive G1-new.
    ASSERT_TRUE(page->loadElement(21));
    child<QLineEdit>("CoordY")->setText(QStringLiteral("7"));
    page->applyChanges();
    EXPECT_TRUE(m_boxes.isEmpty()) << m_boxes.join('\n').toStdString();
    EXPECT_EQ(row(), QStringLiteral("ggs|G1-new|exist|1|10.12345|7|5.00049|1.25"));
    EXPECT_EQ(attributeText(page->blockId, QStringLiteral("name")), QStringLiteral("G1-new"));
    // Another well's name stays refused.
    child<QLineEdit>("Name")->setText(QStringLiteral("G3"));
    expectBox();
    EXPECT_FALSE(page->applyChanges());
    EXPECT_EQ(m_boxes, QStringList{QStringLiteral("Изменяемое имя 'G3' уже есть в базе")});
}

TEST_F(GgsPageTest, RefusalsLeaveRowAndDrawingUntouched)
{
    const QString before = row();
    struct Case
    {
        const char* what;
        std::function<void()> change;
        QString box;
    };
    const Case cases[] = {
        {"another position's name", [this] { child<QLineEdit>("Name")->setText(QStringLiteral("G3")); },
         QStringLiteral("Изменяемое имя 'G3' уже есть в базе")},
        {"junk coordinate", [this] { child<QLineEdit>("CoordX")->setText(QStringLiteral("abc")); },
         QStringLiteral("Неверное числовое значение: abc")},
        {"a type of another family", [this] { child<QComboBox>("TypeCombo")->setCurrentIndex(child<QComboBox>("TypeCombo")->findData(QStringLiteral("tsg"))); },
         QStringLiteral("Тип \"Чужой тип\" нельзя применить к элементу")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Reloading drops the edit of the previous case, so each refusal has a single cause.
        ASSERT_TRUE(page->loadElement(21));
        c.change();
        m_boxes.clear();
        expectBox();
        page->applyChanges();
        EXPECT_EQ(m_boxes, QStringList{c.box});
        EXPECT_EQ(row(), before);
        EXPECT_EQ(attributeText(page->blockId, QStringLiteral("name")), QStringLiteral("G1"));
    }

    // A refused UPDATE: the drawing is not touched.
    ASSERT_TRUE(page->loadElement(21));
    // The trigger makes any update of a well row fail, so this step comes last. Name and
    // coordinate are acceptable to the page itself, and the refusal comes from the database.
    db().exec("create function refuse() returns trigger language plpgsql as $$ begin raise exception 'нельзя'; end $$;"
              "create trigger refuse before update on ggs_elements for each row execute function refuse();");
    child<QLineEdit>("Name")->setText(QStringLiteral("G9"));
    child<QLineEdit>("CoordX")->setText(QStringLiteral("99"));
    m_boxes.clear();
    expectBox();
    page->applyChanges();
    ASSERT_EQ(m_boxes.size(), 1);
    EXPECT_TRUE(m_boxes[0].startsWith(QStringLiteral("Элемент не обновлен:\n")));
    EXPECT_EQ(attributeText(page->blockId, QStringLiteral("name")), QStringLiteral("G1"));
    EXPECT_EQ(blockPoint(), QPointF(10.12345, 20.5));
}

TEST_F(GgsPageTest, CombosWithoutACurrentItemKeepTheLoadedValues)
{
    // This state is not in the combo's list, so nothing can be selected; applying must write back
    // 'unknown' and position 1, not blanks.
    db().exec("update ggs_elements set state_id = 'unknown' where element_id = 21");
    ASSERT_TRUE(page->loadElement(21));
    EXPECT_EQ(child<QComboBox>("StateCombo")->currentIndex(), -1);
    child<QComboBox>("PositionCombo")->setCurrentIndex(-1);
    page->applyChanges();
    EXPECT_EQ(row(), QStringLiteral("ggs|G1|unknown|1|10.12345|20.5|5.00049|1.25"));
}

TEST_F(GgsPageTest, EditAndDeleteAMeasurement)
{
    HostTranscript transcript;
    page->editMeasure();  // no current cell: nothing
    page->deleteMeasure();
    auto* view = child<QTableView>("MeasTable");
    view->setCurrentIndex(page->measuresModel()->index(0, 0));
    // The handler runs while editMeasure waits in its dialog: it picks performer 2 and saves from
    // inside.
    HostDialogDriver::instance().answerNext([](QWidget* w) {
        auto* dialog = qobject_cast<GGSMeasureEditDialog*>(w);
        ASSERT_TRUE(dialog);
        auto* performers = dialog->findChild<QComboBox*>(QStringLiteral("PerformerCombo"));
        performers->setCurrentIndex(performers->findData(2));
        dialog->saveMeasure();
    });
    page->editMeasure();
    // The whole text is compared, so the two calls without a current cell must have printed
    // nothing.
    EXPECT_EQ(transcript.text(), QStringLiteral("Измерение с  id=1 обновлено"));
    EXPECT_EQ(db().scalar("select performer_id from ggs_meas where meas_id = 1"), QStringLiteral("2"));

    // Deletion works on the current cell, so one is set again before the call; the answer Yes lets
    // it go ahead.
    view->setCurrentIndex(page->measuresModel()->index(0, 0));
    expectBox(QMessageBox::Yes);
    page->deleteMeasure();
    EXPECT_EQ(m_boxes, QStringList{"Измерение будет удалено"});
    EXPECT_EQ(db().scalar("select count(*) from ggs_meas"), QStringLiteral("0"));
    EXPECT_EQ(page->measuresModel()->rowCount(), 0);
}
