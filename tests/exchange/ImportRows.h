#pragma once

// A valid row of an element import, as a file would give it.

#include "exchange/ElementImportLines.h"

inline ImportRow rowAt(const QString& name, double x, double y, double z)
{
    ImportRow r;
    r.name = name;
    r.x = x;
    r.y = y;
    r.z = z;
    r.valid = true;
    return r;
}
