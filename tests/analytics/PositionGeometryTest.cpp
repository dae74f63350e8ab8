/*
 * Checks how a position's stored contours and profiles are drawn, and how a node of the project
 * tree is turned into position ids. storeGeometry puts one contour, one deformation profile and
 * one temperature profile under position 1000; CurrentDocument gives drawPositionGeometry a
 * drawing to fill and reads back the polyline colours, which tell the three kinds apart. The scope
 * tests use the fixture's positions alone and need no drawing.
 */
#include "AnalyticsFixture.h"

#include "projects/PositionGeometry.h"
#include "nrxdbgate/NcApDocManager.h"
#include "NrxDbGate.h"
#include "projects/ContourClass.h"
#include "support/HostTranscript.h"

#include <memory>

namespace {

// An open document that is current while the object lives.
struct CurrentDocument
{
    // Not owned: the document takes the database over, so the pointer is good until the destructor
    // closes the document.
    NcDbDatabase* db = nullptr;
    NcApDocument* doc = nullptr;
    CurrentDocument()
    {
        auto owned = std::make_unique<NcDbDatabase>();
        // Taken before the move below, which leaves owned empty.
        db = owned.get();
        doc = ncDocManagerPtr()->addDocument(std::move(owned), L"Геометрия.dwg");
    }
    ~CurrentDocument() { ncDocManagerPtr()->closeDocument(doc); }
    // The colours of the polylines in the order they were added.
    std::vector<int> polylineColours() const
    {
        std::vector<int> out;
        // Objects are visited by index, so the result shows the drawing order as well as the
        // kinds. Objects that are not polylines and erased ones are passed over.
        for (std::size_t i = 0; i < db->objectCount(); ++i)
            if (auto* p = NcDbPolyline::cast(db->objectAt(i)); p && !p->isErased())
                out.push_back(p->colorIndex());
        return out;
    }
};

void storeGeometry(AnalyticsFixture& f)
{
    ContourClass c;
    c.position_id = 1000;
    c.name = QStringLiteral("Квадрат");
    const double xy[][2] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    c.points.resize(4);
    for (int i = 0; i < 4; ++i) {
        c.points[i].x = xy[i][0];
        c.points[i].y = xy[i][1];
        c.points[i].param = i;
    }
    // A failed ASSERT returns from this helper only; the calling test goes on without the
    // geometry.
    ASSERT_TRUE(c.insert());
    f.db.exec(QStringLiteral(
        "insert into deformation_profiles (profile_id, position_id, profile_name) overriding system value values (50, 1000, 'ДП');"
        "insert into deformation_profiles_points (profile_id, element_id, param, dist) values (50, 1, 0, 0), (50, 2, 1, 10);"
        "insert into termal_profiles (profile_id, position_id, profile_name, origx, origy, hscale, vscale, pkstep, byelevation, tofooter)"
        " overriding system value values (60, 1000, 'ТП', 0, 0, 1, 10, 100, 0, 0);"
        "insert into termal_profiles_points (profile_id, element_id, param, dist) values (60, 11, 0, 0), (60, 12, 1, 10);"));
}

} // namespace

TEST(PositionGeometry, DrawsContoursThenDeformationThenTemperatureProfiles)
{
    VELKA_REQUIRE_DB();
    AnalyticsFixture f;
    storeGeometry(f);
    {
        CurrentDocument drawing;
        drawPositionGeometry(1000, true, true, true);
        // Contours in colour 3, deformation profiles in 5, temperature profiles in 1.
        EXPECT_EQ(drawing.polylineColours(), (std::vector<int>{3, 5, 1}));
    }
    // The flags stand in the order of the parameters, dm, ts, contours, which is not the drawing
    // order. With no flag set, the closing message must still appear, with a count of 0.
    struct Case { bool dm, ts, contours; std::vector<int> colours; } cases[] = {
        {false, false, false, {}}, {true, false, false, {5}}, {false, true, false, {1}}, {false, false, true, {3}},
    };
    for (const Case& c : cases) {
        // A new document per case, as polylines left from the previous one would be counted again.
        CurrentDocument drawing;
        HostTranscript transcript;
        drawPositionGeometry(1000, c.dm, c.ts, c.contours);
        EXPECT_EQ(drawing.polylineColours(), c.colours);
        // The command ends with what it drew.
        EXPECT_TRUE(transcript.text().endsWith(QStringLiteral("нарисовано линий позиции: %1.\n").arg(c.colours.size())))
            << transcript.text().toStdString();
    }
    CurrentDocument drawing;
    drawPositionGeometry(424242, true, true, true);  // no such position: nothing
    EXPECT_TRUE(drawing.polylineColours().empty());
}

TEST(PositionGeometry, WithoutADocumentSaysSoAndDrawsNothing)
{
    VELKA_REQUIRE_DB();
    AnalyticsFixture f;
    storeGeometry(f);
    // A precondition: a document left open by another test would make this one draw into it.
    ASSERT_EQ(ncDocManagerPtr()->curDocument(), nullptr);
    HostTranscript transcript;
    drawPositionGeometry(1000, true, true, true);
    EXPECT_EQ(transcript.text(), QStringLiteral("Нет активного документа"));
}

TEST(PositionGeometry, PositionsOfEachScopeLevel)
{
    VELKA_REQUIRE_DB();
    AnalyticsFixture f;
    // The ids are sorted before comparing, so the test does not depend on the order in which the
    // query returns them. Expected lists must be written in ascending order.
    auto sorted = [](QList<int> ids) { std::sort(ids.begin(), ids.end()); return ids; };
    // The starting id 7 tells the outcomes apart: appended to it gives {7, 1000}, replaced makes
    // it vanish, and untouched leaves {7}. Position 1100 turns up for project 1 but not for object
    // 10, so the levels do filter.
    struct Case { int id, level; QList<int> start, expected; } cases[] = {
        {1000, 3, {7}, {7, 1000}},               // a position is appended, no query
        {100, 2, {7}, {1000, 1001}},              // subobject: replaced
        {101, 2, {}, {}},                          // subobject without positions: empty
        {101, 2, {7}, {7}},                        // ... and a given list stays as it was
        {10, 1, {7}, {1000, 1001}},               // object
        {1, 0, {}, {1000, 1001, 1100}},           // project
        {99, 0, {7}, {7}},                         // no such project
        {1, 4, {7}, {7}},                          // no such level
    };
    for (const Case& c : cases) {
        QList<int> ids = c.start;
        positionsOfScope(ItemData{c.id, c.level, 0}, ids);
        EXPECT_EQ(sorted(ids), c.expected) << "id " << c.id << " level " << c.level;
    }
    QList<int> ids{5};
    // The column does not exist, so the query fails; the list must keep its 5 and gain nothing.
    appendPositionIds(QStringLiteral("select no_such_column from positions"), ids);
    EXPECT_EQ(ids, QList<int>{5});
}
