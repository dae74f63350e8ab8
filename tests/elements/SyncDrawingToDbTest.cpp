/*
 * Runs the drawing-to-database sync against a real drawing and live tables, then compares the
 * transcript, the stored rows and the error marks with exact expectations. SetUp builds one scene
 * in which nearly each block triggers a different verdict, and the tests pass it through the three
 * sync modes. The order is fixed: loadDrawingSyncSets reads the known ids, analyseDrawingBlocks
 * judges and writes the blocks, and offerRowsWithoutBlocks then uses the same sets to deal with
 * rows that have no block. Message boxes are modal, so their answers must be queued before the
 * call that opens them.
 */
#include "SyncFixture.h"

#include "core/PositionDocuments.h"
#include "core/ProjectContext.h"
#include "elements/HeldElements.h"
#include "elements/SyncDrawingToDb.h"
#include "nrxhostgate/hostdialogdriver.h"
#include "nrxhostgate/hostinput.h"
#include "support/HostTranscript.h"

#include <QPushButton>
#include <QMessageBox>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Answers the next message box with the button and keeps its title, text and default.
struct BoxAnswer
{
    QString title, text;
    bool defaultIsNo = false;
    // Stays false when no box appears, which lets a test prove that nothing was asked. It is not
    // reset when the same object is used for a second box.
    bool seen = false;
};

// The answer is captured by reference and filled in later, when the dialog opens, so it must
// outlive the call that shows the box.
void answerNextBox(BoxAnswer& answer, QMessageBox::StandardButton button)
{
    HostDialogDriver::instance().answerNext([&answer, button](QWidget* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        // On a dialog of another type this returns from the callback before anything is read or
        // clicked.
        ASSERT_TRUE(box);
        answer.seen = true;
        answer.title = box->windowTitle();
        answer.text = box->text();
        // defaultButton() and button() return different pointer types, so the first is cast to the
        // common base before the two are compared.
        answer.defaultIsNo = static_cast<QAbstractButton*>(box->defaultButton()) == box->button(QMessageBox::No);
        // Clicking comes last because it ends the dialog; title, text and default have to be read
        // before that.
        box->button(button)->click();
    });
}

class SyncDrawingToDbTest : public SyncFixture
{
protected:
    void SetUp() override
    {
        SyncFixture::SetUp();
        // A fatal failure or skip in the base SetUp only returns from that method, so it has to be
        // checked here before its state is used.
        if (HasFatalFailure() || IsSkipped())
            return;
        drawing = std::make_unique<WorkingDrawing>();
        addAllKindBlockDefs(drawing->db());
        // The row starts at (1, 2, 3) while its first block stands at (5, 6), so a successful
        // write is visible in the coordinates.
        a = addRow("dm_elements", "dm", QStringLiteral("ДМ.001"), 1, 2, 3);
        o1 = addRow("dm_elements", "dm", QStringLiteral("ДМ.010"), 0, 0, 0);
        o2 = addRow("dm_elements", "dm", QStringLiteral("ДМ.011"), 0, 0, 0);
        x = addRow("dm_elements", "dm", QStringLiteral("ДМ.020"), 0, 0, 0, "exist", otherPosition());
        n = addRow("dm_elements", "dm", QStringLiteral("ДМ.030"), 0, 0, 0);
        t = addRow("ts_elements", "ts", QStringLiteral("ТС.1"), 0, 0, 0);
        g = addRow("ggs_elements", "ggs", QStringLiteral("ГГС.1"), 0, 0, 0);
        // Kind 0 is the dm_def block. No row has id 999, so this block is reported as missing from
        // the database.
        placeBlock(0, 999, QStringLiteral("ДМ.999"), 100, 200);
        placeBlock(0, a, QStringLiteral("ДМ.001"), 5, 6);
        // Repeats the id of the block before it. The first one is accepted, and this one gets the
        // duplicate id verdict and must not move the row to (7, 7).
        placeBlock(0, a, QStringLiteral("ДМ.001-копия"), 7, 7);
        // The id is valid and new, but the name was already taken by the first block, so this is
        // the duplicate name case.
        placeBlock(0, n, QStringLiteral("ДМ.001"), 8, 8);
        placeBlock(0, x, QStringLiteral("ДМ.020"), 9, 9);
        placeBlock(0, QStringLiteral("12abc"), QStringLiteral("ДМ.bad"), 10, 10);
        // The sv_def and pk_def blocks carry a repeated id and an unknown id, yet the expected
        // texts have no line for them: these kinds take no part in the sync.
        placeBlock(kindIndexOfBlockDefName(QStringLiteral("sv_def")), a, QStringLiteral("СВ"), 11, 11);
        placeBlock(kindIndexOfBlockDefName(QStringLiteral("pk_def")), 999, QStringLiteral("ПК"), 11, 12);
        placeBlock(kindIndexOfBlockDefName(QStringLiteral("ts_def")), t, QStringLiteral("ТС.1"), 12, 12);
        placeBlock(kindIndexOfBlockDefName(QStringLiteral("ggs_def")), g, QStringLiteral("ГГС.1"), 13, 13);
        placeBlock(kindIndexOfBlockDefName(QStringLiteral("ggs_def")), g, QStringLiteral("ГГС.2"), 14, 14);
        // The 999 block stands at (100, 200, 7).
        const NcDbObjectId orphan = findElementBlock("dm_def", "element_id", "999");
        NcDbObjectPointer<NcDbBlockReference> ref(orphan, NcDb::kForWrite);
        // The non-zero elevation lets the tests see that the cross is drawn at z = 0 and not at
        // the height of the block.
        ref->setPosition(NcGePoint3d(100, 200, 7));
    }

    void TearDown() override
    {
        // The drawing is released before the base fixture tears down what it set up.
        drawing.reset();
        SyncFixture::TearDown();
    }

    // Builds the expected transcript for Position and Drawing modes; the lines follow the order in
    // which SetUp placed the blocks. Dwg mode reports far less, so its tests spell out their own
    // text.
    QString analysisText(DrawingSyncMode mode) const
    {
        const QString notInPosition = mode == DrawingSyncMode::Position
                                          ? QStringLiteral("Деформационная марка с атрибутом element_id=%1 не найдена в позиции \n").arg(x)
                                          : QString();
        // Rejected blocks are not part of the total: eleven blocks are placed, but Position mode
        // reports 3 of 3. Drawing mode also accepts ДМ.020 from the other position, which makes 4
        // of 4.
        const QString written = mode == DrawingSyncMode::Drawing
                                    ? QStringLiteral("Записано в базу данных блоков: 4 из 4 (ДМ.001, ДМ.020, ТС.1, ГГС.1)\n")
                                    : QStringLiteral("Записано в базу данных блоков: 3 из 3 (ДМ.001, ТС.1, ГГС.1)\n");
        // The two wordings differ by one space before "с", and the comparison is exact, so they
        // can't be merged.
        const QString ggsRepeat = mode == DrawingSyncMode::Drawing
                                      ? QStringLiteral("Обнаружена гидрогеолдогическая скважина с дубликатом атрибута element_id=%1 \n")
                                      : QStringLiteral("Обнаружена гидрогеолдогическая скважина  с дубликатом атрибута element_id=%1 \n");
        return QStringLiteral("\nАнализ чертежа:\n"
                              "Деформационная марка с атрибутом element_id=999 не найдена в базе данных \n"
                              "Обнаружена деформационная марка с дубликатом атрибута element_id=%1 \n"
                              "Обнаружена деформационная марка с дубликатом имени ДМ.001 \n")
                   .arg(a) +
               notInPosition +
               QStringLiteral("Блок ДМ.bad не содержит числового атрибута element_id \n") +
               ggsRepeat.arg(g) + written;
    }

    std::unique_ptr<WorkingDrawing> drawing;
    // Row ids by role: a has a matching block, o1 and o2 have none, x belongs to the other
    // position, n has a block with a repeated name, and t and g are the rows of the ts and ggs
    // families.
    int a = 0, o1 = 0, o2 = 0, x = 0, n = 0, t = 0, g = 0;
};

} // namespace

TEST_F(SyncDrawingToDbTest, IdSetsReportARepeatedIdAndAFailedReadIsNoEmptySet)
{
    HostTranscript out;
    PGconn* conn = projectContext().connection();
    // Id 2 comes twice with different names. The set keeps it once and the repeat is reported in
    // the transcript, but the read still succeeds.
    const RowsRead<std::set<int>> repeated =
        loadElementIdSet(conn, "select * from (values (1, 'a'), (2, 'b'), (2, 'c'), (3, 'd')) v");
    ASSERT_TRUE(repeated);
    EXPECT_EQ(*repeated, (std::set<int>{1, 2, 3}));
    EXPECT_EQ(out.text(), QStringLiteral("В базе данных обнаружено несколько элементов с одинаковым ID (2)\n"));
    out.clear();
    const RowsRead<std::set<int>> failed = loadElementIdSet(conn, "select element_id from no_such_table");
    // A failed read must differ from an empty set; otherwise a database error would look like a
    // position without elements.
    EXPECT_FALSE(failed);
    EXPECT_FALSE(failed.why().isEmpty());
    const RowsRead<std::set<int>> positionIds =
        loadElementIdSet(conn, "SELECT element_id, element_name FROM dm_elements WHERE position_id = $1", {position()});
    ASSERT_TRUE(positionIds);
    // x is absent because its row belongs to the other position.
    EXPECT_EQ(*positionIds, (std::set<int>{a, o1, o2, n}));
    // The transcript was last cleared before the failing query, so this also shows that the
    // failure is told through why() and not printed.
    EXPECT_EQ(out.text(), "");
}

TEST_F(SyncDrawingToDbTest, PositionModeWritesAcceptedBlocksMarksTheRestAndOffersDeletion)
{
    // A row added after the drawing was made: never in it.
    const int late = addRow("dm_elements", "dm", QStringLiteral("ДМ.012"), 0, 0, 0);
    // A full snapshot of the other rows, so that a write to any column of a rejected or unrelated
    // row shows up in the comparison below.
    const QString rowsOfOthers = db().rows(QStringLiteral("select * from dm_elements where element_id <> %1 order by element_id").arg(a)).join("\n");
    HostTranscript out;
    auto sets = *loadDrawingSyncSets(position());
    ASSERT_TRUE(analyseDrawingBlocks(DrawingSyncMode::Position, sets));
    EXPECT_EQ(out.text(), analysisText(DrawingSyncMode::Position));

    // The values come from the first block at (5, 6); the copy at (7, 7) with the same id did not
    // overwrite them.
    EXPECT_EQ(db().scalar(QStringLiteral("select concat_ws('|', x, y, position_id, element_name) from dm_elements where element_id = %1").arg(a)),
              QStringLiteral("5|6|%1|ДМ.001").arg(position()));
    EXPECT_EQ(db().rows(QStringLiteral("select * from dm_elements where element_id <> %1 order by element_id").arg(a)).join("\n"),
              rowsOfOthers);
    // Three crosses of two lines each: 999 at (100, 200), ДМ.020 at (9, 9) and ДМ.bad at (10, 10).
    // The half width is the square root of 5, about 2.236, so 100 gives 97.764 and 102.236.
    EXPECT_EQ(errorLines(drawing->db()),
              (QStringList{"97.764,197.764,0.000-102.236,202.236,0.000", "97.764,202.236,0.000-102.236,197.764,0.000",
                           "6.764,6.764,0.000-11.236,11.236,0.000", "6.764,11.236,0.000-11.236,6.764,0.000",
                           "7.764,7.764,0.000-12.236,12.236,0.000", "7.764,12.236,0.000-12.236,7.764,0.000"}));
    std::vector<double> radii;
    for (const auto& c : circles(drawing->db()))
        radii.push_back(c.second);
    // In block order: 5, 5.5, 6 for the repeated dm id; 5, 5.5 for the repeated name; 5 for the
    // block of the other position; 5, 5.5, 6 for the repeated ggs id.
    EXPECT_EQ(radii, (std::vector<double>{5, 5.5, 6, 5, 5.5, 5, 5, 5.5, 6}));

    // The sync learnt the blocks it found: the drawing holds their rows.
    EXPECT_EQ(HeldElements::of().text(), QStringLiteral("dm:%1,%2-%3;ggs:%4;ts:%5").arg(a).arg(x).arg(n).arg(g).arg(t));
    // It held ДМ.010 and ДМ.011 before, erased from it since.
    {
        HeldElements held = HeldElements::of();
        held.add("dm_elements", o1);
        held.add("dm_elements", o2);
        // offerRowsWithoutBlocks is handed only the sets, so the added ids reach it through what
        // is saved here.
        held.save();
    }
    // Only ДМ.012 is named: it has no block and was never held. ДМ.030 is left out because its
    // block, though rejected, is in the drawing.
    const QString neverHeld = QStringLiteral("Элементы позиции, которых не было в этом чертеже, не удаляются: ДМ.012. Чтобы "
                                             "нарисовать их в чертеже, выполните VELKA_SYNC_DB_DWG (БД → чертеж).\n");

    // No keeps the rows; the question defaults to No. Only the rows whose
    // blocks were erased from the drawing are offered.
    BoxAnswer question;
    answerNextBox(question, QMessageBox::No);
    out.clear();
    offerRowsWithoutBlocks(sets);
    EXPECT_TRUE(question.seen);
    EXPECT_EQ(question.title, QStringLiteral("Внимание"));
    EXPECT_TRUE(question.defaultIsNo);
    // The question names the marks and what goes with them.
    EXPECT_EQ(question.text, QStringLiteral("В базе данных найдено 2 деформационных марок, отсутсвующих в чертеже \n Выполнить "
                                            "их удаление из базы данных:\nДМ.010, ДМ.011\nВместе с ними будут "
                                            "удалены их измерения (0) и листы обследования (0)."));
    EXPECT_EQ(out.text(), neverHeld + QStringLiteral("Пропускаем element_id=%1 \nПропускаем element_id=%2 \n").arg(o1).arg(o2));
    // The five dm rows of SetUp plus the late one: answering No removed nothing.
    EXPECT_EQ(db().scalar("select count(*) from dm_elements"), "6");

    answerNextBox(question, QMessageBox::Yes);
    out.clear();
    offerRowsWithoutBlocks(sets);
    EXPECT_EQ(out.text(), neverHeld + QStringLiteral("Удалено из базы данных элементов: 2 (ДМ.010, ДМ.011)\n"));
    EXPECT_EQ(db().rows("select element_id from dm_elements order by element_id"),
              (QStringList{QString::number(a), QString::number(x), QString::number(n), QString::number(late)}));
    // Deleting an element must not leave its property rows behind.
    EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from dm_dynprops where element_id in (%1, %2)").arg(o1).arg(o2)), "0");
    // The seen flag is still set from the first question, so the emptied queue is what shows that
    // the second box was asked too.
    EXPECT_EQ(HostDialogDriver::instance().pendingAnswers(), 0);
    // What is deleted is no longer held: a later sync asks nothing.
    EXPECT_FALSE(HeldElements::of().has("dm_elements", o1));
    EXPECT_FALSE(HeldElements::of().has("dm_elements", o2));
    out.clear();
    // No answer is queued for this call, and the same sets are used again: the two ids are gone
    // from the held list, so only the notice about ДМ.012 remains.
    offerRowsWithoutBlocks(sets);
    EXPECT_EQ(out.text(), neverHeld);
}

// A block whose name is longer than the limit is not written, named with the
// limit; its row stays as it was and is not offered for deletion either.
TEST_F(SyncDrawingToDbTest, ABlockWithANameOverTheLimitIsRefusedAndItsRowKept)
{
    // The Cyrillic letter takes two bytes in UTF-8, so the 101 in the message shows that
    // characters are counted, not bytes.
    placeBlock(0, o1, QString(101, QChar(0x0416)), 20, 20);
    const QString stored = QStringLiteral("select concat_ws('|', x, y, element_name) from dm_elements where element_id = %1");
    const QString before = db().scalar(stored.arg(o1));
    HostTranscript out;
    auto sets = *loadDrawingSyncSets(position());
    ASSERT_TRUE(analyseDrawingBlocks(DrawingSyncMode::Position, sets));
    EXPECT_TRUE(out.text().contains(
        QStringLiteral("Блок element_id=%1 не записан в базу данных: имя элемента длиннее 100 символов (в нем 101)\n").arg(o1)))
        << out.text().toStdString();
    EXPECT_EQ(db().scalar(stored.arg(o1)), before);
    // Refusing one block does not stop the others: the row of ДМ.001 is still written.
    EXPECT_EQ(db().scalar(stored.arg(a)), QStringLiteral("5|6|ДМ.001"));
    out.clear();
    // The refused block still counts as present in the drawing, so its row is not treated as one
    // whose block was erased.
    offerRowsWithoutBlocks(sets);
    EXPECT_FALSE(out.text().contains(QStringLiteral("Удалено"))) << out.text().toStdString();
    EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from dm_elements where element_id = %1").arg(o1)), "1");
}

TEST_F(SyncDrawingToDbTest, DrawingModeTakesOtherPositionsAndDwgModeOnlyLooksForRows)
{
    HostTranscript out;
    auto sets = *loadDrawingSyncSets(position());
    ASSERT_TRUE(analyseDrawingBlocks(DrawingSyncMode::Drawing, sets));
    EXPECT_EQ(out.text(), analysisText(DrawingSyncMode::Drawing));
    // The coordinates follow the block to (9, 9), but the row stays in its own position; the sync
    // does not move it to the current one.
    EXPECT_EQ(db().scalar(QStringLiteral("select concat_ws('|', x, y, position_id) from dm_elements where element_id = %1").arg(x)),
              QStringLiteral("9|9|%1").arg(otherPosition()));

    // Removes the marks of the first pass, so that the counts below belong to Dwg mode alone.
    clearErrorSyncLayer();
    out.clear();
    // The sets went through an analysis already, so the second pass starts from freshly loaded
    // ones.
    sets = *loadDrawingSyncSets(position());
    ASSERT_TRUE(analyseDrawingBlocks(DrawingSyncMode::Dwg, sets));
    EXPECT_EQ(out.text(), QStringLiteral("\nАнализ чертежа:\n"
                                         "Деформационная марка с атрибутом element_id=999 не найдена в базе данных \n"
                                         "Блок ДМ.bad не содержит числового атрибута element_id \n"));
    // Two crosses of two lines: the unknown id 999 and the id that is not a number.
    EXPECT_EQ(errorLines(drawing->db()).size(), 4u);
    // Repeated ids, repeated names and blocks of another position are what draws circles, and this
    // mode checks none of them.
    EXPECT_TRUE(circles(drawing->db()).empty());
}

// Storing the drawing checks only whether each block's row exists: it reads
// no position's ids, and says and marks what it says with every set read.
TEST_F(SyncDrawingToDbTest, StoringTheDrawingReadsOnlyTheIdsItChecksAgainst)
{
    // Loaded without a mode, this is the reference that the reduced read is compared with.
    const auto every = *loadDrawingSyncSets(position());
    auto sets = *loadDrawingSyncSets(position(), DrawingSyncMode::Dwg);
    for (const DrawingSyncFamily& f : drawingSyncFamilies()) {
        EXPECT_EQ(sets[f.family].databaseIds, every[f.family].databaseIds) << f.table.toStdString();
        EXPECT_TRUE(sets[f.family].positionIds.empty()) << f.table.toStdString();
    }
    // Guards the loop above: two empty sets would also compare equal.
    EXPECT_FALSE(sets[ElementFamily::DM].databaseIds.empty());
    HostTranscript out;
    ASSERT_TRUE(analyseDrawingBlocks(DrawingSyncMode::Dwg, sets));
    EXPECT_EQ(out.text(), QStringLiteral("\nАнализ чертежа:\n"
                                         "Деформационная марка с атрибутом element_id=999 не найдена в базе данных \n"
                                         "Блок ДМ.bad не содержит числового атрибута element_id \n"));
    EXPECT_EQ(errorLines(drawing->db()).size(), 4u);
}

TEST_F(SyncDrawingToDbTest, CommandAsksAboutAForeignDrawingAndEndsOnEnter)
{
    QTemporaryDir dir;
    // The command works on an open document, so the fixture's own drawing is given up before one
    // is created from the template.
    drawing.reset();
    ProjectContext& ctx = projectContext();
    const QString keptName = ctx.ProjectName;
    const int keptProject = ctx.ProjectID;
    // Set before the drawing is created because creation stores the current project name in it;
    // the box further down quotes this name as the document's.
    ctx.ProjectName = QStringLiteral("Проект");
    ctx.ProjectID = 1;
    ASSERT_TRUE(createDrawingFromTemplate(dir.filePath("other.dwg")));
    // A guard object, so that the documents are closed even when an ASSERT leaves the test early.
    struct CloseAll
    {
        ~CloseAll() { ncDocManagerPtr()->closeAllDocuments(); }
    } closeAll;
    // A probe: the circle must survive while the command is refused or cancelled, and vanish once
    // it really runs.
    markErrorCircle(NcGePoint3d(1, 1, 0), 10);

    // The drawing has no position id: the second box says so; No ends the command.
    HostQueueInput input;
    HostInputScope scope(&input);
    BoxAnswer box;
    answerNextBox(box, QMessageBox::No);
    syncDrawingToDatabase();
    EXPECT_TRUE(box.seen);
    EXPECT_TRUE(box.defaultIsNo);
    EXPECT_EQ(box.text, QStringLiteral("Идентификатор текущей позиции :«%1» и идентификатор позиции в документе:« не задано » не "
                                       "совпадают!\nДальнейшее выполнение команды может  привести к непредсказуемым "
                                       "последствиям.\n Все равно продолжить? ").arg(position()));
    // Answering No ends the command before it asks for the mode.
    EXPECT_TRUE(input.prompts().isEmpty());

    // Another project's name: the first box.
    ctx.ProjectName = QStringLiteral("Другой");
    // The position id is still missing as well, but one queued answer is enough: the project name
    // is checked first and No stops there.
    answerNextBox(box, QMessageBox::No);
    syncDrawingToDatabase();
    EXPECT_EQ(box.text, QStringLiteral("Наименование текущего проекта:\n\n«Другой»\n\n и проекта в документе:\n\n«Проект»\n\nне "
                                       "совпадают!\nДальнейшее выполнение команды может  привести к непредсказуемым "
                                       "последствиям.\n Все равно продолжить? "));
    ctx.ProjectName = QStringLiteral("Проект");

    // Yes to the box, then ESC at the keyword: nothing happens, the marks stay.
    setDocumentCustomProperty(ncDocManagerPtr()->curDocument(), "position_id", QString::number(position()));
    HostTranscript out;
    input.escape();
    syncDrawingToDatabase();
    // The two refused runs asked for nothing, so this is the first prompt in the queue's record.
    EXPECT_EQ(input.prompts().size(), 1);
    EXPECT_EQ(input.prompts().value(0), QStringLiteral("Синхронизировать [Чертеж/аттрибуты-по-Позиции/Аттрибуты-по-чертежу]  "
                                                       "<аттрибуты-по-Позиции>"));
    EXPECT_EQ(circles(ncdbHostApplicationServices()->workingDatabase()).size(), 1u);
    EXPECT_EQ(out.text(), "");

    // The Latin-a keyword answers Position. A drawing new from the template
    // never held a block: no row of the position is offered for deletion,
    // each family's are named with the way to draw them.
    input.keyword(QStringLiteral("аттрибуты-по-Позиции"));
    BoxAnswer unexpected;
    // Yes is queued on purpose: if the command did ask about deletion, the rows would go and both
    // seen and the count below would show it.
    answerNextBox(unexpected, QMessageBox::Yes);
    syncDrawingToDatabase();
    EXPECT_FALSE(unexpected.seen);
    // The unused answer is dropped so that it can't reply to a later box.
    HostDialogDriver::instance().clearAnswers();
    const QString named = QStringLiteral("Элементы позиции, которых не было в этом чертеже, не удаляются: %1. Чтобы "
                                         "нарисовать их в чертеже, выполните VELKA_SYNC_DB_DWG (БД → чертеж).\n");
    // The drawing has no blocks, so all four dm rows of the current position are named; ДМ.020 is
    // not, as it belongs to the other position.
    EXPECT_TRUE(out.text().contains(named.arg(QStringLiteral("ДМ.001, ДМ.010, ДМ.011, ДМ.030")))) << out.text().toStdString();
    EXPECT_TRUE(out.text().contains(named.arg(QStringLiteral("ТС.1")))) << out.text().toStdString();
    EXPECT_TRUE(out.text().contains(named.arg(QStringLiteral("ГГС.1")))) << out.text().toStdString();
    EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from dm_elements where position_id = %1").arg(position())), "4");
    // The probe circle is gone: a run that gets past the keyword clears the old marks.
    EXPECT_TRUE(circles(ncdbHostApplicationServices()->workingDatabase()).empty());
    EXPECT_TRUE(out.text().contains(QStringLiteral("\nАнализ чертежа:\n")));
    ctx.ProjectName = keptName;
    ctx.ProjectID = keptProject;
}

TEST_F(SyncDrawingToDbTest, AttributeTextsNeverReachAStatementRaw)
{
    // Reset first, because make_unique would otherwise build the new drawing while the old one
    // still exists and destroy the old one afterwards.
    drawing.reset();
    drawing = std::make_unique<WorkingDrawing>();
    addAllKindBlockDefs(drawing->db());
    // Exactly as long as a name may be: 100 characters.
    const QString hostile = QStringLiteral("O'Brien \\ %1 %% \"; drop table dm_elements; --") + QString(55, QChar(0x0416));
    placeBlock(0, o1, hostile, 1, 1);
    // An empty name is allowed and is stored as an empty string.
    placeBlock(0, o2, QString(), 2, 2);
    struct Bad
    {
        QString idText;
        QString name;
    };
    // No digits, a sign alone, digits with a suffix, a number too wide for a 32-bit int, and SQL
    // after a digit. The names tell the cases apart in the messages.
    const std::vector<Bad> bad = {{"", "empty"}, {"-", "sign"}, {"12abc", "suffix"}, {"99999999999", "wide"},
                                  {"1;drop", "statement"}};
    for (const Bad& b : bad)
        placeBlock(0, b.idText, b.name, 3, 3);
    HostTranscript out;
    auto sets = *loadDrawingSyncSets(position());
    ASSERT_TRUE(analyseDrawingBlocks(DrawingSyncMode::Position, sets));
    for (const Bad& b : bad)
        EXPECT_TRUE(out.text().contains(QStringLiteral("Блок %1 не содержит числового атрибута element_id \n").arg(b.name)))
            << b.name.toStdString();
    // Joined with + and not with arg, so the %1 inside the name stays literal. The empty name of
    // the second block leaves nothing between the comma and the bracket.
    EXPECT_TRUE(out.text().contains(QStringLiteral("Записано в базу данных блоков: 2 из 2 (") + hostile + QStringLiteral(", )\n")))
        << out.text().toStdString();
    EXPECT_EQ(db().scalar(QStringLiteral("select element_name from dm_elements where element_id = %1").arg(o1)), hostile);
    EXPECT_EQ(db().scalar(QStringLiteral("select element_name from dm_elements where element_id = %1").arg(o2)), "");
    // The table still exists and holds the five rows of SetUp.
    EXPECT_EQ(db().scalar("select count(*) from dm_elements"), "5");
    // Two lines per cross, so ten for the five bad ids; blocks at the same point each get their
    // own mark.
    EXPECT_EQ(errorLines(drawing->db()).size(), 2 * bad.size());
}

// A write the server refuses ends the sync: the rows without a block are not
// offered for deletion after it (the sync asks nothing more).
TEST_F(SyncDrawingToDbTest, ARefusedWriteEndsTheSyncBeforeAnyQuestion)
{
    drawing.reset();
    drawing = std::make_unique<WorkingDrawing>();
    addAllKindBlockDefs(drawing->db());
    placeBlock(0, o1, QStringLiteral("ДМ.новое"), 1, 1);
    // The trigger raises an exception before an update of any dm_elements row, so the write fails
    // on the server although the block itself is valid.
    db().exec("create function refuse() returns trigger language plpgsql as $$ begin raise exception 'нельзя'; end $$;"
              "create trigger refuse before update on dm_elements for each row execute function refuse();");
    HostTranscript out;
    auto sets = *loadDrawingSyncSets(position());
    // False tells the caller to stop here: the sets must not go on to offerRowsWithoutBlocks after
    // a failed write.
    EXPECT_FALSE(analyseDrawingBlocks(DrawingSyncMode::Position, sets));
    EXPECT_TRUE(out.text().contains(QStringLiteral("Ничего из чертежа не записано в базу данных."))) << out.text().toStdString();
    EXPECT_FALSE(out.text().contains(QStringLiteral("Записано в базу данных блоков"))) << out.text().toStdString();
}
