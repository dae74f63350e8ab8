#pragma once

#include "core/RowsRead.h"

// The position's drawing-file row of positions_files (read only).
class PositionFileRecord
{
public:
    int position_id = -1;
    int file_id = -1;
    bool loaded = false;

    // True when the position has exactly one row (loaded), false when it has
    // none or several (nothing changed); refused, nothing changed and why.
    RowsRead<bool> read(int positionId);
};
