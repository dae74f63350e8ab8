/*
 * Drives the three ТСГ insertion commands with scripted prompt input and a scripted selector
 * dialog, then compares prompts, transcript, database rows, block references and numbering. A
 * command runs to its end inside one call, so a test queues the dialog answer and the prompt input
 * before calling it. The fixture keeps input, drawing and scope alive around that call. Numbering,
 * block scale and working position sit in the shared project context, so a later command in a test
 * starts from what an earlier one left there.
 */
#include "ElementDbFixture.h"
#include "support/ElementDrawing.h"

#include "core/ProjectContext.h"
#include "elements/EnumeratorCommands.h"
#include "kinds/tsg/TSGCommands.h"
#include "nrxhostgate/hostdialogdriver.h"
#include "nrxhostgate/hostinput.h"
#include "support/HostTranscript.h"

#include <QComboBox>
#include <QPushButton>

// A current position with a working drawing holding every element block, a
// catalogue with entries 1 and 2, the numbering "ТСГ." from 100 with three
// digits, and scripted answers; the numbering comes back afterwards.
class TsgInsertion : public ElementDbFixture
{
protected:
    void SetUp() override
    {
        ElementDbFixture::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be asked for here. The early return leaves drawing null, which TearDown reads as nothing
        // to compare or put back.
        if (IsSkipped() || HasFatalFailure())
            return;
        drawing = std::make_unique<WorkingDrawing>();
        addAllKindBlockDefs(drawing->db());
        db().exec("insert into tsg_catalog (catalog_id, name, note) overriding system value values (1, 'Тип 1', 'X'), (2, 'Тип 2', 'Y')");
        ProjectContext& ctx = projectContext();
        // Both values are copied before the lines below overwrite them; TearDown writes the copies
        // back.
        savedEnumerator = ctx.tsgEnumerator();
        savedScale = ctx.BlockScale;
        ctx.tsgEnumerator() = EnumeratorSettings(QStringLiteral("ТСГ."), 100, 3);
        ctx.CurrentTsgCatalogID = 1;
        // Starts the count at zero, so TearDown's check speaks of this test's dialogs alone.
        HostDialogDriver::instance().resetUnanswered();
        scope = std::make_unique<HostInputScope>(&input);
    }
    void TearDown() override
    {
        // The scope was built on a pointer to input, and it goes before the drawing and the
        // database do.
        scope.reset();
        if (drawing) {
            // A pending answer means an expected dialog did not open; an unanswered one means a
            // dialog opened that the test had not scripted. Either fails the test, even when its
            // own checks passed.
            EXPECT_EQ(HostDialogDriver::instance().pendingAnswers(), 0);
            EXPECT_EQ(HostDialogDriver::instance().unanswered(), 0);
            projectContext().tsgEnumerator() = savedEnumerator;
            projectContext().BlockScale = savedScale;
        }
        // Runs after an early return too; an answer left queued would otherwise go to a dialog of
        // the next test.
        HostDialogDriver::instance().clearAnswers();
        drawing.reset();
        ElementDbFixture::TearDown();
    }

    // The selector's answer: a button pressed, with the entry at the index chosen first.
    void answerSelector(const char* button, int index = -1)
    {
        // The lambda runs later, when the dialog opens, and keeps only the pointer to the button
        // name, so callers pass string literals. The entry is chosen before the click because the
        // click finishes the dialog. An index of -1 leaves the entry the dialog opened with.
        HostDialogDriver::instance().answerNext([button, index](QWidget* w) {
            if (index >= 0)
                w->findChild<QComboBox*>("CatalogList")->setCurrentIndex(index);
            w->findChild<QPushButton*>(button)->click();
        });
    }

    // Reads the model space afresh on each call. The tests pair the result by position with rows
    // ordered by element_id, so reference 0 belongs to the first row.
    std::vector<NcDbObjectId> blocks() { return modelSpaceReferences(drawing->db()); }

    HostQueueInput input;
    std::unique_ptr<HostInputScope> scope;
    std::unique_ptr<WorkingDrawing> drawing;
    EnumeratorSettings savedEnumerator;
    double savedScale = 1;
};

TEST_F(TsgInsertion, CyclicModeNamesFromTheCounterWithTheChosenEntry)
{
    // A scale other than the member's initial 1 shows in the scale column that the value came from
    // the context. Index 1 likewise leads to catalog_id 2, while CurrentTsgCatalogID is 1.
    projectContext().BlockScale = 2;
    answerSelector("OkBtn", 1);
    // The two empty answers keep height 1 and depth 5 for the whole run. Three points place three
    // elements, and the escape answers the fourth point prompt and ends the loop, which gives
    // seven prompts in all.
    input.keyword(QStringLiteral("Да")).enter().enter().point(1, 2, 0).point(3, 4, 0.5).point(5, 6, 0).escape();
    HostTranscript out;
    cmdInsertTsgv();
    EXPECT_EQ(input.prompts(),
              (QStringList{QStringLiteral("Выполнять циклическую вставку [Да/Нет] <Да>"), QStringLiteral("Высота ТСГ по умолчанию <1>"),
                           QStringLiteral("Заглубление ТСГ по умолчанию <5>"), QStringLiteral("Точка вставки:"),
                           QStringLiteral("Точка вставки:"), QStringLiteral("Точка вставки:"), QStringLiteral("Точка вставки:")}));
    const QStringList rows = db().rows(
        "select element_id, element_name, type_id, state_id, h, e, catalog_id, position_id, scale from tsg_elements"
        " join tsg_dynprops using (element_id) order by element_id");
    ASSERT_EQ(rows.size(), 3);
    const std::vector<NcDbObjectId> refs = blocks();
    ASSERT_EQ(refs.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        const QStringList c = rows[i].split('|');
        // mid(1) drops the generated element_id, whose value the test does not fix. For i = 2 the
        // name must be ТСГ.102.
        EXPECT_EQ(c.mid(1), (QStringList{QStringLiteral("ТСГ.%1").arg(100 + i), "tsg", "exist", "1", "5", "2",
                                         QString::number(position()), "2"}));
        // The id attribute is the link from a block back to its row.
        EXPECT_EQ(attributeText(refs[size_t(i)], "element_id"), c[0]);
        EXPECT_EQ(attributeText(refs[size_t(i)], "h"), "1.00");
        EXPECT_EQ(attributeText(refs[size_t(i)], "de"), "5.00");
        EXPECT_EQ(layerOf(refs[size_t(i)]), "KVZ_TSG");
    }
    EXPECT_EQ(attributeText(refs[1], "z"), "0.50");
    // Three names taken from 100 leave 103 as the next number.
    EXPECT_EQ(projectContext().tsgEnumerator().counter, 103);
    const QString text = out.text();
    EXPECT_TRUE(text.startsWith(QStringLiteral("\n Выбор 'Да'\n Выполняем циклическую вставкуX:1.000000  Y:2.000000  Z:0.000000 \n"
                                               "ТСГ.100 \n")))
        << text.toStdString();
}

TEST_F(TsgInsertion, EscapeOrCancelEndsBeforeAnythingIsWritten)
{
    input.escape();
    HostTranscript out;
    cmdInsertTsgv();  // ESC at the mode question: no selector
    EXPECT_EQ(out.text(), "");

    answerSelector("CancelBTn");
    // Input beyond the mode answer is queued on purpose: if Cancel were ignored, the command could
    // go on and place an element.
    input.keyword("Yes").enter().enter().point(1, 1);
    cmdInsertTsgn();
    EXPECT_EQ(input.prompts().size(), 2);  // the second mode question, no height
    // Drops the unused answers and the recorded prompts; the next count starts from zero and
    // expects 1.
    input.clear();

    // An empty catalogue: nothing to choose, the command says so and shows no selector.
    db().exec("delete from tsg_catalog");
    // No answer is queued for this command, so a selector that opened would raise the unanswered
    // count checked below.
    HostDialogDriver::instance().resetUnanswered();
    input.keyword("No").string("").enter().enter().point(1, 1);
    out.clear();
    cmdInsertTsgvn();
    EXPECT_EQ(input.prompts().size(), 1);
    EXPECT_EQ(HostDialogDriver::instance().unanswered(), 0);
    EXPECT_TRUE(out.text().endsWith(QStringLiteral("ТСГ не вставлены: в каталоге нет ни одного типового элемента. "
                                                   "Добавьте его командой VELKA_TSG_CATALOG и повторите вставку.\n")))
        << out.text().toStdString();

    // Covers all three commands above: no row, no block and no number used up.
    EXPECT_EQ(db().scalar("select count(*) from tsg_elements"), "0");
    EXPECT_TRUE(blocks().empty());
    EXPECT_EQ(projectContext().tsgEnumerator().counter, 100);

    // An id of -1 stands for no working position. The whole transcript is compared, so the command
    // must stop at this message without echoing a mode choice.
    projectContext().PositionID = -1;
    out.clear();
    cmdInsertTsgv();
    EXPECT_EQ(out.text(), QStringLiteral("\n Не установлена рабочая позиция в проекте"));
}

TEST_F(TsgInsertion, SingleModeTypedAndEmptyNamesWithHeightAndDepthAfresh)
{
    answerSelector("OkBtn");
    // The typed name is stored as it is and takes no number, so the counter stays at 100.
    input.keyword(QStringLiteral("Нет")).string(QStringLiteral("ТСГ-А")).real(2).real(7).point(10, 20, 3);
    HostTranscript out;
    cmdInsertTsgn();
    EXPECT_EQ(input.prompts().mid(1), (QStringList{QStringLiteral("Имя ТСГ <ТСГ.100>"), QStringLiteral("Высота ТСГ <1>"),
                                                   QStringLiteral("Заглубление ТСГ  <5>"), QStringLiteral("Точка вставки:")}));
    EXPECT_TRUE(out.text().startsWith(QStringLiteral("\n Выбор 'Нет'\n Работаем поштучноX:10.000000  Y:20.000000  Z:3.000000 \n")))
        << out.text().toStdString();
    EXPECT_EQ(projectContext().tsgEnumerator().counter, 100);

    input.clear();
    answerSelector("OkBtn");
    // An empty name accepts the offered ТСГ.100, and only then does the counter move, to 101.
    input.keyword("No").string("").enter().enter().point(0, 0);
    cmdInsertTsgvn();
    // The defaults are 1 and 5 again although the previous element was given 2 and 7: single mode
    // does not carry the last values over. mid(2, 2) skips the mode and name prompts.
    EXPECT_EQ(input.prompts().mid(2, 2), (QStringList{QStringLiteral("Высота ТСГ <1>"), QStringLiteral("Заглубление ТСГ  <5>")}));
    // The type follows the command: cmdInsertTsgn writes tsg_g and cmdInsertTsgvn writes tsg_vs,
    // where cmdInsertTsgv gave tsg in the cyclic test.
    EXPECT_EQ(db().rows("select element_name, type_id, h, e, catalog_id from tsg_elements order by element_id"),
              (QStringList{QStringLiteral("ТСГ-А|tsg_g|2|7|1"), QStringLiteral("ТСГ.100|tsg_vs|1|5|1")}));
    EXPECT_EQ(projectContext().tsgEnumerator().counter, 101);
    const std::vector<NcDbObjectId> refs = blocks();
    ASSERT_EQ(refs.size(), 2u);
    EXPECT_EQ(attributeText(refs[0], "h"), "2.00");
    EXPECT_EQ(attributeText(refs[0], "de"), "7.00");
    EXPECT_EQ(attributeText(refs[0], "z"), "3.00");

    // A depth that is no number ends the command.
    input.clear();
    answerSelector("OkBtn");
    // The 3 answers the height and the error answers the depth. The point stays queued, so a
    // command that carried on would add a third row.
    input.keyword("No").string("X").real(3).error().point(0, 0);
    cmdInsertTsgv();
    EXPECT_EQ(db().scalar("select count(*) from tsg_elements"), "2");
}

TEST_F(TsgInsertion, ARowThatCannotBeWrittenPutsNoBlock)
{
    // The trigger makes PostgreSQL itself refuse the insert, so the command meets a real database
    // error whose text it has to pass on.
    db().exec("create function refuse() returns trigger language plpgsql as $$ begin raise exception 'нет места'; end $$;"
              "create trigger refuse before insert on tsg_elements for each row execute function refuse()");
    answerSelector("OkBtn");
    // The escape closes the cyclic loop in case it asks for another point after the refused row.
    input.keyword("Yes").enter().enter().point(1, 1).escape();
    HostTranscript out;
    cmdInsertTsgv();
    EXPECT_TRUE(out.text().contains(QStringLiteral("\n Элемент ТСГ.100 не записан в базу данных: ")));
    EXPECT_TRUE(out.text().contains(QStringLiteral("нет места")));
    EXPECT_TRUE(blocks().empty());
    EXPECT_EQ(projectContext().tsgEnumerator().counter, 101);  // the name is consumed
}
