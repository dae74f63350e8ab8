/*
 * Tests renumbering at two levels. The rule tests work on plain lists: a name is split into prefix
 * and number, the picked item takes the wanted number, the others shift, and new names are made
 * from the result. The fixture tests run the whole command against database rows and drawing
 * blocks that carry the same ids, with the user's answers queued beforehand and the printed text
 * captured. Rows and blocks have to end up with the same new names, or both keep their old ones
 * when a check or a write fails.
 */
#include "SyncFixture.h"

#include "core/ProjectContext.h"
#include "elements/ElementRenumbering.h"
#include "nrxhostgate/hostinput.h"
#include "support/HostTranscript.h"

#include <gtest/gtest.h>

TEST(ElementRenumberingRules, NamesSplitBeforeTheTrailingDigits)
{
    struct Case
    {
        QString name;
        bool splits;
        QString prefix;
        int number;
    };
    // Only the last run of digits is the number, so "A1B23" gives "A1B" and 23. A name of digits
    // alone has an empty prefix. "ДМ1 " does not split because it ends in a space, and 99999999999
    // does not fit into an int.
    const std::vector<Case> cases = {
        {QStringLiteral("ДМ.007"), true, QStringLiteral("ДМ."), 7},
        {QStringLiteral("A1B23"), true, QStringLiteral("A1B"), 23},
        {QStringLiteral("123"), true, QString(), 123},
        {QStringLiteral("ДМ"), false, QString(), 0},
        {QString(), false, QString(), 0},
        {QStringLiteral("ДМ1 "), false, QString(), 0},
        {QStringLiteral("ДМ99999999999"), false, QString(), 0},
    };
    for (const Case& c : cases) {
        QString prefix;
        int number = 0;
        EXPECT_EQ(splitElementName(c.name, &prefix, &number), c.splits) << c.name.toStdString();
        if (c.splits) {
            EXPECT_EQ(prefix, c.prefix);
            EXPECT_EQ(number, c.number);
        }
    }
}

TEST(ElementRenumberingRules, PickedTakesTheNumberAndEarlierPlacedMoveUp)
{
    struct Case
    {
        int pickedId;
        int number;
        std::vector<int> after;  // numbers by id 1..10, placed in id order with numbers 1..10
    };
    // In the first case id 10 takes 4, and ids 4 to 9 go from 4..9 to 5..10. In {5, 2} ids 2, 3
    // and 4 go to 3, 4 and 5; the later ids keep their numbers, because the place left at 5 is
    // filled.
    const std::vector<Case> cases = {
        {10, 4, {1, 2, 3, 5, 6, 7, 8, 9, 10, 4}},
        // Moved forward: the ones after its old number up to the new close the gap.
        {3, 5, {1, 2, 5, 3, 4, 6, 7, 8, 9, 10}},
        {1, 10, {10, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        // Past the last number: a gap, which the command refuses.
        {10, 11, {1, 2, 3, 4, 5, 6, 7, 8, 9, 11}},
        {5, 2, {1, 3, 4, 5, 2, 6, 7, 8, 9, 10}},
        {5, 5, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
    };
    for (const Case& c : cases) {
        // Id and number start equal, so the position in the result tells which id got which
        // number.
        QVector<RenumberDbItem> items;
        for (int i = 1; i <= 10; ++i)
            items.append({i, QStringLiteral("ДМ"), i, QStringLiteral("ДМ%1").arg(i)});
        ElementRenumbering::renumber(items, c.pickedId, c.number);
        std::vector<int> numbers;
        for (const RenumberDbItem& item : items)
            numbers.push_back(item.number);
        EXPECT_EQ(numbers, c.after) << c.pickedId << " " << c.number;
    }
}

// The new names keep the digits the names were written with.
TEST(ElementRenumberingRules, NewNamesKeepTheNamesFormat)
{
    struct Case
    {
        QStringList names;  // in id order
        int pickedIndex;
        int number;
        QStringList after;
    };
    // Leading zeros stay: "К.02" given 5 becomes "К.05". Where the names have no leading zeros no
    // width is forced, so "ДМ.100" moved to 99 becomes "ДМ.99", not "ДМ.099", and "ДМ.99" moved up
    // grows to "ДМ.100".
    const std::vector<Case> cases = {
        {{"ДМ.001", "ДМ.002", "ДМ.003", "ДМ.004", "ДМ.005", "ДМ.006"}, 4, 3,
         {"ДМ.001", "ДМ.002", "ДМ.004", "ДМ.005", "ДМ.003", "ДМ.006"}},
        {{"К.01", "К.02", "К.03", "К.04", "К.05", "К.06"}, 1, 5, {"К.01", "К.05", "К.02", "К.03", "К.04", "К.06"}},
        {{"ДМ.98", "ДМ.99", "ДМ.100", "ДМ.97"}, 3, 100, {"ДМ.97", "ДМ.98", "ДМ.99", "ДМ.100"}},
        {{"ДМ.98", "ДМ.99", "ДМ.100", "ДМ.97"}, 2, 98, {"ДМ.99", "ДМ.100", "ДМ.98", "ДМ.97"}},
        {{"7", "8", "9"}, 2, 7, {"8", "9", "7"}},
    };
    for (const Case& c : cases) {
        QVector<RenumberDbItem> items;
        for (int i = 0; i < c.names.size(); ++i) {
            RenumberDbItem item;
            item.elementId = i + 1;
            item.name = c.names[i];
            ASSERT_TRUE(splitElementName(item.name, &item.prefix, &item.number, &item.digits));
            items.append(item);
        }
        // pickedIndex counts from 0 and the ids from 1. The names are made after renumber(), since
        // they take the numbers it sets.
        ElementRenumbering::renumber(items, c.pickedIndex + 1, c.number);
        ElementRenumbering::nameNewNumbers(items);
        QStringList after;
        for (const RenumberDbItem& item : items)
            after << item.newName;
        EXPECT_EQ(after, c.after) << c.names.join(' ').toStdString();
    }
}

namespace {

// Gives each test ten dm rows, ДМ1 to ДМ10, and ten blocks with the same names and ids. The lists
// ids and blocks run in step, so one index means the same element in both, and a test that adds an
// element must append to both.
class ElementRenumberingTest : public SyncFixture
{
protected:
    void SetUp() override
    {
        SyncFixture::SetUp();
        // A fatal failure or a skip in the base SetUp() ends only that function, so it has to be
        // asked for here before the drawing is created. TearDown() still runs afterwards, and
        // reset() on the empty pointer does nothing.
        if (HasFatalFailure() || IsSkipped())
            return;
        drawing = std::make_unique<WorkingDrawing>();
        addAllKindBlockDefs(drawing->db());
        for (int i = 1; i <= 10; ++i) {
            // The row comes first, because the block is placed with the id that addRow() returned.
            ids.push_back(addRow("dm_elements", "dm", QStringLiteral("ДМ%1").arg(i), i, 0, 0));
            blocks.push_back(placeBlock(0, ids.back(), QStringLiteral("ДМ%1").arg(i), i, 0));
        }
    }
    void TearDown() override
    {
        drawing.reset();
        SyncFixture::TearDown();
    }

    static std::int64_t handleOf(const NcDbObjectId& id)
    {
        // The first half of the ads_name is the number given to input.entity() to stand for a pick
        // of that object.
        ads_name name = {0, 0};
        ncdbGetAdsName(name, id);
        return name[0];
    }

    // Ordered by id, not by name, so that a row's place shows which element now has which name.
    QStringList rowNames() { return db().rows("select element_name from dm_elements order by element_id"); }
    QStringList blockNames() const
    {
        QStringList names;
        for (const NcDbObjectId& id : blocks)
            names << attributeText(id, "name");
        return names;
    }
    static QStringList names(std::initializer_list<int> numbers)
    {
        QStringList list;
        for (int n : numbers)
            list << QStringLiteral("ДМ%1").arg(n);
        return list;
    }

    std::unique_ptr<WorkingDrawing> drawing;
    std::vector<int> ids;
    std::vector<NcDbObjectId> blocks;
};

} // namespace

TEST_F(ElementRenumberingTest, LastPlacedTakesFourAndTheRestMoveUpInRowsAndBlocks)
{
    HostQueueInput input;
    HostInputScope scope(&input);
    // Answers are queued in the order the command asks for them, first the block and then the
    // number.
    input.entity(handleOf(blocks.back())).integer(4);
    HostTranscript out;
    ElementRenumbering::run();
    const QStringList expected = names({1, 2, 3, 5, 6, 7, 8, 9, 10, 4});
    EXPECT_EQ(rowNames(), expected);
    EXPECT_EQ(blockNames(), expected);
    EXPECT_TRUE(out.text().startsWith(QStringLiteral("\nКоманда перенумеровывает элемент на выбранный индекс и прибавляет "
                                                     "ко всем последующим 1\nДля исправления нумерации на этапе скалывания "
                                                     "элементов на плане с автоинкрементом.\nВыбран динамический блок: "
                                                     "\"dm_def\"\nАтрибут: ")))
        << out.text().toStdString();
    EXPECT_TRUE(out.text().contains(QStringLiteral("\nАтрибут: name, Значение: ДМ10")));
    EXPECT_TRUE(out.text().contains(QStringLiteral("\nАтрибут: element_id, Значение: %1").arg(ids.back())));
    // Seven names changed: ДМ4 to ДМ9 moved up one, ДМ10 became ДМ4.
    EXPECT_TRUE(out.text().endsWith(
        QStringLiteral("\nПозиция «%1»\nПеренумеровано! Новые имена элементов (7) записаны в базу данных и в чертеж.")
            .arg(projectContext().PositionName)))
        << out.text().toStdString();
}

TEST_F(ElementRenumberingTest, ANumberThatWouldBreakTheSequenceIsRefusedBeforeAnyWrite)
{
    // ДМ10 became ДМ4 first.
    {
        // After this run id order and number order differ: the ninth block shows ДМ10 and the
        // tenth ДМ4. The refusals below depend on that.
        HostQueueInput input;
        HostInputScope scope(&input);
        input.entity(handleOf(blocks.back())).integer(4);
        ElementRenumbering::run();
    }
    const QStringList before = names({1, 2, 3, 5, 6, 7, 8, 9, 10, 4});
    ASSERT_EQ(rowNames(), before);
    struct Case
    {
        const char* what;
        size_t picked;
    };
    const Case cases[] = {
        // The rule leaves the later-placed ДМ4 as it is: two marks ДМ4, no ДМ5.
        {"the mark now ДМ10 given 4", 8},
        // The rule moves up ДМ5 to ДМ10 although ДМ4 keeps its number: no ДМ5.
        {"ДМ4 given 4 again", 9},
    };
    for (const Case& c : cases) {
        // Input and transcript are new for each case, so no answer or text is left over from the
        // case before.
        HostQueueInput input;
        HostInputScope scope(&input);
        input.entity(handleOf(blocks[c.picked])).integer(4);
        HostTranscript out;
        ElementRenumbering::run();
        EXPECT_TRUE(out.text().endsWith(QStringLiteral("\nНомер 4 нарушил бы последовательность нумерации! Перенумерация не выполнена.")))
            << c.what << ": " << out.text().toStdString();
        EXPECT_EQ(rowNames(), before) << c.what;
        EXPECT_EQ(blockNames(), before) << c.what;
    }
}

TEST_F(ElementRenumberingTest, EveryCheckEndsTheCommandBeforeAnyWrite)
{
    // The cases run one after the other on the same rows and blocks.
    struct Case
    {
        const char* what;
        std::function<void(HostQueueInput&)> answers;
        // Runs before the command, and what it changes stays for the later cases.
        std::function<void()> setUp;
        QString ending;
    };
    NcDbObjectId line;
    {
        // The line only has to be something that is not a block. It is closed after appending, and
        // space closes at the end of the braces, so neither is still open when the command runs.
        auto* l = new NcDbLine(NcGePoint3d(0, 0, 0), NcGePoint3d(1, 1, 0));
        NcDbObjectPointer<NcDbBlockTableRecord> space(drawing->db()->modelSpaceId(), NcDb::kForWrite);
        space->appendNcDbEntity(line, l);
        l->close();
    }
    const std::int64_t picked = handleOf(blocks.back());
    // The order of the cases also fixes the order of the checks, since each database change stays
    // in place. With ДМ5 still missing, differing names are reported first; with those still
    // differing, the counts are; and with 12 rows against 10 blocks, the name without a number is.
    // Moving a case, or undoing its change, would test something else.
    const std::vector<Case> cases = {
        {"minus one", [&](HostQueueInput& in) { in.entity(picked).integer(-1); }, [] {}, QStringLiteral("\nПозиция «%1»").arg(projectContext().PositionName)},
        {"no number", [&](HostQueueInput& in) { in.entity(picked).text("четыре"); }, [] {}, QStringLiteral("Ошибка ввода.\n")},
        {"enter", [&](HostQueueInput& in) { in.entity(picked).enter(); }, [] {}, QStringLiteral("Ошибка ввода.\n")},
        {"escape at the pick", [&](HostQueueInput& in) { in.escape(); }, [] {}, QStringLiteral("автоинкрементом.")},
        {"a line", [&](HostQueueInput& in) { in.entity(handleOf(line)); }, [] {}, QStringLiteral("\nВыбранный объект не является блоком.")},
        {"its own number", [&](HostQueueInput& in) { in.entity(picked).integer(10); }, [] {},
         QStringLiteral("\nЭлемент уже имеет номер 10. Перенумерация не требуется.")},
        {"numbers not consecutive",
         [&](HostQueueInput& in) { in.entity(picked).integer(4); },
         [&] {
             // Row and block both become ДМ12, so the names still agree and the gap at 5 is what
             // is left to report.
             db().exec(QStringLiteral("UPDATE dm_elements SET element_name = 'ДМ12' WHERE element_id = %1").arg(ids[4]));
             ElementRecord r = ElementRecord::fromBlockReference(blocks[4]);
             r.setAttribute("name", QStringLiteral("ДМ12"));
             updateElementBlock(blocks[4], r);
         },
         QStringLiteral("\nНумерация элементов не последовательна!")},
        {"names differ",
         [&](HostQueueInput& in) { in.entity(picked).integer(4); },
         // Another name of the same number: a position never holds one name twice.
         [&] { db().exec(QStringLiteral("UPDATE dm_elements SET element_name = 'ДМ03' WHERE element_id = %1").arg(ids[2])); },
         QStringLiteral("\nИмена в чертеже и БД не совпадают! Синхронизируйте чертеж!")},
        {"a row of another definition",
         [&](HostQueueInput& in) { in.entity(picked).integer(4); },
         [&] { addRow("dm_elements", "dm_t", QStringLiteral("ДМ11"), 0, 0, 0); },
         QStringLiteral("\nКоличество элементов в БД (11) и чертеже (10) не совпадает! Нет в чертеже: ДМ11. Синхронизируйте чертеж!")},
        {"a name without a number",
         [&](HostQueueInput& in) { in.entity(picked).integer(4); },
         [&] { addRow("dm_elements", "dm", QStringLiteral("ДМ"), 0, 0, 0); },
         QStringLiteral("\nИмя элемента без номера в конце: «ДМ». Перенумерация не выполнена: дайте элементу имя с "
                        "номером (в инспекторе объектов или в списке элементов) и повторите команду.")},
    };
    for (const Case& c : cases) {
        c.setUp();
        // Read after setUp, which may itself change names.
        const QStringList rows = rowNames(), shown = blockNames();
        HostQueueInput input;
        HostInputScope scope(&input);
        c.answers(input);
        HostTranscript out;
        ElementRenumbering::run();
        EXPECT_TRUE(out.text().endsWith(c.ending)) << c.what << ": " << out.text().toStdString();
        EXPECT_FALSE(out.text().contains(QStringLiteral("Перенумеровано")));
        EXPECT_FALSE(out.text().contains(QStringLiteral("Ошибка чтения"))) << c.what;
        EXPECT_EQ(rowNames(), rows) << c.what;
        EXPECT_EQ(blockNames(), shown) << c.what;
    }
}

TEST_F(ElementRenumberingTest, AFailedRowWriteLeavesRowsAndBlocksAsTheyWere)
{
    // The row that would become ДМ7 is refused by the server.
    db().exec("ALTER TABLE dm_elements ADD CONSTRAINT no_seven CHECK (element_name <> 'ДМ7') NOT VALID");
    HostQueueInput input;
    HostInputScope scope(&input);
    input.entity(handleOf(blocks.back())).integer(4);
    HostTranscript out;
    ElementRenumbering::run();
    const QStringList before = names({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    EXPECT_EQ(rowNames(), before);
    EXPECT_EQ(blockNames(), before);
    EXPECT_TRUE(out.text().contains(QStringLiteral("\nОшибка записи в базу данных:\n"))) << out.text().toStdString();
    // The constraint's name shows that the server's own message reaches the user.
    EXPECT_TRUE(out.text().contains("no_seven"));
    EXPECT_FALSE(out.text().contains(QStringLiteral("Перенумеровано")));
}

// The kinds of one table are numbered together (an enumerator goes on from
// the deformation marks to a levelling mark): every kind of the table counts
// in the drawing as in the rows, and the sequence moves over them all.
TEST_F(ElementRenumberingTest, TheOtherKindsOfTheTableAreNumberedWithThePicked)
{
    for (const char* code : {"dm_t", "dm_gl", "dm_pv"}) {
        const int kind = kindIndexOfCode(QString::fromLatin1(code));
        const QString name = QStringLiteral("ДМ%1").arg(ids.size() + 1);
        // The list ids grows between the two calls: in the first pass size() + 1 is 11 here and
        // size() is 11 on the next line, so row and block get the same value.
        ids.push_back(addRow("dm_elements", code, name, double(ids.size() + 1), 0, 0));
        blocks.push_back(placeBlock(kind, ids.back(), name, double(ids.size()), 0));
    }
    HostQueueInput input;
    HostInputScope scope(&input);
    input.entity(handleOf(blocks.back())).integer(4);
    HostTranscript out;
    ElementRenumbering::run();
    // ДМ13 takes 4 and ДМ4 to ДМ12 each move up one, which makes ten new names across the four
    // kinds.
    const QStringList expected = names({1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 4});
    EXPECT_EQ(rowNames(), expected) << out.text().toStdString();
    EXPECT_EQ(blockNames(), expected);
    EXPECT_TRUE(out.text().contains(QStringLiteral("Новые имена элементов (10)"))) << out.text().toStdString();
}
