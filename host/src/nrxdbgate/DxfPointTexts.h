#pragma once

// The packed texts of the points a reading notes in their own form (see
// Reader::notePointsInOwnForm), held until the end of the file.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace [[gnu::visibility("hidden")]] dxfread {

// Runs of bytes in blocks taken as they fill: the store holds what the file gave, and a run once
// placed never moves. (A store of one piece grown by doubling copied its bytes again and again;
// one sized from the file took, at half its size, room a drawing of the host's own never fills.)
// A run's place is told in 32 bits: the store holds 4 GB at most.
class PointTexts {
public:
    static constexpr std::size_t kBlock = std::size_t(1) << 20;

    // Appends a run of `size` bytes (at most kBlock), its place in `place`; false, appending
    // nothing, when the store has no place left for it.
    bool append(const char* bytes, std::size_t size, std::uint32_t& place)
    {
        if (m_used + size > kBlock) {
            if ((m_blocks.size() + 1) * kBlock > std::size_t(UINT32_MAX) + 1 || size > kBlock)
                return false;
            m_blocks.emplace_back(new char[kBlock]);   // left as it is: only the runs written are read
            m_used = 0;
        }
        place = std::uint32_t((m_blocks.size() - 1) * kBlock + m_used);
        std::copy(bytes, bytes + size, m_blocks.back().get() + m_used);
        m_used += size;
        return true;
    }

    const char* at(std::uint32_t place) const { return m_blocks[place / kBlock].get() + place % kBlock; }

    void clear()
    {
        std::vector<std::unique_ptr<char[]>>().swap(m_blocks);
        m_used = kBlock;
    }

private:
    std::vector<std::unique_ptr<char[]>> m_blocks;
    std::size_t m_used = kBlock;   // bytes of the last block written: none taken yet
};

} // namespace dxfread
