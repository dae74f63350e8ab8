/*
 * Tests an inspector page that keeps a database row and its block in the drawing in step. The
 * fixture prepares element 11 on both sides, then a test edits widgets found by object name, calls
 * a method of the page and compares the row, the block's attributes and position, and the texts
 * shown to the user. Modal boxes are answered from a queue, so an answer has to be queued before
 * the call that opens the box. The test's own queries go through db(), a different connection from
 * the one the page uses through the project context.
 */
#include "DmDbFixture.h"

#include "core/Sql.h"
#include "elements/ElementBlocks.h"
#include "elements/ElementRecord.h"
#include "kinds/dm/DMElementInspector.h"
#include "kinds/dm/DMMeasure.h"
#include "nrxdbgate/NrxDbGate.h"
#include "nrxhostgate/hostdialogdriver.h"
#include "support/ElementDrawing.h"
#include "support/HostTranscript.h"
#include "support/StatementCounter.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QLineEdit>
#include <QMessageBox>
#include <QStandardItemModel>

namespace {

// Holds the page, the drawing and the id of the block drawn for element 11, named ДМ.001. The row
// and the block start with the same name and the same x and y, so a difference found later comes
// from the test.
class InspectorTest : public DmDbTest
{
protected:
    void SetUp() override
    {
        DmDbTest::SetUp();
        // A fatal failure or a skip in the base SetUp returns from that function alone, so it has
        // to be checked here before the database is used.
        if (HasFatalFailure() || IsSkipped())
            return;
        // x and z get more decimals than the page displays, which lets a test tell a stored value
        // from one read back out of a text field.
        db().exec("insert into dm_types (type_id, name) values ('dm', 'ДМ'), ('dm_t', 'ДМ Т') on conflict do nothing;"
                  "insert into states (state_id, note) values ('exist', 'Существует'), ('lost', 'Утрачена') on conflict do nothing;"
                  "update dm_elements set x = 1.23456, y = 2.5, z = 100.00049, h = 0.3 where element_id = 11;");
        // The context reads its states after the insert above, so that its list holds them when
        // the page is built.
        ASSERT_TRUE(projectContext().loadStates());
        m_drawing = std::make_unique<NcDbDatabase>(true, true);
        // insertElementBlock and findElementBlock take no database argument, so the drawing must
        // be the working one before they are called.
        ncdbHostApplicationServices()->setWorkingDatabase(m_drawing.get());
        addAllKindBlockDefs(m_drawing.get());
        ElementRecord r(0);
        r.setAttribute(QStringLiteral("name"), QStringLiteral("ДМ.001"));
        r.setAttribute(QStringLiteral("element_id"), QStringLiteral("11"));
        r.x = 1.23456;
        r.y = 2.5;
        ASSERT_TRUE(insertElementBlock(r));
        m_block = findElementBlock(r.blockName, QStringLiteral("element_id"), QStringLiteral("11"));
        ASSERT_FALSE(m_block.isNull());

        page = std::make_unique<DMElementInspector>();
        ASSERT_TRUE(page->loadElement(11));
        // loadElement fills the page from the database by id. The record and the block id come
        // from the drawing side and are set by hand here, and applyChanges needs both to find and
        // update the block.
        page->record = ElementRecord::fromBlockReference(m_block);
        page->blockId = m_block;
    }
    void TearDown() override
    {
        // The page goes first while the drawing it refers to still exists. The working database is
        // cleared before the drawing is freed, so the host is not left with a pointer to a
        // destroyed object.
        page.reset();
        ncdbHostApplicationServices()->setWorkingDatabase(nullptr);
        m_drawing.reset();
        DmDbTest::TearDown();
    }
    QLineEdit* edit(const char* name) { return page->findChild<QLineEdit*>(QString::fromLatin1(name)); }
    QComboBox* combo(const char* name) { return page->findChild<QComboBox*>(QString::fromLatin1(name)); }
    QStringList m_warnings;
    // Queues an answer that accepts the next message box and appends its text to m_warnings, so
    // the size of the list tells how many warnings were shown. The assertion inside the lambda
    // leaves the lambda and not the test.
    void expectWarning()
    {
        HostDialogDriver::instance().answerNext([this](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_TRUE(box);
            m_warnings << box->text();
            box->accept();
        });
    }
    // The stored row of element 11 with its columns joined by a bar, in the order of the select.
    // It is an empty string when the row is gone.
    QString row() { return db().rows("select type_id, element_name, state_id, position_id, x, y, z, h from dm_elements where element_id = 11").value(0); }

    std::unique_ptr<DMElementInspector> page;
    std::unique_ptr<NcDbDatabase> m_drawing;
    NcDbObjectId m_block;
};

} // namespace

// A deletion the server refuses says why, and the measurement stays listed.
TEST_F(InspectorTest, ARefusedDeletionSaysWhyAndKeepsTheMeasurement)
{
    // The trigger makes the server itself reject the delete. Its message has to reach the user
    // inside the page's warning.
    db().exec("create function public.test_refuse_delete() returns trigger language plpgsql as "
              "$$ begin raise exception 'удаление измерений запрещено'; end; $$;"
              "create trigger test_refuse_delete before delete on dm_meas "
              "for each row execute function public.test_refuse_delete()");
    ASSERT_EQ(page->measuresModel()->rowCount(), 1);
    auto* table = page->findChild<QTableView*>(QStringLiteral("MeasTable"));
    table->setCurrentIndex(page->measuresModel()->index(0, 1));
    const int id = page->measuresModel()->index(0, 0).data(Qt::UserRole).toInt();
    // Two boxes are expected and the answers are used in order: Yes to the question, then the
    // warning about the refusal. The check for zero pending answers proves that both appeared.
    HostDialogDriver::instance().answerNext([](QWidget* w) { qobject_cast<QMessageBox*>(w)->button(QMessageBox::Yes)->click(); });
    expectWarning();
    page->deleteMeasure();
    EXPECT_EQ(HostDialogDriver::instance().pendingAnswers(), 0);
    HostDialogDriver::instance().clearAnswers();
    ASSERT_EQ(m_warnings.size(), 1);
    EXPECT_TRUE(m_warnings[0].startsWith(QStringLiteral("Измерение не удалено:"))) << m_warnings[0].toStdString();
    EXPECT_TRUE(m_warnings[0].contains(QStringLiteral("удаление измерений запрещено"))) << m_warnings[0].toStdString();
    EXPECT_EQ(page->measuresModel()->rowCount(), 1);
    EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from dm_meas where meas_dm_id = %1").arg(id)), QStringLiteral("1"));
}

TEST_F(InspectorTest, ShowsTheRowRoundedAndWritesUnchangedFieldsAsStored)
{
    // 1.23456 is shown as 1.235 and 100.00049 as 100.000, so writing the displayed texts back
    // would lose digits.
    EXPECT_EQ(edit("CoordX")->text(), QStringLiteral("1.235"));
    EXPECT_EQ(edit("CoordZ")->text(), QStringLiteral("100.000"));
    ASSERT_EQ(page->measures().size(), 1);
    EXPECT_EQ(page->measuresModel()->rowCount(), 1);

    // A comma is accepted as the decimal separator, and the row then holds 5.5.
    edit("CoordY")->setText(QStringLiteral("5,5"));
    ASSERT_TRUE(page->applyChanges());
    // x and z keep all their decimals although the fields show three, because a field the user
    // left alone is not converted back from its text.
    EXPECT_EQ(row(), QStringLiteral("dm|ДМ.001|exist|1|1.23456|5.5|100.00049|0.3"));
    NcDbObjectPointer<NcDbBlockReference> ref(page->blockId, NcDb::kForRead);
    EXPECT_NEAR(ref->position().y, 5.5, 1e-9);
}

// The block moved in the drawing and not yet synchronised (a MOVE after the
// page was filled): a rename writes the name only, the block stays where the
// drawing has it and the row keeps its coordinates for the sync to write.
TEST_F(InspectorTest, ARenameAfterAnUnsyncedMoveLeavesTheBlockWhereItIs)
{
    {
        // The inner scope closes the block before applyChanges has to open it. The move takes y
        // from 2.5 to 7.5 in the drawing, while the row still says 2.5.
        NcDbObjectPointer<NcDbBlockReference> ref(page->blockId, NcDb::kForWrite);
        ASSERT_TRUE(ref);
        ref->setPosition(ref->position() + NcGeVector3d(0, 5, 0));
    }
    edit("Name")->setText(QStringLiteral("ДМ.001а"));
    ASSERT_TRUE(page->applyChanges());
    EXPECT_EQ(row(), QStringLiteral("dm|ДМ.001а|exist|1|1.23456|2.5|100.00049|0.3"));
    NcDbObjectPointer<NcDbBlockReference> ref(page->blockId, NcDb::kForRead);
    ASSERT_TRUE(ref);
    EXPECT_NEAR(ref->position().x, 1.23456, 1e-9);
    EXPECT_NEAR(ref->position().y, 7.5, 1e-9);
    EXPECT_EQ(attributeText(page->blockId, QStringLiteral("name")), QStringLiteral("ДМ.001а"));
}

TEST_F(InspectorTest, NoNameQueryWithoutARenameAndANameOfAnotherPositionIsRefused)
{
    // The counter is cumulative: 2 after the first apply and 6 after the second. The difference of
    // 4 is BEGIN, the name query, the update and COMMIT.
    StatementCounter counter(projectContext().connection());
    ASSERT_TRUE(page->applyChanges());
    // Nothing changed: nothing is written (the transaction's BEGIN and COMMIT only).
    const long unchanged = counter.count();
    EXPECT_EQ(unchanged, 2);
    edit("Name")->setText(QStringLiteral("ДМ.050"));
    ASSERT_TRUE(page->applyChanges());
    // The rename adds the name query and the update of the name.
    EXPECT_EQ(counter.count() - unchanged, unchanged + 2);
    EXPECT_EQ(attributeText(page->blockId, QStringLiteral("name")), QStringLiteral("ДМ.050"));

    edit("Name")->setText(QStringLiteral("ДМ.003"));  // a mark of position 2
    expectWarning();
    // The inspector refuses a name used by a mark of another position, whereas the passport dialog
    // checks the name within the element's own position.
    EXPECT_FALSE(page->applyChanges());
    EXPECT_EQ(m_warnings, QStringList{QStringLiteral("Изменяемое имя 'ДМ.003' уже есть в базе")});
    EXPECT_TRUE(row().contains(QStringLiteral("|ДМ.050|")));
}

TEST_F(InspectorTest, ApplyAfterARenameByThePassport)
{
    // The passport renames the row only; the block keeps the old name until the page applies.
    db().exec("update dm_elements set element_name = 'ДМ.001а' where element_id = 11");
    // The reload takes the new name from the row, while page->record still carries the old one
    // from the block. The name already in the database belongs to this very element, so it must
    // not count as taken.
    ASSERT_TRUE(page->loadElement(11));
    edit("CoordY")->setText(QStringLiteral("7"));
    ASSERT_TRUE(page->applyChanges());
    EXPECT_EQ(row(), QStringLiteral("dm|ДМ.001а|exist|1|1.23456|7|100.00049|0.3"));
    EXPECT_EQ(attributeText(page->blockId, QStringLiteral("name")), QStringLiteral("ДМ.001а"));
    // Another mark's name stays refused.
    edit("Name")->setText(QStringLiteral("ДМ.003"));
    expectWarning();
    EXPECT_FALSE(page->applyChanges());
    EXPECT_EQ(m_warnings, QStringList{QStringLiteral("Изменяемое имя 'ДМ.003' уже есть в базе")});
}

// A name over the limit is refused with the limit named, not as a lost connection.
TEST_F(InspectorTest, ANameOverTheLimitIsRefusedWithTheLimitNamed)
{
    // The letter takes two bytes in UTF-8, so the text has 101 characters but 202 bytes. The
    // message must report 101, which shows that the limit counts characters.
    edit("Name")->setText(QString(101, QChar(0x0416)));
    HostTranscript transcript;
    EXPECT_FALSE(page->applyChanges());
    EXPECT_TRUE(transcript.text().contains(QStringLiteral("имя элемента длиннее 100 символов (в нем 101)")))
        << transcript.text().toStdString();
    EXPECT_TRUE(row().contains(QStringLiteral("|ДМ.001|")));
}

TEST_F(InspectorTest, ANonNumericCoordinateIsRefused)
{
    edit("CoordX")->setText(QStringLiteral("abc"));
    // A valid new name goes along with the bad coordinate to prove that the apply is refused as a
    // whole and the name is not written by itself.
    edit("Name")->setText(QStringLiteral("ДМ.077"));
    expectWarning();
    EXPECT_FALSE(page->applyChanges());
    EXPECT_EQ(m_warnings, QStringList{QStringLiteral("Неверное числовое значение: abc")});
    EXPECT_TRUE(row().contains(QStringLiteral("|ДМ.001|")));
}

TEST_F(InspectorTest, ATypeChangeReplacesTheBlock)
{
    combo("TypeCombo")->setCurrentIndex(combo("TypeCombo")->findData(QStringLiteral("dm_t")));
    const NcDbObjectId before = page->blockId;
    ASSERT_TRUE(page->applyChanges());
    // Another type uses another block definition, so the old reference is replaced and the page
    // must take over the new id. An id kept from before the apply no longer names the element's
    // block.
    EXPECT_NE(page->blockId, before);
    EXPECT_TRUE(row().startsWith(QStringLiteral("dm_t|")));
    EXPECT_EQ(page->record.blockName, QString::fromStdWString(kindBlockDefNames[kindIndexOfCode(QStringLiteral("dm_t"))]));
    EXPECT_EQ(attributeText(page->blockId, QStringLiteral("element_id")), QStringLiteral("11"));
}

TEST_F(InspectorTest, ARowThatCannotBeDrawnIsNotWritten)
{
    // The block is gone: nothing is written, and the user is told why.
    page->blockId = NcDbObjectId();
    // The row could accept this rename, but without a block the two sides would differ, so the
    // missing block has to stop the write.
    edit("Name")->setText(QStringLiteral("ДМ.099"));
    expectWarning();
    EXPECT_FALSE(page->applyChanges());
    EXPECT_EQ(m_warnings, QStringList{QStringLiteral("Элемент не найден в открытом чертеже: выберите его в чертеже заново")});
    EXPECT_TRUE(row().contains(QStringLiteral("|ДМ.001|")));
}

TEST_F(InspectorTest, MeasurementMenuEditsAndDeletesTheCurrentRowOnly)
{
    HostTranscript transcript;
    page->editMeasure();  // no current row: nothing
    page->deleteMeasure();
    EXPECT_EQ(HostDialogDriver::instance().pendingAnswers(), 0);
    ASSERT_EQ(page->measuresModel()->rowCount(), 1);

    auto* table = page->findChild<QTableView*>(QStringLiteral("MeasTable"));
    // The current cell is in column 1 while the id is kept in the user role of column 0, so the
    // page has to go by the row and not by the cell.
    table->setCurrentIndex(page->measuresModel()->index(0, 1));
    const int id = page->measuresModel()->index(0, 0).data(Qt::UserRole).toInt();
    HostDialogDriver::instance().answerNext([](QWidget* w) {
        w->findChild<QPushButton*>(QStringLiteral("ApplyBTN"))->click();
    });
    page->editMeasure();
    EXPECT_EQ(transcript.text(), QStringLiteral("Измерение с  id=%1 обновлено").arg(id));

    table->setCurrentIndex(page->measuresModel()->index(0, 0));  // the list was read again
    HostDialogDriver::instance().answerNext([](QWidget* w) { qobject_cast<QMessageBox*>(w)->button(QMessageBox::Yes)->click(); });
    page->deleteMeasure();
    EXPECT_EQ(HostDialogDriver::instance().pendingAnswers(), 0);
    EXPECT_EQ(page->measuresModel()->rowCount(), 0);
    EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from dm_meas where meas_dm_id = %1").arg(id)), QStringLiteral("0"));
    const QList<QAction*> actions = page->measureMenu()->actions();
    ASSERT_EQ(actions.size(), 3);
    EXPECT_EQ(actions[0]->text(), QStringLiteral("Редактировать данные"));
    EXPECT_EQ(actions[2]->text(), QStringLiteral("Удалить измерение"));
}

// A page opened while a colleague's session held the types' table whole says
// once that its lists were not read, naming the holder; its Apply then writes
// nothing from the lists it could not fill and says so again, even once the
// table is free.
TEST_F(InspectorTest, ListsRefusedAtOpeningAreSaidOnceAndNothingIsWrittenFromThem)
{
    // Without the timeout the page's query would wait for a lock that this same thread releases
    // later, and the test would hang. The setting belongs to the context's session, and 200 means
    // milliseconds.
    ASSERT_TRUE(sql::exec(projectContext().connection(), QStringLiteral("SET lock_timeout = 200")).commandOk());
    // BEGIN keeps the lock until the ROLLBACK below. This mode blocks even a plain select, and it
    // must be taken on the other connection because a session does not block itself.
    ASSERT_TRUE(sql::exec(db().conn(), QStringLiteral("BEGIN; LOCK TABLE public.dm_types IN ACCESS EXCLUSIVE MODE")).ok());
    // Queued before the page is constructed, because the constructor reads the lists and shows the
    // box.
    expectWarning();
    auto held = std::make_unique<DMElementInspector>();
    ASSERT_TRUE(sql::exec(db().conn(), QStringLiteral("ROLLBACK")).ok());
    ASSERT_EQ(m_warnings.size(), 1);
    EXPECT_TRUE(m_warnings.first().startsWith(QStringLiteral("Списки типов и позиций не прочитаны из базы данных: ")))
        << m_warnings.first().toStdString();
    EXPECT_TRUE(m_warnings.first().contains(
        QStringLiteral("таблицу dm_types держит пользователь %1").arg(TestDatabase::server().user)))
        << m_warnings.first().toStdString();

    ASSERT_TRUE(held->loadElement(11));
    // The record and block are borrowed from the fixture's page, so that the unread lists remain
    // the reason for the refusal and not a missing block.
    held->record = page->record;
    held->blockId = page->blockId;
    held->findChild<QLineEdit*>(QStringLiteral("Name"))->setText(QStringLiteral("ДМ.050"));
    const QString before = row();
    expectWarning();
    EXPECT_FALSE(held->applyChanges());
    ASSERT_EQ(m_warnings.size(), 2);
    EXPECT_EQ(m_warnings[1], m_warnings[0]);
    EXPECT_EQ(row(), before);
    EXPECT_EQ(attributeText(page->blockId, QStringLiteral("name")), QStringLiteral("ДМ.001"));
}
