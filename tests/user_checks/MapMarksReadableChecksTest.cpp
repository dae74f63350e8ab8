// A check a user runs in the real host program, kept apart from the project's tests: the marks of a
// deformation map stay readable over its bands. Whatever the band under a mark, the colour drawn
// right beneath the mark in the saved drawing is far from the mark's own.

#include "contours/MarkBackings.h"
#include "support/ElementDrawing.h"
#include "support/MapHatches.h"
#include "support/HostProgramRun.h"
#include "support/HostProject.h"
#include "support/PositionDrawing.h"
#include "support/TestDatabase.h"

#include "nrxdbgate/NrxDbGate.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

// Builds a position with two cycles of measurements, has the host draw a deformation map over a
// polyline and save it, then reads the saved file back. Database, stored drawing and script must
// agree: the same points are the measured elements and the block references, and the polyline's
// handle picks the area to map. The verdict comes from the saved draw order, where each mark is
// compared with the last covering hatch drawn before it.
TEST(MapMarksReadableChecks, NoMarkIsDrawnInAColourNearTheBandBeneathIt)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    QTemporaryDir dir;
    const int position = insertHostPosition(db);
    // The ids are forced to 1 and 2 because the measurements below and the project file name the
    // cycles by them.
    db.exec(QStringLiteral("insert into cycles (cycle_id, number, date_start, date_end) overriding system value values"
                           " (1, 1, '2024-01-01', '2024-01-10'), (2, 2, '2024-02-01', '2024-02-10')"));
    // Settlements from about -36 mm to +2 mm across the site: the marks lie on bands of many colours.
    QVector<NcGePoint3d> marks;
    // Seven columns (x from 2 to 26) by five rows (y from 2 to 18) give 35 marks, all inside the
    // 30 by 20 outline.
    for (double x = 2; x < 30; x += 4)
        for (double y = 2; y < 20; y += 4)
            marks << NcGePoint3d(x, y, 0);
    // The second cycle differs from the first by the settlement in metres: at (2, 2) it is -40 +
    // 48 * 4 / 50 = -36.16 mm, so -0.03616 is added to 100.0.
    for (int i = 0; i < marks.size(); ++i)
        db.exec(QStringLiteral("insert into dm_elements (element_name, type_id, state_id, position_id, x, y) "
                               "values ('М%1', 'dm', 'exist', %2, %3, %4);"
                               "insert into dm_meas (element_id, cycle_id, meas) select element_id, c, v from dm_elements, "
                               "(values (1, 100.0), (2, 100.0 + %5)) as w(c, v) where element_name = 'М%1'")
                    .arg(i + 1)
                    .arg(position)
                    .arg(marks[i].x)
                    .arg(marks[i].y)
                    .arg((-40 + 48 * (marks[i].x + marks[i].y) / 50) / 1000, 0, 'g', 17));
    const QString stored = dir.filePath("stored.dxf");
    ASSERT_TRUE(storePositionDrawing(db, position, stored, [&](NcDbDatabase* drawing) {
        addLayer(drawing, QStringLiteral("MAP"));
        addPolyline(drawing, {NcGePoint2d(0, 0), NcGePoint2d(30, 0), NcGePoint2d(30, 20), NcGePoint2d(0, 20)},
                    QStringLiteral("SITE"), true);
        const NcDbObjectId def = addKindBlockDef(drawing, 0, QStringLiteral("dm_def"));
        {
            // The inner scope closes the block's record before references to it are added.
            NcDbObjectPointer<NcDbBlockTableRecord> record(def, NcDb::kForWrite);
            NcDbObjectId circle;
            auto* c = new NcDbCircle(NcGePoint3d(0, 0, 0), NcGeVector3d(0, 0, 1), 0.5);
            record->appendNcDbEntity(circle, c);
            c->close();
        }
        for (const NcGePoint3d& p : marks) {
            NcDbObjectPointer<NcDbBlockReference> ref(addReference(drawing, QStringLiteral("dm_def"), p), NcDb::kForWrite);
            // Every mark starts in the same colour, whatever band will come under it.
            ref->setColorIndex(5);
        }
    }));
    const QString projectFile = writeHostProject(db, dir.path(), position, 1, 2);
    ASSERT_FALSE(projectFile.isEmpty());
    const QString handle = dxfPolylineHandle(stored, "SITE");
    ASSERT_FALSE(handle.isEmpty());

    const QString out = dir.filePath("map.dxf");
    const HostRun r = runHostScript(dir.path(), {"VELKA_LOADPROJECT", "@file " + projectFile, "VELKA_DEFORMATION_MAP", handle,
                                                 "@dialog click OkBtn", "@dialog choose HatchOutLayer MAP",
                                                 "@dialog click okButton", "SAVEAS", "@file " + out});
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();

    NcDbDatabase saved(false, true);
    ASSERT_EQ(saved.readDwgFile(out.toStdWString().c_str()), Nc::eOk);
    NcDbObjectIdArray order;
    {
        // Open for write, since getSortentsTable is told to create the table if the drawing has
        // none.
        NcDbObjectPointer<NcDbBlockTableRecord> model(saved.modelSpaceId(), NcDb::kForWrite);
        NcDbSortentsTable* sortents = nullptr;
        ASSERT_EQ(model->getSortentsTable(sortents, NcDb::kForRead, true), Nc::eOk);
        sortents->getFullDrawOrder(order);
        sortents->close();
    }
    int checked = 0;
    for (int i = 0; i < order.length(); ++i) {
        NcDbObjectPointer<NcDbBlockReference> mark(order[i], NcDb::kForRead);
        if (!mark)
            continue;
        const NcGePoint3d at = mark->position();
        // Wider than a 32-bit colour, so -1 can mean that no hatch was found.
        std::int64_t beneath = -1;
        // The order runs from bottom to top, so the last match before the mark is the hatch seen
        // right under it.
        for (int k = 0; k < i; ++k) {
            NcDbObjectPointer<NcDbHatch> h(order[k], NcDb::kForRead);
            if (h && hatchCovers(order[k], at.x, at.y))
                beneath = h->color().rgb();
        }
        if (beneath < 0)
            continue;
        ++checked;
        // The absolute difference lets a mark be either lighter or darker than its band.
        EXPECT_GE(std::fabs(colorLuminance(mark->color().rgb()) - colorLuminance(std::uint32_t(beneath))), 0.5)
            << "the mark at " << at.x << ", " << at.y << " is drawn in " << std::hex << mark->color().rgb() << " over "
            << beneath;
    }
    // Marks without a hatch beneath are skipped above; this count keeps the test from passing when
    // some of the 35 were never compared.
    EXPECT_EQ(checked, marks.size());
}
