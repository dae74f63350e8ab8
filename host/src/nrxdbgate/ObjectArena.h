#pragma once

// Room for the objects a file reader makes, held by their drawing and given back all at once when
// the drawing drops its objects: a drawing of a million marks reads three million objects, each
// otherwise its own allocation (with the allocator's own bytes) and freed one by one on closing.
// Objects are never freed singly here (the drawing keeps erased ones until it is cleared); each is
// destroyed in place (see NcDbObject::Internal::destroy) before its room goes.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class NcDbObjectArena {
public:
    void* allocate(std::size_t size, std::size_t alignment)
    {
        char* start = alignedFrom(m_next, alignment);
        if (!start || start + size > m_end) {
            addBlock(size + alignment);
            start = alignedFrom(m_next, alignment);
        }
        m_next = start + size;
        return start;
    }

private:
    // Blocks of this size come from the heap, which the host grows in huge pages, rather than from
    // a mapping of their own as larger ones would (see hostui/HostMemorySteps.h); an object larger
    // than a block gets one of its own.
    static constexpr std::size_t kBlockBytes = 64 * 1024;

    static char* alignedFrom(char* p, std::size_t alignment)
    {
        if (!p)
            return nullptr;
        const auto address = reinterpret_cast<std::uintptr_t>(p);
        return p + ((alignment - address % alignment) % alignment);
    }
    void addBlock(std::size_t least)
    {
        const std::size_t bytes = least > kBlockBytes ? least : kBlockBytes;
        m_blocks.emplace_back(new char[bytes]);
        m_next = m_blocks.back().get();
        m_end = m_next + bytes;
    }

    std::vector<std::unique_ptr<char[]>> m_blocks;
    char* m_next = nullptr;
    char* m_end = nullptr;
};
