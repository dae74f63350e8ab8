#pragma once

#include <QString>

// A drawing of a few kilobytes written by another program (ezdxf) whose
// blocks insert each other many times over: L9 is one line from (0,0) to
// (1,1), each level above inserts the next ten times side by side, model
// space holds one reference to L0 (10^9 lines, 2*10^9 - 1 wide, 1 high).
// False with python's message in failure when it cannot be written.
bool writeNestedInsertsDrawing(const QString& path, QString* failure);

// A drawing written by ezdxf of `depth` blocks C0, C1, ... each holding a line from (0,0) to
// (1,1) and, but the last, a reference to the next at (1,0); model space holds one reference to C0.
bool writeBlockChainDrawing(const QString& path, int depth, QString* failure);
