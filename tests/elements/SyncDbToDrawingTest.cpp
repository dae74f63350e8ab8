/*
 * Checks how a drawing is brought up to date from the database: the query text for each scope, the
 * blocks inserted, renamed, replaced, removed or left alone, the messages printed and the marks
 * drawn. The sync tests add rows, place blocks carrying the same element ids, run the sync, then
 * inspect both the drawing and the transcript. Rows and blocks are paired by the element_id
 * attribute. Separate tests cover the list file that takes long message runs and the compact text
 * of the ids a drawing holds, neither of which needs a drawing.
 */
#include "SyncFixture.h"

#include "core/ProjectContext.h"
#include "elements/ElementBlocks.h"
#include "elements/ElementRecord.h"
#include "elements/HeldElements.h"
#include "elements/SyncDbToDrawing.h"
#include "elements/SyncErrorMarks.h"
#include "elements/SyncFindings.h"
#include "support/HostTranscript.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

// The texts are compared character by character, blanks included, so any change in the spacing of
// the builders must be repeated here. The first check spells out one complete query; the others
// are put together from shared pieces.
TEST(SyncDbToDrawingQuery, TextsOfEveryLevel)
{
    const QString dmPosition = QStringLiteral(
        "select element_id, type_id, element_name, state_id, position_id, x, y,z, h,block_rotation,marker_rotation,scale, "
        "props, row_version from dm_elements left join dm_dynprops using (element_id) left join positions using(position_id) "
        "where position_id =17");
    EXPECT_EQ(buildElementSyncQuery(17, 3, "dm_elements", "dm_dynprops"), dmPosition);

    const QString list = QStringLiteral("select element_id, type_id, element_name, state_id, position_id, x, y,z, "
                                        "h,block_rotation,marker_rotation,scale, props, row_version from t");
    // The TSG list has the extra column e after h.
    const QString tsgList = QStringLiteral("select element_id, type_id, element_name, state_id, position_id, x, y,z, "
                                           "h,e,block_rotation,marker_rotation,scale, props, row_version from t");
    // At level 0 the TSG text has a blank before e that the other levels lack, so it needs its own
    // constant.
    const QString tsgProjectList = QStringLiteral("select element_id, type_id, element_name, state_id, position_id, "
                                                  "x, y,z, h, e,block_rotation,marker_rotation,scale, props, row_version from t");
    // The joins climb one step at a time and their order matters: positions supplies the
    // subobject_id that the next join uses, subobjects the object_id, objects the project_id.
    const QString pos = QStringLiteral("left join positions using(position_id) ");
    const QString sub = QStringLiteral("left join subobjects using (subobject_id) ");
    const QString obj = QStringLiteral("left join objects using (object_id) ");
    const QString prj = QStringLiteral("left join projects using (project_id) ");
    struct Case
    {
        // The scope of the run: 3 is one position, 2 a subobject, 1 an object, 0 a whole project.
        int level;
        QString tail;    // joins and condition after the props join
        QString blanks;  // after the element table
    };
    // The wider the scope, the longer the chain of joins. Levels 1 and 0 have two blanks after the
    // element table, levels 3 and 2 have one.
    const std::vector<Case> cases = {
        {3, pos + "where position_id =5", " "},
        {2, pos + sub + "where subobject_id =5", " "},
        {1, pos + sub + obj + "where object_id =5", "  "},
        {0, pos + sub + obj + prj + "where project_id =5", "  "},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(buildElementSyncQuery(5, c.level, "t", "p"), list + c.blanks + "left join p using (element_id) " + c.tail)
            << c.level;
        // The TSG query uses a plain join for the properties where the general one uses a left
        // join, so a TSG element without a properties row is left out of the result.
        EXPECT_EQ(buildTsgSyncQuery(5, c.level, "t", "p"),
                  (c.level == 0 ? tsgProjectList : tsgList) + c.blanks + "join p using (element_id) " + c.tail)
            << c.level;
    }
    // The nearest values outside 0..3 on either side; both builders answer with an empty string.
    for (int level : {-1, 4}) {
        EXPECT_EQ(buildElementSyncQuery(5, level, "t", "p"), "");
        EXPECT_EQ(buildTsgSyncQuery(5, level, "t", "p"), "");
    }
}

namespace {

class SyncDbToDrawingTest : public SyncFixture
{
};

} // namespace

// Each row a to e takes a different path: a has no block, b only has to move, c has another name
// in the drawing, d a block of another definition, e a type that is not known. t already matches
// its block.
TEST_F(SyncDbToDrawingTest, PositionRunUpdatesReplacesInsertsAndMarks)
{
    WorkingDrawing drawing;
    addAllKindBlockDefs(drawing.db());
    // The state has its own colour index, 3, so that the colour found on block b later can be
    // traced to its state.
    db().exec("INSERT INTO states (state_id, note, colorindex) VALUES ('broken', 'Разрушен', 3)");
    const int a = addRow("dm_elements", "dm", QStringLiteral("ДМ.001"), 1, 2, 3);
    const int b = addRow("dm_elements", "dm", QStringLiteral("ДМ.002"), 10, 20, 30, "broken", -1,
                         QStringLiteral("Угол1:0.5"));
    const int c = addRow("dm_elements", "dm", QStringLiteral("ДМ.003"), 40, 50, 0);
    const int d = addRow("dm_elements", "dm", QStringLiteral("ДМ.004"), 60, 70, 0);
    const int e = addRow("dm_elements", "zz", QStringLiteral("ДМ.005"), 80, 90, 0);
    const int t = addRow("ts_elements", "ts", QStringLiteral("ТС.1"), 5, 5, 0);
    // Belongs to another position, so a run at level 3 must not bring it in.
    addRow("dm_elements", "dm", QStringLiteral("ДМ.other"), 0, 0, 0, "exist", otherPosition());

    // Placed far from the row's point 10,20,30, so the move shows. The name agrees, which is why b
    // gets no message.
    const NcDbObjectId bBlock = placeBlock(0, b, QStringLiteral("ДМ.002"), 100, 100);
    const NcDbObjectId cBlock = placeBlock(0, c, QStringLiteral("ДМ.3"), 40, 50);
    // The scale 2 and rotation 0.3 exist only on this block; they have to be carried over to the
    // one that replaces it.
    const NcDbObjectId dBlock = placeBlock(kindIndexOfBlockDefName(QStringLiteral("dm_t_def")), d, QStringLiteral("ДМ.004"),
                                           60, 70, 2, 0.3);
    const NcDbObjectId eBlock = placeBlock(0, e, QStringLiteral("ДМ.old"), 1, 1);
    placeBlock(kindIndexOfBlockDefName(QStringLiteral("ts_def")), t, QStringLiteral("ТС.1"), 5, 5);
    // Taken before the run and compared at the end: the data flows from the database to the
    // drawing, so the element rows must come out unchanged.
    const QString rowsBefore = db().rows("select * from dm_elements order by element_id").join("\n");

    HostTranscript out;
    syncDbToDrawing(position(), 3, SyncAllFamilies);
    // The whole transcript is fixed, order included. The headings of families without rows are
    // printed too. In the totals, updated 3 stands for b, c and t; a is the one inserted, d the
    // one replaced, and e is counted as skipped.
    EXPECT_EQ(out.text(),
              QStringLiteral("Инициализация слоев КВЗ\nИнициализация блоков КВЗ\nОбработка деформационных марок\n"
                             "\n Деформационная марка ДМ.001 с ID=%1, не найдена в чертеже. Будет выполнена вставка"
                             "\n Имена деформационных марок с ID=%2,не совпадают (Чертеж:ДМ.3, БД:ДМ.003) Имя будет заменено"
                             "\n Определения блоков с ID=%3,не совпадают (Чертеж:dm_t_def, БД:dm_def) Будет выполнена замена."
                             "\n Неизвестный тип элемента 'zz' с ID=%4. Элемент пропущен"
                             "Обработка термоскважин \nОбработка реперов \nОбработка точек снегомерной съемки \n"
                             "Обработка ГГС \nОбработка СОУ \n\nОбработка геологических скважин"
                             "\nЧертеж обновлен из БД: блоков вставлено 1, обновлено 3, заменено 1, удалено 0."
                             "\nОтметки на слое VELKA_ERROR_SYNC: радиус 10 — элементы, которых не было в чертеже: блоков "
                             "вставлено 1; радиус 10 — блоки с другим именем, имя заменено: 1; радиусы 10 и 9 — блоки "
                             "другого определения, заменены: 1; радиус 10 — элементы неизвестного типа, пропущены: 1.\n")
                  .arg(a)
                  .arg(c)
                  .arg(d)
                  .arg(e));

    // A: inserted at its point.
    const NcDbObjectId aBlock = findElementBlock("dm_def", "element_id", QString::number(a));
    // A fatal check, because the id is opened and dereferenced just below.
    ASSERT_FALSE(aBlock.isNull());
    {
        // The inner blocks limit how long a reference stays open: the pointer closes the object
        // when it goes out of scope, before the next helper opens it again.
        NcDbObjectPointer<NcDbBlockReference> ref(aBlock, NcDb::kForRead);
        EXPECT_TRUE(ref->position().isEqualTo(NcGePoint3d(1, 2, 3)));
        EXPECT_EQ(ref->layer(), L"KVZ_DM");
    }
    EXPECT_EQ(attributeText(aBlock, "name"), QStringLiteral("ДМ.001"));
    // B: moved to the database point, its state's colour and properties applied, no mark.
    {
        NcDbObjectPointer<NcDbBlockReference> ref(bBlock, NcDb::kForRead);
        ASSERT_TRUE(ref.object());
        EXPECT_TRUE(ref->position().isEqualTo(NcGePoint3d(10, 20, 30)));
        EXPECT_EQ(ref->colorIndex(), 3);
    }
    // The stored text "Угол1:0.5" is a name and a value; the value must have reached the block's
    // dynamic property of that name.
    EXPECT_EQ(dynamicValueText(bBlock, QStringLiteral("Угол1")), "0.5");
    // C: renamed in place.
    EXPECT_EQ(attributeText(cBlock, "name"), QStringLiteral("ДМ.003"));
    // D: the dm_t_def block gave way to a dm_def block with the old scale and rotation.
    {
        // An erased object cannot be opened in the normal way, so a null pointer here shows that
        // the old block is gone.
        NcDbObjectPointer<NcDbBlockReference> old(dBlock, NcDb::kForRead);
        EXPECT_FALSE(old.object());
        const NcDbObjectId replaced = findElementBlock("dm_def", "element_id", QString::number(d));
        ASSERT_FALSE(replaced.isNull());
        NcDbObjectPointer<NcDbBlockReference> ref(replaced, NcDb::kForRead);
        EXPECT_NEAR(ref->scaleFactors().sx, 2, 1e-9);
        EXPECT_NEAR(ref->rotation(), 0.3, 1e-9);
        EXPECT_TRUE(ref->position().isEqualTo(NcGePoint3d(60, 70, 0)));
        EXPECT_TRUE(findElementBlock("dm_t_def", "element_id", QString::number(d)).isNull());
    }
    // E: a row of no known kind leaves its block alone.
    {
        NcDbObjectPointer<NcDbBlockReference> ref(eBlock, NcDb::kForRead);
        ASSERT_TRUE(ref.object());
        EXPECT_TRUE(ref->position().isEqualTo(NcGePoint3d(1, 1, 0)));
    }
    // The row says ДМ.005 and the block still says ДМ.old: with an unknown type even a differing
    // name is not corrected.
    EXPECT_EQ(attributeText(eBlock, "name"), QStringLiteral("ДМ.old"));
    // The other position's row is not part of the run.
    EXPECT_EQ(modelSpaceReferences(drawing.db()).size(), 6u);

    // The block brought from the database (ДМ.001) is marked, so that the user sees what the sync changed.
    const auto marks = circles(drawing.db());
    // Five circles for four findings: the insertion, the rename and the unknown type give one
    // each, the replaced definition gives two, of radius 10 and 9. The plain updates of b and t
    // give none.
    ASSERT_EQ(marks.size(), 5u);
    // Listed in the order the findings arise, which is the order of the circles in the drawing.
    // The last one lies at the row's point 80,90, not at 1,1 where block e stands.
    const std::vector<std::pair<NcGePoint3d, double>> expected = {{NcGePoint3d(1, 2, 3), 10},
                                                                  {NcGePoint3d(40, 50, 0), 10},
                                                                  {NcGePoint3d(60, 70, 0), 10},
                                                                  {NcGePoint3d(60, 70, 0), 9},
                                                                  {NcGePoint3d(80, 90, 0), 10}};
    for (size_t i = 0; i < marks.size(); ++i) {
        EXPECT_TRUE(marks[i].first.isEqualTo(expected[i].first)) << i;
        EXPECT_EQ(marks[i].second, expected[i].second) << i;
    }
    EXPECT_EQ(db().rows("select * from dm_elements order by element_id").join("\n"), rowsBefore);
}

// One dm row in each of two positions that share a subobject, and one ts row that the chosen
// families must leave out.
TEST_F(SyncDbToDrawingTest, WiderScopesTakeEveryPositionAndClearBitsSkipFamilies)
{
    const int dm1 = addRow("dm_elements", "dm", QStringLiteral("ДМ.1"), 1, 1, 0);
    const int dm2 = addRow("dm_elements", "dm", QStringLiteral("ДМ.2"), 2, 2, 0, "exist", otherPosition());
    addRow("ts_elements", "ts", QStringLiteral("ТС.1"), 3, 3, 0);
    // Climbs from the position to its subobject, object and project to get the id that each wider
    // scope expects.
    const QString subobject = db().scalar(QStringLiteral("select subobject_id from positions where position_id = %1").arg(position()));
    const QString object = db().scalar(QStringLiteral("select object_id from subobjects where subobject_id = %1").arg(subobject));
    const QString project = db().scalar(QStringLiteral("select project_id from objects where object_id = %1").arg(object));
    const std::vector<std::pair<int, QString>> scopes = {{2, subobject}, {1, object}, {0, project}};
    for (const auto& scope : scopes) {
        // A new drawing for each scope, so that the two references counted below were both
        // inserted by this pass.
        WorkingDrawing drawing;
        addAllKindBlockDefs(drawing.db());
        HostTranscript out;
        // With the bits for DM and TSG set, the ts row is not inserted and even its heading is
        // missing, while the TSG heading appears although there are no TSG rows yet.
        syncDbToDrawing(scope.second.toInt(), scope.first, SyncDM | SyncTSG);
        EXPECT_EQ(modelSpaceReferences(drawing.db()).size(), 2u) << scope.first;
        EXPECT_FALSE(findElementBlock("dm_def", "element_id", QString::number(dm1)).isNull());
        EXPECT_FALSE(findElementBlock("dm_def", "element_id", QString::number(dm2)).isNull());
        EXPECT_FALSE(out.text().contains(QStringLiteral("термоскважин")));
        EXPECT_TRUE(out.text().contains(QStringLiteral("Обработка СОУ \n")));
    }
    // A TSG element without its props row is not part of the query.
    db().exec(QStringLiteral("INSERT INTO tsg_elements (type_id, element_name, state_id, position_id, x, y, z) "
                             "VALUES ('tsg', 'СОУ.1', 'exist', %1, 1, 1, 1)").arg(position()));
    // This row comes with its properties row, unlike the one inserted by hand above, so it is the
    // single element that the inner join lets through.
    const int tsg = addRow("tsg_elements", "tsg", QStringLiteral("СОУ.2"), 2, 2, 1.5);
    db().exec(QStringLiteral("UPDATE tsg_elements SET h = 12.3, e = -0.5 WHERE element_id = %1").arg(tsg));
    WorkingDrawing drawing;
    addAllKindBlockDefs(drawing.db());
    // The TSG bit alone: the dm and ts rows of this position stay out, which leaves one reference.
    syncDbToDrawing(position(), 3, SyncTSG);
    const auto refs = modelSpaceReferences(drawing.db());
    ASSERT_EQ(refs.size(), 1u);
    // Numbers are written into attributes with two decimals: 12.3 becomes "12.30". The column e
    // goes into the attribute "de".
    EXPECT_EQ(attributeText(refs[0], "h"), "12.30");
    EXPECT_EQ(attributeText(refs[0], "de"), "-0.50");
    EXPECT_EQ(attributeText(refs[0], "z"), "1.50");
}

// The command wraps the sync with its preconditions and the removal of old marks. The checks run
// in a fixed order, first the position, then the drawing.
TEST_F(SyncDbToDrawingTest, CommandChecksThenClearsTheEarlierMarks)
{
    HostTranscript out;
    // Neither a position nor a drawing is there yet, and the transcript names just the position,
    // so that check stops the command before the other one.
    projectContext().PositionID = -1;
    cmdSyncDbToDrawing();
    EXPECT_EQ(out.text(), QStringLiteral("Не выбрана текущая позиция с базой данных"));
    projectContext().PositionID = position();
    // Empties the transcript so that the next comparison sees the second message by itself.
    out.clear();
    cmdSyncDbToDrawing();  // no drawing
    EXPECT_EQ(out.text(), QStringLiteral("\n Отсутствует открытый чертеж."));

    WorkingDrawing drawing;
    addAllKindBlockDefs(drawing.db());
    // Stands for a mark left by an earlier run, at a point and with a radius that this run does
    // not produce.
    markErrorCircle(NcGePoint3d(500, 500, 0), 3);
    const int a = addRow("dm_elements", "dm", QStringLiteral("ДМ.1"), 7, 8, 0);
    cmdSyncDbToDrawing();
    // The earlier mark is gone; the block brought from the database is marked.
    const auto marks = circles(drawing.db());
    // Had the old circle stayed there would be two; the remaining one, of radius 10, belongs to
    // the inserted block.
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_TRUE(marks[0].first.isEqualTo(NcGePoint3d(7, 8, 0)));
    EXPECT_EQ(marks[0].second, 10);
    EXPECT_FALSE(findElementBlock("dm_def", "element_id", QString::number(a)).isNull());
}

// Covers two cases in one run: an id that occurs in two blocks, and a row whose coordinates are
// partly null.
TEST_F(SyncDbToDrawingTest, FirstOfTwoBlocksWinsAndNullCoordinatesAreZero)
{
    WorkingDrawing drawing;
    addAllKindBlockDefs(drawing.db());
    const int a = addRow("dm_elements", "dm", QStringLiteral("ДМ.1"), 7, 8, 9);
    const int b = addRow("dm_elements", "dm", QStringLiteral("ДМ.2"), 0, 0, 0);
    // Only x and z become null while y keeps a value, so the expected point 0,5,0 shows that each
    // coordinate is handled by itself.
    db().exec(QStringLiteral("UPDATE dm_elements SET x = NULL, y = 5, z = NULL WHERE element_id = %1").arg(b));
    const NcDbObjectId first = placeBlock(0, a, QStringLiteral("ДМ.1"), 1, 1);
    // Same id in a second block, drawn after the first.
    ElementRecord second(0);
    // The same id as the first block, but at 2,2 instead of 1,1, so the two can be told apart by
    // their points.
    second.setAttribute("element_id", QString::number(a));
    second.setAttribute("name", QStringLiteral("ДМ.1"));
    second.x = 2;
    second.y = 2;
    ASSERT_TRUE(insertElementBlock(second));
    // Kept from before the run, because the sync adds a block and the list would no longer hold
    // just these two.
    const std::vector<NcDbObjectId> before = modelSpaceReferences(drawing.db());
    ASSERT_EQ(before.size(), 2u);
    // Confirms what the test relies on: the references come back in the order they were drawn.
    ASSERT_EQ(before[0], first);

    syncDbToDrawing(position(), 3, SyncDM);
    const auto pointOf = [](const NcDbObjectId& id) {
        NcDbObjectPointer<NcDbBlockReference> ref(id, NcDb::kForRead);
        return ref->position();
    };
    EXPECT_TRUE(pointOf(first).isEqualTo(NcGePoint3d(7, 8, 9)));
    // The second block is neither moved to the row's point nor removed; the row is applied to the
    // first one found.
    EXPECT_TRUE(pointOf(before[1]).isEqualTo(NcGePoint3d(2, 2, 0)));
    const NcDbObjectId inserted = findElementBlock("dm_def", "element_id", QString::number(b));
    ASSERT_FALSE(inserted.isNull());
    EXPECT_TRUE(pointOf(inserted).isEqualTo(NcGePoint3d(0, 5, 0)));
}

TEST_F(SyncDbToDrawingTest, ManyMarksGiveTheFirstFewLinesACountAndTheListFile)
{
    // Twelve marks into an empty drawing: five lines as they stand, one count, the file of all twelve.
    QTemporaryDir folder;
    const QString tempDirBefore = projectContext().TempDir;
    // The list file is written to the context's TempDir, so it is pointed at a folder that
    // disappears with the test.
    projectContext().TempDir = folder.path();
    WorkingDrawing drawing;
    addAllKindBlockDefs(drawing.db());
    QList<int> ids;
    for (int i = 1; i <= 12; ++i)
        ids << addRow("dm_elements", "dm", QStringLiteral("ДМ.%1").arg(i), i, 0, 0);
    // Created after the rows are in, so the transcript holds the output of the sync alone.
    HostTranscript out;
    syncDbToDrawing(position(), 3, SyncDM);
    const QString listPath = QDir(folder.path()).filePath("velka_sync_db_dwg.txt");
    QString expected = QStringLiteral("Инициализация слоев КВЗ\nИнициализация блоков КВЗ\nОбработка деформационных марок\n");
    for (int i = 0; i < 5; ++i)
        expected += QStringLiteral("\n Деформационная марка ДМ.%1 с ID=%2, не найдена в чертеже. Будет выполнена вставка")
                        .arg(i + 1)
                        .arg(ids[i]);
    // Twelve messages of one sort less the five printed in full leave 7 for the count line.
    expected += QStringLiteral("\n ... и ещё 7 (всего 12): не найдены в чертеже, вставлены");
    expected += QStringLiteral("\n Все сообщения синхронизации (12) записаны в файл %1; места отмечены кругами на слое "
                               "VELKA_ERROR_SYNC")
                    .arg(QDir::toNativeSeparators(listPath));
    expected += QStringLiteral("\nЧертеж обновлен из БД: блоков вставлено 12, обновлено 0, заменено 0, удалено 0."
                               "\nОтметки на слое VELKA_ERROR_SYNC: радиус 10 — элементы, которых не было в чертеже: "
                               "блоков вставлено 12.\n");
    EXPECT_EQ(out.text(), expected);
    EXPECT_EQ(modelSpaceReferences(drawing.db()).size(), 12u);
    // The limit applies to the printed lines, not to the drawing: the findings that were merely
    // counted are marked as well.
    EXPECT_EQ(circles(drawing.db()).size(), 12u);  // each block brought in is marked
    QFile list(listPath);
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    // Each line ends with a newline, so a plain split would give an empty thirteenth part;
    // SkipEmptyParts drops it.
    const QStringList lines = QString::fromUtf8(list.readAll()).split('\n', Qt::SkipEmptyParts);
    // The folder is deleted when the test ends, so the shared context must not go on pointing to
    // it.
    projectContext().TempDir = tempDirBefore;
    ASSERT_EQ(lines.size(), 12);
    // In the file the message stands without the newline and blank that begin it on the screen.
    // The last line is compared because it is one of those that were not printed.
    EXPECT_EQ(lines[11], QStringLiteral("Деформационная марка ДМ.12 с ID=%1, не найдена в чертеже. Будет выполнена вставка")
                             .arg(ids[11]));
}

TEST(SyncFindingsList, LinesFilledFromTheirPiecesAreTheMessagesTrimmed)
{
    // Past the printed few a message goes into the list from the text's pieces; the line is the
    // one arg() and trimmed() would make, whatever the text's places and blanks.
    struct Case {
        QString text;
        QString a1;
        // Null, not merely empty, is what marks the one-argument case; the loop below turns it
        // into a null pointer for report().
        QString a2;   // null: arg() with one argument
    };
    // The rows vary where the places stand and where the blanks are. " a" and "b " put into "%1%2"
    // must give "ab", as trimming acts on the filled text. %L1 counts as a place, the lone percent
    // sign after 100 does not, and with one argument %2 stays in the text as it is.
    const QList<Case> cases = {
        {QStringLiteral("\n Марка %2 с ID=%1, не найдена. Будет выполнена вставка"), QStringLiteral("7"), QStringLiteral("ДМ.7")},
        {QStringLiteral("\n Репер с ID=%1, не найдена в чертеже"), QStringLiteral("12"), QString()},
        {QStringLiteral("\n %1 в начале"), QStringLiteral("  ДМ.1"), QString()},
        {QStringLiteral("в конце %1 \n"), QStringLiteral("ДМ.2  "), QString()},
        {QStringLiteral("%L1 и 100% и %2"), QStringLiteral("1"), QStringLiteral("2")},
        {QStringLiteral("только %1, а %2 остаётся"), QStringLiteral("x"), QString()},
        {QStringLiteral("%1%2"), QStringLiteral(" a"), QStringLiteral("b ")},
    };
    for (const Case& c : cases) {
        QTemporaryDir folder;
        const QString path = QDir(folder.path()).filePath("list.txt");
        HostTranscript out;
        SyncFindings findings;
        // Two more than are printed, so the file gets lines of both kinds: those built as whole
        // messages and those filled from pieces.
        const int count = SyncFindings::kShown + 2;
        for (int i = 0; i < count; ++i)
            findings.report(QStringLiteral("sort"), c.text, c.a1, c.a2.isNull() ? nullptr : &c.a2);
        // The list file is read after this call, which writes it.
        findings.finish(path);
        QFile list(path);
        ASSERT_TRUE(list.open(QIODevice::ReadOnly)) << c.text.toStdString();
        // The two-argument arg() fills both places in one pass, so text that came from the first
        // argument is not searched for places again.
        const QString expected = (c.a2.isNull() ? c.text.arg(c.a1) : c.text.arg(c.a1, c.a2)).trimmed() + '\n';
        QString all;
        for (int i = 0; i < count; ++i)
            all += expected;
        // Comparing the whole file shows that lines on both sides of the limit are the same and
        // that none is lost or repeated.
        EXPECT_EQ(QString::fromUtf8(list.readAll()), all) << c.text.toStdString();
    }
}

// A block whose row another user deleted leaves the drawing that held it, and is named: the name
// it showed can be another element's by now (renamed to it), and a drawing never shows two marks
// of one name. A block the drawing cannot show it got from this database is only marked.
TEST_F(SyncDbToDrawingTest, BlocksOfRowsDeletedElsewhereLeaveTheDrawingThatHeldThem)
{
    WorkingDrawing drawing;
    addAllKindBlockDefs(drawing.db());
    const int kept = addRow("dm_elements", "dm", QStringLiteral("ДМ.1"), 1, 0, 0);
    const int gone = addRow("dm_elements", "dm", QStringLiteral("ДМ.2"), 2, 0, 0);
    const int renamed = addRow("dm_elements", "dm", QStringLiteral("ДМ.3"), 3, 0, 0);
    placeBlock(0, kept, QStringLiteral("ДМ.1"), 1, 0);
    placeBlock(0, gone, QStringLiteral("ДМ.2"), 2, 0);
    placeBlock(0, renamed, QStringLiteral("ДМ.3"), 3, 0);
    // This id has no row and is not added to the held ids below, so it is the block that must stay
    // and be marked.
    placeBlock(0, 999999, QStringLiteral("ДМ.9"), 9, 0);
    {
        // Records which elements the drawing holds. It is saved before the sync, which tells a row
        // deleted elsewhere from an id this drawing never held by that record.
        HeldElements held;
        for (int id : {kept, gone, renamed})
            held.add("dm_elements", id);
        held.save();
    }
    // Another user deletes ДМ.2 and gives its name to ДМ.3.
    db().exec(QStringLiteral("DELETE FROM dm_elements WHERE element_id = %1").arg(gone));
    // After this the name ДМ.2 belongs to the third element while the block of the deleted one
    // still shows it. If that block stayed, two blocks would have the same name.
    db().exec(QStringLiteral("UPDATE dm_elements SET element_name = 'ДМ.2' WHERE element_id = %1").arg(renamed));

    HostTranscript out;
    syncDbToDrawing(position(), 3, SyncDM);
    EXPECT_TRUE(out.text().contains(QStringLiteral("\n Элемент ДМ.2 с ID=%1 удален из базы данных другим пользователем. "
                                                   "Его блок удален из чертежа").arg(gone)))
        << out.text().toStdString();
    EXPECT_TRUE(out.text().contains(
        QStringLiteral("\n Элемента ДМ.9 с ID=999999 нет в базе данных. Блок оставлен в чертеже и отмечен")))
        << out.text().toStdString();
    QStringList shown;
    // The id and the name are paired in one text, so a correct set of names on the wrong blocks
    // would still fail. Both lists are sorted because the order of the blocks is of no interest
    // here.
    for (const NcDbObjectId& id : modelSpaceReferences(drawing.db()))
        shown << attributeText(id, "element_id") + ":" + attributeText(id, "name");
    shown.sort();
    QStringList expected{QStringLiteral("%1:ДМ.1").arg(kept), QStringLiteral("%1:ДМ.2").arg(renamed),
                         QStringLiteral("999999:ДМ.9")};
    expected.sort();
    EXPECT_EQ(shown, expected);
    // A circle where the block was, a cross at the one kept.
    const auto marks = circles(drawing.db());
    // Looks for one particular circle instead of counting them, since other findings of the run,
    // such as the renamed block, may have marks of their own.
    EXPECT_TRUE(std::any_of(marks.begin(), marks.end(),
                            [](const auto& c) { return c.first.isEqualTo(NcGePoint3d(2, 0, 0)) && c.second == 10; }));
    // One cross is drawn as two lines.
    EXPECT_EQ(errorLines(drawing.db()).size(), 2u);
    // The removed element is also taken out of the drawing's record, so a later run does not look
    // for its block again; the renamed one stays held.
    EXPECT_FALSE(HeldElements::of().has("dm_elements", gone));
    EXPECT_TRUE(HeldElements::of().has("dm_elements", renamed));
}

// The text form is a list of families, each with ids and ranges of ids. Writing it back gives a
// normal form: ids ascending, neighbours joined into ranges, families without ids left out.
TEST(HeldElementsText, RangesReadAndWrittenBack)
{
    struct Case {
        const char* text;
        const char* written;   // as written back
    };
    // In the fourth row 1-3 touches 4, 2-9 overlaps both and 8-12 overlaps that, which gives 1-12;
    // 14 stays apart because 13 is missing. The last row ends at the largest 32-bit int, where
    // testing for a neighbour with end + 1 would overflow.
    const Case cases[] = {
        {"", ""},
        {"dm:1-3,5;ts:7", "dm:1-3,5;ts:7"},
        {"dm:5,1,2,3", "dm:1-3,5"},
        {"dm:8-12,1-3,4,2-9,14", "dm:1-12,14"},   // ranges that touch or overlap are one
        {"dm:3-1,x,4-,-2;rp:9", "rp:9"},   // what does not read holds nothing
        {"garbage", ""},
        {"dm:2147483646-2147483647", "dm:2147483646-2147483647"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(HeldElements::parse(QString::fromUtf8(c.text)).text(), QString::fromUtf8(c.written));
    }
    HeldElements held = HeldElements::parse("dm:1-3;ts:7");
    EXPECT_TRUE(held.has("dm_elements", 2));
    // The id 7 is held under ts, so asking for it under another table must fail: the same number
    // in two tables means two elements.
    EXPECT_FALSE(held.has("dm_elements", 7));
    EXPECT_TRUE(held.has("ts_elements", 7));
    // Taking 2 out of 1-3 leaves two single ids. The rp family added next is written between dm
    // and ts, so the output does not follow the order of adding.
    held.remove("dm_elements", 2);
    held.add("rp_elements", 4);
    EXPECT_EQ(held.text(), "dm:1,3;rp:4;ts:7");
    // Ids taken out of a range's ends and middle and put back, one by one.
    held = HeldElements::parse("dm:1-5");
    // Removing 1 and 5 shortens the range to 2-4, removing 3 splits it into 2 and 4, and 9 was not
    // held, so it changes nothing.
    for (const int id : {1, 5, 3, 9})
        held.remove("dm_elements", id);
    EXPECT_EQ(held.text(), "dm:2,4");
    EXPECT_FALSE(held.has("dm_elements", 3));
    // The way back: 3 closes the gap to 2-4, 1 and 5 extend it at both ends to 1-5, and 4 is
    // already inside and must not appear twice.
    for (const int id : {3, 1, 5, 4})
        held.add("dm_elements", id);
    EXPECT_EQ(held.text(), "dm:1-5");
    EXPECT_TRUE(held.has("dm_elements", 5));
    // One past the end, to show that the upper bound of the rebuilt range is exact.
    EXPECT_FALSE(held.has("dm_elements", 6));
}
