// A check a user runs in the real host program, kept apart from the project's tests: "лишнее
// снимается отменой команды (U)". A deformation map drawn and then taken back by U leaves the drawing
// as it was: the same entities, each where it was, none of the map's left; a second U goes on to the
// line drawn before the map.

#include "support/HostProgramRun.h"
#include "support/HostProject.h"
#include "support/PositionDrawing.h"
#include "support/TestDatabase.h"

#include "nrxdbgate/NrxDbGate.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The model space of a saved drawing, an entity a line: its class, its layer and its box (a save
// gives the handles anew).
QStringList savedEntities(const QString& path)
{
    QStringList found;
    NcDbDatabase saved(false, true);
    EXPECT_EQ(saved.readDwgFile(path.toStdWString().c_str()), Nc::eOk) << path.toStdString();
    NcDbObjectPointer<NcDbBlockTableRecord> space(saved.modelSpaceId(), NcDb::kForRead);
    if (space.openStatus() != Nc::eOk)
        return found;
    for (const NcDbObjectId& id : space->entityIds()) {
        NcDbObjectPointer<NcDbEntity> entity(id, NcDb::kForRead);
        if (entity.openStatus() != Nc::eOk || entity->isErased())
            continue;
        NcDbExtents box;
        entity->getGeomExtents(box);
        found << QStringLiteral("%1 %2 %3 %4 %5 %6")
                     .arg(QString::fromWCharArray(entity->isA()->name()))
                     .arg(QString::fromStdWString(entity->layer()))
                     .arg(box.minPoint().x, 0, 'f', 6)
                     .arg(box.minPoint().y, 0, 'f', 6)
                     .arg(box.maxPoint().x, 0, 'f', 6)
                     .arg(box.maxPoint().y, 0, 'f', 6);
    }
    return found;
}

TEST(MapUndoChecks, UTakesADeformationMapBackWhole)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    QTemporaryDir dir;
    const int position = insertHostPosition(db);
    db.exec(QStringLiteral("insert into cycles (cycle_id, number, date_start, date_end) overriding system value values"
                           " (1, 1, '2024-01-01', '2024-01-10'), (2, 2, '2024-02-01', '2024-02-10')"));
    int count = 0;
    for (double x = 5; x < 60; x += 10)
        for (double y = 5; y < 40; y += 10)
            db.exec(QStringLiteral("insert into dm_elements (element_name, type_id, state_id, position_id, x, y) "
                                   "values ('М%1', 'dm', 'exist', %2, %3, %4);"
                                   "insert into dm_meas (element_id, cycle_id, meas) select element_id, c, v from dm_elements, "
                                   "(values (1, 100.0), (2, 100.0 + %5)) as w(c, v) where element_name = 'М%1'")
                        .arg(++count)
                        .arg(position)
                        .arg(x)
                        .arg(y)
                        .arg((-6 + 0.2 * x) / 1000, 0, 'g', 17));
    const QString stored = dir.filePath("stored.dxf");
    ASSERT_TRUE(storePositionDrawing(db, position, stored, [](NcDbDatabase* drawing) {
        addLayer(drawing, QStringLiteral("MAP"));
        addPolyline(drawing, {NcGePoint2d(0, 0), NcGePoint2d(60, 0), NcGePoint2d(60, 40), NcGePoint2d(0, 40)},
                    QStringLiteral("BUILDING"), true);
    }));
    const QString projectFile = writeHostProject(db, dir.path(), position, 1, 2);
    ASSERT_FALSE(projectFile.isEmpty());
    const QString handle = dxfPolylineHandle(stored, "BUILDING");
    ASSERT_FALSE(handle.isEmpty());

    const QString before = dir.filePath("before.dxf"), mapped = dir.filePath("mapped.dxf"), undone = dir.filePath("undone.dxf"),
                  lineUndone = dir.filePath("line-undone.dxf");
    const HostRun r = runHostScript(dir.path(), {"VELKA_LOADPROJECT", "@file " + projectFile, "LINE", "-10,-10", "-20,-20", "",
                                                 "SAVEAS", "@file " + before, "VELKA_DEFORMATION_MAP", handle, "@dialog click OkBtn",
                                                 "@dialog choose HatchOutLayer MAP", "@dialog click okButton", "SAVEAS",
                                                 "@file " + mapped, "U", "SAVEAS", "@file " + undone, "U", "SAVEAS",
                                                 "@file " + lineUndone});
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    EXPECT_FALSE(r.out.contains(QStringLiteral("нельзя отменить"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Отменено: VELKA_DEFORMATION_MAP"))) << r.out.toStdString();

    const QStringList drawn = savedEntities(before);
    ASSERT_FALSE(drawn.isEmpty());
    EXPECT_GT(savedEntities(mapped).size(), drawn.size() + 5);
    EXPECT_EQ(savedEntities(undone), drawn);
    // The next U takes back the line drawn before the map.
    EXPECT_EQ(savedEntities(lineUndone).size(), drawn.size() - 1);
}

} // namespace
