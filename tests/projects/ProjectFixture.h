#pragma once

#include "core/ProjectContext.h"
#include "support/TestDatabase.h"

#include <QString>

// A fresh project database with the module's project context connected to it:
// one project with two objects, subobjects and positions.
//   project 1 "Проект"
//     object 10 "Объект А" > subobject 100 "Подобъект 1" > positions 1000 "П-1", 1001 "П-2", 1002 "П-3"
//     object 11 "Объект Б" > subobject 110 "Подобъект 2" > position 1100 "П-4"
class ProjectFixture
{
public:
    ProjectFixture();
    ~ProjectFixture();

    TestDatabase db;
    ProjectContext& ctx;
};

// Points a context at a test database (without connecting).
void pointContextAt(ProjectContext& ctx, const TestDatabase& db);

#include <ostream>

// Readable QStrings in test failures.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
