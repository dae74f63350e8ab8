#include "NcDbSharedName.h"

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

const std::wstring& NcDbSharedName::intern(const std::wstring& text)
{
    NamePool& p = pool();
    std::lock_guard<std::mutex> guard(p.lock);
    return *p.names.insert(text).first;
}
