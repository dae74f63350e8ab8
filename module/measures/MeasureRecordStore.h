#pragma once

#include "measures/MeasureLookups.h"

#include <cstddef>
#include <vector>

class KindMeasure;

// The records of one import's reading, one a file line, kept together in
// blocks of many rather than each in an allocation of its own (each would
// cost the allocator's bytes besides its own, and scatter a file's rows over
// the heap). A record keeps its place until the store is cleared: what points
// at it stays valid as more are added.
class MeasureRecordStore
{
public:
    virtual ~MeasureRecordStore() = default;
    // A new record sharing the reading's lookup lists.
    virtual KindMeasure* add(const SharedLookupSet& lookups) = 0;
    // Ends every record and gives their room back.
    virtual void clear() = 0;
};

// The store of one kind's records.
template <class Record>
class MeasureRecordBlocks final : public MeasureRecordStore
{
public:
    KindMeasure* add(const SharedLookupSet& lookups) override
    {
        // A block is never grown past the room it took: its records never move.
        if (m_blocks.empty() || m_blocks.back().size() == m_blocks.back().capacity()) {
            m_blocks.emplace_back();
            m_blocks.back().reserve(kBlock);
        }
        m_blocks.back().emplace_back(lookups);
        return &m_blocks.back().back();
    }
    void clear() override { std::vector<std::vector<Record>>().swap(m_blocks); }

private:
    static constexpr std::size_t kBlock = 4096;
    std::vector<std::vector<Record>> m_blocks;
};
