#include "NcDbSharedName.h"

#include <array>
#include <functional>
#include <mutex>
#include <unordered_set>

namespace {

// Never destroyed: objects that live until the process ends still point into it.
struct NamePool {
    std::mutex lock;
    std::unordered_set<std::wstring> names;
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

const std::wstring& NcDbSharedName::intern(std::wstring_view text)
{
    // Names come back again and again (a block's properties, its attributes' tags and layers): the
    // ones met lately are found again without the pool's lock or a copy of the text.
    thread_local std::array<const std::wstring*, 256> recent{};
    const std::size_t slot = std::hash<std::wstring_view>()(text) % recent.size();
    if (const std::wstring* seen = recent[slot]; seen && *seen == text)
        return *seen;
    NamePool& p = pool();
    std::lock_guard<std::mutex> guard(p.lock);
    const std::wstring& kept = *p.names.insert(std::wstring(text)).first;
    recent[slot] = &kept;
    return kept;
}
