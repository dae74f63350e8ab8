#pragma once

#include <QString>
#include <limits>

// One monitoring element seen as a named point. In a position's element lists
// the group text holds the element's state id.
struct ElementPoint
{
    QString name;
    int element_id = -1;
    double x = std::numeric_limits<double>::infinity();
    double y = std::numeric_limits<double>::infinity();
    double z = std::numeric_limits<double>::infinity();
    QString group;
};
