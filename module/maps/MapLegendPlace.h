#pragma once

// The legend a map or a section places beside itself: the table of the palette it was drawn with,
// and under it how many of its points that palette left without colour.

#include "contours/LevelMap.h"
#include "contours/PaletteRange.h"

#include "NcDbObjectId.h"
#include "NcGePoint.h"

#include <QString>

struct LegendPlace {
    QString title;                      // the legend's title, naming the values
    QString of;                         // what the legend is of, as the message names it: "карты", "разреза"
    double scale = 1;                   // the legend's sizes are multiplied by it
    const NcGePoint3d* turnAbout = nullptr;   // turned with the current UCS about it, as a section is
};

// The legend right of the box of the drawn points (10 × scale off), its top level with theirs, moved
// further right past the legends and the hatches (other maps' bands) it would meet; the
// command line says where it went ("Легенда карты вставлена справа от карты (X:… Y:…)"). Nothing for a
// palette without levels or without points. The ids drawn.
NcDbObjectIdArray placeLegendBeside(const NcGePoint3dArray& drawnPoints, const LevelMap& palette,
                                    const BeyondPalette& beyond, const LegendPlace& place);

class IsoContoursCmdDialog;

// What a build of the contouring dialog drew with: its palette, when it drew anything, and the
// points that palette left without colour.
struct DrawnPalette {
    LevelMap palette;
    BeyondPalette beyond;
    bool drawn = false;
};
DrawnPalette drawnPalette(const IsoContoursCmdDialog& dialog);

// The legend of a plan map beside the map, sized for the extent of its points; nothing when the
// build drew nothing.
void placePlanMapLegend(const NcGePoint3dArray& mapPoints, const DrawnPalette& drawn, const QString& title);
