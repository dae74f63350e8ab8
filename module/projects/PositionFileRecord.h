#pragma once

// The position's drawing-file row of positions_files (read only).
class PositionFileRecord
{
public:
    int position_id = -1;
    int file_id = -1;
    bool loaded = false;

    bool load(int positionId);
};
