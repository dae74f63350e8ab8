#pragma once

// The values a map's palette leaves without colour: how many lie below its lowest level and how
// many above its highest, so that the command line and the legend can say so.

#include "contours/LevelMap.h"

#include "NcGePoint.h"

#include <QString>

// How far above a palette's top level its top value reaches: a map's build closes the top band with
// a level that much above the top, so that the top value, where the top level is moved below the
// values it meets, still lies in the top band, and what lies above that level in none.
constexpr double kPaletteTopReach = 1e-4;

struct BeyondPalette {
    int below = 0;
    int above = 0;
    double min = 0;   // the palette's range the counts are against
    double max = 0;
    bool any() const { return below > 0 || above > 0; }
};

// The points' values (z) against the palette's range: a value on its lowest or highest level lies
// in a band (the highest, up to kPaletteTopReach above it, in the top one), a value past either
// does not.
BeyondPalette countBeyondPalette(const NcGePoint3dArray& points, const LevelMap& palette);

// "Точек вне диапазона палитры (не закрашены): 3 ниже -20.0, 20 выше +10.0", only the side that has
// any; empty when every value lies in the palette.
QString beyondPaletteText(const BeyondPalette& beyond);
