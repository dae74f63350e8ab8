#pragma once

#include "core/ProjectContext.h"
#include "support/TestDatabase.h"

#include <QString>

// A project database for the deformation maps and profiles, with the module's
// context connected to it:
//   positions 1000 "П-1" (averagediff 2 cm, relativediff 0.002) and 1001 "П-2";
//   cycles 1, 2, 3 (numbers 1, 2, 3, in that date order); prediction 5 "Прогноз-1";
//   DM marks 1..4 of position 1000 on y = 0 at x = 0, 10, 20, 30 ("М.1".."М.4"),
//   base elevations (cycle 1) 100.0 each, current (cycle 2) 100.0, 99.99, 99.97, 99.97,
//   cycle 3 and the prediction 99.95 for each; mark 4 has no measurement in cycle 2;
//   TS wells 11, 12 of position 1000 at (0, 5) and (10, 5).
class DeformationFixture
{
public:
    DeformationFixture();
    ~DeformationFixture();

    TestDatabase db;
    ProjectContext& ctx;
};
