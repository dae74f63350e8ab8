#pragma once

// A plan map built as the map commands build it (the palette of the command, the boundary fixed,
// triangulation or inverse-distance grid, the dialog's defaults otherwise), read back as hatches, and
// the outlines the tests draw it over.

#include "context/ContextFixture.h"
#include "support/HostDocument.h"
#include "support/MapHatches.h"

#include "nrxhostgate/hostdialogdriver.h"

#include "NcArray.h"
#include "NcGePoint.h"

#include <QString>

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

struct BuiltMap {
    std::vector<MapHatch> hatches;
    LevelMap palette;
};

// The map over the marks: method 0 triangulation, 1 inverse-distance grid; smoothing as asked. The
// hatches are read back and erased again; with VELKA_MAP_PICTURES naming a folder the map is first
// drawn there as a picture named after the case (nothing without a name), and with savedAs the
// drawing is first written to that file as the host saves a drawing, with the iso-lines drawn on the
// layer "MAP" too. pointsPerSpan sets the smoothing's "Число точек" (0 keeps the dialog's); split
// ticks "Разбивать отрезки" with segments over 1 m split.
BuiltMap buildPlanMap(const NcGePoint3dArray& marks, int paletteId, int method, const PlanLoop& boundary,
                      const QString& picture = QString(), bool smoothed = true, const QString& savedAs = QString(),
                      int pointsPerSpan = 0, bool split = false);

NcGePoint3dArray planArray(const PlanLoop& loop);
// The loop drawn otherwise: reversed, from another first vertex, with its edges split so that it has
// about that many vertices, turned about a centre by degrees.
PlanLoop reversedLoop(PlanLoop loop);
PlanLoop loopStartingAt(const PlanLoop& loop, std::size_t first);
PlanLoop splitLoop(const PlanLoop& loop, int vertices);
PlanPoint turnedPoint(PlanPoint p, PlanPoint centre, double degrees);
PlanLoop turnedLoop(const PlanLoop& loop, PlanPoint centre, double degrees);

// Positions at pseudo-random places (a fixed sequence for the seed, the same on every machine) inside
// the loop, which lies in the quadrant of positive x and y.
std::vector<PlanPoint> placesInside(const PlanLoop& loop, int count, std::uint32_t seed);

// The area of a polygon (either direction).
double loopArea(const PlanLoop& loop);
// The area a hatch fills, its loops taken even-odd (loops that do not cross one another).
double hatchArea(const MapHatch& hatch);
// Why the loop is not simple: a repeated vertex, two edges that cross or touch, fewer than three
// vertices or no area; empty for a simple loop.
QString loopFault(const PlanLoop& loop);

// A test of plan maps by method (0 triangulation, 1 inverse-distance grid): a drawing with the layer
// "MAP" for the hatches, the module without a database.
class PlanMapTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        guard.ctx.Connection = nullptr;
        guard.ctx.Connected = false;
        ASSERT_NE(nullptr, drawing.doc);
        drawing.addLayer(L"MAP");
    }
    void TearDown() override { HostDialogDriver::instance().clearAnswers(); }

    ModuleContextGuard guard;
    HostDocument drawing;
};
