#include "NcDbSharedName.h"

#include <array>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>

const std::wstring* const* NcDbSharedName::s_chunks[NcDbSharedName::kChunks] = {};

namespace {

// Never destroyed: objects that live until the process ends still name their texts by number.
struct NamePool {
    std::mutex lock;
    std::unordered_map<std::wstring, std::uint32_t> numbers;   // its keys are the kept texts
    std::uint32_t next = 1;
};

NamePool& pool()
{
    static auto* names = new NamePool;
    return *names;
}

} // namespace

const std::wstring& NcDbSharedName::emptyText()
{
    static const auto* text = new std::wstring;
    return *text;
}

std::uint32_t NcDbSharedName::intern(std::wstring_view text)
{
    // Names come back again and again (a block's properties, its attributes' tags and layers): the
    // ones met lately are found again without the pool's lock or a copy of the text.
    struct Recent {
        const std::wstring* text = nullptr;
        std::uint32_t index = 0;
    };
    thread_local std::array<Recent, 256> recent{};
    const std::size_t slot = std::hash<std::wstring_view>()(text) % recent.size();
    if (const Recent& seen = recent[slot]; seen.text && *seen.text == text)
        return seen.index;
    NamePool& p = pool();
    std::lock_guard<std::mutex> guard(p.lock);
    auto [it, added] = p.numbers.emplace(std::wstring(text), p.next);
    if (added) {
        const std::uint32_t index = p.next++;
        if (p.next == 0)
            std::terminate();   // 2^32 names: no drawing's memory holds so many
        const std::wstring* const*& chunk = s_chunks[index >> kChunkBits];
        if (!chunk)
            chunk = new const std::wstring*[std::size_t(1) << kChunkBits]();
        const_cast<const std::wstring**>(chunk)[index & kChunkMask] = &it->first;
    }
    recent[slot] = Recent{&it->first, it->second};
    return it->second;
}
