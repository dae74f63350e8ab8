/*
 * Checks the inspector page and the passport dialog of RP elements against both a test database
 * and an in-memory drawing. The fixture places two blocks that are tied to rows 21 and 22 by their
 * element_id attribute. A test loads a row into a view, edits the child widgets by name, applies,
 * and then compares the stored row with the block. Message boxes and nested dialogs are modal, so
 * their handler is queued with HostDialogDriver before the call that opens them. The drawing is
 * the host's working database for the length of a test.
 */
#include "RpDbFixture.h"
#include "support/ReadFound.h"

#include "core/ModuleSlots.h"
#include "docbar/hostuipaletteset.h"
#include "elements/ElementBlocks.h"
#include "elements/ElementKinds.h"
#include "elements/ElementRecord.h"
#include "hostqt/hostqtpalette.h"
#include "hostui/HostMainWindow.h"
#include "kinds/dm/DMDeformationChartJK.h"
#include "kinds/rp/RPElementInspector.h"
#include "kinds/rp/RPElementPassport.h"
#include "kinds/rp/RPInspectionForm.h"
#include "nrxdbgate/NrxDbGate.h"
#include "nrxhostgate/hostdialogdriver.h"
#include "nrxhostgate/mainwnd.h"
#include "support/HostTranscript.h"
#include "support/LibreCadPlot.h"
#include "support/RequiredTools.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Notes the text of the next message box and presses the button of that text (the first when empty).
void answerBox(QStringList* texts, const QString& button = QString())
{
    // The handler runs later, inside the call that opens the box, so the list behind texts must
    // still be alive then. The button text is captured by value.
    HostDialogDriver::instance().answerNext([texts, button](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        // The assertion leaves this handler, not the test that queued it.
        ASSERT_TRUE(box);
        *texts << box->windowTitle() + QLatin1Char('|') + box->text();
        for (QAbstractButton* b : box->buttons()) {
            if (button.isEmpty() || b->text() == button) {
                b->click();
                return;
            }
        }
    });
}

// Selects by the stored id and not by the shown text. An id the combo lacks gives index -1, which
// clears the selection.
void chooseData(QWidget& w, const char* combo, const QVariant& data)
{
    auto* box = childNamed<QComboBox>(w, combo);
    box->setCurrentIndex(box->findData(data));
}

// A copy of what a block holds, so that tests can compare it after the block is closed.
struct BlockState
{
    QString blockName;
    QString name;
    QString elementId;
    NcGePoint3d position;
    double scale;
    double rotation;
    int color;
};

BlockState stateOf(const NcDbObjectId& id)
{
    // Name, element id and block name come through ElementRecord; position, scale, rotation and
    // colour are read from the entity itself.
    const ElementRecord r = ElementRecord::fromBlockReference(id);
    NcDbObjectPointer<NcDbBlockReference> ref(id, NcDb::kForRead);
    EXPECT_EQ(ref.openStatus(), Nc::eOk);
    BlockState s{r.blockName, r.attributes.value("name"), r.attributes.value("element_id"), ref->position(),
                 ref->scaleFactors().sx, ref->rotation(), ref->colorIndex()};
    // Closed as soon as the values are copied, because a reference still open for read would stop
    // a later apply() from opening it for write.
    ref->close();
    return s;
}

// Counts block references and skips other entities, for which the typed open fails. An unchanged
// count after a kind change shows that the old block went when the new one came.
int modelSpaceCount(NcDbDatabase* db)
{
    NcDbObjectPointer<NcDbBlockTableRecord> space(db->modelSpaceId(), NcDb::kForRead);
    int n = 0;
    for (const NcDbObjectId& id : space->entityIds()) {
        NcDbObjectPointer<NcDbBlockReference> ref(id, NcDb::kForRead);
        if (ref)
            ++n;
    }
    return n;
}

} // namespace

// The fixture's RP1 (z 152.34567) and RP2 as blocks of kind rp_gl from the
// module's block drawings, scaled 2 and turned 0.3.
class RpViewsTest : public RpDbTest
{
protected:
    void SetUp() override
    {
        RpDbTest::SetUp();
        // An assertion or skip in the base SetUp() returns from that function alone, so it is
        // tested here before anything relies on the database.
        if (HasFatalFailure() || IsSkipped())
            return;
        const QString moduleDir = QStringLiteral(VELKA_MODULE_DIR) + QLatin1Char('/');
        ASSERT_TRUE(QFile::exists(moduleDir + "blocks/rp_gl.dwg"));
        projectContext().ModuleDir = moduleDir;
        // Built with the default drawing, which supplies the model space the blocks go into, and
        // without a document.
        m_drawing = std::make_unique<NcDbDatabase>(true, true);
        // The block helpers below take no database argument, so the drawing has to be the working
        // one before they are called.
        ncdbHostApplicationServices()->setWorkingDatabase(m_drawing.get());
        ASSERT_TRUE(ensureElementBlockDefs());
        // The elevation has five decimals on purpose. The inspector shows three and the passport
        // four, so a view that wrote its displayed text back would change the stored value and be
        // noticed.
        m_rp1 = place(21, "RP1", 10, 20, 152.34567);
        m_rp2 = place(22, "RP2", 30, 40, 100);
        ASSERT_FALSE(m_rp1.isNull());
        ASSERT_FALSE(m_rp2.isNull());
    }
    void TearDown() override
    {
        // The host lets go of the drawing before it is destroyed, so no pointer to a freed
        // database stays behind.
        ncdbHostApplicationServices()->setWorkingDatabase(nullptr);
        m_drawing.reset();
        RpDbTest::TearDown();
    }

    // Inserts a block, then finds it again by its element_id attribute, which also proves that the
    // attribute was written. SetUp() checks the returned id for null.
    NcDbObjectId place(int id, const char* name, double x, double y, double z)
    {
        ElementRecord r(kindIndexOfCode(QStringLiteral("rp_gl")));
        r.attributes.insert("element_id", QString::number(id));
        r.setAttribute("name", QString::fromUtf8(name));
        r.x = x;
        r.y = y;
        r.z = z;
        r.scale = 2;
        r.blockRotation = 0.3;
        EXPECT_TRUE(insertElementBlock(r));
        return findElementBlock(r.blockName, "element_id", QString::number(id));
    }

    // Gives the page its record and block before loading the row, so that apply() has both the
    // drawing side and the database side to work on.
    void show(RPElementInspector& page, int id, const NcDbObjectId& block)
    {
        page.elementRecord = ElementRecord::fromBlockReference(block);
        page.blockId = block;
        ASSERT_TRUE(page.loadElement(id));
    }

    std::unique_ptr<NcDbDatabase> m_drawing;
    // These ids belong to m_drawing and mean nothing once it is reset.
    NcDbObjectId m_rp1, m_rp2;
};

TEST_F(RpViewsTest, InspectorNamesAreTestedOverTheWholeDatabase)
{
    RPElementInspector page;
    show(page, 21, m_rp1);
    EXPECT_EQ(childNamed<QLineEdit>(page, "CoordZ")->text(), QStringLiteral("152.346"));
    QStringList boxes;
    // The name is refused before anything is written, so both the row and the block must still say
    // RP1.
    childNamed<QLineEdit>(page, "Name")->setText(QStringLiteral("RP3"));
    answerBox(&boxes);
    EXPECT_FALSE(page.apply());
    EXPECT_EQ(boxes, QStringList{"Внимание|Изменяемое имя уже есть в базе"});
    EXPECT_EQ(db().scalar("select element_name from rp_elements where element_id = 21"), "RP1");
    EXPECT_EQ(stateOf(m_rp1).name, "RP1");

    // Surrounding blanks are trimmed before storing, and the comparison respects case: "rp3" is
    // accepted although "RP3" was refused just above.
    childNamed<QLineEdit>(page, "Name")->setText(QStringLiteral(" rp3 "));
    EXPECT_TRUE(page.apply());
    // Only the name changed: the stored elevation keeps every decimal.
    EXPECT_EQ(db().rows("select element_name, x, y, z from rp_elements where element_id = 21"),
              QStringList{"rp3|10|20|152.34567"});
    EXPECT_EQ(stateOf(page.blockId).name, "rp3");
}

TEST_F(RpViewsTest, InspectorStateMoveAndRefusedNumbers)
{
    RPElementInspector page;
    show(page, 21, m_rp1);
    chooseData(page, "StateCombo", QStringLiteral("broken"));
    // A decimal comma is accepted, so "15,5" is stored as 15.5. The elevation was not edited and
    // keeps 152.34567 although its field shows fewer decimals.
    childNamed<QLineEdit>(page, "CoordX")->setText(QStringLiteral("15,5"));
    EXPECT_TRUE(page.apply());
    EXPECT_EQ(db().rows("select state_id, x, y, z from rp_elements where element_id = 21"),
              QStringList{"broken|15.5|20|152.34567"});
    const BlockState moved = stateOf(m_rp1);
    // The block follows the row: the state "broken" gives it colour index 1, and the new X moves
    // it.
    EXPECT_EQ(moved.color, 1);
    EXPECT_TRUE(moved.position.isEqualTo(NcGePoint3d(15.5, 20, 152.34567), NcGeTol(1e-9, 1e-9)));

    QStringList boxes;
    // Text that is no number stops the whole apply. The box repeats the text as typed, and the
    // stored Y stays 20.
    childNamed<QLineEdit>(page, "CoordY")->setText(QStringLiteral("abc"));
    answerBox(&boxes);
    EXPECT_FALSE(page.apply());
    EXPECT_EQ(boxes, QStringList{"Внимание|Неверное числовое значение: abc"});
    EXPECT_EQ(db().scalar("select y from rp_elements where element_id = 21"), "20");
}

TEST_F(RpViewsTest, InspectorKindChangeReplacesTheBlockOnce)
{
    RPElementInspector page;
    show(page, 21, m_rp1);
    // Taken before the change, so the replacement can be shown to add no block.
    const int blocks = modelSpaceCount(m_drawing.get());
    chooseData(page, "TypeCombo", QStringLiteral("rp_gr"));
    EXPECT_TRUE(page.apply());
    // Another kind needs another block definition, so the page ends up with a new reference. Name,
    // element id, scale and rotation must carry over from the old one.
    EXPECT_NE(page.blockId, m_rp1);
    const BlockState replaced = stateOf(page.blockId);
    EXPECT_EQ(replaced.blockName, kindBlockDefName(kindIndexOfCode(QStringLiteral("rp_gr"))));
    EXPECT_EQ(replaced.name, "RP1");
    EXPECT_EQ(replaced.elementId, "21");
    EXPECT_DOUBLE_EQ(replaced.scale, 2);
    EXPECT_NEAR(replaced.rotation, 0.3, 1e-12);
    EXPECT_EQ(modelSpaceCount(m_drawing.get()), blocks);
    EXPECT_EQ(db().scalar("select type_id from rp_elements where element_id = 21"), "rp_gr");

    // A second apply has to work on the replacement. It moves that block to X 11, and the count
    // shows that no further copy appears.
    childNamed<QLineEdit>(page, "CoordX")->setText(QStringLiteral("11"));
    EXPECT_TRUE(page.apply());
    EXPECT_TRUE(stateOf(page.blockId).position.isEqualTo(NcGePoint3d(11, 20, 152.34567), NcGeTol(1e-9, 1e-9)));
    EXPECT_EQ(modelSpaceCount(m_drawing.get()), blocks);

    // The drawing with the new block opens in another program.
    QTemporaryDir out;
    ASSERT_EQ(m_drawing->saveAs(out.filePath("rp.dxf").toStdWString().c_str()), Nc::eOk);
    VELKA_EXPECT_LIBRECAD_PLOTS(out.path(), "rp");
}

TEST_F(RpViewsTest, InspectorRefusesATypeThatIsNoRpKind)
{
    // Added before the page is made so that the combo offers the type. It is in the table of types
    // but matches no element kind, and therefore has no block to draw.
    db().exec("insert into rp_types (type_id, name) values ('zz', 'Иной')");
    RPElementInspector page;
    show(page, 21, m_rp1);
    chooseData(page, "TypeCombo", QStringLiteral("zz"));
    QStringList boxes;
    answerBox(&boxes);
    EXPECT_FALSE(page.apply());
    EXPECT_EQ(boxes, QStringList{"Внимание|Неизвестный тип элемента: Иной"});
    // The refusal comes before any change: the same block, the same name and the same stored type.
    EXPECT_EQ(page.blockId, m_rp1);
    EXPECT_EQ(stateOf(m_rp1).name, "RP1");
    EXPECT_EQ(db().scalar("select type_id from rp_elements where element_id = 21"), "rp_gl");
}

TEST_F(RpViewsTest, InspectorMeasurementMenuAndPassportReload)
{
    db().exec("insert into rp_meas (meas_rp_id, element_id, cycle_id, device_id, date, meas, precis, performer_id)"
              " overriding system value values (7, 21, 1, 1, '2024-05-17', 152.3456, 0.002, 1),"
              " (8, 21, 2, 1, '2024-06-10', 152.3401, 0.002, 1)");
    RPElementInspector page;
    show(page, 21, m_rp1);
    ASSERT_EQ(page.measuresModel()->rowCount(), 2);
    page.deleteMeasure();  // no current row: nothing
    auto* table = childNamed<QTableView>(page, "MeasTable");
    // Row 1 is made current so that the deletion has a target and asks. The answer "No" must leave
    // both rows in place.
    table->setCurrentIndex(table->model()->index(1, 0));
    HostDialogDriver::instance().answerNext([](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_TRUE(box);
        box->button(QMessageBox::No)->click();
    });
    page.deleteMeasure();
    EXPECT_EQ(db().scalar("select count(*) from rp_meas"), "2");

    // The passport deletes a measurement and is closed with "Закрыть": the page follows.
    HostDialogDriver::instance().answerNext([](QWidget* w) {
        auto* passport = qobject_cast<RPElementPassport*>(w);
        ASSERT_TRUE(passport);
        auto* view = passport->findChild<QTableView*>(QStringLiteral("MeasuresView"));
        view->setCurrentIndex(view->model()->index(0, 0));
        // Queued from inside the outer handler, because this question opens while openPassport()
        // is still running and the outer handler has already been used up.
        HostDialogDriver::instance().answerNext([](QWidget* box) {
            qobject_cast<QMessageBox*>(box)->button(QMessageBox::Yes)->click();
        });
        passport->deleteMeasure();
        // Closing the passport ends its modal loop and lets openPassport() return to the page.
        passport->findChild<QAbstractButton*>(QStringLiteral("CloseBtn"))->click();
    });
    page.openPassport();
    EXPECT_EQ(db().rows("select meas_rp_id from rp_meas"), QStringList{"8"});
    ASSERT_EQ(page.measuresModel()->rowCount(), 1);
    // The first column keeps the measurement id in its user role. The passport deleted row 0,
    // measurement 7, so the page must now show 8.
    EXPECT_EQ(page.measuresModel()->index(0, 0).data(Qt::UserRole).toInt(), 8);
}

TEST_F(RpViewsTest, PassportApplyNameTestsAndFailure)
{
    {
        RPElementPassport passport;
        passport.loadElement(21);
        EXPECT_EQ(passport.windowTitle(), QStringLiteral("Паспорт репера RP1"));
        // The passport rounds the elevation to four decimals, where the inspector shows three.
        EXPECT_EQ(childNamed<QLineEdit>(passport, "ZText")->text(), QStringLiteral("152.3457"));
        childNamed<QLineEdit>(passport, "ElementName")->setText(QStringLiteral("RP2"));
        QStringList boxes;
        answerBox(&boxes);
        EXPECT_FALSE(passport.apply());
        EXPECT_EQ(boxes, QStringList{"Внимание|Имя \"RP2\" уже есть в базе данных"});
    }
    // A second RP1 in position 2 makes the move of element 21 to that position collide, while its
    // name itself stays unedited.
    db().exec("insert into rp_elements (element_id, type_id, element_name, state_id, position_id) overriding system value"
              " values (24, 'rp_gl', 'RP1', 'exist', 2)");
    {
        // The passport does not test the unchanged name, but the database
        // keeps one name per position: the move is refused, named in the
        // user's words, nothing written.
        RPElementPassport passport;
        passport.loadElement(21);
        chooseData(passport, "PositionCombo", 2);
        QStringList boxes;
        answerBox(&boxes);
        EXPECT_FALSE(passport.apply());
        EXPECT_EQ(boxes, QStringList{"Внимание|Имя \"RP1\" уже есть в базе данных"});
        EXPECT_EQ(db().rows("select position_id from rp_elements where element_id = 21"), QStringList{"1"});
    }
    // With the other element renamed, the same move has no conflict left and must succeed.
    db().exec("update rp_elements set element_name = 'RP4' where element_id = 24");
    {
        RPElementPassport passport;
        passport.loadElement(21);
        chooseData(passport, "PositionCombo", 2);  // the unchanged name is not tested
        HostTranscript out;
        EXPECT_TRUE(passport.apply());
        EXPECT_EQ(passport.result(), int(QDialog::Accepted));
        EXPECT_EQ(out.text(), QStringLiteral("Элемент RP1 успешно обновлен"));
        // The position changed but the elevation kept all five decimals, although the field shows
        // four.
        EXPECT_EQ(db().rows("select position_id, z from rp_elements where element_id = 21"), QStringList{"2|152.34567"});
    }
    // This constraint makes the database refuse a name that is not a duplicate, which leads to the
    // general failure message instead of the one about a name in use.
    db().exec("alter table rp_elements add constraint no_x check (element_name <> 'X')");
    RPElementPassport passport;
    passport.loadElement(21);
    childNamed<QLineEdit>(passport, "ElementName")->setText(QStringLiteral("X"));
    QStringList boxes;
    answerBox(&boxes);
    HostTranscript out;
    EXPECT_FALSE(passport.apply());
    ASSERT_EQ(boxes.size(), 1);
    // Just the beginning is compared, since the text of the database error follows the line break.
    EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("Внимание|Элемент X не обновлен:\n"))) << boxes[0].toStdString();
    // A failed apply does not accept the dialog: the result stays 0, the stored name stays RP1 and
    // nothing is printed to the host.
    EXPECT_EQ(passport.result(), 0);
    EXPECT_EQ(passport.storedName(), QStringLiteral("RP1"));
    EXPECT_EQ(out.text(), QString());
}

TEST_F(RpViewsTest, PassportSheetsAndTheStateTheyGive)
{
    // The two sheets differ in their flags, note and state, so a value shown in the wrong column
    // or row would be seen.
    db().exec("insert into rp_inspection (inspect_id, element_id, cycle_id, fence, sealing, note, state_id)"
              " overriding system value values (5, 21, 1, 1, 0, 'первый', 'exist'), (6, 21, 2, 0, 1, 'второй', 'broken')");
    RPElementPassport passport;
    passport.loadElement(21);
    QStandardItemModel* sheets = passport.inspectionsModel();
    // The table is turned on its side: a sheet is a column headed by its cycle, and its fields run
    // down the nine rows.
    ASSERT_EQ(sheets->columnCount(), 2);
    EXPECT_EQ(sheets->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Цикл 1"));
    EXPECT_EQ(sheets->rowCount(), 9);
    EXPECT_EQ(sheets->item(0, 0)->text(), QStringLiteral("Да"));   // fence
    EXPECT_EQ(sheets->item(4, 1)->text(), QStringLiteral("Да"));   // sealing
    EXPECT_EQ(sheets->item(7, 1)->text(), QStringLiteral("второй"));
    EXPECT_EQ(sheets->item(8, 1)->text(), QStringLiteral("Поврежден"));

    auto* view = childNamed<QTableView>(passport, "InspectionView");
    // Column 1 is the sheet of cycle 2, whose state is "broken". After its deletion the element
    // must have "exist", the state on the sheet that remains.
    view->setCurrentIndex(sheets->index(0, 1));
    HostTranscript out;
    passport.deleteInspection();
    EXPECT_EQ(out.text(), QStringLiteral("Для репера RP1 удалена ведомость обследования"));
    EXPECT_EQ(db().scalar("select state_id from rp_elements where element_id = 21"), "exist");

    // A new sheet in cycle 2 with the state "broken" gives the element that state.
    HostDialogDriver::instance().answerNext([](QWidget* w) {
        auto* form = qobject_cast<RPInspectionForm*>(w);
        ASSERT_TRUE(form);
        auto* cycles = form->findChild<QComboBox*>(QStringLiteral("CycleCombo"));
        cycles->setCurrentIndex(cycles->findData(2));
        form->setStateId(QStringLiteral("broken"));
        form->findChild<QAbstractButton*>(QStringLiteral("ApplyBTN"))->click();
    });
    out.clear();
    passport.createInspection();
    EXPECT_EQ(out.text(), QStringLiteral("Для репера RP1 успешно создана ведомость обследования"));
    EXPECT_EQ(db().scalar("select state_id from rp_elements where element_id = 21"), "broken");
    // The open passport must take up the new state as well, not just the database row.
    EXPECT_EQ(passport.storedStateId(), QStringLiteral("broken"));

    // The index is taken afresh for each deletion because the model is refilled in between. The
    // first removes the sheet of cycle 1, the second the new one.
    view->setCurrentIndex(passport.inspectionsModel()->index(0, 0));
    passport.deleteInspection();
    view->setCurrentIndex(passport.inspectionsModel()->index(0, 0));
    passport.deleteInspection();
    EXPECT_EQ(db().scalar("select count(*) from rp_inspection"), "0");
    // With no sheet left the element goes back to "exist", although the last sheet deleted said
    // "broken".
    EXPECT_EQ(db().scalar("select state_id from rp_elements where element_id = 21"), "exist");
    EXPECT_EQ(passport.inspectionsModel()->columnCount(), 0);
}

TEST_F(RpViewsTest, PassportChartOfTheElevationChange)
{
    // The two elevations differ by 152.3401 - 152.3456 = -0.0055 m, which the chart must show as
    // -5.5 mm. The precision 0.0004 is printed with six decimals.
    db().exec("insert into rp_meas (meas_rp_id, element_id, cycle_id, device_id, date, meas, precis, performer_id)"
              " overriding system value values (7, 21, 1, 1, '2024-05-17', 152.3456, 0.002, 1),"
              " (8, 21, 2, 1, '2024-09-10', 152.3401, 0.0004, 1)");
    RPElementPassport passport;
    passport.loadElement(21);
    QStandardItemModel* m = passport.measuresModel();
    ASSERT_EQ(m->rowCount(), 2);
    EXPECT_EQ(m->item(1, 0)->text(), QStringLiteral("Цикл 2"));
    EXPECT_EQ(m->item(1, 1)->text(), QStringLiteral("152.3401"));
    EXPECT_EQ(m->item(1, 2)->text(), QStringLiteral("0.000400"));
    EXPECT_EQ(m->item(1, 3)->text(), QStringLiteral("10.09.2024"));
    EXPECT_EQ(m->item(1, 4)->text(), QStringLiteral("Нивелир (SN1)"));
    EXPECT_EQ(m->item(1, 5)->text(), QStringLiteral("Иванов Иван"));

    ASSERT_TRUE(passport.chart());
    JKQTBasePlotter* base = passport.chart()->plotter.getPlotter();
    ASSERT_EQ(base->getGraphCount(), 2);
    const auto* line = dynamic_cast<const JKQTPXYLineGraph*>(base->getGraph(0));
    ASSERT_TRUE(line);
    EXPECT_EQ(line->getTitle(), QStringLiteral("Вертикальное перемещение,мм"));
    // The values are read from the datastore column the line really draws, so the check covers the
    // plotted data and not a separate calculation.
    const QVector<double> mm = base->getDatastore()->getColumn(line->getYColumn());
    ASSERT_EQ(mm.size(), 2);
    // The first measurement is the reference, so its own displacement is zero.
    EXPECT_DOUBLE_EQ(mm[0], 0);
    EXPECT_NEAR(mm[1], -5.5, 1e-9);
    EXPECT_EQ(base->getXAxis()->getAxisLabel(), QStringLiteral("Дата"));
    EXPECT_EQ(base->getYAxis()->getAxisLabel(), QStringLiteral("Вертикальное перемещение, мм"));
    EXPECT_TRUE(base->getMainKey()->getVisible());
    EXPECT_EQ(base->getLastGrabSize(), QSize(800, 300));

    // The third measurement repeats the cycle and date of the second. The table lists all three
    // rows, but the line still has two points.
    db().exec("insert into rp_meas (meas_rp_id, element_id, cycle_id, device_id, date, meas, precis, performer_id)"
              " overriding system value values (9, 21, 2, 1, '2024-09-10', 152.3501, 0.0004, 1)");
    ASSERT_TRUE(passport.loadMeasures());
    EXPECT_EQ(passport.measuresModel()->rowCount(), 3);
    // Fetched again after loadMeasures(), because the earlier plotter pointer need not outlive a
    // reload.
    JKQTBasePlotter* again = passport.chart()->plotter.getPlotter();
    const auto* line2 = dynamic_cast<const JKQTPXYLineGraph*>(again->getGraph(0));
    ASSERT_TRUE(line2);
    EXPECT_EQ(again->getDatastore()->getColumn(line2->getYColumn()).size(), 2);

    db().exec("delete from rp_meas");
    ASSERT_TRUE(passport.loadMeasures());
    // Without measurements there is no chart at all, so callers of chart() have to expect null.
    EXPECT_FALSE(passport.chart());
    EXPECT_EQ(passport.measuresModel()->columnCount(), 0);
}

TEST_F(RpViewsTest, PassportPicturesAreStoredAsPng)
{
    RPElementPassport passport;
    passport.loadElement(21);
    // A different colour for each type reveals a picture stored or read under the wrong type.
    const struct { const char* type; QColor color; } pictures[] = {
        {"abris", Qt::red}, {"photo", Qt::green}, {"geocol", Qt::blue}};
    for (const auto& p : pictures) {
        QPixmap picture(20, 10);
        picture.fill(p.color);
        QString error;
        ASSERT_TRUE(passport.saveFile(picture, QString::fromLatin1(p.type), &error)) << error.toStdString();
        // Saving the same type again must replace its row, so the query below finds three rows
        // after six saves.
        ASSERT_TRUE(passport.saveFile(picture, QString::fromLatin1(p.type), &error));  // the same row again
    }
    // Bytes 2 to 4 of the PNG signature are the letters P, N and G, 50 4e 47 in hex. The first
    // byte is left out by starting at 2.
    EXPECT_EQ(db().rows("select file_type, substr(content, 2, 3) from rp_files where element_id = 21 order by file_id"),
              (QStringList{"abris|\\x504e47", "photo|\\x504e47", "geocol|\\x504e47"}));
    for (const auto& p : pictures) {
        const QPixmap back = valueRead(passport.readFile(QString::fromLatin1(p.type)));
        ASSERT_EQ(back.size(), QSize(20, 10));
        // PNG is lossless, so the colour must come back exactly.
        EXPECT_EQ(back.toImage().pixelColor(5, 5), p.color);
    }
    // A second passport has nothing in memory from the saves, so its photo must come from the
    // database.
    RPElementPassport again;
    again.loadElement(21);
    ASSERT_FALSE(childNamed<QLabel>(again, "PhotoLabel")->pixmap(Qt::ReturnByValue).isNull());
}

TEST_F(RpViewsTest, PassportRefreshesEveryPageWithItsOwnElement)
{
    HostMainWindow window;
    auto* set = new hostUiPaletteSet;
    ASSERT_TRUE(set->Create(L"Элемент КВЗ", WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 600), ndsw_ncadMainWnd(), 1));
    // Both pages are kept to show that a refresh reloads a page with its own element and does not
    // load the passport's element into every page.
    RPElementInspector* pages[2] = {};
    const NcDbObjectId blocks[2] = {m_rp1, m_rp2};
    for (int i = 0; i < 2; ++i) {
        auto* palette = new hostQtPalette;
        ASSERT_TRUE(palette->Create(WS_CHILD | WS_VISIBLE, i == 0 ? L"Первая" : L"Вторая", set));
        set->AddPalette(palette);
        pages[i] = new RPElementInspector;
        auto* layout = new QVBoxLayout(palette->paletteWidget());
        layout->addWidget(pages[i]);
        show(*pages[i], 21 + i, blocks[i]);
    }
    // The module's slot is the link between the passport and the open pages: apply() is given
    // neither the set nor a page.
    moduleSlots().inspectorPaletteSet = set;

    RPElementPassport passport;
    passport.loadElement(21);
    childNamed<QLineEdit>(passport, "ElementName")->setText(QStringLiteral("RP1-новый"));
    EXPECT_TRUE(passport.apply());
    // Cleared before the set is deleted below, so the slot never points at a destroyed palette
    // set.
    moduleSlots().inspectorPaletteSet = nullptr;

    EXPECT_EQ(pages[0]->elementId(), 21);
    EXPECT_EQ(childNamed<QLineEdit>(*pages[0], "Name")->text(), QStringLiteral("RP1-новый"));
    EXPECT_EQ(pages[1]->elementId(), 22);
    // The second page must still show RP2 under id 22, and neither page may lose its block.
    EXPECT_EQ(childNamed<QLineEdit>(*pages[1], "Name")->text(), QStringLiteral("RP2"));
    EXPECT_EQ(pages[0]->blockId, m_rp1);
    EXPECT_EQ(pages[1]->blockId, m_rp2);
    // Adding a page to the layout made it a child of its palette widget, so the pages are not
    // deleted here one by one and must not be used afterwards.
    delete set;
}
