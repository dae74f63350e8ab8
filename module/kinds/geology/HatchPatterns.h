#pragma once

#include "cadhost/HatchPatternLines.h"

#include <QMap>
#include <QString>

// The patterns read from the pattern files, by name (case-sensitive, code-unit
// order). Empty at module load and cleared at unload; filled only by
// loadHatchPatterns.
using HatchPatternMap = QMap<QString, HatchPattern>;
HatchPatternMap& hatchPatternLibrary();

// Empties the library, then stores every pattern of the "*.pat" files directly
// in the folder (a later pattern of the same name replaces an earlier one).
void loadHatchPatterns(const QString& folder);
void clearHatchPatterns();
