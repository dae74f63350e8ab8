#pragma once

// Items listed by the cells of a plan grid that they touch, and the pairs of items that share a cell:
// the few pairs worth a closer look among many items spread over a plane.

#include <cstddef>
#include <utility>
#include <vector>

// The key of the cell (i, j); cells that share a key only cost a few more pairs.
inline unsigned long long planCellKey(long long i, long long j)
{
    return (unsigned long long)(i * 73856093LL) ^ (unsigned long long)(j * 19349663LL) ^ ((unsigned long long)i << 32);
}

// Calls visit(a, b) for every two entries of one cell (a listed before b), the list sorted by key.
template <class Item, class Visit>
void forEachPairInACell(const std::vector<std::pair<unsigned long long, Item>>& listed, Visit&& visit)
{
    for (std::size_t first = 0; first < listed.size();) {
        std::size_t last = first;
        while (last < listed.size() && listed[last].first == listed[first].first)
            ++last;
        for (std::size_t p = first; p < last; ++p)
            for (std::size_t q = p + 1; q < last; ++q)
                visit(listed[p].second, listed[q].second);
        first = last;
    }
}
