// The deformation map over outlines engineers draw, in the real host program: a building's outline
// drawn along its walls through the wall marks, turned 17°, and a round tank outlined by a closed
// polyline of four arcs. The hatches are read back from the saved drawing.

#include "support/DumpedLegend.h"
#include "support/HostProgramRun.h"
#include "support/HostProject.h"
#include "support/MapHatches.h"
#include "support/PlanMapBuild.h"
#include "support/PositionDrawing.h"
#include "support/TestDatabase.h"

#include "nrxdbgate/NrxDbGate.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double kTurn = 17 * M_PI / 180;
constexpr double kTankRadius = 15;
const PlanPoint kTankCentre{200, 50};

// A place in the building's frame (u along its 48 m walls, v along its 30 m ones), turned 17°.
PlanPoint building(double u, double v)
{
    return {100 + u * std::cos(kTurn) - v * std::sin(kTurn), 100 + u * std::sin(kTurn) + v * std::cos(kTurn)};
}

PlanPoint tankRim(double degrees, double radius = kTankRadius)
{
    const double a = degrees * M_PI / 180;
    return {kTankCentre.x + radius * std::cos(a), kTankCentre.y + radius * std::sin(a)};
}

class MapOutlineProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        VELKA_REQUIRE_DB();
        db.reset(new TestDatabase);
        position = insertHostPosition(*db);
        // The building's outline is the position's contour, drawn through its corners.
        QString contour;
        const PlanPoint corners[] = {building(0, 0), building(48, 0), building(48, 30), building(0, 30)};
        for (int k = 0; k < 4; ++k)
            contour += QStringLiteral("%1(7, %2, %3, %4, 0)").arg(k ? ", " : "").arg(corners[k].x, 0, 'g', 17).arg(corners[k].y, 0, 'g', 17).arg(k);
        db->exec(QStringLiteral(
                     "insert into cycles (cycle_id, number, date_start, date_end) overriding system value values"
                     " (1, 1, '2024-01-01', '2024-01-10'), (2, 2, '2024-02-01', '2024-02-10');"
                     "insert into contours (contour_id, position_id, contour_name) overriding system value values (7, %1, 'Здание');"
                     "insert into contours_points (contour_id, x, y, param, dist) values %2")
                     .arg(position)
                     .arg(contour));
        // The building: 0.2 mm at the corners and the centre, -8 mm on the middle of its long wall
        // 0.05 mm outside it, +5 mm 1 mm outside the opposite wall.
        addMark("К1", building(0, 0), 0.2);
        addMark("К2", building(48, 0), 0.2);
        addMark("К3", building(48, 30), 0.2);
        addMark("К4", building(0, 30), 0.2);
        addMark("Ц", building(24, 15), 0.2);
        addMark("Стена", wallMark, -8);
        addMark("Снаружи", building(24, 30.001), 5);
        // The tank: 16 marks on its rim from -3 to +3 mm and one at its centre.
        for (int k = 0; k < 16; ++k)
            addMark(QStringLiteral("Р%1").arg(k + 1), tankRim(22.5 * k), 3 * std::sin(22.5 * k * M_PI / 180) - 1.5 * std::cos(45.0 * k * M_PI / 180));
        addMark("Центр", kTankCentre, 0);

        ASSERT_TRUE(storePositionDrawing(*db, position, dir.filePath("stored.dxf"), [](NcDbDatabase* drawing) {
            addLayer(drawing, QStringLiteral("MAP"));
            // The tank's outline: four quarter circles (bulge tan(22.5°)), counter-clockwise.
            const NcDbObjectId id = addPolyline(drawing, {toPoint2d(tankRim(0)), toPoint2d(tankRim(90)), toPoint2d(tankRim(180)), toPoint2d(tankRim(270))},
                                                QStringLiteral("TANK"), true);
            {
                NcDbObjectPointer<NcDbPolyline> tank(id, NcDb::kForWrite);
                ASSERT_EQ(tank.openStatus(), Nc::eOk);
                for (unsigned k = 0; k < 4; ++k)
                    tank->setBulgeAt(k, std::tan(M_PI / 8));
            }
            // The same tank as another program writes it: a heavy 2D polyline of two half circles,
            // and a circle.
            NcDbBlockTableRecord* space = nullptr;
            ASSERT_EQ(ncdbOpenNcDbObject(space, drawing->modelSpaceId(), NcDb::kForWrite), Nc::eOk);
            addLayer(drawing, QStringLiteral("TANK2"));
            addLayer(drawing, QStringLiteral("TANK3"));
            auto* heavy = new NcDb2dPolyline;
            for (double degrees : {45.0, 225.0}) {
                const PlanPoint p = tankRim(degrees);
                heavy->appendVertex(NcGePoint3d(p.x, p.y, 0), 1);
            }
            heavy->makeClosed();
            heavy->setLayer(L"TANK2");
            auto* circle = new NcDbCircle(NcGePoint3d(kTankCentre.x, kTankCentre.y, 0), NcGeVector3d::kZAxis, kTankRadius);
            circle->setLayer(L"TANK3");
            for (NcDbEntity* e : std::initializer_list<NcDbEntity*>{heavy, circle}) {
                NcDbObjectId added;
                EXPECT_EQ(space->appendNcDbEntity(added, e), Nc::eOk);
                e->close();
            }
            space->close();
        }));
        projectFile = writeHostProject(*db, dir.path(), position, 1, 2);
        ASSERT_FALSE(projectFile.isEmpty());
    }

    static NcGePoint2d toPoint2d(PlanPoint p) { return NcGePoint2d(p.x, p.y); }

    void addMark(const QString& name, PlanPoint at, double millimetres)
    {
        db->exec(QStringLiteral("insert into dm_elements (element_name, type_id, state_id, position_id, x, y) "
                                "values ('%1', 'dm', 'exist', %2, %3, %4);"
                                "insert into dm_meas (element_id, cycle_id, meas) select element_id, c, m from dm_elements, "
                                "(values (1, 100.0), (2, 100.0 + %5)) as v(c, m) where element_name = '%1'")
                     .arg(name)
                     .arg(position)
                     .arg(at.x, 0, 'g', 17)
                     .arg(at.y, 0, 'g', 17)
                     .arg(millimetres / 1000, 0, 'g', 17));
    }

    // The map's hatches in the saved drawing.
    std::vector<MapHatch> savedHatches(const QString& path)
    {
        NcDbDatabase saved(false, true);
        EXPECT_EQ(saved.readDwgFile(path.toStdWString().c_str()), Nc::eOk);
        NcDbObjectIdArray ids;
        NcDbBlockTableRecord* space = nullptr;
        EXPECT_EQ(ncdbOpenNcDbObject(space, saved.modelSpaceId(), NcDb::kForRead), Nc::eOk);
        NcDbBlockTableRecordIterator* it = nullptr;
        space->newIterator(it);
        for (it->start(); !it->done(); it->step()) {
            NcDbObjectId id;
            it->getEntityId(id);
            NcDbObjectPointer<NcDbHatch> hatch(id, NcDb::kForRead);
            if (hatch.openStatus() == Nc::eOk)
                ids.append(id);
        }
        delete it;
        space->close();
        return readMapHatches(ids, LevelMap(LevelMap::Deformation));
    }

    // Every rim mark (just inside the rim) lies under one hatch, and the hatches within the tank's
    // circle cover at least 99 % of it.
    static void expectTankHatched(const std::vector<MapHatch>& hatches)
    {
        for (int k = 0; k < 16; ++k) {
            const PlanPoint p = tankRim(22.5 * k, kTankRadius - 0.0001);
            EXPECT_EQ(1u, bandsAt(hatches, p.x, p.y).size()) << "rim mark " << k + 1;
        }
        double tank = 0;
        for (const MapHatch& h : hatches)
            if (!h.loops.empty() && std::hypot(h.loops.front().front().x - kTankCentre.x, h.loops.front().front().y - kTankCentre.y) < kTankRadius + 1)
                tank += hatchArea(h);
        EXPECT_GE(tank, 0.99 * M_PI * kTankRadius * kTankRadius);
        EXPECT_LE(tank, M_PI * kTankRadius * kTankRadius + 1e-3);
    }

    const PlanPoint wallMark = building(24, -0.00005);
    std::unique_ptr<TestDatabase> db;
    QTemporaryDir dir;
    QString projectFile;
    int position = -1;
};

// The palette entry of a value of the built-in deformation palette.
int bandOf(double millimetres)
{
    const LevelMap palette(LevelMap::Deformation);
    for (int e = 0; e < palette.entries.size(); ++e)
        if (palette.entries[e].min <= millimetres && millimetres < palette.entries[e].max)
            return e;
    return -1;
}

TEST_F(MapOutlineProgram, AWallMarkAHairOutsideIsMappedAndTheTankIsHatchedOverItsArcs)
{
    const QString stored = dir.filePath("stored.dxf");
    const QString handle = dxfPolylineHandle(stored, "TANK");
    ASSERT_FALSE(handle.isEmpty());
    for (const char* method : {"#0", "#1"}) {
        SCOPED_TRACE(method);
        const QString out = dir.filePath(QStringLiteral("map%1.dxf").arg(QLatin1String(method + 1)));
        const QString picture = dir.filePath(QStringLiteral("map%1.png").arg(QLatin1String(method + 1)));
        const HostRun r = runHostScript(dir.path(),
                                        {"VELKA_LOADPROJECT", "@file " + projectFile,
                                         // The building: ESC takes the position's contour.
                                         "VELKA_DEFORMATION_MAP", "@cancel", "@dialog click OkBtn",
                                         QStringLiteral("@dialog choose MethodCombo %1").arg(method),
                                         "@dialog choose HatchOutLayer MAP", "@dialog click okButton",
                                         // The tank, by its outline picked.
                                         "VELKA_DEFORMATION_MAP", handle, "@dialog click OkBtn",
                                         QStringLiteral("@dialog choose MethodCombo %1").arg(method),
                                         "@dialog choose HatchOutLayer MAP", "@dialog click okButton", "ZOOM",
                                         QStringLiteral("Границы"), "SAVEAS", "@file " + out},
                                        {"--render", picture});
        ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
        keepScreenshot(picture, QStringLiteral("map-outlines-%1.png").arg(QLatin1String(method + 1)));
        // The building's map leaves out the mark 1 mm outside its wall, and says so, nearest first;
        // the tank's map names the building's marks.
        EXPECT_TRUE(r.out.contains(QStringLiteral("Марок вне границы карты (на карту не нанесены): 18 — Снаружи (1.0 мм), ")))
            << r.out.toStdString();
        EXPECT_TRUE(r.out.contains(QStringLiteral("Марок вне границы карты (на карту не нанесены): 7 — "))) << r.out.toStdString();
        const QRegularExpressionMatch buildingNote = QRegularExpression(QStringLiteral(": 18 — ([^\n]*)")).match(r.out);
        ASSERT_TRUE(buildingNote.hasMatch());
        EXPECT_FALSE(buildingNote.captured(1).contains(QStringLiteral("Стена"))) << buildingNote.captured(1).toStdString();

        const std::vector<MapHatch> hatches = savedHatches(out);
        ASSERT_FALSE(hatches.empty());
        // The -8 mm wall mark lies in its band: just inside the wall beside it, the band from -10 to -5.
        const PlanPoint inside = building(24, 0.0001);
        EXPECT_EQ(std::vector<int>{bandOf(-8)}, bandsAt(hatches, inside.x, inside.y));
        // The tank is hatched over its arcs.
        expectTankHatched(hatches);
    }
}

// The tank outlined by a heavy 2D polyline of two half circles, and by a circle: each is mapped over
// its whole area, and the command line does not say that the outline's layer holds no polyline.
TEST_F(MapOutlineProgram, ATankOutlinedByAHeavyPolylineOrACircleIsHatchedOverItsArea)
{
    const QString stored = dir.filePath("stored.dxf");
    for (const auto& [type, layer] : {std::pair{"POLYLINE", "TANK2"}, std::pair{"CIRCLE", "TANK3"}}) {
        SCOPED_TRACE(type);
        const QString handle = dxfEntityHandle(stored, QString::fromLatin1(type), QString::fromLatin1(layer));
        ASSERT_FALSE(handle.isEmpty()) << readFileBytes(stored).toStdString();
        const QString out = dir.filePath(QStringLiteral("%1.dxf").arg(QLatin1String(layer)));
        const HostRun r = runHostScript(dir.path(), {"VELKA_LOADPROJECT", "@file " + projectFile, "VELKA_DEFORMATION_MAP", handle,
                                                     "@dialog click OkBtn", "@dialog choose HatchOutLayer MAP",
                                                     "@dialog click okButton", "SAVEAS", "@file " + out});
        ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
        EXPECT_TRUE(r.out.contains(QStringLiteral("Марок вне границы карты (на карту не нанесены): 7 — "))) << r.out.toStdString();
        EXPECT_FALSE(r.out.contains(QStringLiteral("не найдено ни одной полилинии"))) << r.out.toStdString();
        expectTankHatched(savedHatches(out));
    }
}

} // namespace
