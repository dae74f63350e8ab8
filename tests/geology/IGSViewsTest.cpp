/*
 * Tests the two editors of a geology well, the inspector page and the passport dialog, against a
 * real database and an in-memory drawing. The fixture stores one well with known values and draws
 * its block; each fixture test then loads an editor by element id, sets widgets found by object
 * name, calls applyChanges() and reads the tables back as text. Message boxes are answered by
 * handlers queued before the call that raises them. The recurring rules are that a refused apply
 * leaves rows and block untouched, and that a field left as shown never overwrites the stored
 * value with its rounded text.
 */
#include "GeologyFixture.h"

#include "elements/ElementBlocks.h"
#include "elements/ElementKinds.h"
#include "elements/ElementRecord.h"
#include "kinds/geology/IGSElementInspector.h"
#include "kinds/geology/IGSElementPassport.h"
#include "kinds/geology/IGSLayerEditorDialog.h"
#include "nrxdbgate/NrxDbGate.h"
#include "support/ElementDrawing.h"
#include "support/InspectorPalette.h"
#include "support/OutsideProgramWait.h"

#include <QComboBox>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>

// Height grows with thickness and halves from 1:100 to 1:200, with a floor of 10 that also catches
// zero and negative thickness. For example 0.2 at 1:100 would be about 6 and is raised to 10.
TEST(IGSPassportRows, HeightsFollowTheScale)
{
    struct Case { double thickness, scale; int height; };
    // The last case pins the precision: 10 at 1:200 gives 141, not ten times the 14 of a thickness
    // of 1, so the height must come from the unrounded product and not from a rounded unit height.
    const Case cases[] = {{1, 100, 28}, {1, 200, 14}, {2.5, 100, 70}, {2.5, 200, 35}, {0.2, 100, 10},
                          {0.2, 200, 10}, {0, 100, 10}, {-1, 100, 10}, {10, 200, 141}};
    for (const Case& c : cases)
        EXPECT_EQ(igsLayerRowHeight(c.thickness, c.scale), c.height) << c.thickness << " at 1:" << c.scale;
}

// Adds a drawing to the database set up by the base fixture, with one block that carries the id of
// m_well. Tests get a page bound to that block from page() and compare stored state through row()
// and geologyRows().
class IGSViews : public GeologyFixture
{
protected:
    void SetUp() override
    {
        GeologyFixture::SetUp();
        // A fatal failure or skip in the base SetUp() only returns from that function, so it has
        // to be checked here before the database is used.
        if (HasFatalFailure() || IsSkipped())
            return;
        // The type 'zz' is listed in the database but has no block to draw, which
        // InspectorRefusals relies on. The conflict clause lets the inserts run when the rows
        // already exist.
        db().exec("insert into igs_types (type_id, name) values ('skv', 'ИГС'), ('tt', 'Другой'), ('zz', 'Без блока') "
                  "on conflict do nothing;"
                  "insert into states (state_id, note) values ('exist', 'Существует'), ('lost', 'Утрачена') "
                  "on conflict do nothing;");
        // x and z carry more decimals than the editors show (10.12345 appears as 10.123), so a
        // rounded value written back by mistake would be visible in row().
        db().exec(QStringLiteral("update igs_elements set type_id = 'skv', state_id = 'exist', x = 10.12345, y = 20.5, "
                                 "z = 101.00049, h = 0.5 where element_id = %1").arg(m_well));
        ASSERT_TRUE(projectContext().loadStates());
        // The first argument builds a default drawing, the second keeps it free of any document,
        // so no open drawing window is needed.
        m_drawing = std::make_unique<NcDbDatabase>(true, true);
        // The block functions below take no database argument, so the drawing has to be the
        // working one, and hold the block definitions, before a block is inserted.
        ncdbHostApplicationServices()->setWorkingDatabase(m_drawing.get());
        addAllKindBlockDefs(m_drawing.get());
        ElementRecord r(kindIndexOfCode(QStringLiteral("skv")));
        r.setAttribute(QStringLiteral("name"), QStringLiteral("C-1"));
        r.setAttribute(QStringLiteral("element_id"), QString::number(m_well));
        r.x = 10.12345;
        r.y = 20.5;
        ASSERT_TRUE(insertElementBlock(r));
        // Looked up by the element_id attribute, the same link that ties a block to its row in the
        // tests.
        m_block = findElementBlock(r.blockName, QStringLiteral("element_id"), QString::number(m_well));
        ASSERT_FALSE(m_block.isNull());
    }
    void TearDown() override
    {
        // The host must let go of the drawing before it is destroyed, otherwise its working
        // database pointer would dangle. The base fixture is taken down last.
        ncdbHostApplicationServices()->setWorkingDatabase(nullptr);
        m_drawing.reset();
        GeologyFixture::TearDown();
    }
    // Builds a page in the state it has after a pick in the drawing: the fields come from the
    // database through loadElement(), while the record and block id are set by hand from m_block.
    // applyChanges() needs both halves.
    std::unique_ptr<IGSElementInspector> page()
    {
        auto p = std::make_unique<IGSElementInspector>();
        p->loadElement(m_well);
        p->record = ElementRecord::fromBlockReference(m_block);
        p->blockId = m_block;
        return p;
    }
    // Finds a child widget by object name and type. The object names are therefore part of what
    // these tests hold fixed: findChild() returns null when either does not match.
    template <class T> T* w(QWidget* parent, const char* name) { return parent->findChild<T*>(QString::fromLatin1(name)); }
    // The well's row as one string with the columns joined by "|", or an empty string when there
    // is no such row.
    QString row()
    {
        return db().rows(QStringLiteral("select type_id, element_name, state_id, position_id, x, y, z, h from igs_elements "
                                        "where element_id = %1").arg(m_well)).value(0);
    }
    // All geology rows of the well, joined by " / " so that an unwanted second row would show up
    // in a comparison. Null dates and levels are spelled 'null' to tell them from empty text;
    // without a geology row the result is empty.
    QString geologyRows()
    {
        return db().rows(QStringLiteral("select geology_id, description, coalesce(drilling_date::text, 'null'), "
                                        "coalesce(ground_water_level::text, 'null') from igs_geology_elements "
                                        "where element_id = %1 order by geology_id").arg(m_well)).join(" / ");
    }

    // Owns the drawing. m_block is only an id inside it and means nothing once the drawing is
    // reset.
    std::unique_ptr<NcDbDatabase> m_drawing;
    NcDbObjectId m_block;
};

// Follows one geology row through its life: the first apply creates it, and later ones must update
// the same geology_id. In between, refused input and changes made directly in the database check
// what is left alone.
TEST_F(IGSViews, InspectorLoadsAndAppliesGeologyInsertThenUpdate)
{
    auto p = page();
    EXPECT_EQ(p->objectName(), "IGSElementInspectorClass");
    EXPECT_EQ(w<QLabel>(p.get(), "element_id")->text(), QString::number(m_well));
    EXPECT_EQ(w<QLineEdit>(p.get(), "CoordX")->text(), "10.123");
    EXPECT_EQ(w<QLineEdit>(p.get(), "CoordZ")->text(), "101.000");
    EXPECT_EQ(w<QComboBox>(p.get(), "TypeCombo")->currentData().toString(), "skv");
    EXPECT_EQ(w<QPushButton>(p.get(), "ColumnBTN")->text(), QStringLiteral("Геологоческая колонка"));
    EXPECT_TRUE(w<QLineEdit>(p.get(), "DrillingDate")->text().isEmpty());

    // The quote and semicolon would break a statement made by pasting text together, and the %1
    // would be filled by a later arg() call. The text has to come back from the table unchanged.
    const QString hostile = QStringLiteral("it's %1; DROP TABLE igs_elements; --");
    w<QPlainTextEdit>(p.get(), "Description")->setPlainText(hostile);
    w<QLineEdit>(p.get(), "DrillingDate")->setText("12.07.2022");
    // A decimal comma is accepted: "2,5" is stored as 2.5, and "30,25" below as 30.25.
    w<QLineEdit>(p.get(), "GroundWaterLevel")->setText("2,5");
    w<QLineEdit>(p.get(), "CoordY")->setText("30,25");
    ASSERT_TRUE(p->applyChanges());
    // The page learns the id of the row it has just inserted; the expectations below reuse it to
    // prove that no second row is made.
    const int id = p->geology().geologyId;
    ASSERT_GT(id, 0);
    EXPECT_EQ(geologyRows(), QStringLiteral("%1|").arg(id) + hostile + "|2022-07-12|2.5");
    // Fields left as shown keep the stored values unrounded; h as loaded.
    EXPECT_EQ(row(), QStringLiteral("skv|C-1|exist|%1|10.12345|30.25|101.00049|0.5").arg(m_position));
    {
        // The inner scope closes the block reference before the next apply needs to open the same
        // object. The changed Y must have moved the block as well as the row.
        NcDbObjectPointer<NcDbBlockReference> ref(p->blockId, NcDb::kForRead);
        EXPECT_NEAR(ref->position().y, 30.25, 1e-9);
    }

    // A level without a number is refused and nothing is written.
    w<QLineEdit>(p.get(), "GroundWaterLevel")->setText("abc");
    QStringList seen;
    // The box opens inside applyChanges() and blocks it, so its answer has to be queued first.
    // Title and text of the box are appended to seen.
    answerBox(&seen, "Ok");
    EXPECT_FALSE(p->applyChanges());
    EXPECT_EQ(seen, QStringList{QStringLiteral("Внимание: Неверное числовое значение: abc")});
    EXPECT_EQ(geologyRows(), QStringLiteral("%1|").arg(id) + hostile + "|2022-07-12|2.5");

    // A date that is no day of the calendar keeps the stored date and says so; nothing is written.
    w<QLineEdit>(p.get(), "GroundWaterLevel")->setText("2.50");
    for (const char* typed : {"31.04.2026", "29.02.2025", "00.00.0000", "05.03.2026 10:00", "31.02.2022", "завтра"}) {
        w<QLineEdit>(p.get(), "DrillingDate")->setText(QString::fromUtf8(typed));
        answerBox(&seen, "Ok");
        EXPECT_FALSE(p->applyChanges()) << typed;
        EXPECT_EQ(seen.last(), QStringLiteral("Внимание: Дата «%1» не принята: нужна дата календаря в виде дд.мм.гггг; "
                                              "оставлена прежняя")
                                   .arg(QString::fromUtf8(typed)));
        EXPECT_EQ(geologyRows(), QStringLiteral("%1|").arg(id) + hostile + "|2022-07-12|2.5") << typed;
    }
    // Every form of a date the one reader takes is the day typed.
    for (const char* typed : {"5.3.2026", "05/03/2026", "2026-03-05", "05.03.26"}) {
        // All four spell 5 March 2026: the slash form is read day first, and the two-digit year 26
        // becomes 2026.
        w<QLineEdit>(p.get(), "DrillingDate")->setText(QString::fromUtf8(typed));
        ASSERT_TRUE(p->applyChanges()) << typed;
        EXPECT_EQ(geologyRows(), QStringLiteral("%1|").arg(id) + hostile + "|2026-03-05|2.5") << typed;
    }

    // Emptied fields clear what they showed, as in the passport; the row stays.
    w<QPlainTextEdit>(p.get(), "Description")->setPlainText(QString());
    w<QLineEdit>(p.get(), "DrillingDate")->setText(QString());
    w<QLineEdit>(p.get(), "GroundWaterLevel")->setText(QString());
    ASSERT_TRUE(p->applyChanges());
    EXPECT_EQ(geologyRows(), QStringLiteral("%1||null|null").arg(id));
    w<QPlainTextEdit>(p.get(), "Description")->setPlainText(hostile);
    w<QLineEdit>(p.get(), "DrillingDate")->setText("12.07.2022");
    w<QLineEdit>(p.get(), "GroundWaterLevel")->setText("2,5");
    ASSERT_TRUE(p->applyChanges());
    EXPECT_EQ(geologyRows(), QStringLiteral("%1|").arg(id) + hostile + "|2022-07-12|2.5");

    // A reloaded page shows the stored geology; a level left as shown is written back unrounded.
    db().exec(QStringLiteral("update igs_geology_elements set drilling_date = '2021-05-04', ground_water_level = 1.755"));
    auto again = page();
    EXPECT_EQ(w<QLineEdit>(again.get(), "DrillingDate")->text(), "04.05.2021");
    EXPECT_EQ(w<QLineEdit>(again.get(), "GroundWaterLevel")->text(), "1.75");
    EXPECT_EQ(w<QPlainTextEdit>(again.get(), "Description")->toPlainText(), hostile);
    w<QPlainTextEdit>(again.get(), "Description")->setPlainText(QStringLiteral("новое"));
    ASSERT_TRUE(again->applyChanges());
    EXPECT_EQ(geologyRows(), QStringLiteral("%1|новое|2021-05-04|1.755").arg(id));

    // Only the column changed is written: what another user stored meanwhile in the others stays.
    db().exec(QStringLiteral("update igs_geology_elements set drilling_date = '2020-07-01', ground_water_level = 4"));
    w<QPlainTextEdit>(again.get(), "Description")->setPlainText(QStringLiteral("третье"));
    ASSERT_TRUE(again->applyChanges());
    EXPECT_EQ(geologyRows(), QStringLiteral("%1|третье|2020-07-01|4").arg(id));
}

// Goes through the reasons for a refusal one at a time. Each bad value is put right before the
// next is tried, so every expected message has a single cause.
TEST_F(IGSViews, InspectorRefusals)
{
    // No well loaded: nothing happens.
    IGSElementInspector empty;
    EXPECT_FALSE(empty.loadElement(999999));
    EXPECT_FALSE(empty.applyChanges());

    const QString before = row();
    auto p = page();
    QStringList seen;
    // A name used anywhere is refused; an unchanged name is not checked.
    db().exec(QStringLiteral("insert into igs_elements (element_name, position_id) values ('C-7', %1)").arg(m_position));
    w<QLineEdit>(p.get(), "Name")->setText("C-7");
    answerBox(&seen, "Ok");
    EXPECT_FALSE(p->applyChanges());
    EXPECT_EQ(seen.last(), QStringLiteral("Внимание: Изменяемое имя 'C-7' уже есть в базе"));
    // Back to the well's stored name, so the name check passes and the coordinate is what gets
    // refused.
    w<QLineEdit>(p.get(), "Name")->setText("C-1");
    w<QLineEdit>(p.get(), "CoordX")->setText("abc");
    answerBox(&seen, "Ok");
    EXPECT_FALSE(p->applyChanges());
    EXPECT_EQ(seen.last(), QStringLiteral("Внимание: Неверное числовое значение: abc"));
    // This is exactly the text first shown, so X counts as untouched and the stored 10.12345 is
    // kept.
    w<QLineEdit>(p.get(), "CoordX")->setText("10.123");

    // A type whose block cannot be drawn: nothing is written, the block stays.
    auto* types = w<QComboBox>(p.get(), "TypeCombo");
    types->setCurrentIndex(types->findData("zz"));
    // With a description typed, a geology row would be due as well. Its absence afterwards shows
    // that a failure in the drawing holds back both tables, not just the well's row.
    w<QPlainTextEdit>(p.get(), "Description")->setPlainText("x");
    answerBox(&seen, "Ok");
    EXPECT_FALSE(p->applyChanges());
    EXPECT_EQ(seen.last(), QStringLiteral("Ошибка базы данных: Не удалось изменить блок элемента в чертеже"));
    EXPECT_EQ(row(), before);
    EXPECT_EQ(geologyRows(), QString());
    EXPECT_EQ(p->blockId, m_block);

    // The block gone from the drawing: the same.
    types->setCurrentIndex(types->findData("skv"));
    // A null id stands in for a block that can no longer be found. The type is valid again, so the
    // missing block is the only obstacle.
    p->blockId = NcDbObjectId();
    answerBox(&seen, "Ok");
    EXPECT_FALSE(p->applyChanges());
    EXPECT_EQ(row(), before);
    EXPECT_EQ(geologyRows(), QString());
}

TEST_F(IGSViews, InspectorWritesOnlyThroughAGeologyBlock)
{
    // A well whose row holds another kind's type is drawn with that kind's block, carrying the
    // well's id: that block draws the other kind's element of the id, not this well. The page
    // writes nothing through it, neither the row, nor the geology, nor the block.
    const int other = db().scalar(QStringLiteral("insert into igs_elements (type_id, element_name, state_id, position_id, "
                                                 "x, y, z, h) values ('tt', 'C-5', 'exist', %1, 5, 6, 7, 0) "
                                                 "returning element_id").arg(m_position)).toInt();
    // Queries the table on each call, so the same lambda serves before and after an apply.
    const auto typeOf = [this, other] {
        return db().scalar(QStringLiteral("select type_id from igs_elements where element_id = %1").arg(other));
    };
    ElementRecord r(kindIndexOfCode(QStringLiteral("tt")));
    r.setAttribute(QStringLiteral("name"), QStringLiteral("C-5"));
    r.setAttribute(QStringLiteral("element_id"), QString::number(other));
    ASSERT_TRUE(insertElementBlock(r));
    const NcDbObjectId foreign = findElementBlock(r.blockName, QStringLiteral("element_id"), QString::number(other));
    // A block's key is a table name plus an id. Here the number is the well's, but the table is
    // ts_elements, so the key names a different element from the well in igs_elements.
    ASSERT_EQ(ElementRecord::fromBlockReference(foreign).key(), (ElementKey{QStringLiteral("ts_elements"), other}));
    // The well's page shown with a block, the geology type chosen.
    const auto pageWith = [this, other](const NcDbObjectId& block) {
        auto p = std::make_unique<IGSElementInspector>();
        EXPECT_TRUE(p->loadElement(other));
        p->record = ElementRecord::fromBlockReference(block);
        p->blockId = block;
        auto* types = w<QComboBox>(p.get(), "TypeCombo");
        types->setCurrentIndex(types->findData("skv"));
        return p;
    };
    {
        const auto p = pageWith(foreign);
        w<QPlainTextEdit>(p.get(), "Description")->setPlainText(QStringLiteral("чужой блок"));
        QStringList seen;
        answerBox(&seen, "Ok");
        EXPECT_FALSE(p->applyChanges());
        // Comparing the whole list also proves that only one box was shown.
        EXPECT_EQ(seen, QStringList{QStringLiteral(
                            "Внимание: Элемент не найден в открытом чертеже: выберите его в чертеже заново")});
        EXPECT_EQ(typeOf(), "tt");
        EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from igs_geology_elements where element_id = %1").arg(other)),
                  "0");
        EXPECT_EQ(p->blockId, foreign);
        // The foreign block is still in place under its old definition, and no geology block has
        // been added beside it.
        EXPECT_EQ(findElementBlock(QStringLiteral("tt_def"), QStringLiteral("element_id"), QString::number(other)), foreign);
        EXPECT_TRUE(findElementBlock(QStringLiteral("skv_def"), QStringLiteral("element_id"), QString::number(other)).isNull());
    }

    // Picked in a block of its own kind, the well takes the geology type through that block.
    ElementRecord own(kindIndexOfCode(QStringLiteral("skv")));
    own.setAttribute(QStringLiteral("name"), QStringLiteral("C-5"));
    own.setAttribute(QStringLiteral("element_id"), QString::number(other));
    ASSERT_TRUE(insertElementBlock(own));
    const NcDbObjectId before = findElementBlock(own.blockName, QStringLiteral("element_id"), QString::number(other));
    const auto p = pageWith(before);
    ASSERT_TRUE(p->applyChanges());
    // The id is the same as before the apply, so the block was changed in place and not erased and
    // inserted anew.
    EXPECT_EQ(p->blockId, before);
    EXPECT_EQ(p->record.blockName, QStringLiteral("skv_def"));
    EXPECT_EQ(attributeText(p->blockId, QStringLiteral("name")), QStringLiteral("C-5"));
    EXPECT_EQ(typeOf(), "skv");
    // The other kind's block is left as it was.
    EXPECT_EQ(findElementBlock(QStringLiteral("tt_def"), QStringLiteral("element_id"), QString::number(other)), foreign);

    // The drawing with the written block opens in another CAD program.
    const QString librecad = QStandardPaths::findExecutable(QStringLiteral("librecad"));
    ASSERT_FALSE(librecad.isEmpty()) << "LibreCAD is installed by the test script";
    QTemporaryDir dir;
    ASSERT_EQ(m_drawing->saveAs(dir.filePath(QStringLiteral("position.dxf")).toStdWString().c_str()), Nc::eOk);
    QProcess cad;
    // The file names passed to the program are relative, so it has to run inside the temporary
    // directory, where the PDF is also expected.
    cad.setWorkingDirectory(dir.path());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Lets the Qt program start on a machine without a display, with the temporary directory as
    // its runtime directory.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path());
    cad.setProcessEnvironment(env);
    cad.start(librecad, {QStringLiteral("dxf2pdf"), QStringLiteral("-o"), QStringLiteral("position.pdf"),
                         QStringLiteral("position.dxf")});
    // False on a timeout and also when the program did not start, so the exit code is read only
    // after a real run.
    ASSERT_TRUE(cad.waitForFinished(kOutsideProgramMs));
    EXPECT_EQ(cad.exitCode(), 0);
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("position.pdf"))));

    // The geology kind has an attribute no other kind has: that change is refused whole.
    auto q = page();
    auto* qtypes = w<QComboBox>(q.get(), "TypeCombo");
    qtypes->setCurrentIndex(qtypes->findData("tt"));
    QStringList seen;
    answerBox(&seen, "Ok");
    EXPECT_FALSE(q->applyChanges());
    EXPECT_TRUE(row().startsWith("skv|"));
}

// Takes the passport from loading through name checks, saves and the layer editor. Unlike the
// inspector, it reports a successful save in a box too, so an answer is queued before each
// applyChanges(), not only before the refused ones.
TEST_F(IGSViews, PassportShowsSavesAndEditsLayers)
{
    const int clay = addEge("ИГЭ-1", "Глина", "CLAY", "#C8B48C");
    addLayer("igs_geology_layers", m_well, clay, 0, 1, "серая");
    addLayer("igs_geology_layers", m_well, clay, 1, 3.5);
    // A second well in the same position, needed for the duplicate name refusal further down.
    db().exec(QStringLiteral("insert into igs_elements (element_name, position_id) values ('C-2', %1)").arg(m_position));

    IGSElementPassport d;
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Паспорт геологической скважины"));
    ASSERT_TRUE(d.loadElement(m_well));
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Паспорт геологической скважины: C-1"));
    // The passport shows four decimals where the inspector shows three: 101.00049 reads 101.0005
    // here and 101.000 there.
    EXPECT_EQ(w<QLineEdit>(&d, "ZText")->text(), "101.0005");
    // No date is stored yet. A date editor cannot be blank, so it shows this fixed day, and the
    // save below must not store it unless the user changes it.
    EXPECT_EQ(w<QDateEdit>(&d, "DrillingDate")->date(), QDate(2024, 1, 1));
    QStandardItemModel* m = d.layerModel();
    ASSERT_EQ(m->rowCount(), 2);
    EXPECT_EQ(m->item(0, 0)->text(), QStringLiteral("ИГЭ-1"));
    EXPECT_EQ(m->item(0, 4)->text(), "99.50");  // 101.00049 - 0.5 - 1
    EXPECT_EQ(m->item(0, 5)->text(), QStringLiteral("Глина, серая"));
    EXPECT_EQ(m->item(1, 5)->text(), QStringLiteral("Глина"));
    EXPECT_EQ(m->item(1, 6)->data(Qt::UserRole + 1).toString(), "CLAY");
    auto* table = w<QTableView>(&d, "LayersTable");
    // Thicknesses 1 and 2.5 at 1:100 give 28 and 70. Switching to the second scale, 1:200, must
    // resize the rows at once: 28 becomes 14.
    EXPECT_EQ(table->rowHeight(0), 28);
    EXPECT_EQ(table->rowHeight(1), 70);
    w<QComboBox>(&d, "ScaleCombo")->setCurrentIndex(1);
    EXPECT_EQ(table->rowHeight(0), 14);

    // Name checks.
    QStringList seen;
    // A name made only of spaces counts as empty.
    w<QLineEdit>(&d, "ElementName")->setText("  ");
    answerBox(&seen, "Ok");
    EXPECT_FALSE(d.applyChanges());
    w<QLineEdit>(&d, "ElementName")->setText("C-2");
    answerBox(&seen, "Ok");
    EXPECT_FALSE(d.applyChanges());
    EXPECT_EQ(seen, QStringList({QStringLiteral("Внимание: Название скважины не может быть пустым"),
                                 QStringLiteral("Внимание: Скважина с таким названием уже существует в данной позиции")}));

    // A save without touching the date stores no date; a typed level with a comma.
    w<QLineEdit>(&d, "ElementName")->setText("C-1'");
    w<QLineEdit>(&d, "GroundWaterLevel")->setText("3,25");
    answerBox(&seen, "Ok");
    ASSERT_TRUE(d.applyChanges());
    EXPECT_EQ(seen.last(), QStringLiteral("Успех: Данные сохранены"));
    EXPECT_TRUE(geologyRows().endsWith("||null|3.25")) << geologyRows().toStdString();
    EXPECT_EQ(row(), QStringLiteral("skv|C-1'|exist|%1|10.12345|20.5|101.00049|0.5").arg(m_position));
    w<QDateEdit>(&d, "DrillingDate")->setDate(QDate(2022, 7, 12));
    answerBox(&seen, "Ok");
    ASSERT_TRUE(d.applyChanges());
    EXPECT_TRUE(geologyRows().endsWith("||2022-07-12|3.25")) << geologyRows().toStdString();
    // The second save updated the row that the first one inserted.
    EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from igs_geology_elements where element_id = %1").arg(m_well)), "1");

    // The level: kept unrounded when left as shown, refused without a number, cleared when emptied.
    db().exec(QStringLiteral("update igs_geology_elements set ground_water_level = 3.255"));
    {
        IGSElementPassport again;
        ASSERT_TRUE(again.loadElement(m_well));
        EXPECT_EQ(w<QLineEdit>(&again, "GroundWaterLevel")->text(), "3.25");
        answerBox(&seen, "Ok");
        // Saved with nothing touched: the field shows 3.25, yet the stored 3.255 must survive.
        ASSERT_TRUE(again.applyChanges());
        EXPECT_TRUE(geologyRows().endsWith("|3.255")) << geologyRows().toStdString();
        w<QLineEdit>(&again, "GroundWaterLevel")->setText(QStringLiteral("ниже"));
        answerBox(&seen, "Ok");
        EXPECT_FALSE(again.applyChanges());
        EXPECT_EQ(seen.last(), QStringLiteral("Внимание: Неверное числовое значение: ниже"));
        EXPECT_TRUE(geologyRows().endsWith("|3.255")) << geologyRows().toStdString();
        w<QLineEdit>(&again, "GroundWaterLevel")->setText(QString());
        answerBox(&seen, "Ok");
        ASSERT_TRUE(again.applyChanges());
        EXPECT_TRUE(geologyRows().endsWith("|null")) << geologyRows().toStdString();

        // A save writes only the geology columns changed: a date and a
        // description stored meanwhile by another user stay.
        db().exec(QStringLiteral("update igs_geology_elements set drilling_date = '2020-07-01', description = 'чужое'"));
        w<QLineEdit>(&again, "GroundWaterLevel")->setText(QStringLiteral("1,5"));
        answerBox(&seen, "Ok");
        ASSERT_TRUE(again.applyChanges());
        EXPECT_TRUE(geologyRows().endsWith("|чужое|2020-07-01|1.5")) << geologyRows().toStdString();
    }

    // The layer editor round trip: accepted, the table is reloaded.
    HostDialogDriver::instance().answerNext([](QWidget* editor) {
        auto* dialog = qobject_cast<IGSLayerEditorDialog*>(editor);
        ASSERT_TRUE(dialog);
        dialog->onAddLayer();
        QStringList boxes;
        answerBox(&boxes, "Ok");
        dialog->saveLayers();
    });
    d.editLayers();
    // m was taken before the edit and is still used here, so the reload has to refill the same
    // model rather than replace it.
    EXPECT_EQ(m->rowCount(), 3);
    // The added layer ends at 4.50, one below the previous bottom of 3.5.
    EXPECT_EQ(m->item(2, 2)->text(), "4.50");
}

// A layer stored without its bottom depth (a hole that did not reach it) has
// no bottom, thickness nor sole elevation: the passport leaves them empty
// instead of showing the bottom at the surface and a negative thickness.
TEST_F(IGSViews, PassportLeavesAMissingBottomEmpty)
{
    const int gravel = addEge("ИГЭ-7", "Гравийный грунт", "GRAVEL", "#D0D0B0");
    addLayer("igs_geology_layers", m_well, gravel, 0, 2.5);
    // Plain SQL, to store a null in depth_to. The complete layer above it serves as the control:
    // from 0 to 2.5 with a thickness of 2.5.
    db().exec(QStringLiteral("insert into igs_geology_layers (element_id, ege_id, depth_from, depth_to) "
                             "values (%1, %2, 2.5, null)").arg(m_well).arg(gravel));
    IGSElementPassport d;
    ASSERT_TRUE(d.loadElement(m_well));
    QStandardItemModel* m = d.layerModel();
    ASSERT_EQ(m->rowCount(), 2);
    const QStringList kept{m->item(0, 1)->text(), m->item(0, 2)->text(), m->item(0, 3)->text()};
    EXPECT_EQ(kept, (QStringList{"0.00", "2.50", "2.50"}));
    const QStringList missing{m->item(1, 1)->text(), m->item(1, 2)->text(), m->item(1, 3)->text(),
                              m->item(1, 4)->text()};
    EXPECT_EQ(missing, (QStringList{"2.50", "", "", ""}));
    // Without a thickness the row falls back to the minimum height and stays visible.
    EXPECT_EQ(w<QTableView>(&d, "LayersTable")->rowHeight(1), 10);
}

// A passport's apply reloads the inspector pages, each with its own well, so
// that a page's own apply does not write the values it showed before back.
TEST_F(IGSViews, PassportApplyReloadsTheInspectorPages)
{
    // Inserted before page() is called, so that the page starts out showing the old description
    // and level.
    db().exec(QStringLiteral("insert into igs_geology_elements (element_id, description, ground_water_level) "
                             "values (%1, 'старое', 2.5)").arg(m_well));
    db().exec(QStringLiteral("insert into igs_elements (element_name, position_id) values ('C-2', %1)").arg(m_position));
    // The well inserted just above has the highest id.
    const int other = db().scalar("select max(element_id) from igs_elements").toInt();
    InspectorPalette palette;
    // The palette is given plain pointers, so the page is released from its unique_ptr first; the
    // test itself deletes neither page.
    IGSElementInspector* same = page().release();
    auto* another = new IGSElementInspector;
    palette.add(same);
    palette.add(another);
    ASSERT_TRUE(another->loadElement(other));

    IGSElementPassport d;
    ASSERT_TRUE(d.loadElement(m_well));
    w<QPlainTextEdit>(&d, "Description")->setPlainText(QString());
    w<QLineEdit>(&d, "GroundWaterLevel")->setText(QString());
    w<QLineEdit>(&d, "ElementName")->setText(QStringLiteral("C-1б"));
    QStringList seen;
    answerBox(&seen, "Ok");
    // The passport was never handed the palette or the pages, so the reload has to reach them
    // without any link made in this test.
    ASSERT_TRUE(d.applyChanges());
    EXPECT_EQ(w<QLineEdit>(same, "Name")->text(), QStringLiteral("C-1б"));
    EXPECT_EQ(w<QPlainTextEdit>(same, "Description")->toPlainText(), QString());
    EXPECT_EQ(w<QLineEdit>(same, "GroundWaterLevel")->text(), QString());
    // The second page must reload its own well and not switch to the one the passport saved.
    EXPECT_EQ(another->elementId(), other);
    EXPECT_EQ(w<QLineEdit>(another, "Name")->text(), QStringLiteral("C-2"));

    // The page's own apply keeps what the passport stored.
    ASSERT_TRUE(same->applyChanges());
    EXPECT_TRUE(geologyRows().endsWith(QStringLiteral("||null|null"))) << geologyRows().toStdString();
    EXPECT_EQ(attributeText(same->blockId, QStringLiteral("name")), QStringLiteral("C-1б"));
}
