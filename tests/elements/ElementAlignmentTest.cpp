/*
 * Checks how element blocks and their labels are turned and scaled, first on bare records, then on
 * the geometry of viewport boundaries, and last through the interactive commands. The early tests
 * call the functions directly. The later ones share a fixture that inserts an element row and its
 * block together, queues the user's answers before a command runs and compares the text the
 * command prints. Commands within one test work on the same blocks and the same queue, so their
 * order matters: a later run must find the rotations, offsets and unused answers that the earlier
 * one left.
 */
#include "ElementDbFixture.h"
#include "support/ElementDrawing.h"

#include "core/ProjectContext.h"
#include "elements/ElementAlignment.h"
#include "elements/ElementBlocks.h"
#include "elements/ElementCommands.h"
#include "elements/ElementRecord.h"
#include "nrxhostgate/hostinput.h"
#include "support/HostTranscript.h"
#include "support/NoConnectionText.h"

#include <cmath>

namespace {

const double kPi = 3.14159265358979323846;

// Builds an outline from its corners in the order given; no closing point is added, so the side
// from the last corner back to the first is implied.
NcGePoint3dArray points(std::initializer_list<NcGePoint3d> list)
{
    NcGePoint3dArray a;
    for (const NcGePoint3d& p : list)
        a.append(p);
    return a;
}

// Turns a boundary into one string, so a single comparison covers the number of points, their
// order and their coordinates. An empty array gives an empty string, which is what the setups with
// an unusable clip expect. Four decimals hide rounding noise in the last digits, but a tiny
// negative value would still print as -0.0000 and differ from 0.0000.
QString pointsText(const NcGePoint3dArray& a)
{
    QStringList parts;
    for (int i = 0; i < a.length(); ++i)
        parts << QString::asprintf("(%.4f,%.4f,%.4f)", a[i].x, a[i].y, a[i].z);
    return parts.join(' ');
}

} // namespace

// Exercises alignRecord without a drawing. With WholeBlock the rotation becomes the given angle
// and a label pair turns back by the change, so its offset keeps its direction in the world. For
// example, going from 0 to 90 degrees takes the pair (0, 5) to (5, 0).
TEST(ElementAlignment, RecordAngles)
{
    // Empty text has two meanings here: in angle or pairX the property is not set on the record at
    // all, and in angleAfter or xAfter it is not checked. The rotation is checked in each case.
    struct Case {
        const char* what;
        int kind;
        AlignMode mode;
        double rotation;
        QString angle;
        QString pairX, pairY;
        double a, scale;
        double rotationAfter;
        QString angleAfter, xAfter, yAfter;
    };
    // The expected text also tells whether a pair was rewritten. A rewritten pair has four
    // decimals, even for a zero turn (1.23456 becomes 1.2346), while a pair left alone keeps its
    // text, "5" and not "5.0000". In viewport mode the pair is multiplied by the scale but not
    // turned: (0, 5) with scale 2 gives (0, 10) although the angle is 90 degrees.
    const Case cases[] = {
        {"whole block", 0, AlignMode::WholeBlock, 0.5, "0.2", "", "", 0.3, 1, 0.3, "0.000000", "", ""},
        {"labels keep the block", 0, AlignMode::LabelsOnly, 0.5, "0.2", "", "", 0.3, 1, 0.5, "0.2", "", ""},
        {"viewport keeps the block", 10, AlignMode::Viewport, 6.0, "6.0", "", "", -1.0, 3, 6.0, "6.0", "", ""},
        {"label pair turned", 18, AlignMode::WholeBlock, 0.0, "", "0", "5", kPi / 2, 1, kPi / 2, "", "5.0000", "0.0000"},
        {"label pair kept", 18, AlignMode::LabelsOnly, kPi / 2, "", "5", "0", 0.0, 1, kPi / 2, "", "5", "0"},
        {"same angle", 18, AlignMode::WholeBlock, 0.7, "", "1.23456", "2", 0.7, 1, 0.7, "", "1.2346", "2.0000"},
        {"viewport scale", 18, AlignMode::Viewport, 0.0, "", "0", "5", kPi / 2, 2, 0.0, "", "0.0000", "10.0000"},
        {"viewport scale, no turn", 18, AlignMode::Viewport, 0.0, "", "1", "-2", 0.0, 0.5, 0.0, "", "0.5000", "-1.0000"},
        {"scale only in viewport mode", 18, AlignMode::LabelsOnly, 0.0, "", "1", "2", 0.0, 7, 0.0, "", "1", "2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ElementRecord r(c.kind);
        r.blockRotation = c.rotation;
        if (!c.angle.isEmpty())
            r.setDynProperty(QStringLiteral("Угол1"), c.angle);
        if (!c.pairX.isEmpty()) {
            r.setDynProperty(QStringLiteral("Положение2 X"), c.pairX);
            r.setDynProperty(QStringLiteral("Положение2 Y"), c.pairY);
        }
        // The scale is passed in all modes, so the case with LabelsOnly and a scale of 7 can show
        // that it has no effect there.
        alignRecord(r, c.a, c.mode, c.scale);
        EXPECT_DOUBLE_EQ(r.blockRotation, c.rotationAfter);
        if (!c.angleAfter.isEmpty()) {
            EXPECT_EQ(r.dynProperties.value(QStringLiteral("Угол1")), c.angleAfter);
        }
        if (!c.xAfter.isEmpty()) {
            EXPECT_EQ(r.dynProperties.value(QStringLiteral("Положение2 X")), c.xAfter);
            EXPECT_EQ(r.dynProperties.value(QStringLiteral("Положение2 Y")), c.yAfter);
        }
    }
    // The depth pair of kind 19 turns the same way; a pair with a member missing stays.
    ElementRecord vs(19);
    vs.setDynProperty(QStringLiteral("Заглубление X"), "2");
    vs.setDynProperty(QStringLiteral("Заглубление Y"), "0");
    // A change of -90 degrees turns the offset by +90, so (2, 0) becomes (0, 2).
    alignRecord(vs, -kPi / 2, AlignMode::WholeBlock);
    EXPECT_EQ(vs.dynProperties.value(QStringLiteral("Заглубление X")), "0.0000");
    EXPECT_EQ(vs.dynProperties.value(QStringLiteral("Заглубление Y")), "2.0000");
    ElementRecord half(0);
    // With X alone there is no vector to turn. The value must stay exactly "3", since "3.0000"
    // would mean that the half pair had been processed.
    half.dynProperties.insert(QStringLiteral("Положение2 X"), "3");
    alignRecord(half, 1.0, AlignMode::WholeBlock);
    EXPECT_EQ(half.dynProperties.value(QStringLiteral("Положение2 X")), "3");
}

// Fixes the rules for points on or near the outline: vertices and edges count as inside, and so
// does a point closer to an edge than a small tolerance.
TEST(ElementAlignment, PointInBoundary)
{
    const NcGePoint3dArray square = points({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}});
    // The same square with the corner (10, 0) given twice, which makes a side of zero length. That
    // side must change no answer.
    const NcGePoint3dArray repeated = points({{0, 0, 0}, {10, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}});
    const NcGePoint3dArray triangle = points({{0, 0, 0}, {8, 0, 0}, {0, 8, 0}});
    // The same rectangle that the plain viewport of the next test gives, 40 to 60 by 55 to 65.
    const NcGePoint3dArray view = points({{40, 55, 0}, {60, 55, 0}, {60, 65, 0}, {40, 65, 0}});
    struct Case { const NcGePoint3dArray* boundary; NcGePoint3d p; bool inside; };
    const Case cases[] = {
        {&square, {5, 3, 0}, true},
        {&square, {5, 3, 99}, true},      // z is not looked at
        {&square, {11, 3, 0}, false},
        {&square, {-1, -1, 0}, false},
        {&square, {10, 10, 0}, true},     // a vertex
        {&square, {10, 4, 0}, true},      // an edge
        {&square, {5, 0, 0}, true},
        {&square, {10.0000001, 4, 0}, true},   // within the stored precision (0.15 mm) of an edge
        {&square, {10.00016, 4, 0}, false},
        {&repeated, {5, 3, 0}, true},
        {&repeated, {11, 3, 0}, false},
        {&repeated, {10, 0, 0}, true},
        {&triangle, {1, 1, 0}, true},
        {&triangle, {4, 4, 0}, true},     // on the slanted edge
        {&triangle, {5, 5, 0}, false},
        // The ray in direction (1, 1) passing through a vertex crosses the outline once there.
        {&square, {5, 5, 0}, true},       // the centre: it leaves through the corner (10, 10)
        {&view, {55, 60, 0}, true},       // 5 from the right side: it leaves through the corner (60, 65)
        {&triangle, {-1, -1, 0}, false},  // it enters through the corner (0, 0) and leaves through the slanted side
        {&square, {-5, 5, 0}, false},     // it touches the corner (0, 10) from outside
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isPointInBoundary(c.p, *c.boundary), c.inside) << c.p.x << "," << c.p.y;
        // Each case of the square runs again on the outline with the repeated corner, so a case
        // added for one is checked on both.
        if (c.boundary == &square) {
            EXPECT_EQ(isPointInBoundary(c.p, repeated), c.inside) << c.p.x << "," << c.p.y;
        }
    }
    // An outline without points contains nothing, not even the origin.
    EXPECT_FALSE(isPointInBoundary(NcGePoint3d(0, 0, 0), NcGePoint3dArray()));
}

// Checks the conversion of a viewport's outline from sheet to model coordinates, together with the
// status codes for clips that give no outline.
TEST(ElementAlignment, ViewportBoundaries)
{
    WorkingDrawing drawing;
    NcDbDatabase* db = drawing.db();
    // Adds an entity to the sheet and closes it, since an entity left open could not be opened
    // again by the code under test. The caller must go on with the returned id and not with the
    // pointer.
    auto addToPaper = [&](NcDbEntity* e) {
        NcDbObjectPointer<NcDbBlockTableRecord> paper(db->paperSpaceId(), NcDb::kForWrite);
        NcDbObjectId id;
        EXPECT_EQ(paper->appendNcDbEntity(id, e), Nc::eOk);
        e->close();
        return id;
    };
    auto triangleClip = [&]() {
        auto* pl = new NcDbPolyline;
        pl->addVertexAt(0, NcGePoint2d(90, 95));
        pl->addVertexAt(1, NcGePoint2d(110, 95));
        pl->addVertexAt(2, NcGePoint2d(100, 105));
        pl->setClosed(true);
        return addToPaper(pl);
    };
    // A corner's offset from the sheet centre is halved, turned back by the twist and moved by the
    // view centre and the target. The clip vertex (90, 95) is (-10, -5) from the centre, so it
    // becomes (-5, -2.5) and then (45, 57.5). With a twist of 90 degrees the corner (40, 55)
    // becomes (55, -40).
    struct Setup { const char* what; double twist; NcGePoint3d target; int clip; int status; QString boundary; };
    // Centre (100, 100) on the sheet, 40 x 20, view height 10 (half a model unit per sheet unit), view
    // centre (50, 60). clip: 0 none, 1 a triangle, 2 a circle, 3 an empty polyline, 4 a rectangle
    // whose clip flag is off.
    const Setup setups[] = {
        {"rectangle", 0, {0, 0, 0}, 0, 0, "(40.0000,55.0000,0.0000) (60.0000,55.0000,0.0000) (60.0000,65.0000,0.0000) (40.0000,65.0000,0.0000)"},
        {"twisted", kPi / 2, {0, 0, 0}, 0, 0, "(55.0000,-40.0000,0.0000) (55.0000,-60.0000,0.0000) (65.0000,-60.0000,0.0000) (65.0000,-40.0000,0.0000)"},
        {"target", 0, {1, 2, 3}, 0, 0, "(41.0000,57.0000,3.0000) (61.0000,57.0000,3.0000) (61.0000,67.0000,3.0000) (41.0000,67.0000,3.0000)"},
        {"clipped", 0, {0, 0, 0}, 1, 0, "(45.0000,57.5000,0.0000) (55.0000,57.5000,0.0000) (50.0000,62.5000,0.0000)"},
        {"circle clip", 0, {0, 0, 0}, 2, 3, ""},
        {"empty clip", 0, {0, 0, 0}, 3, 5, ""},
        {"clip flag off", 0, {0, 0, 0}, 4, 0, "(40.0000,55.0000,0.0000) (60.0000,55.0000,0.0000) (60.0000,65.0000,0.0000) (40.0000,65.0000,0.0000)"},
    };
    for (const Setup& s : setups) {
        SCOPED_TRACE(s.what);
        auto* vp = new NcDbViewport;
        vp->setCenterPoint(NcGePoint3d(100, 100, 0));
        vp->setWidth(40);
        vp->setHeight(20);
        vp->setViewHeight(10);
        vp->setViewCenter(NcGePoint2d(50, 60));
        vp->setTwistAngle(s.twist);
        vp->setViewTarget(s.target);
        // The clip goes into the drawing before the viewport, because the viewport refers to it by
        // its id.
        NcDbObjectId clip;
        // Setups 1 and 4 use the same triangle and differ only in the clip flag, so the full
        // rectangle expected for 4 shows that a clip switched off is ignored.
        if (s.clip == 1 || s.clip == 4)
            clip = triangleClip();
        else if (s.clip == 2)
            clip = addToPaper(new NcDbCircle(NcGePoint3d(100, 100, 0), NcGeVector3d::kZAxis, 5));
        else if (s.clip == 3)
            clip = addToPaper(new NcDbPolyline);
        if (!clip.isNull()) {
            vp->setNonRectClipEntityId(clip);
            if (s.clip != 4)
                vp->setNonRectClipOn();
        }
        const NcDbObjectId id = addToPaper(vp);
        // Starts with a stray point, so the comparison also proves that the function replaces the
        // old content, and that it leaves the array empty when it fails.
        NcGePoint3dArray boundary = points({{1, 1, 1}});
        EXPECT_EQ(getViewportBoundary(id, boundary), s.status);
        EXPECT_EQ(pointsText(boundary), s.boundary);
    }
    NcGePoint3dArray boundary;
    // A layer is a valid object but no viewport. Its status must differ from success and from 3
    // and 5, the codes of the circle and of the empty polyline.
    const int status = getViewportBoundary(db->layerZero(), boundary);
    EXPECT_NE(status, 0);
    EXPECT_NE(status, 3);
    EXPECT_NE(status, 5);
    EXPECT_NE(getViewportBoundary(NcDbObjectId(), boundary), 0);
}

// Element blocks in a working drawing on a connected test database.
class AlignmentCommands : public ElementDbFixture
{
protected:
    // The base set-up comes first because it may skip the test or fail. The pointers then stay
    // null, and TearDown, which googletest still calls, can reset them without harm.
    void SetUp() override
    {
        ElementDbFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        drawing = std::make_unique<WorkingDrawing>();
        addAllKindBlockDefs(drawing->db());
        scope = std::make_unique<HostInputScope>(&input);
    }
    // Takes things down in the reverse order of SetUp. The id sets outlive a single test, so they
    // are emptied here; ids left by a position-mode run would otherwise be seen by the next test.
    void TearDown() override
    {
        scope.reset();
        drawing.reset();
        for (QSet<int>& set : positionElementIds())
            set.clear();
        ElementDbFixture::TearDown();
    }

    // A block of the kind at a point with a rotation, its element row in the given position.
    NcDbObjectId element(int kind, double x, double y, double rotation, int positionId, const QString& angle = QString())
    {
        ElementRecord r(kind);
        // The counter gives each element of a test its own name, E1, E2 and so on.
        r.setAttribute("name", QStringLiteral("E%1").arg(++count));
        r.x = x;
        r.y = y;
        r.blockRotation = rotation;
        if (!angle.isEmpty())
            r.setDynProperty(QStringLiteral("Угол1"), angle);
        // The row is inserted before the block because its id is the key by which the new block is
        // then found in the drawing.
        const int id = r.insertIntoDbForPosition(1.0, positionId);
        EXPECT_GT(id, 0);
        EXPECT_TRUE(insertElementBlock(r));
        return findElementBlock(r.blockName, "element_id", QString::number(id));
    }

    // The reference's rotation brought into (-π, π], as the host keeps angles in [0, 2π).
    static double rotationOf(const NcDbObjectId& id)
    {
        NcDbObjectPointer<NcDbBlockReference> ref(id, NcDb::kForRead);
        // -100 is no possible rotation, so a block that cannot be opened fails the comparison
        // instead of passing as 0.
        if (!ref)
            return -100;
        const double r = ref->rotation();
        // A rotation of -135 degrees is kept as 225 and comes back as -135. A value just under a
        // full turn becomes a tiny negative one, so comparisons with 0 hold.
        return r > kPi ? r - 2 * kPi : r;
    }

    // A label of a block: its position and direction in the world.
    struct Label {
        NcGePoint3d position;
        double rotation = 0;
    };
    static std::vector<Label> labelsOf(const NcDbObjectId& id)
    {
        std::vector<Label> labels;
        NcDbObjectPointer<NcDbBlockReference> ref(id, NcDb::kForRead);
        if (!ref)
            return labels;
        // Labels keep the order of the block's attributes, which lets a test compare lists taken
        // before and after a command index by index.
        for (const NcDbObjectId& attributeId : ref->attributeIds()) {
            NcDbObjectPointer<NcDbAttribute> attribute(attributeId, NcDb::kForRead);
            if (attribute)
                labels.push_back({attribute->position(), attribute->rotation()});
        }
        return labels;
    }

    // Declared before the scope that holds its address, so it is destroyed after it.
    HostQueueInput input;
    std::unique_ptr<HostInputScope> scope;
    std::unique_ptr<WorkingDrawing> drawing;
    int count = 0;
};

// Runs both UCS commands under several coordinate systems in one drawing, each time on fresh
// blocks with known starting angles.
TEST_F(AlignmentCommands, ByUcs)
{
    // The last field is the direction of the X axis in the world: (0, 1) gives 90 degrees, and two
    // equal negative components give -135.
    struct Setup { const char* what; NcGeVector3d xAxis, yAxis; double a; };
    const Setup setups[] = {
        {"world", {1, 0, 0}, {0, 1, 0}, 0},
        {"turned 0.3", {std::cos(0.3), std::sin(0.3), 0}, {-std::sin(0.3), std::cos(0.3), 0}, 0.3},
        {"turned 90", {0, 1, 0}, {-1, 0, 0}, kPi / 2},
        {"turned -135", {-std::sqrt(0.5), -std::sqrt(0.5), 0}, {std::sqrt(0.5), -std::sqrt(0.5), 0}, -3 * kPi / 4},
    };
    for (const Setup& s : setups) {
        SCOPED_TRACE(s.what);
        // The origin is moved off zero on purpose of the check: the expected values use the axes
        // alone.
        drawing->db()->setUcs(NcGePoint3d(5, 5, 0), s.xAxis, s.yAxis);
        const NcDbObjectId dm = element(0, 1, 1, 0.5, position(), "0.2");
        const NcDbObjectId tsg = element(18, 2, 2, 0.0, position());
        input.clear();
        input.keyword(QStringLiteral("Чертежу"));
        HostTranscript out;
        cmdAlignByUcs();
        // The blocks of the runs before stay in the drawing and are turned again.
        EXPECT_TRUE(out.text().startsWith(QStringLiteral("\n Выбор 'Чертежу'\nЭлементы повернуты по текущей ПСК: ")))
            << out.text().toStdString();
        EXPECT_NEAR(rotationOf(dm), s.a, 1e-9);
        EXPECT_EQ(dynamicValueText(dm, QStringLiteral("Угол1")), "0");
        EXPECT_NEAR(rotationOf(tsg), s.a, 1e-9);
        const ElementRecord label = ElementRecord::fromBlockReference(tsg);
        // The block's offset (0, 5) is turned by minus the UCS angle; at 90 degrees this gives (5,
        // 0). The tolerance of 1e-4 allows for offsets stored as text with four decimals.
        const double x = -5 * std::sin(-s.a), y = 5 * std::cos(-s.a);
        EXPECT_NEAR(label.dynProperties.value(QStringLiteral("Положение2 X")).toDouble(), x, 1e-4);
        EXPECT_NEAR(label.dynProperties.value(QStringLiteral("Положение2 Y")).toDouble(), y, 1e-4);

        // A second run changes nothing and says so.
        input.clear();
        input.keyword("Drawing");
        out.clear();
        cmdAlignByUcs();
        EXPECT_EQ(out.text(), QStringLiteral("\n Выбор 'Чертежу'\nЭлементы повернуты по текущей ПСК: 0.\n"));
        EXPECT_NEAR(rotationOf(dm), s.a, 1e-9);
        const ElementRecord again = ElementRecord::fromBlockReference(tsg);
        // Comparing the whole property map shows that a repeated run does not let the offsets
        // drift through rounding.
        EXPECT_EQ(again.dynProperties, label.dynProperties);

        // The labels-only command on a fresh block keeps the block and its symbol as they were
        // and turns its labels about the insertion point to the direction of the UCS.
        const NcDbObjectId dm2 = element(0, 3, 3, 0.5, position(), "0.2");
        // Taken before the command, as the expected positions are computed from these.
        const std::vector<Label> labels = labelsOf(dm2);
        input.clear();
        input.keyword("Drawing");
        out.clear();
        cmdAlignLabelsByUcs();
        EXPECT_TRUE(out.text().contains(QStringLiteral("Подписи элементов повернуты по текущей ПСК: "))) << out.text().toStdString();
        EXPECT_NEAR(rotationOf(dm2), 0.5, 1e-12);
        EXPECT_EQ(dynamicValueText(dm2, QStringLiteral("Угол1")), "0.2");
        const std::vector<Label> turnedLabels = labelsOf(dm2);
        ASSERT_EQ(turnedLabels.size(), labels.size());
        ASSERT_FALSE(labels.empty());
        for (size_t i = 0; i < labels.size(); ++i) {
            // The remainder compares angles modulo a full turn, so 225 and -135 degrees count as
            // equal.
            EXPECT_NEAR(std::remainder(turnedLabels[i].rotation - s.a, 2 * kPi), 0, 1e-9);
            NcGePoint3d expected = labels[i].position;
            // The labels started at the block's rotation of 0.5, so they move by the difference to
            // the UCS angle, about the insertion point (3, 3). In the world UCS that is a turn of
            // -0.5.
            expected.transformBy(NcGeMatrix3d::rotation(s.a - 0.5, NcGeVector3d::kZAxis, NcGePoint3d(3, 3, 0)));
            EXPECT_NEAR(turnedLabels[i].position.distanceTo(expected), 0, 1e-9);
        }
        // Labels already turned are not counted again.
        input.clear();
        input.keyword("Drawing");
        out.clear();
        cmdAlignLabelsByUcs();
        EXPECT_EQ(out.text(), QStringLiteral("\n Выбор 'Чертежу'\nПодписи элементов повернуты по текущей ПСК: 0.\n"));

        // Esc at the question turns nothing, in both commands.
        const NcDbObjectId dm3 = element(0, 4, 4, 0.5, position(), "0.2");
        // The block is fresh and no setup has an angle of 0.5, so a command that went on after Esc
        // would visibly change it.
        for (void (*command)() : {&cmdAlignByUcs, &cmdAlignLabelsByUcs}) {
            input.clear();
            input.escape();
            out.clear();
            command();
            EXPECT_EQ(out.text(), QString());
            EXPECT_NEAR(rotationOf(dm3), 0.5, 1e-12);
            EXPECT_EQ(dynamicValueText(dm3, QStringLiteral("Угол1")), "0.2");
        }
    }
}

// Position mode must take elements by their position and kind, so the blocks differ in one or the
// other.
TEST_F(AlignmentCommands, PositionModeTakesTheCurrentPositionsElements)
{
    const NcDbObjectId mine = element(0, 1, 1, 0.5, position());
    const NcDbObjectId other = element(0, 2, 2, 0.5, otherPosition());
    const NcDbObjectId well = element(17, 3, 3, 0.5, position());
    const NcDbObjectId rp = element(8, 4, 4, 0.5, position());
    input.keyword(QStringLiteral("Позиции"));
    HostTranscript out;
    cmdAlignByUcs();
    // Two blocks count: those of kinds 0 and 8 in the current position. The kind 17 block and the
    // one in the other position are left out.
    EXPECT_EQ(out.text(), QStringLiteral("\n Выбор 'Позиции'\nЭлементы повернуты по текущей ПСК: 2.\n"));
    EXPECT_NEAR(rotationOf(mine), 0, 1e-12);
    EXPECT_NEAR(rotationOf(rp), 0, 1e-12);
    EXPECT_NEAR(rotationOf(other), 0.5, 1e-12);
    EXPECT_NEAR(rotationOf(well), 0.5, 1e-12);  // geology wells are never aligned by position
    // Position mode also fills the shared id sets, here with one id in each of the two sets
    // checked.
    EXPECT_EQ(positionElementIds()[0].size(), 1);
    EXPECT_EQ(positionElementIds()[2].size(), 1);

    // In drawing mode every element block turns, wells included.
    input.keyword("Drawing");
    cmdAlignByUcs();
    EXPECT_NEAR(rotationOf(other), 0, 1e-12);
    EXPECT_NEAR(rotationOf(well), 0, 1e-12);
    EXPECT_EQ(positionElementIds()[0].size(), 1);  // drawing mode keeps the sets

    // Without a current position nothing happens.
    projectContext().PositionID = -1;
    element(0, 5, 5, 0.5, otherPosition());
    input.keyword("Position");
    out.clear();
    cmdAlignLabelsByUcs();
    // The choice is echoed before the message, so the question comes first and the current
    // position is checked after the answer.
    EXPECT_EQ(out.text(), QStringLiteral("\n Выбор 'Позиции'Не выбрана текущая позиция"));
}

// Both commands must stop at the connection check, before they ask anything or touch a block.
TEST_F(AlignmentCommands, NoConnection)
{
    // Created while the connection still works, since the element needs a database row.
    const NcDbObjectId dm = element(0, 1, 1, 0.5, position());
    ProjectContext& ctx = projectContext();
    const QString host = ctx.SQLHost;
    ctx.SQLHost.clear();
    ctx.reconnect();
    input.keyword("Drawing");
    HostTranscript out;
    cmdAlignByUcs();
    cmdAlignByVp();
    EXPECT_EQ(withoutNoConnectionAdvice(out.text()), QStringLiteral("Не установлено соединение с базой данных") + QStringLiteral("Не установлено соединение с базой данных"));
    // The one queued answer is still there after two commands, so neither of them reached its
    // question.
    EXPECT_EQ(input.remaining(), 1);
    EXPECT_NEAR(rotationOf(dm), 0.5, 1e-12);
    // The context is shared, so the host is put back for whatever connects next. The checks above
    // do not end the test early, so this line is reached even when one fails.
    ctx.SQLHost = host;
}

// Follows one viewport through the model tab, the inside of the viewport and the sheet. The
// offsets grow with each successful run, so the expected numbers depend on the runs before.
TEST_F(AlignmentCommands, ByViewport)
{
    NcDbDatabase* db = drawing->db();
    auto* vp = new NcDbViewport;
    vp->setCenterPoint(NcGePoint3d(100, 100, 0));
    vp->setWidth(40);
    vp->setHeight(20);
    vp->setViewHeight(10);  // custom scale 2
    vp->setViewCenter(NcGePoint2d(50, 60));
    // The X axis points along the world's Y, so labels aligned to this viewport must end at 90
    // degrees.
    vp->setUcs(NcGePoint3d(), NcGeVector3d(0, 1, 0), NcGeVector3d(-1, 0, 0));
    NcDbObjectId vpId;
    {
        NcDbObjectPointer<NcDbBlockTableRecord> paper(db->paperSpaceId(), NcDb::kForWrite);
        paper->appendNcDbEntity(vpId, vp);
        vp->close();
    }
    const NcDbObjectId inside = element(18, 45, 60, 0, position());
    // Seen in the viewport on the diagonal through the boundary's corner (60, 65).
    const NcDbObjectId nearCorner = element(18, 55, 60, 0, position());
    // The viewport shows 40 to 60 by 55 to 65 of the model, so this block at the origin must stay
    // as it is.
    const NcDbObjectId outside = element(18, 0, 0, 0, position());
    const NcDbObjectId dm = element(0, 55, 62, 0.25, position(), "0.5");

    // The model tab: nothing is asked.
    db->setTilemode(1);
    input.keyword("Drawing");
    HostTranscript out;
    cmdAlignByVp();
    EXPECT_EQ(out.text(), QStringLiteral("\n Необходимо переключиться в пространство листа."));
    // The answer stays queued and serves the next run, which therefore adds none of its own.
    EXPECT_EQ(input.remaining(), 1);

    // Inside the viewport.
    db->setTilemode(0);
    // 1 stands for the sheet itself and a higher number for a viewport, so the command can use the
    // current viewport without a pick.
    db->setCvport(2);
    db->setCurrentViewportId(vpId);
    out.clear();
    cmdAlignByVp();
    EXPECT_EQ(out.text(), QStringLiteral("\n Выбор 'Чертежу'\nЭлементы выровнены по видовому экрану: 3.\n"));
    // Only the labels turn: the blocks keep their rotation, the symbol its angle.
    for (const NcDbObjectId& id : {inside, nearCorner, outside})
        EXPECT_NEAR(rotationOf(id), 0, 1e-12);
    EXPECT_NEAR(rotationOf(dm), 0.25, 1e-12);
    EXPECT_EQ(dynamicValueText(dm, QStringLiteral("Угол1")), "0.5");
    for (const NcDbObjectId& id : {inside, nearCorner, dm})
        for (const Label& label : labelsOf(id))
            EXPECT_NEAR(label.rotation, kPi / 2, 1e-9);
    for (const Label& label : labelsOf(outside))
        EXPECT_NEAR(label.rotation, 0, 1e-12);
    const ElementRecord turned = ElementRecord::fromBlockReference(inside);
    EXPECT_EQ(turned.dynProperties.value(QStringLiteral("Положение2 X")), "0");
    // The offset (0, 5) is doubled by the scale of 2 and not turned, although the labels
    // themselves turn by 90 degrees.
    EXPECT_EQ(turned.dynProperties.value(QStringLiteral("Положение2 Y")), "10");

    // Every run scales the offsets again.
    input.keyword("Drawing");
    cmdAlignByVp();
    EXPECT_EQ(ElementRecord::fromBlockReference(inside).dynProperties.value(QStringLiteral("Положение2 Y")), "20");

    // On the sheet: the viewport is picked.
    db->setCvport(1);
    // The answers are queued in the order they are asked for: first the pick of the viewport, then
    // the choice of elements.
    input.entity(vpId.handle(), 100, 100).keyword("Drawing");
    out.clear();
    cmdAlignByVp();
    // The mark without offsets has its labels turned already: it is not counted again.
    EXPECT_EQ(out.text(), QStringLiteral("\n Выбор 'Чертежу'\nЭлементы выровнены по видовому экрану: 2.\n"));
    EXPECT_EQ(ElementRecord::fromBlockReference(inside).dynProperties.value(QStringLiteral("Положение2 Y")), "40");

    // Esc at the pick ends the command before the second question, so no choice is echoed.
    input.escape();
    out.clear();
    cmdAlignByVp();
    EXPECT_EQ(out.text(), QStringLiteral("\nОшибка быбора"));

    // Something else picked: the boundary cannot be computed.
    input.entity(inside.handle(), 45, 60);
    out.clear();
    cmdAlignByVp();
    EXPECT_EQ(out.text(), QStringLiteral("\nОшибка при вычислении координат границы."));

    // No current viewport: the command ends silently.
    db->setCvport(2);
    db->setCurrentViewportId(NcDbObjectId());
    // Emptied so that no earlier answer can feed a question; the empty output then shows that the
    // command stopped on its own.
    input.clear();
    out.clear();
    cmdAlignByVp();
    EXPECT_EQ(out.text(), "");
}
