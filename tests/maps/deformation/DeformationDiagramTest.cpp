// Deformation diagrams: the per-cycle value table and the drawn diagram.

#include "DeformationFixture.h"
#include "core/MapDrawing.h"
#include "maps/deformation/DeformationLinesForm.h"
#include "projects/DeformationProfile.h"
#include "nrxdbgate/NrxDbGate.h"
#include "support/HostDocument.h"
#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include <QStandardItemModel>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// Finds a widget of a form by its type and object name. A miss is a non-fatal failure that prints
// the name, so the test runs on and the caller receives the null pointer.
template <typename T>
T* child(QObject& parent, const char* name)
{
    T* found = parent.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// Marks on the line y = 100 from x = 0 to x = 30:
//   А (0): cycle 1 100.000, cycle 2 100.002, cycle 3 100.001
//   Б (15): 100.000, 99.997, 99.996
//   В (20): 100.000, none, 99.999
//   Г (30): 100.000, 99.999, 99.998
class Diagram : public ::testing::Test {
protected:
    void SetUp() override
    {
        VELKA_REQUIRE_DB();
        fixture.reset(new DeformationFixture);
        // These marks lie on y = 100, away from the fixture's own marks on y = 0, so a profile
        // line drawn here takes just these four. В (23) gets no row for cycle 2, which makes the
        // gap that the table and drawing tests look for.
        fixture->db.exec(
            "insert into dm_elements (element_id, element_name, position_id, x, y) overriding system value values"
            " (21, 'А', 1000, 0, 100), (22, 'Б', 1000, 15, 100), (23, 'В', 1000, 20, 100), (24, 'Г', 1000, 30, 100);"
            "insert into dm_meas (element_id, cycle_id, meas) values"
            " (21, 1, 100), (22, 1, 100), (23, 1, 100), (24, 1, 100),"
            " (21, 2, 100.002), (22, 2, 99.997), (24, 2, 99.999),"
            " (21, 3, 100.001), (22, 3, 99.996), (23, 3, 99.999), (24, 3, 99.998)");
        fixture->ctx.BaseCycleID = 1;
        fixture->ctx.CurrentCycleID = 2;
        drawing.reset(new HostDocument);
        db = drawing->db;
        // The group name is built from the time and a random number, both written in base 36.
        // Fixed here, 1700000000 gives s44we8 and 35 gives z, hence the VELKA_DEF_s44we8z expected
        // below.
        ncdbGroupNames::setClock([] { return std::int64_t(1700000000); });
        ncdbGroupNames::setRandom([] { return std::uint32_t(35); });
        line.reset(new NcDbPolyline);
        line->addVertexAt(0, NcGePoint2d(0, 100));
        line->addVertexAt(1, NcGePoint2d(30, 100));
        line->setLayer(L"0");
    }
    void TearDown() override
    {
        // The hooks are static and outlive the test, so empty functions take the fixed values away
        // again.
        ncdbGroupNames::setClock({});
        ncdbGroupNames::setRandom({});
        drawing.reset();
    }
    QString dump() const { return drawing->dump(); }

    std::unique_ptr<DeformationFixture> fixture;
    std::unique_ptr<NcDbPolyline> line;
    std::unique_ptr<HostDocument> drawing;
    // Borrowed from drawing, so it must not be used once TearDown has reset that.
    NcDbDatabase* db = nullptr;
};

TEST_F(Diagram, TableHasOneRowPerCycleAndTheRangeInEitherOrder)
{
    DeformationLinesForm form;
    EXPECT_EQ(form.windowTitle(), "Эпюры деформаций");
    ASSERT_TRUE(form.setProfileLine(line.get()));
    QStandardItemModel* m = form.model();
    // Row 0 holds the distances along the line and the rows after it hold cycles 1 and 2. Column 0
    // carries the ticks, so А, Б, В and Г are columns 1 to 4.
    ASSERT_EQ(m->rowCount(), 3);
    EXPECT_EQ(m->horizontalHeaderItem(2)->text(), "Б");
    EXPECT_EQ(m->verticalHeaderItem(2)->text(), "Цикл 2");
    EXPECT_EQ(m->item(0, 2)->text(), "15.00");
    EXPECT_EQ(m->item(1, 2)->text(), "0.00");
    // (99.997 - 100.000) m × 1000 = -3.00 mm.
    EXPECT_EQ(m->item(2, 2)->text(), "-3.00");
    EXPECT_EQ(m->item(2, 3)->text(), "--");
    EXPECT_TRUE(m->item(2, 0)->isCheckable());
    // The extreme is kept in metres, unlike the table's millimetres: А rises by 100.002 - 100.000.
    EXPECT_NEAR(form.maxValue, 0.002, 1e-9);

    // The current cycle before the base cycle lists the same range.
    child<QComboBox>(form, "BaseCyclesCombo")->setCurrentIndex(2);
    // The base is now cycle 3 and the current one cycle 1; three cycles and the distance row make
    // four rows.
    child<QComboBox>(form, "CurrentCyclesCombo")->setCurrentIndex(0);
    EXPECT_EQ(form.listedCycles(), (QList<int>{1, 2, 3}));
    EXPECT_EQ(m->rowCount(), 4);
}

TEST_F(Diagram, WorkedExampleDrawsAtTheScales)
{
    DeformationLinesForm form;
    form.setProfileLine(line.get());
    // With this origin a mark at distance d and settlement s mm is expected at x = 100 + d, y =
    // 200 + (2 - s) × 10. Settlement therefore runs up the sheet: -3 mm lies at 250, zero at 220
    // and the greatest rise, +2 mm, at the origin's own height.
    form.setOrigin(NcGePoint3d(100, 200, 0));
    EXPECT_EQ(child<QLabel>(form, "XOrigib")->text(), "100.00");
    // Narrows the listed cycles to the ticked rows. It comes before drawDiagram, which draws
    // nothing when that list is empty.
    form.acceptSelection();
    const NcDbObjectIdArray ids = form.drawDiagram();
    ASSERT_FALSE(ids.isEmpty());
    const QString d = dump();
    EXPECT_TRUE(d.contains("TEXT layer=0 color=14 \"-3.0\" at=(115,250,0) h=2 rot=0 hmode=1 vmode=2")) << d.toStdString();
    // Mark names stand 2 below the origin, turned by 90° (1.5708) and right-aligned, so a long
    // name grows away from the diagram.
    EXPECT_TRUE(d.contains("TEXT layer=0 color=256 \"Б\" at=(115,198,0) h=2 rot=1.5708 hmode=2 vmode=2")) << d.toStdString();
    EXPECT_TRUE(d.contains("LINE layer=0 color=256 (100,220,0)-(130,220,0)")) << d.toStdString();
    EXPECT_TRUE(d.contains("TEXT layer=0 color=256 \"0.0\" at=(134,220,0)")) << d.toStdString();
    // Cycle 2 has no value at В: its curve splits into two runs, the second of one point gets no line.
    EXPECT_EQ(d.count("LWPOLYLINE layer=0 color=14"), 1);
    // The base cycle compared with itself is zero at each mark, so its curve is level at 220. It
    // has a reading at В, hence four vertices and no gap.
    EXPECT_TRUE(d.contains("LWPOLYLINE layer=0 color=12 closed=0 elev=0 (100,220) (115,220) (120,220) (130,220)")) << d.toStdString();
    EXPECT_TRUE(d.contains("\" Цикл 1\"")) << d.toStdString();
    EXPECT_TRUE(d.contains("\" Цикл 2\"")) << d.toStdString();
    EXPECT_TRUE(d.contains("GROUP VELKA_DEF_s44we8z: ")) << d.toStdString();

    // Turning to a UCS of 90°: every entity turns about the origin; an id that cannot be opened is skipped.
    ncedSetCurrentUCS(NcGeMatrix3d::rotation(M_PI / 2, NcGeVector3d::kZAxis));
    NcDbObjectIdArray withGone = ids;
    withGone.append(NcDbObjectId());
    rotateEntitiesToUcs(withGone, form.origin);
    // About (100, 200) the end (100, 220) has the offset (0, 20), which a 90° turn makes (-20, 0);
    // the end (130, 220) goes from (30, 20) to (-20, 30).
    EXPECT_TRUE(dump().contains("LINE layer=0 color=256 (80,200,0)-(80,230,0)")) << dump().toStdString();
    // The UCS is set by a global call, so it is put back or later tests would draw turned.
    ncedSetCurrentUCS(NcGeMatrix3d());
}

// A label is the exact settlement with every place it holds: 0.04 mm is no
// "-0.0", 3.1 mm of readings to 0.1 mm stays "-3.1".
TEST_F(Diagram, LabelsShowTheSettlementAsMeasured)
{
    // In the current cycle Б now gives 99.99996 - 100 = -0.04 mm and Г 99.9969 - 100 = -3.1 mm.
    fixture->db.exec("update dm_meas set meas = 99.99996 where element_id = 22 and cycle_id = 2;"
                     "update dm_meas set meas = 99.9969 where element_id = 24 and cycle_id = 2");
    DeformationLinesForm form;
    form.setProfileLine(line.get());
    form.setOrigin(NcGePoint3d(100, 200, 0));
    EXPECT_EQ(form.model()->item(2, 2)->text(), "-0.04");
    form.acceptSelection();
    ASSERT_FALSE(form.drawDiagram().isEmpty());
    const QString d = dump();
    EXPECT_TRUE(d.contains("color=14 \"-0.04\"")) << d.toStdString();
    EXPECT_TRUE(d.contains("color=14 \"-3.1\"")) << d.toStdString();
    // The closing quote is part of the pattern, so the correct "-0.04" does not match it.
    EXPECT_FALSE(d.contains("\"-0.0\"")) << d.toStdString();
}

TEST_F(Diagram, ColoursPerCycleAndNothingWithoutACheckedCycle)
{
    fixture->ctx.CurrentCycleID = 3;
    DeformationLinesForm form;
    form.setProfileLine(line.get());
    form.acceptSelection();
    form.drawDiagram();
    const QString d = dump();
    // Each cycle's curve takes a colour 2 further on: 12 for cycle 1, 14 for cycle 2, 16 for cycle
    // 3.
    for (int colour : {12, 14, 16})
        EXPECT_TRUE(d.contains(QStringLiteral("LWPOLYLINE layer=0 color=%1").arg(colour))) << colour;

    DeformationLinesForm none;
    none.setProfileLine(line.get());
    // Starts at 1 because row 0 is the distance row and stands for no cycle.
    for (int r = 1; r < none.model()->rowCount(); ++r)
        none.model()->item(r, 0)->setCheckState(Qt::Unchecked);
    none.acceptSelection();
    EXPECT_TRUE(none.listedCycles().isEmpty());
    EXPECT_TRUE(none.drawDiagram().isEmpty());
}

TEST_F(Diagram, ACycleTheUserUntickedStaysUntickedWhenTheTableIsRefilled)
{
    fixture->ctx.CurrentCycleID = 3;
    DeformationLinesForm form;
    form.setProfileLine(line.get());
    form.model()->item(2, 0)->setCheckState(Qt::Unchecked);  // cycle 2
    // A wider corridor collects the marks again.
    child<QAbstractButton>(form, "MatcTolerance")->click();
    EXPECT_EQ(form.model()->item(2, 0)->checkState(), Qt::Unchecked);
    EXPECT_EQ(form.model()->item(3, 0)->checkState(), Qt::Checked);
    form.acceptSelection();
    // The unticked cycle drops out of the middle of the range; its neighbours stay.
    EXPECT_EQ(form.listedCycles(), (QList<int>{1, 3}));
}

TEST_F(Diagram, StoredProfileIsTheDefaultSource)
{
    DeformationProfileClass stored;
    stored.position_id = 1000;
    stored.name = "Сохранённый";
    for (int id : {21, 22}) {
        DeformationProfilePoint p;
        p.element_id = id;
        p.x = id == 21 ? 0 : 15;
        p.y = 100;
        p.param = id - 21;
        p.dist = p.x;
        stored.points.append(p);
    }
    // Stored before the form is created, so that the form finds the profile in the database when
    // it fills its list.
    ASSERT_TRUE(stored.insert());
    DeformationLinesForm form;
    form.useStoredProfile(true);
    EXPECT_EQ(child<QComboBox>(form, "PositionProfileCombo")->currentText(), "Сохранённый");
    EXPECT_EQ(child<QLabel>(form, "ProfVertexCount")->text(), "2");
    EXPECT_EQ(child<QLabel>(form, "ProfLength")->text(), "15.00");
    EXPECT_EQ(form.model()->item(2, 2)->text(), "-3.00");
}

TEST_F(Diagram, StoredClosedProfileRunsOnPastItsLastMark)
{
    // As the settlement profile stores a closed line: А, Б, Г and А again,
    // the closing copy at the first mark's distance.
    DeformationProfileClass stored;
    stored.position_id = 1000;
    stored.name = "Замкнутый";
    // Б is half way along the first segment (0.5), Г at its end (1) and the closing А one segment
    // later (2). That copy repeats x = 0, so its stored distance does not tell the length of the
    // way back.
    const struct { int id; double x, param; } marks[] = {{21, 0, 0}, {22, 15, 0.5}, {24, 30, 1}, {21, 0, 2}};
    for (const auto& m : marks) {
        DeformationProfilePoint p;
        p.element_id = m.id;
        p.x = m.x;
        p.y = 100;
        p.param = m.param;
        p.dist = m.x;
        stored.points.append(p);
    }
    ASSERT_TRUE(stored.insert());
    DeformationLinesForm form;
    form.useStoredProfile(true);
    form.setOrigin(NcGePoint3d(100, 200, 0));
    // The way back from Г (30) to А is 30 more along the line.
    EXPECT_EQ(form.model()->item(0, 4)->text(), "60.00");
    EXPECT_EQ(child<QLabel>(form, "ProfLength")->text(), "60.00");
    form.acceptSelection();
    ASSERT_FALSE(form.drawDiagram().isEmpty());
    const QString d = dump();
    EXPECT_TRUE(d.contains("LINE layer=0 color=256 (100,220,0)-(160,220,0)")) << d.toStdString();
    // В is not in this profile, so cycle 2 has no gap and forms one run: +2 mm at 200, -3 mm at
    // 250, -1 mm at 230, and А again at x = 160.
    EXPECT_TRUE(d.contains("LWPOLYLINE layer=0 color=14 closed=0 elev=0 (100,200) (115,250) (130,230) (160,200)"))
        << d.toStdString();
}

} // namespace

// A picked line that takes fewer than two marks with settlements says how many it took: the
// command prints that instead of drawing.
TEST(DiagramShortage, ALineWithTooFewMarksSaysHowManyItTook)
{
    VELKA_REQUIRE_DB();
    DeformationFixture fixture;
    fixture.ctx.BaseCycleID = 1;
    fixture.ctx.CurrentCycleID = 2;
    // The fixture's marks stand at x = 0, 10, 20 and 30 on y = 0. The line at y = 50 meets none,
    // the one ending at x = 5 takes М.1 alone, and the full one takes all four; М.4 has no reading
    // in cycle 2, but the other three are enough for an empty text.
    const struct {
        double y, x1;
        QString shortage;
    } cases[] = {
        {50, 30, "Профиль не построен: на линии профиля (ближе 0.00015 м к ней) марок 0, из них с осадками 0; профиль "
                 "строится между марками, нужны хотя бы две марки с осадками в разных местах линии"},
        {0, 5, "Профиль не построен: на линии профиля (ближе 0.00015 м к ней) марок 1, из них с осадками 1; профиль "
               "строится между марками, нужны хотя бы две марки с осадками в разных местах линии"},
        {0, 30, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "y " << c.y << ", to x " << c.x1);
        NcDbPolyline picked;
        picked.addVertexAt(0, NcGePoint2d(0, c.y));
        picked.addVertexAt(1, NcGePoint2d(c.x1, c.y));
        DeformationLinesForm form;
        // The line is accepted even when it has too few marks; the shortage is reported
        // separately. picked is declared before form and so outlives it.
        ASSERT_TRUE(form.setProfileLine(&picked));
        EXPECT_EQ(form.marksShortage(), c.shortage);
    }
}
