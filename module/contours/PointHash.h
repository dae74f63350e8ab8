#pragma once

// Points by cells of a plan grid a little larger than the tolerance: a point within the tolerance of
// another lies in one of the nine cells around it.

#include "contours/CellPairs.h"

#include "NcGePoint.h"

#include <cmath>
#include <cstddef>
#include <unordered_map>
#include <utility>
#include <vector>

class PointHash {
public:
    explicit PointHash(double cell = 1e-5) : m_cell(cell) {}
    // Room for n points, made at once rather than as they come.
    void reserve(std::size_t n)
    {
        m_cells.reserve(n);
        m_entries.reserve(n);
    }
    void add(const NcGePoint3d& p, int index)
    {
        // Each cell's points are chained through the entries, in the order added: a cell costs the
        // map one node, not a list of its own.
        const int entry = int(m_entries.size());
        m_entries.push_back({index, -1});
        const auto [cell, fresh] = m_cells.try_emplace(planCellKey(cellOf(p.x), cellOf(p.y)), entry, entry);
        if (!fresh) {
            m_entries[std::size_t(cell->second.second)].next = entry;
            cell->second.second = entry;
        }
    }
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
                for (int e = it->second.first; e >= 0; e = m_entries[std::size_t(e)].next)
                    if (matches(m_entries[std::size_t(e)].index))
                        return true;
            }
        return false;
    }

private:
    struct Entry {
        int index;
        int next;   // the cell's next entry, -1 after its last
    };
    long long cellOf(double v) const { return (long long)std::floor(v / m_cell); }
    double m_cell;
    std::unordered_map<unsigned long long, std::pair<int, int>> m_cells;   // a cell's first and last entries
    std::vector<Entry> m_entries;
};
