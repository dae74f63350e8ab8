#pragma once

#include <QString>
#include <limits>

namespace sql {
class Result;
}

// Where a mark or a well stands.
struct ElementPlace
{
    static constexpr double inf = std::numeric_limits<double>::infinity();

    QString name;
    int element_id = -1;
    double x = inf;
    double y = inf;
    double z = inf;  // elevation of the head
    double h = 0;    // height of the head above the ground
};

// A mark or a well on a profile line.
struct ProfilePlace : ElementPlace
{
    double param = inf;  // vertex index of the closest point of the line plus the fraction along the segment
    double dist = inf;   // along the line from its start, m
};

// Reads element_id, element_name, x, y, z, h from the first six columns of the row.
void readElementPlace(const sql::Result& r, int row, ElementPlace* place);
