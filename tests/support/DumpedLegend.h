#pragma once

// The legend table a map or a section placed, as a saved drawing's dump shows it, and the picture
// of a host run kept where VELKA_SCREENSHOTS says.

#include <QString>

struct DumpedLegend {
    bool found = false;
    double x = 0, y = 0;   // its insertion point: the top left corner
    int rows = 0;
    int colourCells = 0;   // the rows' last cells filled with a level's colour
};

// The first four-column table of the dump.
DumpedLegend legendInDump(const QString& dump);

// Copies the picture into the folder VELKA_SCREENSHOTS names, under that name, when it is set.
void keepScreenshot(const QString& picture, const QString& name);
