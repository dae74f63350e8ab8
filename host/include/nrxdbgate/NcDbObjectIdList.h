#pragma once

// The ids an object owns (the attributes of a block reference), in the order appended. A drawing
// holds its references by the million, most with one or two attributes: in its two words the list
// holds up to two ids itself, a place not taken null; more (or a null id) go to a block of their
// own, the words then holding the block's address and, marked by the highest bit (no handle has
// it), its room and count.

#include "NcDbObjectId.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

class NcDbObjectIdList {
public:
    NcDbObjectIdList() = default;
    NcDbObjectIdList(const NcDbObjectIdList& other) { copyFrom(other); }
    NcDbObjectIdList& operator=(const NcDbObjectIdList& other)
    {
        if (this != &other) {
            release();
            copyFrom(other);
        }
        return *this;
    }
    ~NcDbObjectIdList() { release(); }

    const NcDbObjectId* begin() const { return apart() ? block() : m_words; }
    const NcDbObjectId* end() const { return begin() + size(); }
    std::size_t size() const
    {
        return apart() ? std::size_t(countApart()) : std::size_t(!m_words[0].isNull()) + std::size_t(!m_words[1].isNull());
    }
    bool empty() const { return size() == 0; }
    const NcDbObjectId& operator[](std::size_t i) const { return begin()[i]; }
    const NcDbObjectId& front() const { return begin()[0]; }
    const NcDbObjectId& back() const { return begin()[size() - 1]; }
    std::vector<NcDbObjectId> toVector() const { return std::vector<NcDbObjectId>(begin(), end()); }

    void push_back(NcDbObjectId id)
    {
        if (!apart()) {
            const std::size_t n = size();
            if (n < kInPlace && id.handle() > 0) {
                m_words[n] = id;
                return;
            }
            reserve(2 * kInPlace);
        } else if (countApart() == roomApart()) {
            reserve(2 * std::size_t(roomApart()));
        }
        const std::uint32_t n = countApart();
        block()[n] = id;
        setApart(block(), n + 1, roomApart());
    }
    // Room for as many ids, without moving them again while they are appended.
    void reserve(std::size_t room)
    {
        if (room <= (apart() ? std::size_t(roomApart()) : kInPlace))
            return;
        const std::size_t n = size();
        auto* held = new NcDbObjectId[room];
        std::copy(begin(), end(), held);
        release();
        setApart(held, std::uint32_t(n), std::uint32_t(room));
    }

    static constexpr std::size_t kInPlace = 2;

private:
    static constexpr std::int64_t kApart = std::numeric_limits<std::int64_t>::min();

    bool apart() const { return m_words[1].handle() < 0; }
    NcDbObjectId* block() const { return reinterpret_cast<NcDbObjectId*>(std::intptr_t(m_words[0].handle())); }
    std::uint32_t countApart() const { return std::uint32_t(std::uint64_t(m_words[1].handle())); }
    std::uint32_t roomApart() const { return std::uint32_t(std::uint64_t(m_words[1].handle()) >> 32) & 0x7FFFFFFF; }
    void setApart(NcDbObjectId* held, std::uint32_t count, std::uint32_t room)
    {
        m_words[0] = NcDbObjectId(std::int64_t(reinterpret_cast<std::intptr_t>(held)));
        m_words[1] = NcDbObjectId(kApart | std::int64_t(room) << 32 | std::int64_t(count));
    }
    void release()
    {
        if (apart())
            delete[] block();
        m_words[0] = m_words[1] = NcDbObjectId();
    }
    void copyFrom(const NcDbObjectIdList& other)
    {
        if (!other.apart()) {
            m_words[0] = other.m_words[0];
            m_words[1] = other.m_words[1];
            return;
        }
        reserve(std::max<std::size_t>(other.size(), kInPlace + 1));
        std::copy(other.begin(), other.end(), block());
        setApart(block(), std::uint32_t(other.size()), roomApart());
    }

    NcDbObjectId m_words[kInPlace];
};
