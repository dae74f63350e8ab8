// Marks at one place of the plan: the deformation map names them and the one whose value it shows,
// which is the value the surface keeps there.

#include "DeformationFixture.h"
#include "contours/TinSurface.h"
#include "maps/deformation/DeformationMapForm.h"
#include "maps/deformation/MarkTableModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

TEST(TwinMarksNote, NamesTheMarksAtOnePlaceAndTheValueTheMapShows)
{
    VELKA_REQUIRE_DB();
    DeformationFixture fixture;
    fixture.ctx.BaseCycleID = 1;
    fixture.ctx.CurrentCycleID = 2;
    // М.3 (−30 mm) moved onto М.2 (−10 mm); М.1 stays alone.
    fixture.db.exec("update dm_elements set x = 10 where element_id = 3");
    DeformationMapForm form;
    EXPECT_EQ(form.twinMarksNote(), QStringLiteral("Марки в одной точке плана: М.2 (-10.00 мм) и М.3 (-30.00 мм) — на карте значение М.2"));

    // The surface keeps the value of the mark the note names.
    const NcGePoint3dArray points = form.mapPoints();
    int first = -1, second = -1;
    for (int i = 0; i < points.length(); ++i)
        if (points[i].x == 10)
            (first < 0 ? first : second) = i;
    ASSERT_GE(second, 0);
    ASSERT_NE(points[first].z, points[second].z);
    TinSurface surface;
    surface.setPoints(points);
    int atPlace = 0;
    for (int v = 0; v < surface.vertexCount; ++v)
        if (std::fabs(surface.vertices[std::size_t(v)].x - 10) < 1e-9) {
            ++atPlace;
            EXPECT_DOUBLE_EQ(points[first].z, surface.vertices[std::size_t(v)].z);
        }
    EXPECT_EQ(1, atPlace);

    // One of the two left off the map: no note.
    MarkTableModel* model = form.pointModel();
    for (int r = 0; r < model->rowCount(); ++r)
        if (model->index(r, 0).data().toString() == QStringLiteral("М.2"))
            model->setData(model->index(r, MarkTableModel::UseColumn), Qt::Unchecked, Qt::CheckStateRole);
    EXPECT_EQ(form.twinMarksNote(), QString());
}

// Marks along one column of the plan (one x): only the two within the tolerance of each other are
// named, not the mark just beyond it nor the column's others.
TEST(TwinMarksNote, InAColumnNamesOnlyTheMarksWithinTheTolerance)
{
    VELKA_REQUIRE_DB();
    DeformationFixture fixture;
    fixture.ctx.BaseCycleID = 1;
    fixture.ctx.CurrentCycleID = 2;
    fixture.db.exec("update dm_elements set x = 10 where element_id in (1, 2, 3);"
                    "update dm_elements set y = 5 - 2e-6 where element_id = 1;"
                    "update dm_elements set y = 5 where element_id = 2;"
                    "update dm_elements set y = 5 + 5e-7 where element_id = 3;");
    DeformationMapForm form;
    EXPECT_EQ(form.twinMarksNote(), QStringLiteral("Марки в одной точке плана: М.2 (-10.00 мм) и М.3 (-30.00 мм) — на карте значение М.2"));
}

} // namespace
