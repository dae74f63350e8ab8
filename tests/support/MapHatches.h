#pragma once

// The hatches of a plan map as a test reads them back: each hatch's band (the palette entry of its
// colour) and its loops, filled even-odd as the host fills a SOLID hatch of normal style.

#include "contours/LevelMap.h"

#include <QString>

#include "nrxdbgate/NrxDbGate.h"

#include <functional>
#include <memory>
#include <vector>

class OutlineIndex;

struct PlanPoint {
    double x, y;
};

using PlanLoop = std::vector<PlanPoint>;

bool insidePlanLoop(const PlanLoop& loop, double x, double y);

struct MapHatch {
    int band = -1;   // the palette entry of the hatch's colour, -1 for none
    std::vector<PlanLoop> loops;
    bool covers(double x, double y) const;
    // The loops indexed for the many tests of a map (made by readMapHatches).
    struct IndexedLoop {
        double xmin, xmax, ymin, ymax;
        std::shared_ptr<OutlineIndex> index;
    };
    std::vector<IndexedLoop> indexed;
};

// The hatches of the ids; a hatch that cannot be opened is left out.
std::vector<MapHatch> readMapHatches(const NcDbObjectIdArray& ids, const LevelMap& palette);

// The hatches of the model space of a drawing saved to the file (the drawing read back).
std::vector<MapHatch> savedMapHatches(const QString& path, const LevelMap& palette);

// The palette entry whose range (min ≤ value < max) holds the value; -1 for none.
int paletteEntryOf(const LevelMap& palette, double value);

// Whether the hatch of the id (its loops even-odd) covers the position; false for another entity.
bool hatchCovers(const NcDbObjectId& id, double x, double y);

// The bands of the hatches over a position (more than one where hatches overlap).
std::vector<int> bandsAt(const std::vector<MapHatch>& hatches, double x, double y);

// Walks a regular grid of step over the box, calling visit at the positions inside the polygon.
void forEachGridSample(const PlanLoop& polygon, double step, const std::function<void(double x, double y)>& visit);
