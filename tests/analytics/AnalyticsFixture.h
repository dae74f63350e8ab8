#pragma once

#include "core/ProjectContext.h"
#include "support/TestDatabase.h"

#include <QString>
#include <ostream>

// A project database for the position analytics, with the module's context
// connected to it:
//   project 1 "Проект"
//     object 10 "Объект 1" > subobject 100 "Подобъект 1" > positions 1000 "Поз.1", 1001 "Поз.2"
//                          > subobject 101 "Подобъект 2" (no positions)
//     object 11 "Объект 2" > subobject 110 "Подобъект 3" > position 1100 "Поз.3"
//   "Поз.1" has attributes: averagediff 2 cm, relativediff 0.0020004,
//     temperature_h -0.5, temperature_bf -0.1, depths 1 to 10 m, base depth 10 m;
//     "Поз.2" and "Поз.3" have none.
//   cycles 1, 2, 3 (numbers 1, 2, 3, in that date order);
//   DM marks 1..4 of "Поз.1" ("М.1".."М.4" on y = 0 at x = 0, 10, 20, 30),
//     elevations 100.0 in cycle 1 and 100.0, 100.01, 100.021, 100.03 in cycle 3;
//   TS wells 11, 12 of "Поз.1" ("ТС.1", "ТС.2"), measured in cycle 3 at 1..10 m
//     with -0.6 and -0.3 °C at every depth.
class AnalyticsFixture
{
public:
    AnalyticsFixture();
    ~AnalyticsFixture();

    TestDatabase db;
    ProjectContext& ctx;
};

// The series text of a well: "d:t" for the depths from..to step 1.
QString uniformSeries(double t, int from = 1, int to = 10);

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
