#pragma once

// The objects a reading of DXF made, by the handles the file gave them: eight bytes an object
// rather than the sixteen of a handle beside a pointer (a drawing of a million marks reads three
// million objects). A handle of 32 bits and the object's id as its step from the first id the
// reading could give are held together; the rare handles of more bits (other programs give some
// with the highest bit set) are held apart with their ids whole.

#include "NcDbObjectId.h"

#include <algorithm>
#include <cstdint>
#include <cstddef>
#include <vector>

namespace [[gnu::visibility("hidden")]] dxfread {

class HandlesRead {
    struct Narrow {
        std::uint32_t handle, step;
    };
    struct Wide {
        std::int64_t handle, id;
    };

public:
    // `firstId`: the id of the first object the reading may make; every object noted is made
    // by it, later.
    explicit HandlesRead(std::int64_t firstId) : m_firstId(firstId) {}

    void reserve(std::size_t count) { m_narrow.reserve(count); }

    // False where the object's id is too far from the first for the step's 32 bits (four
    // thousand million objects made by one reading), nothing noted.
    [[nodiscard]] bool note(std::int64_t handle, NcDbObjectId id)
    {
        const std::int64_t step = id.handle() - m_firstId;
        if (step < 0 || step > std::int64_t(kMost32))
            return false;
        if (handle >= 0 && handle <= std::int64_t(kMost32))
            m_narrow.push_back({std::uint32_t(handle), std::uint32_t(step)});
        else
            m_wide.push_back({handle, id.handle()});
        m_sorted = false;
        return true;
    }

    std::size_t size() const { return m_narrow.size() + m_wide.size(); }

    // Gives the room back once no handle is looked for any more.
    void release()
    {
        std::vector<Narrow>().swap(m_narrow);
        std::vector<Wide>().swap(m_wide);
        m_sorted = true;
    }

    // In the order of their handles, those of one handle in reading order. Most files give their
    // records rising handles: read in order already.
    void sort()
    {
        if (m_sorted)
            return;
        sortOnce(m_narrow);
        sortOnce(m_wide);
        m_sorted = true;
    }

    // The ids noted under one handle, in reading order.
    class Noted {
    public:
        std::size_t size() const { return m_count; }
        bool empty() const { return m_count == 0; }
        NcDbObjectId operator[](std::size_t k) const
        {
            return NcDbObjectId(m_narrow ? m_firstId + std::int64_t(m_narrow[k].step) : m_wide[k].id);
        }
        NcDbObjectId last() const { return (*this)[m_count - 1]; }

    private:
        friend class HandlesRead;
        Noted(const void* first, bool narrow, std::size_t count, std::int64_t firstId)
            : m_narrow(narrow ? static_cast<const Narrow*>(first) : nullptr),
              m_wide(narrow ? nullptr : static_cast<const Wide*>(first)), m_count(count), m_firstId(firstId)
        {
        }
        const Narrow* m_narrow;
        const Wide* m_wide;
        std::size_t m_count;
        std::int64_t m_firstId;
    };

    // Where a look for a handle ended, for the next look to start from: handles looked for in
    // rising order are found near the last, in memory the processor holds (each look from the
    // whole was several misses of its cache).
    struct Cursor {
        std::size_t narrow = 0, wide = 0;
    };

    // The ids noted under the handle (sort() first).
    Noted of(std::int64_t handle) const
    {
        Cursor from;
        return of(handle, from);
    }
    Noted of(std::int64_t handle, Cursor& from) const
    {
        if (handle >= 0 && handle <= std::int64_t(kMost32))
            return found(m_narrow, std::uint32_t(handle), from.narrow, true);
        return found(m_wide, handle, from.wide, false);
    }

    // Each handle noted, in rising order (sort() first), with its ids: f(handle, noted).
    template <class F>
    void forEach(F f) const
    {
        eachRun(m_narrow, f, true);
        eachRun(m_wide, f, false);
    }

private:
    static constexpr std::uint64_t kMost32 = std::uint32_t(-1);

    // Files give rising handles but in a few places (the tables' heads, the objects after the
    // entities): each later run of rising handles is merged into those before it, which takes
    // room for the shorter of the two alone, where sorting the whole took room for half the list
    // at the reading's peak. Runs beyond a few are sorted with the rest.
    template <class Entry>
    static void sortOnce(std::vector<Entry>& entries)
    {
        constexpr int kMostRuns = 16;
        const auto byHandle = [](const Entry& a, const Entry& b) { return a.handle < b.handle; };
        auto end = std::is_sorted_until(entries.begin(), entries.end(), byHandle);
        for (int runs = 0; end != entries.end(); ++runs) {
            if (runs == kMostRuns) {
                std::stable_sort(entries.begin(), entries.end(), byHandle);
                return;
            }
            const auto next = std::is_sorted_until(end, entries.end(), byHandle);
            std::inplace_merge(entries.begin(), end, next, byHandle);
            end = next;
        }
    }

    // The run of the handle, looked for from `from` on where the entry before it is below the
    // handle (by steps that double, then halving), else from the start; `from` left at the run.
    template <class Entry, class Key>
    Noted found(const std::vector<Entry>& entries, Key handle, std::size_t& from, bool narrow) const
    {
        std::size_t low = std::min(from, entries.size());
        if (low > 0 && entries[low - 1].handle >= handle)
            low = 0;
        std::size_t high = low;
        for (std::size_t step = 1; high < entries.size() && entries[high].handle < handle; step *= 2) {
            low = high + 1;
            high = std::min(entries.size(), low + step);
        }
        const auto byHandle = [](const Entry& e, Key h) { return e.handle < h; };
        std::size_t first = std::size_t(std::lower_bound(entries.begin() + std::ptrdiff_t(low),
                                                         entries.begin() + std::ptrdiff_t(high), handle, byHandle)
                                        - entries.begin());
        from = first;
        std::size_t end = first;
        while (end < entries.size() && entries[end].handle == handle)
            ++end;
        return Noted(entries.data() + first, narrow, end - first, m_firstId);
    }

    template <class Entry, class F>
    void eachRun(const std::vector<Entry>& entries, F& f, bool narrow) const
    {
        for (std::size_t i = 0, end = 0; i < entries.size(); i = end) {
            end = i + 1;
            while (end < entries.size() && entries[end].handle == entries[i].handle)
                ++end;
            f(std::int64_t(entries[i].handle), Noted(entries.data() + i, narrow, end - i, m_firstId));
        }
    }

    std::int64_t m_firstId;
    std::vector<Narrow> m_narrow;
    std::vector<Wide> m_wide;
    bool m_sorted = true;
};

} // namespace dxfread
