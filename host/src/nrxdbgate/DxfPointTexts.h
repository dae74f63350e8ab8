#pragma once

// The packed notes of the points a reading notes in their own form (see
// Reader::notePointsInOwnForm), held until the end of the file and then walked in order.

#include "PackedBytes.h"

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

namespace [[gnu::visibility("hidden")]] dxfread {

// Runs of bytes in blocks taken as they fill: the store holds what the file gave, and a run once
// placed never moves. (A store of one piece grown by doubling copied its bytes again and again;
// one sized from the file took, at half its size, room a drawing of the host's own never fills.)
// A run lies whole in one block; each block's runs follow one another from its start.
class PointTexts {
public:
    static constexpr std::size_t kBlock = std::size_t(1) << 20;

    // Appends a run of `size` bytes; false, appending nothing, for one longer than a block.
    bool append(const char* bytes, std::size_t size)
    {
        if (size > kBlock)
            return false;
        if (m_blocks.empty() || m_used.back() + size > kBlock) {
            m_blocks.emplace_back(new char[kBlock]);   // left as it is: only the runs written are read
            m_used.push_back(0);
        }
        packedbytes::putBytes(m_blocks.back().get() + m_used.back(), bytes, size);
        m_used.back() += size;
        return true;
    }

    std::size_t blockCount() const { return m_blocks.size(); }
    // The runs of the k-th block, one after another.
    std::string_view block(std::size_t k) const { return {m_blocks[k].get(), m_used[k]}; }

    void clear()
    {
        std::vector<std::unique_ptr<char[]>>().swap(m_blocks);
        std::vector<std::size_t>().swap(m_used);
    }

private:
    std::vector<std::unique_ptr<char[]>> m_blocks;
    std::vector<std::size_t> m_used;   // bytes of each block written
};

} // namespace dxfread
