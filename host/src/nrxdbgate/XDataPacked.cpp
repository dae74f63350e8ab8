// An object's extended data held packed in one run of bytes: the count of its items (4 bytes),
// then each item: its code (2 bytes), a byte of what follows, the text (its length, a byte a
// character when ASCII, else 4), the three reals (24 bytes) where any is other than +0, the integer
// (8 bytes) where not 0, the texts of the reals as read (their length, a byte a character) where
// kept. A block reference's row version costs some thirty bytes so, where a list
// of items took some three hundred.

#include "NcDbObject.h"
#include "PackedBytes.h"

#include <cstdint>
#include <cstring>

namespace {

using packedbytes::putRaw;
using packedbytes::takeRaw;

enum : unsigned char { kText = 1, kWideText = 2, kValues = 4, kInteger = 8, kRealsRead = 16 };

bool anyValue(const double (&values)[3])
{
    static const double zeros[3] = {0, 0, 0};
    return std::memcmp(values, zeros, sizeof zeros) != 0;   // bit for bit: a -0 is kept
}

} // namespace

NcDbObject::XDataList NcDbObject::xDataItems() const
{
    XDataList list;
    if (!m_xdata)
        return list;
    // The lists the thread's callers gave back, kept with their room for the next ones.
    thread_local XDataList::Spare spare;
    list.m_spare = &spare;
    if (spare.empty()) {
        list.m_items.reset(new std::vector<XDataItem>);
    } else {
        list.m_items = std::move(spare.back());
        spare.pop_back();
    }
    list.m_shown = list.m_items.get();
    std::vector<XDataItem>& items = *list.m_items;
    const char* at = m_xdata.get();
    items.resize(takeRaw<std::uint32_t>(at));
    for (XDataItem& item : items) {
        item.code = takeRaw<short>(at);
        const auto what = static_cast<unsigned char>(*at++);
        item.text.clear();
        if (what & kText) {
            const auto n = takeRaw<std::uint32_t>(at);
            item.text.resize(n);
            for (wchar_t& c : item.text)
                c = what & kWideText ? wchar_t(takeRaw<std::uint32_t>(at)) : wchar_t(static_cast<unsigned char>(*at++));
        }
        if (what & kValues)
            for (double& v : item.values)
                v = takeRaw<double>(at);
        else
            item.values[0] = item.values[1] = item.values[2] = 0;
        item.integer = what & kInteger ? takeRaw<std::int64_t>(at) : 0;
        item.reals.clear();
        if (what & kRealsRead) {
            const auto n = takeRaw<std::uint32_t>(at);
            item.reals.assign(at, n);
            at += n;
        }
    }
    return list;
}

void NcDbObject::setXDataItems(const XDataItem* items, std::size_t count)
{
    if (count == 0) {
        m_xdata.reset();
        return;
    }
    std::size_t size = sizeof(std::uint32_t);
    for (std::size_t i = 0; i < count; ++i) {
        const XDataItem& item = items[i];
        size += sizeof(short) + 1 + (item.text.empty() ? 0 : sizeof(std::uint32_t) + 4 * item.text.size())
              + (anyValue(item.values) ? sizeof item.values : 0) + (item.integer ? sizeof item.integer : 0)
              + (item.reals.empty() ? 0 : sizeof(std::uint32_t) + item.reals.size());
    }
    // Written apart first (on the stack, as most are a few items): the packed bytes take less than
    // the most they could.
    char onStack[256];
    std::unique_ptr<char[]> large(size > sizeof onStack ? new char[size] : nullptr);
    char* const start = large ? large.get() : onStack;
    char* w = putRaw(start, std::uint32_t(count));
    for (std::size_t i = 0; i < count; ++i) {
        const XDataItem& item = items[i];
        bool wide = false;
        for (const wchar_t c : item.text)
            wide = wide || std::uint32_t(c) >= 0x80;
        const bool values = anyValue(item.values);
        w = putRaw(w, item.code);
        *w++ = char((item.text.empty() ? 0 : kText) | (wide ? kWideText : 0) | (values ? kValues : 0)
                    | (item.integer ? kInteger : 0) | (item.reals.empty() ? 0 : kRealsRead));
        if (!item.text.empty()) {
            w = putRaw(w, std::uint32_t(item.text.size()));
            for (const wchar_t c : item.text)
                w = wide ? putRaw(w, std::uint32_t(c)) : (*w = char(c), w + 1);
        }
        if (values)
            for (const double v : item.values)
                w = putRaw(w, v);
        if (item.integer)
            w = putRaw(w, item.integer);
        if (!item.reals.empty()) {
            w = putRaw(w, std::uint32_t(item.reals.size()));
            std::memcpy(w, item.reals.data(), item.reals.size());
            w += item.reals.size();
        }
    }
    const auto used = std::size_t(w - start);
    m_xdata.reset(new char[used]);
    std::memcpy(m_xdata.get(), start, used);
}
