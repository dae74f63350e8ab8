#pragma once

// Points by cells of a plan grid a little larger than the tolerance: a point within the tolerance of
// another lies in one of the nine cells around it.

#include "contours/CellPairs.h"

#include "NcGePoint.h"

#include <cmath>
#include <unordered_map>
#include <vector>

class PointHash {
public:
    explicit PointHash(double cell = 1e-5) : m_cell(cell) {}
    void add(const NcGePoint3d& p, int index) { m_cells[planCellKey(cellOf(p.x), cellOf(p.y))].push_back(index); }
    // Whether matches(index) holds for one of the points added in the nine cells around p.
    template <class F>
    bool anyNear(const NcGePoint3d& p, F&& matches) const
    {
        const long long cx = cellOf(p.x), cy = cellOf(p.y);
        for (long long dx = -1; dx <= 1; ++dx)
            for (long long dy = -1; dy <= 1; ++dy) {
                auto it = m_cells.find(planCellKey(cx + dx, cy + dy));
                if (it == m_cells.end())
                    continue;
                for (int index : it->second)
                    if (matches(index))
                        return true;
            }
        return false;
    }

private:
    long long cellOf(double v) const { return (long long)std::floor(v / m_cell); }
    double m_cell;
    std::unordered_map<unsigned long long, std::vector<int>> m_cells;
};
