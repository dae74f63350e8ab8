#pragma once

#include "core/ProjectContext.h"
#include "support/TestDatabase.h"

#include <QString>

// A project database for the temperature maps, with the module's context
// connected to it and position 1000 current:
//   positions 1000 "П-1" and 1001 "П-2"; cycles 1 "C1" and 2 "C2" (base 1, current 2);
//   TS wells of position 1000: 21 "W1" at (0, 0), z 10, h 1; 22 "W2" at (50, 0), z 12.5, h 0.5;
//   23 "W3" at (200, 200), z 5, h 0; well 24 "W4" of position 1001 at (25, 5);
//   W1 reads "2.0:-1.0|3.0:-2.0" in C1 and "2.0:-0.5|3.0:-1.5" in C2; W2 reads from
//   0.5 m to 3.0 m in both cycles; W3 "1.0:4.0" in both; W4 "2.0:1.0|3.0:2.0" in both;
//   contours of position 1000: 50 "Первый" around W1 and W2, then 51 "Второй" around W3.
class TemperatureMapFixture
{
public:
    TemperatureMapFixture();
    ~TemperatureMapFixture();

    TestDatabase db;
    ProjectContext& ctx;
};
