#pragma once

#include "core/ProjectContext.h"
#include "support/TestDatabase.h"

#include <QString>

// A project database for the temperature sections, with the module's context connected to it:
//   positions 1000 "П-1" and 1001 "П-2"; cycles 1 and 2 (base 1, current 2);
//   wells of position 1000: 11 "W1" at (0, 0), z 100, h 0.5; 12 "W2" at (50, 0), z 99, h 0;
//   13 "W3" at (20, 40), z 98, h 0 (off the x axis); well 14 "W4" of position 1001 at (30, 0);
//   W1 reads "2.0:-1.0|3.0:-2.0" in cycle 1 and "2.0:-0.5|3.0:-1.5" in cycle 2,
//   W2 "0.5:1.0|1.0:0.5|3.0:-1.0" in cycle 1 and "0.5:1.5|1.0:0.5|3.0:-1.2" in cycle 2.
class SectionFixture
{
public:
    SectionFixture();
    ~SectionFixture();

    TestDatabase db;
    ProjectContext& ctx;
};
