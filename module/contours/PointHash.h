#pragma once

// Points by cells of a plan grid a little larger than the tolerance: a point within the tolerance of
// another lies in one of the nine cells around it.

#include "contours/CellPairs.h"

#include "NcGePoint.h"

#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

class PointHash {
public:
    explicit PointHash(double cell = 1e-5) : m_cell(cell) {}
    // Room for n points, made at once rather than as they come.
    void reserve(std::size_t n)
    {
        m_entries.reserve(n);
        if (2 * n > m_slots.size())
            rehash(2 * n);
    }
    void add(const NcGePoint3d& p, int index)
    {
        // Each cell's points are chained through the entries, in the order added: a cell costs the
        // table one slot, not a list of its own.
        const int entry = int(m_entries.size());
        m_entries.push_back({index, -1});
        if (2 * (m_used + 1) > m_slots.size())
            rehash(2 * (m_used + 1));
        const unsigned long long key = planCellKey(cellOf(p.x), cellOf(p.y));
        Slot& slot = m_slots[slotOf(key)];
        if (slot.first < 0) {
            slot.key = key;
            slot.first = slot.last = entry;
            ++m_used;
        } else {
            m_entries[std::size_t(slot.last)].next = entry;
            slot.last = entry;
        }
    }
    // Whether matches(index) holds for one of the points added in the nine cells around p.
    template <class F>
    bool anyNear(const NcGePoint3d& p, F&& matches) const
    {
        if (m_used == 0)
            return false;
        const long long cx = cellOf(p.x), cy = cellOf(p.y);
        for (long long dx = -1; dx <= 1; ++dx)
            for (long long dy = -1; dy <= 1; ++dy) {
                const Slot& slot = m_slots[slotOf(planCellKey(cx + dx, cy + dy))];
                for (int e = slot.first; e >= 0; e = m_entries[std::size_t(e)].next)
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
    // A cell's key and its first and last entries; first is -1 in a slot no cell took.
    struct Slot {
        unsigned long long key = 0;
        int first = -1;
        int last = -1;
    };
    long long cellOf(double v) const { return (long long)std::floor(v / m_cell); }
    // The slot of the key's cell, or the free slot where it would go: the slots are open, a key
    // taking the first free one from the place its mixed bits give.
    std::size_t slotOf(unsigned long long key) const
    {
        const std::size_t mask = m_slots.size() - 1;
        std::size_t at = std::size_t((key * 0x9E3779B97F4A7C15ULL) >> 32) & mask;
        while (m_slots[at].first >= 0 && m_slots[at].key != key)
            at = (at + 1) & mask;
        return at;
    }
    // At least `room` slots (a power of two), the cells moved into them.
    void rehash(std::size_t room)
    {
        std::size_t size = 16;
        while (size < room)
            size *= 2;
        std::vector<Slot> old(size);
        old.swap(m_slots);
        for (const Slot& slot : old)
            if (slot.first >= 0)
                m_slots[slotOf(slot.key)] = slot;
    }
    double m_cell;
    std::vector<Slot> m_slots;
    std::size_t m_used = 0;   // slots taken
    std::vector<Entry> m_entries;
};
