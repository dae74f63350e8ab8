#pragma once

// A plain-text listing of a block's entities (model space by default) in drawing order, for golden
// comparisons in tests: one line per entity with its type, layer, colour and geometry, numbers with
// six significant digits; a block reference is followed by its attributes and dynamic values.

#include "NcDbObjectId.h"

#include <string>

class NcDbDatabase;

std::wstring ncdbDumpEntities(NcDbDatabase* db, NcDbObjectId block = NcDbObjectId());
