/*
 * Runs the element insertion commands against a test database and an in-memory drawing, with every
 * user answer scripted. A test queues answers in `input`, calls a command, then compares what came
 * of it: the rows of the element tables, the block references in model space, the prompts asked,
 * the text printed and the enumerator's counter. A row and its block are tied by the block's
 * element_id attribute, so many tests check both sides. The project context is shared state: the
 * fixture saves its enumerators and block scale before a test and puts them back after. Answers
 * must be queued in the order the command asks, which differs between cyclic and single mode.
 */
#include "ElementDbFixture.h"
#include "support/ElementDrawing.h"

#include "core/ProjectContext.h"
#include "elements/ElementBlocks.h"
#include "elements/ElementCommands.h"
#include "elements/ElementRecord.h"
#include "nrxhostgate/hostinput.h"
#include "support/HostTranscript.h"
#include "support/StatementCounter.h"

#include <QTemporaryDir>
#include <cmath>

namespace {

// The expected props text separates its pairs with the same '|' that separates the columns of a
// fetched row. A query that reads it must therefore select props last and take everything from
// that column on.
const QString kDmProps = QStringLiteral("Видимость1:Выноска видна|Длина полки:12.0461|Отраженное состояние1:0|"
                                        "Положение1 X:1.39489|Положение1 Y:0.895453|Угол1:0");

} // namespace

// A current position on a fresh database, a working drawing with every element
// block, and scripted answers; enumerators and block scale come back afterwards.
class ElementInsertion : public ElementDbFixture
{
protected:
    // The drawing and its block definitions come first, then the saved context values, and the
    // input scope last, when there is something for a command to work on.
    void SetUp() override
    {
        ElementDbFixture::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be checked here. Leaving early keeps `drawing` null, which TearDown uses as its sign
        // that nothing was saved.
        if (IsSkipped() || HasFatalFailure())
            return;
        drawing = std::make_unique<WorkingDrawing>();
        addAllKindBlockDefs(drawing->db());
        ProjectContext& ctx = projectContext();
        // The settings are copied by value through the context's pointers, so a test may replace
        // an enumerator or advance its counter without touching the saved copy.
        for (int i = 0; i < ProjectContext::FamilyCount; ++i)
            savedEnumerators[size_t(i)] = *ctx.Enumerators[size_t(i)];
        savedScale = ctx.BlockScale;
        // The arguments are the prefix, the next number and the least count of digits. Here the
        // first name is ДМ.100; with 7 and 2 digits, as in SingleMode, ТС. gives ТС.07.
        ctx.enumerator(ProjectContext::DM) = EnumeratorSettings(QStringLiteral("ДМ."), 100, 3);
        scope = std::make_unique<HostInputScope>(&input);
    }
    // GoogleTest calls this even when SetUp failed or skipped, so each step must cope with members
    // that were never filled.
    void TearDown() override
    {
        scope.reset();
        // Without a drawing, SetUp stopped before saving. Restoring then would overwrite the real
        // enumerators with default-constructed ones.
        if (drawing) {
            ProjectContext& ctx = projectContext();
            for (int i = 0; i < ProjectContext::FamilyCount; ++i)
                *ctx.Enumerators[size_t(i)] = savedEnumerators[size_t(i)];
            ctx.BlockScale = savedScale;
        }
        drawing.reset();
        ElementDbFixture::TearDown();
    }

    // Reads model space anew at each call, so a list taken before a command doesn't show what the
    // command adds. Tests index the result in insertion order: refs[0] belongs to the first click.
    std::vector<NcDbObjectId> blocks() { return modelSpaceReferences(drawing->db()); }

    // Declared before `scope`, which keeps its address. Members are destroyed in reverse order, so
    // the queue outlives the scope even if TearDown didn't reset it.
    HostQueueInput input;
    std::unique_ptr<HostInputScope> scope;
    std::unique_ptr<WorkingDrawing> drawing;
    std::array<EnumeratorSettings, ProjectContext::FamilyCount> savedEnumerators;
    double savedScale = 1;
};

// Walks one cyclic run from the prompts to the rows, attributes, layer and printed text. The other
// tests rely on this basic course and look only at what differs.
TEST_F(ElementInsertion, CyclicDeformationMarks)
{
    // One answer per prompt: the mode, Enter for the default height 1, three points, and ESC at
    // the fourth point prompt to end the run. That makes the six prompts expected below.
    input.keyword(QStringLiteral("Да")).enter().point(1, 2, 0).point(3, 4, 0.5).point(5, 6, 0).escape();
    HostTranscript out;
    cmdInsertDm();
    EXPECT_EQ(input.prompts(), (QStringList{QStringLiteral("Выполнять циклическую вставку [Да/Нет] <Да>"),
                                            QStringLiteral("Высота марки по умолчанию <1>"), QStringLiteral("Точка вставки:"),
                                            QStringLiteral("Точка вставки:"), QStringLiteral("Точка вставки:"),
                                            QStringLiteral("Точка вставки:")}));
    // The column order matters: the checks below address columns by number, and props stands last
    // because its text contains the separator.
    const QStringList rows = db().rows(QStringLiteral(
        "select element_id, element_name, type_id, state_id, h, position_id, x, y, z, props from dm_elements "
        "join dm_dynprops using (element_id) order by element_id"));
    ASSERT_EQ(rows.size(), 3);
    const QStringList names{QStringLiteral("ДМ.100"), QStringLiteral("ДМ.101"), QStringLiteral("ДМ.102")};
    const std::vector<NcDbObjectId> refs = blocks();
    ASSERT_EQ(refs.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        // Splitting also cuts props into pieces, but these come after index 8, so c[0] to c[8] are
        // still whole columns.
        const QStringList c = rows[i].split('|');
        EXPECT_EQ(c[1], names[i]);
        EXPECT_EQ(c[2], "dm");
        EXPECT_EQ(c[3], "exist");
        EXPECT_EQ(c[4], "1");
        EXPECT_EQ(c[5], QString::number(position()));
        // Takes everything from the tenth column to the end of the row, which puts the props text
        // together again with its own separators.
        EXPECT_EQ(rows[i].section('|', 9), kDmProps);
        EXPECT_EQ(attributeText(refs[size_t(i)], "element_id"), c[0]);
        EXPECT_EQ(attributeText(refs[size_t(i)], "name"), names[i]);
        EXPECT_EQ(layerOf(refs[size_t(i)]), "KVZ_DM");
    }
    EXPECT_EQ(rows[1].section('|', 6, 8), "3|4|0.5");
    // The counter holds the next number to give: it started at 100 and three marks were placed.
    EXPECT_EQ(projectContext().enumerator(ProjectContext::DM).counter, 103);
    const QString text = out.text();
    // The choice in the prompt's words; what is written to the database is not shown as SQL.
    EXPECT_TRUE(text.startsWith(QStringLiteral("\n Выбор 'Да'\n Выполняем циклическую вставкуX:1.000000  Y:2.000000  Z:0.000000 \nДМ.100 \n")))
        << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("INSERT")));
    EXPECT_TRUE(text.contains(QStringLiteral("X:3.000000  Y:4.000000  Z:0.500000 \nДМ.101 \n")));
}

TEST_F(ElementInsertion, EnterAtTheModeQuestionTakesTheDefaultShown)
{
    // "<Да>": Enter inserts cyclically, as the prompt says; ESC inserts nothing.
    input.enter().enter().point(1, 2).escape();
    HostTranscript out;
    cmdInsertDm();
    EXPECT_TRUE(out.text().startsWith(QStringLiteral("\n Выбор 'Да'\n Выполняем циклическую вставку"))) << out.text().toStdString();
    EXPECT_EQ(db().scalar("select count(*) from dm_elements"), "1");
    input.clear();
    // ESC at the very first question must end the command before a point is asked for, so the
    // count stays at the one mark of the first run.
    input.escape();
    cmdInsertDm();
    EXPECT_EQ(db().scalar("select count(*) from dm_elements"), "1");
}

TEST_F(ElementInsertion, NoCurrentPosition)
{
    // -1 stands for no position chosen. The three answers left in the queue show that the command
    // checks this before it asks anything.
    projectContext().PositionID = -1;
    input.keyword("Yes").enter().point(1, 1);
    HostTranscript out;
    cmdInsertRpgl();
    EXPECT_EQ(out.text(), QStringLiteral("\n Не установлена рабочая позиция в проекте"));
    EXPECT_EQ(input.remaining(), 3);
    EXPECT_TRUE(blocks().empty());
}

TEST_F(ElementInsertion, SingleMode)
{
    // Both commands of this test, cmdInsertTt and cmdInsertTs, draw their names from this one
    // enumerator, so the counter carries over from one to the next.
    projectContext().enumerator(ProjectContext::TS) = EnumeratorSettings(QStringLiteral("ТС."), 7, 2);
    // A typed name: the counter stays.
    input.keyword(QStringLiteral("Нет")).point(10, 20).string(QStringLiteral("Особая")).real(2.5);
    HostTranscript out;
    cmdInsertTt();
    EXPECT_TRUE(out.text().startsWith(QStringLiteral("\n Выбор 'Нет'\n Работаем поштучноX:10.000000  Y:20.000000  Z:0.000000 \n")))
        << out.text().toStdString();
    EXPECT_FALSE(out.text().contains(QStringLiteral("INSERT")));
    // The first two prompts, mode and point, are skipped. In single mode name and height are asked
    // after the point, while a cyclic run asks the height once before its points.
    EXPECT_EQ(input.prompts().mid(2), (QStringList{QStringLiteral("Имя термометрической скважины <ТС.07>"),
                                                   QStringLiteral("Высота устья термоскважины <1>")}));
    EXPECT_EQ(db().rows("select element_name, type_id, h from ts_elements"), QStringList{QStringLiteral("Особая|tt|2.5")});
    EXPECT_EQ(projectContext().enumerator(ProjectContext::TS).counter, 7);

    // An empty name takes the next one; Enter at the height keeps the default.
    input.keyword("No").point(0, 0).string("").enter();
    cmdInsertTs();
    EXPECT_EQ(db().scalar("select concat_ws('|', element_name, type_id, h) from ts_elements where element_name <> 'Особая'"),
              QStringLiteral("ТС.07|ts|1"));
    EXPECT_EQ(projectContext().enumerator(ProjectContext::TS).counter, 8);

    // The height cancelled after the default name: nothing inserted, the counter advanced.
    input.keyword("No").point(0, 0).string("").escape();
    cmdInsertTs();
    EXPECT_EQ(db().scalar("select count(*) from ts_elements"), "2");
    EXPECT_EQ(blocks().size(), 2u);
    // The number is used up when the default name is accepted, not when the row is written.
    // Cancelling at the height therefore moves the counter from 8 to 9 and leaves ТС.08 unused.
    EXPECT_EQ(projectContext().enumerator(ProjectContext::TS).counter, 9);
}

// A typed name over the limit is refused with the limit named and asked
// again; one of exactly the limit is taken.
TEST_F(ElementInsertion, ANameOverTheLimitIsAskedAgain)
{
    projectContext().enumerator(ProjectContext::TS) = EnumeratorSettings(QStringLiteral("ТС."), 7, 2);
    // A hundred Cyrillic letters take 200 bytes in UTF-8. That this name is accepted shows that
    // the limit counts characters and not bytes.
    const QString atLimit(100, QChar(0x0416));
    // Two refused names, one of them just a single character too long, then the accepted one. The
    // point is given once: a refusal repeats only the name question.
    input.keyword(QStringLiteral("Нет")).point(10, 20).string(QString(101, QLatin1Char('a'))).string(QString(10000, QLatin1Char('b')))
        .string(atLimit).real(2.5);
    HostTranscript out;
    cmdInsertTs();
    EXPECT_EQ(out.text().count(QStringLiteral("\n Имя не принято: имя элемента длиннее 100 символов (в нем ")), 2)
        << out.text().toStdString();
    EXPECT_TRUE(out.text().contains(QStringLiteral("(в нем 101), введите другое\n")));
    const QString namePrompt = QStringLiteral("Имя термометрической скважины <ТС.07>");
    EXPECT_EQ(input.prompts().mid(2, 3), (QStringList{namePrompt, namePrompt, namePrompt}));
    EXPECT_EQ(db().rows("select element_name from ts_elements"), QStringList{atLimit});
    EXPECT_EQ(blocks().size(), 1u);
}

// Another host (another connection) wrote marks into the position after this
// one read its counter: the names come from what the database holds at
// insertion time, and the command line says which name was taken instead.
TEST_F(ElementInsertion, NamesTheOtherHostWroteAreNotWrittenAgain)
{
    // Written straight through the database, so the enumerator in the project context still stands
    // at 100 and offers a name that is already held.
    for (const char* name : {"ДМ.100", "ДМ.101"})
        db().exec(QStringLiteral("insert into dm_elements (type_id, element_name, state_id, position_id, x, y) "
                                 "values ('dm', '%1', 'exist', %2, 0, 0)")
                      .arg(QString::fromUtf8(name))
                      .arg(position()));
    // The same name in the other position does not count.
    db().exec(QStringLiteral("insert into dm_elements (type_id, element_name, state_id, position_id, x, y) "
                             "values ('dm', 'ДМ.102', 'exist', %1, 0, 0)")
                  .arg(otherPosition()));

    // The first click tries ДМ.100 and ДМ.101, finds both held and takes ДМ.102. The second takes
    // ДМ.103 without a message, and the counter ends at 104.
    input.keyword("Yes").enter().point(1, 1).point(2, 2).escape();
    HostTranscript out;
    cmdInsertDm();
    EXPECT_TRUE(out.text().contains(QStringLiteral("\n Имя ДМ.100 уже есть в позиции, элементу дано имя ДМ.102\nДМ.102 \n")))
        << out.text().toStdString();
    EXPECT_TRUE(out.text().contains(QStringLiteral("Z:0.000000 \nДМ.103 \n"))) << out.text().toStdString();
    EXPECT_EQ(projectContext().enumerator(ProjectContext::DM).counter, 104);

    // A typed name the position holds: its number moves on to a free one.
    input.keyword("No").point(3, 3).string(QStringLiteral("ДМ.101")).enter();
    out.clear();
    cmdInsertDmt();
    EXPECT_TRUE(out.text().contains(QStringLiteral("Имя ДМ.101 уже есть в позиции, элементу дано имя ДМ.104")))
        << out.text().toStdString();

    EXPECT_EQ(db().rows(QStringLiteral("select element_name from dm_elements where position_id = %1 order by element_id")
                            .arg(position())),
              (QStringList{"ДМ.100", "ДМ.101", "ДМ.102", "ДМ.103", "ДМ.104"}));
    const std::vector<NcDbObjectId> refs = blocks();
    // Five rows but three blocks: ДМ.100 and ДМ.101 were inserted as rows only, so refs[0] is the
    // mark named ДМ.102.
    ASSERT_EQ(refs.size(), 3u);
    EXPECT_EQ(attributeText(refs[0], "name"), QStringLiteral("ДМ.102"));
    EXPECT_EQ(attributeText(refs[2], "name"), QStringLiteral("ДМ.104"));
}

TEST_F(ElementInsertion, ACyclicRunTakesNoNameTheDrawingShowsOrTheRunPlaced)
{
    // A block whose row another user deleted keeps its name in the drawing: a run of clicks takes
    // neither it nor a name one of its own clicks placed, though the database holds only the latter.
    ElementRecord left(0);
    // This block gets no row in dm_elements, so only a look at the drawing can reveal that ДМ.101
    // is in use.
    left.setAttribute("name", QStringLiteral("ДМ.101"));
    left.setAttribute("element_id", "7");
    ASSERT_TRUE(insertElementBlock(left));
    // Three clicks from counter 100: ДМ.100 is free, ДМ.101 is shown by the leftover block and
    // gives way to ДМ.102, and the last click gets ДМ.103.
    input.keyword("Yes").enter().point(1, 1).point(2, 2).point(3, 3).escape();
    HostTranscript out;
    cmdInsertDm();
    EXPECT_EQ(db().rows(QStringLiteral("select element_name from dm_elements where position_id = %1 order by element_id")
                            .arg(position())),
              (QStringList{"ДМ.100", "ДМ.102", "ДМ.103"}));
    EXPECT_EQ(blocks().size(), 4u);
    EXPECT_TRUE(out.text().contains(QStringLiteral("Имя ДМ.101 уже есть в позиции, элементу дано имя ДМ.102")))
        << out.text().toStdString();
}

// A click reads as many rows from the server in a position of thousands of
// marks as in a nearly empty one: the server is asked about the names tried,
// never for all the position holds. Held names ahead of the enumerator are
// read, and nothing more.
TEST_F(ElementInsertion, AClickReadsNoMoreRowsForTheMarksThePositionHolds)
{
    // The counter lives for one call, so each run is measured from zero and the inserts made
    // between the runs aren't counted.
    const auto rowsOfATwoClickRun = [this] {
        StatementCounter sent(projectContext().connection());
        input.keyword("Yes").enter().point(1, 1).point(2, 2).escape();
        cmdInsertDm();
        return sent.rowsReceived();
    };
    const long few = rowsOfATwoClickRun();
    // These names have a hyphen where the enumerator's prefix has a dot, so none equals a name the
    // next run tries. They only make the position large.
    db().exec(QStringLiteral("insert into dm_elements (type_id, element_name, state_id, position_id, x, y) "
                             "select 'dm', 'ДМ-' || n, 'exist', %1, 0, 0 from generate_series(1, 3000) n")
                  .arg(position()));
    EXPECT_EQ(rowsOfATwoClickRun(), few);

    // Another host wrote the next four names (the drawing here does not show them): the first
    // click reads those four.
    db().exec(QStringLiteral("insert into dm_elements (type_id, element_name, state_id, position_id, x, y) "
                             "select 'dm', 'ДМ.' || n, 'exist', %1, 0, 0 from generate_series(104, 107) n")
                  .arg(position()));
    HostTranscript out;
    // ДМ.104 to ДМ.107 are held, so the first click settles on ДМ.108 after reading four extra
    // rows. The second takes ДМ.109 at the usual cost.
    EXPECT_EQ(rowsOfATwoClickRun(), few + 4);
    EXPECT_TRUE(out.text().contains(QStringLiteral("Имя ДМ.104 уже есть в позиции, элементу дано имя ДМ.108")))
        << out.text().toStdString();
    // The sum is 2 marks of the first run, 3000 filler rows, 2 of the second run, 4 of the other
    // host and 2 of the last run.
    EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from dm_elements where position_id = %1").arg(position())),
              "3010");
}

TEST_F(ElementInsertion, BlockScalePerFamily)
{
    // The scale applies to the dm_gl mark but not to the ts well, which stays at 1 both in its row
    // and in its block.
    projectContext().BlockScale = 2.5;
    input.keyword("Yes").enter().point(0, 0).escape();
    cmdInsertTs();
    input.keyword("Yes").enter().point(1, 1).escape();
    cmdInsertDmgl();
    EXPECT_EQ(db().scalar("select scale from ts_elements"), "1");
    EXPECT_EQ(db().scalar("select concat_ws('|', type_id, scale) from dm_elements"), "dm_gl|2.5");
    const std::vector<NcDbObjectId> refs = blocks();
    ASSERT_EQ(refs.size(), 2u);
    NcDbObjectPointer<NcDbBlockReference> ts(refs[0], NcDb::kForRead);
    EXPECT_DOUBLE_EQ(ts->scaleFactors().sx, 1.0);
    ts->close();
    NcDbObjectPointer<NcDbBlockReference> dm(refs[1], NcDb::kForRead);
    EXPECT_DOUBLE_EQ(dm->scaleFactors().sx, 2.5);
}

TEST_F(ElementInsertion, GeologyWellsAskNoHeight)
{
    projectContext().enumerator(ProjectContext::IGS) = EnumeratorSettings(QStringLiteral("СКВ"), 1, 1);
    // There is no Enter for a height between the mode and the point, unlike in the other families.
    // The rows then hold 0 as height.
    input.keyword("Yes").point(1, 1).escape();
    cmdInsertIgs();
    input.keyword("No").point(2, 2).string("");
    cmdInsertIgs();
    EXPECT_EQ(db().rows("select element_name, type_id, h from igs_elements order by element_id"),
              (QStringList{QStringLiteral("СКВ1|skv|0"), QStringLiteral("СКВ2|skv|0")}));
    for (const QString& p : input.prompts())
        EXPECT_FALSE(p.contains(QStringLiteral("Высота"))) << p.toStdString();
    EXPECT_EQ(layerOf(blocks().at(0)), "KVZ_GEO");
}

TEST_F(ElementInsertion, ReferencePointsCarryTheirElevationInCyclicMode)
{
    projectContext().enumerator(ProjectContext::RP) = EnumeratorSettings(QStringLiteral("RP."), 1, 1);
    // The 2 answers the height, asked before the first point. The elevation is the point's own z,
    // 12.5.
    input.keyword("Yes").real(2).point(1, 1, 12.5).escape();
    cmdInsertRpst();
    input.keyword("No").point(2, 2, 7).string("").real(3);
    cmdInsertRpvr();
    const std::vector<NcDbObjectId> refs = blocks();
    ASSERT_EQ(refs.size(), 2u);
    // The cyclic run writes the elevation with two decimals, 12.5 as 12.50. The mark inserted
    // singly has a space in the attribute, though its row holds z = 7.
    EXPECT_EQ(attributeText(refs[0], "rp_z"), "12.50");
    EXPECT_EQ(attributeText(refs[1], "rp_z"), " ");
    EXPECT_EQ(db().rows("select element_name, type_id, h, z from rp_elements order by element_id"),
              (QStringList{"RP.1|rp_st|2|12.5", "RP.2|rp_vr|3|7"}));
}

TEST_F(ElementInsertion, PointsOfARotatedUcsGoInWorldCoordinates)
{
    // UCS turned by 90 degrees about the origin (10, 0): its (1, 0) is the world's (10, 1).
    drawing->db()->setUcs(NcGePoint3d(10, 0, 0), NcGeVector3d(0, 1, 0), NcGeVector3d(-1, 0, 0));
    input.keyword("Yes").enter().point(1, 0, 0).escape();
    HostTranscript out;
    cmdInsertDm();
    // The row, the printed coordinates and the block must all give the same world point; the typed
    // (1, 0) may not appear in one of them.
    EXPECT_EQ(db().scalar("select concat_ws('|', x, y) from dm_elements"), "10|1");
    EXPECT_TRUE(out.text().contains("X:10.000000  Y:1.000000  Z:0.000000 \n"));
    NcDbObjectPointer<NcDbBlockReference> ref(blocks().at(0), NcDb::kForRead);
    EXPECT_TRUE(ref->position().isEqualTo(NcGePoint3d(10, 1, 0), NcGeTol(1e-9, 1e-9)));
}

TEST_F(ElementInsertion, AFailedRowLeavesTheDrawingAlone)
{
    // The constraint makes the database refuse just the second of the three marks, so the run can
    // be seen to go on after a failure.
    db().exec("ALTER TABLE dm_elements ADD CONSTRAINT no_second CHECK (element_name <> 'ДМ.101')");
    input.keyword("Yes").enter().point(1, 1).point(2, 2).point(3, 3).escape();
    HostTranscript out;
    cmdInsertDm();
    EXPECT_EQ(db().rows("select element_name from dm_elements order by element_id"),
              (QStringList{QStringLiteral("ДМ.100"), QStringLiteral("ДМ.102")}));
    // The refused mark leaves no row in the properties table either: two elements, two property
    // rows.
    EXPECT_EQ(db().scalar("select count(*) from dm_dynprops"), "2");
    const std::vector<NcDbObjectId> refs = blocks();
    ASSERT_EQ(refs.size(), 2u);
    for (const NcDbObjectId& id : refs)
        EXPECT_NE(attributeText(id, "element_id"), "1001");
    EXPECT_TRUE(out.text().contains(QStringLiteral("\n Элемент ДМ.101 не записан в базу данных: значение не проходит проверку базы данных (no_second)")))
        << out.text().toStdString();
    // The refused name counts as used: the third click went on to ДМ.102 instead of trying ДМ.101
    // again.
    EXPECT_EQ(projectContext().enumerator(ProjectContext::DM).counter, 103);
}

TEST_F(ElementInsertion, MissingBlockDefinitionInsertsNothing)
{
    {
        // Erasing the definition makes the command look for the block's file. The module directory
        // set below doesn't exist, so that way fails too.
        NcDbBlockTable* table = nullptr;
        drawing->db()->getBlockTable(table, NcDb::kForRead);
        NcDbBlockTableRecord* gl = nullptr;
        table->getAt(L"dm_gl_def", gl, NcDb::kForWrite);
        gl->erase();
        gl->close();
        table->close();
    }
    ProjectContext& ctx = projectContext();
    // Saved by hand, since the fixture puts back only the enumerators and the block scale.
    const QString savedDir = ctx.ModuleDir;
    ctx.ModuleDir = QStringLiteral("/nonexistent/velka/");
    input.keyword("Yes").enter().point(1, 1).escape();
    HostTranscript out;
    cmdInsertDmgl();
    ctx.ModuleDir = savedDir;
    EXPECT_EQ(out.text(), QStringLiteral("Неизвестные формат файла /nonexistent/velka/blocks/dm_gl.dwg\n"
                                         "Ошибка загрузки /nonexistent/velka/blocks/dm_gl.dwg \n"
                                         "\n Block dm_gl_def not found in current AcDbDatabase\n"));
    EXPECT_EQ(db().scalar("select count(*) from dm_elements"), "0");
    EXPECT_TRUE(blocks().empty());
    EXPECT_EQ(input.remaining(), 4);  // no question was asked
}

TEST_F(ElementInsertion, NoDrawingInsertsNothing)
{
    // Only the working database is unset; the fixture still holds its own drawing object.
    ncdbHostApplicationServices()->setWorkingDatabase(nullptr);
    input.keyword("Yes").enter().point(1, 1).escape();
    HostTranscript out;
    cmdInsertGgs();
    EXPECT_EQ(out.text(), QStringLiteral("\n Отсутствует открытый чертеж."));
    EXPECT_EQ(db().scalar("select count(*) from ggs_elements"), "0");
    EXPECT_EQ(input.remaining(), 4);
}

TEST_F(ElementInsertion, OnlyIntoThePositionsDrawing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("positionID1.dwg");
    ProjectContext& ctx = projectContext();
    const QString savedPath = ctx.PositionDrawingPath;
    ctx.PositionDrawingPath = path;

    // The position's drawing is closed: the working drawing is another one.
    input.keyword("Yes").enter().point(1, 1).escape();
    HostTranscript out;
    cmdInsertDm();
    EXPECT_EQ(out.text(), QStringLiteral("\n Чертеж текущей позиции не открыт: ") + path);
    EXPECT_EQ(db().scalar("select count(*) from dm_elements"), "0");
    EXPECT_TRUE(blocks().empty());

    // Open and current: the elements go into it.
    auto positionDrawing = std::make_unique<NcDbDatabase>(true, true);
    // The position's drawing is a separate database and needs its own block definitions; those of
    // the fixture's drawing don't reach it.
    addAllKindBlockDefs(positionDrawing.get());
    // Saving gives the database the file path that the context names as the position's drawing.
    ASSERT_EQ(positionDrawing->saveAs(path.toStdWString().c_str()), Nc::eOk);
    NcApDocument* doc = ncDocManagerPtr()->addDocument(std::move(positionDrawing), L"positionID1.dwg");
    // The refused command left its answers in the queue, and they would otherwise be read before
    // the new ones.
    input.clear();
    input.keyword("Yes").enter().point(1, 1).escape();
    cmdInsertDm();
    EXPECT_EQ(db().scalar("select count(*) from dm_elements"), "1");
    EXPECT_EQ(modelSpaceReferences(doc->database()).size(), 1u);
    // blocks() reads the fixture's drawing, which must stay empty: the element went into the
    // opened document instead.
    EXPECT_TRUE(blocks().empty());
    ncDocManagerPtr()->closeDocument(doc);
    ctx.PositionDrawingPath = savedPath;
}

TEST_F(ElementInsertion, CancelInTheMiddleKeepsBothSidesInStep)
{
    projectContext().enumerator(ProjectContext::TSS) = EnumeratorSettings(QStringLiteral("ТСС"), 1, 1);
    // The point after ESC must not be taken. Two rows and two blocks show that the cancel ended
    // the run and kept what was placed before it.
    input.keyword("Yes").real(0.5).point(1, 1).point(2, 2).escape().point(3, 3);
    cmdInsertTss();
    EXPECT_EQ(db().rows("select element_name, type_id, h from tss_elements order by element_id"),
              (QStringList{QStringLiteral("ТСС1|tss_h|0.5"), QStringLiteral("ТСС2|tss_h|0.5")}));
    const std::vector<NcDbObjectId> refs = blocks();
    ASSERT_EQ(refs.size(), 2u);
    const QStringList ids = db().rows("select element_id from tss_elements order by element_id");
    EXPECT_EQ(attributeText(refs[0], "element_id"), ids[0]);
    EXPECT_EQ(attributeText(refs[1], "element_id"), ids[1]);
}

TEST_F(ElementInsertion, EveryCommandInsertsItsKind)
{
    // One row per command: the table it writes to, the type_id it stores and the block definition
    // it places.
    struct Case { void (*command)(); const char* table; const char* code; const char* block; };
    const Case cases[] = {
        {&cmdInsertDm, "dm_elements", "dm", "dm_def"},         {&cmdInsertDmt, "dm_elements", "dm_t", "dm_t_def"},
        {&cmdInsertDmgl, "dm_elements", "dm_gl", "dm_gl_def"}, {&cmdInsertDmpv, "dm_elements", "dm_pv", "dm_pv_def"},
        {&cmdInsertTs, "ts_elements", "ts", "ts_def"},         {&cmdInsertTt, "ts_elements", "tt", "tt_def"},
        {&cmdInsertTss, "tss_elements", "tss_h", "tss_h_def"}, {&cmdInsertGgs, "ggs_elements", "ggs", "ggs_def"},
        {&cmdInsertRpgl, "rp_elements", "rp_gl", "rp_gl_def"}, {&cmdInsertRpgr, "rp_elements", "rp_gr", "rp_gr_def"},
        {&cmdInsertRpst, "rp_elements", "rp_st", "rp_st_def"}, {&cmdInsertRpvr, "rp_elements", "rp_vr", "rp_vr_def"},
        {&cmdInsertIgs, "igs_elements", "skv", "skv_def"},
    };
    int n = 0;
    for (const Case& c : cases) {
        input.clear();
        input.keyword("Yes");
        // Wells of kind skv ask no height, so an Enter queued for them would answer the point
        // prompt instead.
        if (QString(c.code) != "skv")
            input.enter();
        input.point(n, n).escape();
        c.command();
        // Several kinds share a table, so the newest id is looked up by type. max() over no rows
        // yields NULL rather than no result, hence the check for an empty id before it is used.
        const QString id = db().scalar(QStringLiteral("select max(element_id) from %1 where type_id = '%2'").arg(c.table, c.code));
        ASSERT_FALSE(id.isEmpty()) << c.code;
        EXPECT_FALSE(findElementBlock(c.block, "element_id", id).isNull()) << c.code;
        EXPECT_FALSE(db().scalar(QStringLiteral("select props from %1 where element_id = %2")
                                     .arg(QString(c.table).replace("_elements", "_dynprops"), id)).isEmpty()) << c.code;
        ++n;
    }
    // Each run has one point and then ESC, so every command must have added exactly one block.
    EXPECT_EQ(blocks().size(), size_t(n));
}
