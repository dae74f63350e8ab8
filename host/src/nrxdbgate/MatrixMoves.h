#pragma once

#include "NcGeMatrix3d.h"

// Whether the transform only moves points: its turning and scaling part is the
// unit matrix, exactly (a block placed unturned and unscaled).
inline bool onlyMoves(const NcGeMatrix3d& m)
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            if (m.entry[r][c] != (r == c ? 1.0 : 0.0))
                return false;
    return true;
}
