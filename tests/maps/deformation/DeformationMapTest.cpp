// The deformation map form: marks, values, states, boundaries, degenerate marks, exports;
// the point-in-polygon test and the value labels.

#include "DeformationFixture.h"
#include "DialogAnswers.h"
#include "contours/LabelLayout.h"
#include "contours/TinSurface.h"
#include "maps/MapBoundary.h"
#include "core/PointInPolygon.h"
#include "maps/deformation/DeformationMapForm.h"
#include "maps/deformation/MarkTableModel.h"
#include "nrxdbgate/NrxDbGate.h"
#include "support/HostDocument.h"
#include "support/HostTranscript.h"
#include "nrxhostgate/hostfiledialogs.h"

#include <QAbstractButton>
#include <QBrush>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QTableView>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>

namespace {

// Looks up a widget by type and object name; a miss fails the test without stopping it and hands
// back null.
template <typename T>
T* child(QObject& parent, const char* name)
{
    T* found = parent.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

NcGePoint3dArray polygon(std::initializer_list<NcGePoint3d> points)
{
    NcGePoint3dArray a;
    for (const NcGePoint3d& p : points)
        a.append(p);
    return a;
}

// Reads one column in model order. The tests use it to find a mark's row by name, because the
// database returns the marks in no set order; indexOf on the result gives -1 for an absent mark.
QStringList column(const QAbstractItemModel* m, int c)
{
    QStringList texts;
    for (int r = 0; r < m->rowCount(); ++r)
        texts << m->index(r, c).data().toString();
    return texts;
}

QString text(const QAbstractItemModel* m, int row, int column)
{
    return m->index(row, column).data().toString();
}

QString header(const QAbstractItemModel* m, int column)
{
    return m->headerData(column, Qt::Horizontal).toString();
}

// The tick is held under the check-state role of the use column, not in the cell's text.
Qt::CheckState useOf(const MarkTableModel* points, int row)
{
    return Qt::CheckState(points->index(row, MarkTableModel::UseColumn).data(Qt::CheckStateRole).toInt());
}

// The user's tick or untick of the row's box.
void setUse(MarkTableModel* points, int row, Qt::CheckState state)
{
    points->setData(points->index(row, MarkTableModel::UseColumn), state, Qt::CheckStateRole);
}

TEST(PointInPolygon, VerticesEdgesAndRepeatedVertices)
{
    // The repeated corner (10, 0) makes an edge of zero length and one corner has z = 5; neither
    // may change the answer. The tolerance is a true distance, also at corners: (10.0001, 10.0001)
    // is 0.000141 from the corner and counts as on it, while (10.00011, 10.00011) is 0.000156 away
    // and does not.
    const NcGePoint3dArray square = polygon({{0, 0, 0}, {10, 0, 0}, {10, 0, 0}, {10, 10, 5}, {0, 10, 0}});
    const struct { NcGePoint3d p; bool inside; } cases[] = {
        {{5, 5, 0}, true},      {{0, 0, 0}, true},        {{10, 10, 0}, true}, {{5, 0, 0}, true},
        {{0, 5, 0}, true},      {{-1, -1, 0}, false}, {{15, 5, 0}, false},
        {{5, 11, 0}, false},    {{9.9999999, 10, 0}, true},
        // Outside within the stored precision (0.15 mm) of an edge or a corner: on the outline.
        {{10.0000001, 5, 0}, true}, {{10.00014, 5, 0}, true}, {{5, -0.00014, 0}, true},
        {{10.0001, 10.0001, 0}, true}, {{-0.0001, 10.0001, 0}, true},
        // Farther out: outside.
        {{10.00016, 5, 0}, false}, {{5, -0.00016, 0}, false}, {{10.00011, 10.00011, 0}, false},
        // The ray (1, 1) through the corner (10, 10): the centre and the diagonal are inside.
        {{2, 2, 0}, true},      {{-2, -2, 0}, false},
    };
    const PolygonSelection selection(square);
    for (const auto& c : cases) {
        // The plain function and the prepared selection are held to the same table, so they cannot
        // drift apart.
        EXPECT_EQ(isPointInPolygon(c.p, square), c.inside) << c.p.x << "," << c.p.y;
        EXPECT_EQ(selection.contains(c.p.x, c.p.y), c.inside) << c.p.x << "," << c.p.y;
    }
    // An empty outline contains nothing. This differs from a boundary that was not loaded, which
    // takes every mark.
    EXPECT_FALSE(isPointInPolygon({0, 0, 0}, NcGePoint3dArray()));
    EXPECT_FALSE(PolygonSelection(NcGePoint3dArray()).contains(0, 0));
}

// Every door that decides whether a mark lies in a map's outline gives the same answer: a mark on a
// wall of a 48 × 30 m building turned 17°, up to the stored precision (0.15 mm) outside it, belongs to
// the map; one farther out does not, and the selection of the map's marks names it with its distance.
TEST(PointInPolygon, EveryDoorTakesAMarkWithinTheStoredPrecisionOfTheWall)
{
    const double turn = 17 * M_PI / 180, c = std::cos(turn), s = std::sin(turn);
    // Turns building coordinates (u along the long wall, v across) by 17° and moves them to (1000,
    // 2000), so no wall is parallel to an axis and the coordinates carry rounding as real ones do.
    auto at = [&](double u, double v) { return NcGePoint3d(1000 + u * c - v * s, 2000 + u * s + v * c, 0); };
    MapBoundary boundary;
    boundary.points = polygon({at(0, 0), at(48, 0), at(48, 30), at(0, 30)});
    boundary.loaded = true;
    const PolygonSelection selection(boundary.points);
    OutlineMarkSelection marks(boundary);
    // Offsets outward from the middle of the long lower wall (v < 0 is outside), of the right-hand
    // wall and of a corner (along its diagonal).
    const struct {
        // u, v is the starting point on the outline and du, dv a unit vector pointing outwards, so
        // an offset multiplied by it is the real distance in metres. At the corner both parts are
        // √½ for that reason.
        const char* place;
        double u, v, du, dv;
    } walls[] = {{"long wall", 24, 0, 0, -1}, {"short wall", 48, 15, 1, 0}, {"corner", 48, 30, M_SQRT1_2, M_SQRT1_2}};
    // The values 0.000149 and 0.000151 stand a micrometre either side of the 0.00015 m limit; the
    // negative one lies inside the building.
    const struct {
        double out;
        bool inside;
    } offsets[] = {{-0.001, true}, {0, true}, {0.00005, true}, {0.000149, true}, {0.000151, false}, {0.001, false}, {1, false}};
    int expectedOutside = 0;
    for (const auto& w : walls)
        for (const auto& o : offsets) {
            const NcGePoint3d p = at(w.u + o.out * w.du, w.v + o.out * w.dv);
            SCOPED_TRACE(testing::Message() << w.place << ", " << o.out * 1000 << " mm out");
            EXPECT_EQ(o.inside, isPointInPolygon(p, boundary.points));
            EXPECT_EQ(o.inside, selection.contains(p.x, p.y));
            EXPECT_EQ(o.inside, isInsideBoundary(p, boundary.points));
            const QString name = QStringLiteral("%1 %2").arg(QString::fromLatin1(w.place)).arg(o.out * 1000);
            // take both answers and keeps a record: a refused mark is added to outside() with its
            // name and distance.
            EXPECT_EQ(o.inside, marks.take(name, p.x, p.y));
            if (!o.inside) {
                ++expectedOutside;
                // Fatal, because back() on an empty list would be invalid.
                ASSERT_FALSE(marks.outside().isEmpty());
                EXPECT_EQ(name, marks.outside().back().name);
                // The recorded distance is measured from the true outline, not from the edge of
                // the tolerance. The margin allows for rounding in coordinates of a thousand and
                // more.
                EXPECT_NEAR(o.out, marks.outside().back().distance, 1e-7);
            }
        }
    // Three places with three refused offsets each make nine. Equal counts also show that no
    // accepted mark slipped into the list.
    EXPECT_EQ(expectedOutside, marks.outside().size());
    // The command's words: the count, then the names nearest first with how far out each lies.
    OutlineMarkSelection three(boundary);
    // Given in the order М3, М1, М2 so that the sorting by distance shows in the note.
    for (const auto& [name, out] : {std::pair{"М3", 2.5}, std::pair{"М1", 0.00016}, std::pair{"М2", 0.003}}) {
        // Negative v leads out through the long lower wall, at its middle.
        const NcGePoint3d p = at(24, -out);
        EXPECT_FALSE(three.take(QString::fromUtf8(name), p.x, p.y));
    }
    // Short distances are written in millimetres with one decimal (0.16 mm becomes 0.2) and the
    // 2.5 m one in metres with two.
    EXPECT_EQ(QStringLiteral("Марок вне границы карты (на карту не нанесены): 3 — М1 (0.2 мм), М2 (3.0 мм), М3 (2.50 м)"),
              outsideOutlineNote(three.outside(), QStringLiteral("Марок")));
    // The last argument limits the names listed, not the count: still 3 marks, one name, then an
    // ellipsis.
    EXPECT_EQ(QStringLiteral("Марок вне границы карты (на карту не нанесены): 3 — М1 (0.2 мм), …"),
              outsideOutlineNote(three.outside(), QStringLiteral("Марок"), 1));
    EXPECT_TRUE(outsideOutlineNote({}, QStringLiteral("Марок")).isEmpty());
    // Without a loaded boundary every mark is taken.
    OutlineMarkSelection unbounded{MapBoundary()};
    // A default MapBoundary has not been loaded, so even a point a thousand kilometres off is
    // accepted.
    EXPECT_TRUE(unbounded.take(QStringLiteral("far"), 1e6, 1e6));
}

// The selection of many marks by one outline, indexed once, takes the marks the plain test takes:
// outlines of 4 to 20,000 vertices, drawn either way, turned, with marks on their edges and corners.
TEST(PointInPolygon, TheIndexedSelectionTakesTheSameMarks)
{
    // A star of 10 points (concave, every edge slanted) with its edges split into that many pieces.
    auto star = [](int perEdge, bool reversed, double turn) {
        NcGePoint3dArray corners;
        for (int k = 0; k < 20; ++k) {
            // Corners follow every 18° with radii 100 and 45 in turn, which gives ten tips and ten
            // notches.
            const double a = turn + k * M_PI / 10, r = k % 2 == 0 ? 100 : 45;
            corners.append(NcGePoint3d(r * std::cos(a), r * std::sin(a), 0));
        }
        NcGePoint3dArray outline;
        for (int k = 0; k < 20; ++k) {
            const NcGePoint3d a = corners[k], b = corners[(k + 1) % 20];
            // An edge contributes its start but not its end, which the next edge adds, so no
            // vertex is repeated. The outline has 20 × perEdge vertices.
            for (int i = 0; i < perEdge; ++i)
                outline.append(a + (b - a) * (double(i) / perEdge));
        }
        if (reversed)
            outline.reverse();
        return outline;
    };
    // These give 20, 20, 400, 4,000 and 20,000 vertices. The turns move the edges off special
    // directions, and the reversed ones run clockwise.
    const struct {
        int perEdge;
        bool reversed;
        double turn;
    } cases[] = {{1, false, 0}, {1, true, 0.3}, {20, false, 0.52}, {200, true, 0}, {1000, false, 0.1}};
    // A fixed seed and a generator of its own give the same marks on each run and platform, so a
    // failure can be repeated.
    std::uint32_t state = 9;
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        // Dropping the low 8 bits leaves 24, and dividing by 2^24 gives a value from 0 up to but
        // not including 1.
        return double(state >> 8) / double(1u << 24);
    };
    for (const auto& c : cases) {
        const NcGePoint3dArray outline = star(c.perEdge, c.reversed, c.turn);
        SCOPED_TRACE(testing::Message() << outline.length() << " vertices");
        const PolygonSelection selection(outline);
        NcGePoint3dArray marks;
        for (int i = 0; i < 3000; ++i)
            marks.append(NcGePoint3d(-110 + 220 * next(), -110 + 220 * next(), 0));
        // The outline's own vertices and the middles of its first edges.
        for (int k = 0; k < outline.length(); k += std::max(1, outline.length() / 200)) {
            // Points exactly on the outline are where two methods would most easily disagree. The
            // step thins them out, to every 100th vertex of 20,000, and the modulo joins the last
            // vertex to the first.
            marks.append(outline[k]);
            marks.append(outline[k] + (outline[(k + 1) % outline.length()] - outline[k]) * 0.5);
        }
        int inside = 0, differ = 0;
        for (const NcGePoint3d& m : marks) {
            const bool plain = isPointInPolygon(m, outline);
            inside += plain;
            // The counter goes up just on a disagreement, because && stops before it otherwise.
            // The first five are printed and the rest merely counted, which keeps a broken index
            // from flooding the log.
            if (selection.contains(m.x, m.y) != plain && ++differ <= 5)
                ADD_FAILURE() << "at " << m.x << ", " << m.y << " the plain test says " << plain;
        }
        // Guards against agreement on nothing. The star covers about 13,900 of the square's 48,400
        // units of area, so some 860 of the 3,000 scattered marks should fall inside.
        EXPECT_GT(inside, 700);
        EXPECT_EQ(0, differ);
    }
}

// Outwards means the lower bound goes towards minus infinity and the upper towards plus infinity,
// whatever the sign: -1.005 gives -1.01 and -1.00. A value that already has two decimals is its
// own bound on both sides, so the box does not grow without need.
TEST(MapBoundaryBox, BoundsAreRoundedOutwards)
{
    const struct
    {
        double value;
        const char* lower;
        const char* upper;
    } cases[] = {
        {1.005, "1.00", "1.01"},
        {1.01, "1.01", "1.01"},
        {-1.005, "-1.01", "-1.00"},
        {2.0, "2.00", "2.00"},
        {123456.789, "123456.78", "123456.79"},
        {0.001, "0.00", "0.01"},
    };
    for (const auto& c : cases) {
        const QString lower = lowerBoundText(c.value);
        const QString upper = upperBoundText(c.value);
        EXPECT_EQ(lower, c.lower) << c.value;
        EXPECT_EQ(upper, c.upper) << c.value;
        // Checked on the number read back from the text, since a bound that parses to the wrong
        // side of the value would cut off a mark lying on it.
        EXPECT_LE(lower.toDouble(), c.value);
        EXPECT_GE(upper.toDouble(), c.value);
    }
}

TEST(MapBoundaryBox, BoundsOfFarCoordinatesStillEnd)
{
    // A stray vertex far from the origin, where one cent is below the spacing
    // of the doubles, must still give outward bounds (and not spin forever).
    for (double value : {1000000000000000.2, -1000000000000000.2, 123456789012345.67, -123456789012345.67}) {
        // Near 10^15 neighbouring doubles are 0.125 apart, so adding or subtracting 0.01 gives the
        // same number again and a correction made in such steps would make no progress.
        EXPECT_LE(lowerBoundText(value).toDouble(), value) << value;
        EXPECT_GE(upperBoundText(value).toDouble(), value) << value;
    }
}

// Gives each test a project with cycles 1 and 2 chosen, no state filter and an empty drawing with
// the layer MAP. The context is shared by the whole program, so its settings are made anew in
// SetUp rather than taken for granted.
class MapForm : public ::testing::Test {
protected:
    void SetUp() override
    {
        VELKA_REQUIRE_DB();
        fixture.reset(new DeformationFixture);
        fixture->ctx.BaseCycleID = 1;
        fixture->ctx.CurrentCycleID = 2;
        fixture->ctx.StateFilter.clear();
        drawing.reset(new HostDocument);
        db = drawing->db;
        drawing->addLayer(L"MAP");
    }
    void TearDown() override
    {
        // TearDown also runs when SetUp ended early at the database check, and then there is no
        // fixture. Clearing the filter keeps it from narrowing the queries of later tests.
        if (fixture)
            fixture->ctx.StateFilter.clear();
        drawing.reset();
    }
    QString dump() const { return drawing->dump(); }

    std::unique_ptr<DeformationFixture> fixture;
    std::unique_ptr<HostDocument> drawing;
    // Points into drawing and is valid as long as that is.
    NcDbDatabase* db = nullptr;
};

TEST_F(MapForm, ValuesInBothTablesAndTheLabelTexts)
{
    // М.2 gives 101.2431 - 101.2500 = -6.9 mm. М.4 gets a row for cycle 2 whose value is NULL,
    // which differs from the fixture's plain absence of a row.
    fixture->db.exec("update dm_meas set meas = 101.2500 where element_id = 2 and cycle_id = 1;"
                     "update dm_meas set meas = 101.2431 where element_id = 2 and cycle_id = 2;"
                     "insert into dm_meas (element_id, cycle_id, meas) values (4, 2, null)");
    DeformationMapForm form;
    EXPECT_EQ(form.windowTitle(), "Построение карты деформаций");
    MarkTableModel* meas = form.measModel();
    ASSERT_EQ(meas->rowCount(), 4);
    EXPECT_EQ(header(meas, 3), "Цикл 1 (м)");
    // In this table column 3 is the base elevation, column 4 the current one and column 5 the
    // settlement in millimetres.
    const int row = column(meas, 0).indexOf("М.2");
    EXPECT_EQ(text(meas, row, 3), "101.2500");
    EXPECT_EQ(text(meas, row, 5), "-6.9000");
    // A NULL elevation is missing, not 0.
    const int missing = column(meas, 0).indexOf("М.4");
    EXPECT_EQ(text(meas, missing, 3), "100.0000");
    EXPECT_EQ(text(meas, missing, 4), "--");
    EXPECT_EQ(text(meas, missing, 5), "--");
    MarkTableModel* points = form.pointModel();
    // The point table takes the marks that have a settlement, so М.4 is missing here although the
    // measurement table lists it.
    ASSERT_EQ(points->rowCount(), 3);
    EXPECT_FALSE(column(points, 0).contains("М.4"));
    EXPECT_EQ(text(points, column(points, 0).indexOf("М.2"), 4), "-6.9000");
    QStringList lower, upper;
    // Fills both lists in step with the returned points: the base elevation goes below a mark and
    // the settlement above it.
    const NcGePoint3dArray labelled = form.labelPoints(lower, upper);
    ASSERT_EQ(labelled.length(), 3);
    EXPECT_TRUE(lower.contains("101.2500"));
    EXPECT_TRUE(upper.contains("-6.90"));

    // The prediction replaces the current cycle.
    child<QAbstractButton>(form, "UsePredictionCheck")->click();
    EXPECT_TRUE(header(meas, 4).startsWith("Прогноз \n "));
    // The prediction has a value for М.4 as well, so all four marks now have a settlement.
    EXPECT_EQ(form.pointModel()->rowCount(), 4);
}

// Elevations show every place measured, in both tables and the labels; a
// settlement is the exact difference of its readings, rounded never on a
// double and never "-0.00".
TEST_F(MapForm, ElevationsAndSettlementsShowEveryPlaceMeasured)
{
    // М.2 gives 101.24999 - 101.25005 = -0.06 mm and М.1 gives 100 - 100.000004 = -0.004 mm.
    // Elevations rounded to four places first would lose both.
    fixture->db.exec("update dm_meas set meas = 101.25005 where element_id = 2 and cycle_id = 1;"
                     "update dm_meas set meas = 101.24999 where element_id = 2 and cycle_id = 2;"
                     "update dm_meas set meas = 100.000004 where element_id = 1 and cycle_id = 1;"
                     "update dm_meas set meas = 100 where element_id = 1 and cycle_id = 2");
    DeformationMapForm form;
    MarkTableModel* meas = form.measModel();
    const int row = column(meas, 0).indexOf("М.2");
    EXPECT_EQ(text(meas, row, 3), "101.25005");
    EXPECT_EQ(text(meas, row, 4), "101.24999");
    // The table pads settlements to four decimals, while the labels below use two and go further
    // when the value needs it: -0.06 but -0.004.
    EXPECT_EQ(text(meas, row, 5), "-0.0600");
    const int tiny = column(meas, 0).indexOf("М.1");
    EXPECT_EQ(text(meas, tiny, 3), "100.000004");
    EXPECT_EQ(text(meas, tiny, 5), "-0.0040");
    MarkTableModel* points = form.pointModel();
    const int point = column(points, 0).indexOf("М.2");
    EXPECT_EQ(text(points, point, 3), "101.25005");
    EXPECT_EQ(text(points, point, 4), "-0.0600");
    QStringList lower, upper;
    form.labelPoints(lower, upper);
    EXPECT_TRUE(lower.contains("101.25005")) << lower.join(' ').toStdString();
    EXPECT_TRUE(upper.contains("-0.06")) << upper.join(' ').toStdString();
    EXPECT_TRUE(upper.contains("-0.004")) << upper.join(' ').toStdString();
    // contains on a string list compares whole entries, so "-0.004" does not count as "-0.00".
    EXPECT_FALSE(upper.contains("-0.00"));
}

TEST_F(MapForm, WithoutProjectCyclesTheEarliestIsComparedWithTheLatest)
{
    fixture->db.exec("update dm_meas set meas = 101.2500 where element_id = 2 and cycle_id = 1;"
                     "update dm_meas set meas = 101.2431 where element_id = 2 and cycle_id = 3;");
    // -1 stands for a cycle the project has not chosen; the form then picks its own pair.
    fixture->ctx.BaseCycleID = -1;
    fixture->ctx.CurrentCycleID = -1;
    DeformationMapForm form;
    EXPECT_EQ(child<QComboBox>(form, "BaseCyclesCombo")->currentData().toInt(), 1);
    // The latest cycle is 3, which is why the lowered reading of М.2 was put there and not in
    // cycle 2.
    EXPECT_EQ(child<QComboBox>(form, "CurrentCycleCombo")->currentData().toInt(), 3);
    MarkTableModel* meas = form.measModel();
    const int row = column(meas, 0).indexOf("М.2");
    ASSERT_GE(row, 0);
    EXPECT_EQ(text(meas, row, 5), "-6.9000");
}

TEST_F(MapForm, StateFilterNarrowsTheQuery)
{
    fixture->db.exec("insert into states (state_id, note) values ('lost', 'Утрачен');"
                     "update dm_elements set state_id = 'lost' where element_id = 3");
    // The context holds the states in memory, so the new one has to be loaded before a form is
    // created.
    EXPECT_TRUE(fixture->ctx.loadStates());
    {
        DeformationMapForm form;
        // An empty filter adds no condition at all and leaves all four marks, rather than matching
        // none.
        EXPECT_EQ(form.stateCondition(), "");
        EXPECT_EQ(child<QLabel>(form, "SelectedStatesLb")->text(), "");
        EXPECT_EQ(form.measModel()->rowCount(), 4);
    }
    fixture->ctx.StateFilter = {{"exist", "Существующий"}, {"lost", "Утрачен"}};
    {
        DeformationMapForm form;
        // The parentheses keep the or-terms together when the text is appended to a longer
        // condition with and.
        EXPECT_EQ(form.stateCondition(), " and ( state_id='exist'  or  state_id='lost' ) ");
        EXPECT_EQ(child<QLabel>(form, "SelectedStatesLb")->text(), "Все");
    }
    fixture->ctx.StateFilter = {{"lost", "Утрачен"}};
    {
        DeformationMapForm form;
        // Each form reads the filter afresh, so a new one is created after every change.
        EXPECT_EQ(column(form.measModel(), 0), QStringList{"М.3"});
        EXPECT_EQ(child<QLabel>(form, "SelectedStatesLb")->text(), "Утрачен");
    }
    // A state id from the project file that is no plain id only narrows the query to nothing.
    fixture->ctx.StateFilter = {{"x' or '1'='1", "?"}};
    DeformationMapForm form;
    // Zero rows and not four: the quotes and the or inside the id do not act as part of the
    // condition.
    EXPECT_EQ(form.measModel()->rowCount(), 0);
}

TEST_F(MapForm, MarksTheStateFilterKeepsOffTheMapAreNamed)
{
    // М.3 is damaged and moved 30 mm; М.4, damaged too, has no current elevation and would not show anyway.
    fixture->db.exec("insert into states (state_id, note) values ('damaged', 'Повреждён');"
                     "update dm_elements set state_id = 'damaged' where element_id in (3, 4)");
    // Needed for the context to know the state inserted just above.
    EXPECT_TRUE(fixture->ctx.loadStates());
    fixture->ctx.StateFilter = {{"exist", "Существующий"}};
    {
        DeformationMapForm form;
        EXPECT_EQ(column(form.measModel(), 0), (QStringList{"М.1", "М.2"}));
        // Two marks are filtered out but one is counted: the note covers marks that would have had
        // a settlement to show, and М.4 has none in cycle 2.
        EXPECT_EQ(form.stateFilterNote(),
                  QStringLiteral("Карта построена без 1 марки, не прошедшей фильтр состояний (Существующий): М.3"));
    }
    fixture->ctx.StateFilter = {{"exist", "Существующий"}, {"damaged", "Повреждён"}};
    DeformationMapForm form;
    // With both states let through nothing is held back, so the note is empty.
    EXPECT_EQ(form.stateFilterNote(), "");
}

TEST_F(MapForm, DegenerateMarksDependOnTheOrderAndOnTheCheckedOnes)
{
    DeformationMapForm form;
    auto sample = [](int id, double x) {
        DMSample s;
        s.element_id = id;
        s.x = x;
        return s;
    };
    const QList<DMSample> abc{sample(1, 0), sample(2, 0.08), sample(3, 0.16)};
    // Marks closer than 0.1 are paired in list order, and a mark already paired is not used again.
    // 1 and 2 are 0.08 apart and are marked; 3 is as near to 2, but 2 is taken and 1 is 0.16 away,
    // so 3 stays. Reversed, 3 takes 2 and 1 is left.
    EXPECT_EQ(form.findDegeneratePoints(abc), (QList<int>{1, 2}));
    const QList<DMSample> cba{abc[2], abc[1], abc[0]};
    EXPECT_EQ(form.findDegeneratePoints(cba), (QList<int>{3, 2}));
    // The search by cells gives what the pairwise scan in list order gives.
    auto pairwise = [](const QList<DMSample>& list) {
        // The reference for the faster search: it checks each pair once and skips those with a
        // marked member. The marks are listed in the order they were found, and the comparison
        // below includes that order.
        QList<int> marked;
        for (int i = 0; i < list.size(); ++i)
            for (int j = i + 1; j < list.size(); ++j)
                if (!marked.contains(list[i].element_id) && !marked.contains(list[j].element_id) &&
                    std::hypot(list[j].x - list[i].x, list[j].y - list[i].y) < 0.1)
                    marked << list[i].element_id << list[j].element_id;
        return marked;
    };
    // 150 marks in a square of 1.5 m give many pairs under 0.1 m. The seed is the round number, so
    // a failure names the case to repeat.
    for (int seed = 1; seed <= 20; ++seed) {
        QList<DMSample> scattered;
        unsigned state = unsigned(seed);
        for (int k = 0; k < 150; ++k) {
            state = state * 1103515245u + 12345u;
            DMSample s = sample(k, (state >> 8) % 1000 / 1000.0 * 1.5);
            state = state * 1103515245u + 12345u;
            // Shifts y to about -0.7 to 0.8, so the marks lie on both sides of zero, where a
            // division into cells by truncation would merge two cells.
            s.y = (state >> 8) % 1000 / 1000.0 * 1.5 - 0.7;
            scattered << s;
        }
        EXPECT_EQ(form.findDegeneratePoints(scattered), pairwise(scattered)) << seed;
    }

    // М.3 moves from x = 20 to 10.05, which is 0.05 from М.2 and within the limit of 0.1.
    fixture->db.exec("update dm_elements set x = 10.05 where element_id = 3");
    // The form keeps what it read when created, so the changed coordinate has to be loaded.
    form.loadSamples();
    MarkTableModel* points = form.pointModel();
    const int m2 = column(points, 0).indexOf("М.2");
    const int m3 = column(points, 0).indexOf("М.3");
    EXPECT_EQ(points->index(m2, 0).data(Qt::ForegroundRole).value<QBrush>().color(), QColor(255, 0, 0));
    EXPECT_EQ(form.degenerateIds().size(), 2);

    // "Возврат" keeps the form open, "Закрыть" rejects it.
    form.show();
    {
        // Set up before the click, because the message box is modal and the click does not return
        // until it is answered.
        MessageBoxAnswer back(QMessageBox::Discard);
        child<QAbstractButton>(form, "OkBtn")->click();
        // Fatal, since the next lines read the first recorded text.
        ASSERT_EQ(back.texts.size(), 1);
        EXPECT_TRUE(back.texts[0].startsWith("Внимание|Набор данных содержит вырожденные точки")) << back.texts[0].toStdString();
        EXPECT_TRUE(back.texts[0].contains("результатам.\nОтключите выделенные точки для корректной работы.\n"))
            << back.texts[0].toStdString();
    }
    EXPECT_TRUE(form.isVisible());

    // Unchecking one mark of the pair: the checked marks are no longer degenerate.
    setUse(points, m3, Qt::Unchecked);
    // Lets events queued by the tick run before the form's state is read.
    QApplication::processEvents();
    EXPECT_TRUE(form.degenerateIds().isEmpty());
    EXPECT_EQ(useOf(form.pointModel(), m3), Qt::Unchecked);
    // М.1 and М.2 remain: М.3 is unticked and М.4 has no settlement in cycle 2.
    EXPECT_EQ(form.mapPoints().length(), 2);
    child<QAbstractButton>(form, "OkBtn")->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_FALSE(form.boundaryLoaded());

    // A new form starts with М.3 ticked again, so the close pair is back and the message appears
    // once more, this time answered with Cancel.
    DeformationMapForm closing;
    closing.show();
    MessageBoxAnswer close(QMessageBox::Cancel);
    child<QAbstractButton>(closing, "OkBtn")->click();
    EXPECT_EQ(closing.result(), QDialog::Rejected);
}

TEST_F(MapForm, AMarkTheUserUntickedStaysUntickedThroughReloads)
{
    DeformationMapForm form;
    // Fetches the model and searches by name at each call, because a reload may bring the rows in
    // another order.
    auto checkOf = [&form](const char* name) {
        MarkTableModel* points = form.pointModel();
        return useOf(points, column(points, 0).indexOf(QString::fromUtf8(name)));
    };
    MarkTableModel* points = form.pointModel();
    setUse(points, column(points, 0).indexOf("М.2"), Qt::Unchecked);
    QApplication::processEvents();
    // Taken after the untick, as the number to compare with once the form is back on the same
    // cycle.
    const int checked = form.mapPoints().length();

    // Another current cycle, then the prediction and back: the mark stays out of the map.
    child<QComboBox>(form, "CurrentCycleCombo")->setCurrentIndex(2);
    // The list index is one less than the cycle number: index 2 is cycle 3, index 1 is cycle 2.
    EXPECT_EQ(checkOf("М.2"), Qt::Unchecked);
    EXPECT_EQ(checkOf("М.1"), Qt::Checked);
    // The first click turns the prediction on and the second turns it off, so the marks are
    // reloaded from both sources.
    child<QAbstractButton>(form, "UsePredictionCheck")->click();
    child<QAbstractButton>(form, "UsePredictionCheck")->click();
    child<QComboBox>(form, "CurrentCycleCombo")->setCurrentIndex(1);
    EXPECT_EQ(checkOf("М.2"), Qt::Unchecked);
    EXPECT_EQ(form.mapPoints().length(), checked);

    // Ticked again, it is back for the next reloads too.
    points = form.pointModel();
    setUse(points, column(points, 0).indexOf("М.2"), Qt::Checked);
    QApplication::processEvents();
    child<QComboBox>(form, "CurrentCycleCombo")->setCurrentIndex(2);
    child<QComboBox>(form, "CurrentCycleCombo")->setCurrentIndex(1);
    EXPECT_EQ(checkOf("М.2"), Qt::Checked);
    // One more than the count taken while М.2 was unticked.
    EXPECT_EQ(form.mapPoints().length(), checked + 1);
}

TEST_F(MapForm, BoundaryContourAndWholeDatabase)
{
    // The contour is a box from (-1, -1) to (12, 1), with dist running along it as 13, 15 and 28.
    // It holds М.1 and М.2, and also Ч.1 at (5, 0), which belongs to the other position.
    fixture->db.exec(
        "insert into dm_elements (element_id, element_name, position_id, x, y) overriding system value values (9, 'Ч.1', 1001, 5, 0);"
        "insert into dm_meas (element_id, cycle_id, meas) values (9, 1, 1), (9, 2, 1);"
        "insert into contours (contour_id, position_id, contour_name) overriding system value values (50, 1000, 'Запад');"
        "insert into contours_points (contour_id, x, y, param, dist) values (50, -1, -1, 0, 0), (50, 12, -1, 1, 13), (50, 12, 1, 2, 15), (50, -1, 1, 3, 28)");
    DeformationMapForm form;
    EXPECT_EQ(child<QComboBox>(form, "PositionContourList")->currentText(), "Запад");
    EXPECT_FALSE(child<QWidget>(form, "SelectionGroup")->isEnabled());
    form.onContourChanged();
    EXPECT_TRUE(form.boundaryLoaded());
    EXPECT_EQ(child<QLabel>(form, "BoundStatus")->text(), "Загружена");
    // Ч.1 lies inside the outline too, but the query is still limited to position 1000.
    EXPECT_EQ(column(form.measModel(), 0), (QStringList{"М.1", "М.2"}));

    child<QAbstractButton>(form, "ByDataBase")->click();
    // Taking the whole database lifts that limit while the outline stays in force: М.1, М.2 and
    // Ч.1.
    EXPECT_EQ(column(form.measModel(), 0).size(), 3);
    EXPECT_TRUE(column(form.measModel(), 0).contains("Ч.1"));

    // This box reaches from x = 15 to 35, so it replaces the first pair by М.3 and М.4.
    NcDbPolyline picked;
    for (const NcGePoint2d& v : {NcGePoint2d(15, -1), NcGePoint2d(35, -1), NcGePoint2d(35, 1), NcGePoint2d(15, 1)})
        picked.addVertexAt(picked.numVerts(), v);
    picked.setLayer(L"MAP");
    form.setBoundary(&picked);
    // Reads the marks again for the new outline, as after the next setBoundary.
    form.loadSamples();
    EXPECT_EQ(column(form.measModel(), 0), (QStringList{"М.3", "М.4"}));
    EXPECT_EQ(form.boundaryLayerName(), "MAP");

    // A boundary drawn through a mark at x = 35.004 keeps that mark: the box's two decimals round outwards.
    fixture->db.exec(
        "insert into dm_elements (element_id, element_name, position_id, x, y) overriding system value values (10, 'Угол', 1001, 35.004, 0.5);"
        "insert into dm_meas (element_id, cycle_id, meas) values (10, 1, 1), (10, 2, 1)");
    // Rounded to the nearest cent, the box would end at 35.00 and lose the mark at 35.004; rounded
    // outwards it ends at 35.01.
    NcDbPolyline throughMark;
    for (const NcGePoint2d& v : {NcGePoint2d(15, -1), NcGePoint2d(35.004, -1), NcGePoint2d(35.004, 1), NcGePoint2d(15, 1)})
        throughMark.addVertexAt(throughMark.numVerts(), v);
    form.setBoundary(&throughMark);
    form.loadSamples();
    EXPECT_EQ(column(form.measModel(), 0), (QStringList{"М.3", "М.4", "Угол"}));
}

TEST_F(MapForm, SortingLeavesExportsAndPointsInModelOrder)
{
    fixture->db.exec("update dm_elements set element_name = 'A.1' where element_id = 1");
    DeformationMapForm form;
    const QString before = form.exportText(";");
    const NcGePoint3dArray pointsBefore = form.mapPoints();
    // Sorts what the user sees. The export and the map points follow the model's own order, so
    // neither may change.
    child<QTableView>(form, "PointData")->sortByColumn(0, Qt::DescendingOrder);
    EXPECT_EQ(form.exportText(";"), before);
    EXPECT_EQ(form.mapPoints().length(), pointsBefore.length());
    EXPECT_EQ(form.mapPoints()[0].x, pointsBefore[0].x);
    // The server gives the marks in no set order after an update: the row is
    // looked for, not its place.
    EXPECT_TRUE(before.contains("A.1;0.00;0.00;100.00;0.0000;\n")) << before.toStdString();

    QTemporaryDir dir;
    // Queues the answer to the file dialog that the export button opens, so it has to come before
    // the click.
    HostFileAnswers::instance().push(dir.filePath("map.csv"));
    child<QAbstractButton>(form, "ExportCSVBTN")->click();
    QFile file(dir.filePath("map.csv"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(file.readAll()), before);
    child<QAbstractButton>(form, "CopyClipBTN")->click();
    // The clipboard gets the same rows with tabs in place of semicolons, the form in which
    // spreadsheets split pasted text into cells.
    EXPECT_EQ(QApplication::clipboard()->text(), QString(before).replace(QLatin1Char(';'), QLatin1Char('\t')));
}

TEST(LabelLayout, HeightFollowsTheExtentAndLabelsMoveAsideOrGo)
{
    // The height is the extent divided by 160: 1000 gives 6.25 and 288 gives 1.8. An extent of
    // zero, as with a single mark, falls back to 1.8.
    const std::pair<double, double> heights[] = {{0, 1.8}, {288, 1.8}, {1000, 6.25}, {50, 0.3125}};
    for (const auto& [extent, height] : heights)
        EXPECT_DOUBLE_EQ(labelHeightForExtent(extent), height) << extent;
    EXPECT_DOUBLE_EQ(legendScaleForExtent(0), 1);
    // Here the divisor is 400, with 1 as the value for a zero extent.
    EXPECT_DOUBLE_EQ(legendScaleForExtent(1000), 2.5);
    // Six blocks 4 wide and 2 high at one point: at it, right, left, above, below, then none; a
    // seventh elsewhere stays at its point.
    const LabelBlock block{4, 1, 1};
    // Places are given in list order, so the first label keeps the point and later ones move.
    std::vector<NcGePoint3d> at(6, NcGePoint3d(10, 10, 0));
    at.emplace_back(100, 10, 0);
    const std::vector<LabelPlace> places = placeLabels(at, std::vector<LabelBlock>(7, block));
    // Each row is shown, dx, dy. The shifts are the block's own size and a gap of 0.5: 4 + 0.5
    // sideways and 2 + 0.5 up or down.
    const double expected[7][3] = {{1, 0, 0}, {1, 4.5, 0}, {1, -4.5, 0}, {1, 0, 2.5}, {1, 0, -2.5}, {0, 0, 0}, {1, 0, 0}};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(places[std::size_t(i)].shown, expected[i][0] == 1) << i;
        EXPECT_DOUBLE_EQ(places[std::size_t(i)].dx, expected[i][1]) << i;
        EXPECT_DOUBLE_EQ(places[std::size_t(i)].dy, expected[i][2]) << i;
    }
}

TEST_F(MapForm, LabelsOfCoincidentMarksAreMovedAsideOrLeftOutWithACount)
{
    // Created before the drawing call so that it catches the message printed there.
    HostTranscript transcript;
    // Six marks at one place and one 288 m away: labels 1.8 high, the sixth at the place goes.
    NcGePoint3dArray points;
    QStringList lower, upper;
    for (int i = 0; i < 7; ++i) {
        // The extent is 298 - 10 = 288, which gives the height 288 / 160 = 1.8.
        points.append(i < 6 ? NcGePoint3d(10, 20, 0) : NcGePoint3d(298, 20, 0));
        lower << QStringLiteral("100.00%1").arg(i);
        upper << QStringLiteral("-1.%1").arg(i);
    }
    drawPointLabels(points, lower, upper);
    const QString d = dump();
    // Seven marks with two texts each would be 14; the mark left out takes both of its texts with
    // it.
    EXPECT_EQ(d.count("TEXT"), 12) << d.toStdString();
    // vmode=3 aligns the text's top with the point, so the elevation hangs below the mark.
    EXPECT_TRUE(d.contains("\"100.000\" at=(10,20,0) h=1.8 rot=0 hmode=1 vmode=3")) << d.toStdString();
    // The sixth mark has index 5; the five before it used up the places.
    EXPECT_FALSE(d.contains("\"100.005\"")) << d.toStdString();
    EXPECT_TRUE(d.contains("\"100.006\" at=(298,20,0) h=1.8")) << d.toStdString();
    EXPECT_TRUE(transcript.text().contains(QStringLiteral("Точек без подписи (подпись легла бы на соседние): 1")))
        << transcript.text().toStdString();
}

TEST_F(MapForm, LabelsBelowAndAboveEachMarkTurnedWithTheUcs)
{
    ncdbGroupNames::setClock([] { return std::int64_t(1700000000); });
    NcGePoint3dArray points = polygon({{10, 20, -6.9}});
    // One point with two upper texts: the lists do not match, so nothing is drawn.
    drawPointLabels(points, {"101.2500"}, {"-6.90", "x"});
    EXPECT_EQ(dump(), "");
    // 30° is 0.523599 rad, the rotation expected in the texts. Their positions stay in world
    // coordinates and do not turn.
    ncedSetCurrentUCS(NcGeMatrix3d::rotation(M_PI / 6, NcGeVector3d::kZAxis));
    drawPointLabels(points, {"101.2500"}, {"-6.90"});
    drawValueLabels(points, {"5.0"});
    // The UCS and the clock are global, so both are put back before the drawing is examined.
    ncedSetCurrentUCS(NcGeMatrix3d());
    ncdbGroupNames::setClock({});
    const QString d = dump();
    EXPECT_TRUE(d.contains("\"101.2500\" at=(10,20,-6.9) h=1.8 rot=0.523599 hmode=1 vmode=3")) << d.toStdString();
    EXPECT_TRUE(d.contains("\"-6.90\" at=(10,20,-6.9) h=1.8 rot=0.523599 hmode=1 vmode=1")) << d.toStdString();
    // A value label is centred on its point (vmode=2), unlike the pair, which leaves the point
    // free between its two texts.
    EXPECT_TRUE(d.contains("\"5.0\" at=(10,20,-6.9) h=1.8 rot=0.523599 hmode=1 vmode=2")) << d.toStdString();
    EXPECT_TRUE(d.contains("GROUP VELKA_VALS_s44we8: 1 2\n")) << d.toStdString();
    // Both calls fall in the same second of the fixed clock, so the second group gets the suffix
    // _2 to keep its name unique. The pair of texts forms one group and the single value another.
    EXPECT_TRUE(d.contains("GROUP VELKA_VALS_s44we8_2: 3\n")) << d.toStdString();
}

} // namespace
