// An object's extended data held packed in one run of bytes: the count of its items, then each
// item: its code (2 bytes), a byte of what follows, the text (its length, a byte a character when
// ASCII, else 4; an application's name, the first item of its data, by its number among the
// shared names instead), the three reals (24 bytes) where any is other than +0, the integer (8
// bytes) where not 0, the texts of the reals as read (their length, a byte a character) where
// kept. Counts, lengths and numbers take as few bytes as they need (packedbytes::putCount): one or
// two, for the usual few items and short texts. A block reference's row version costs some fifteen
// bytes so, where a list of items took some three hundred.

#include "XDataPacked.h"
#include "NcDbDatabase.h"
#include "NcDbSharedName.h"
#include "ObjectRegistry.h"
#include "PackedBytes.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

using packedbytes::putCount;
using packedbytes::putRaw;
using packedbytes::takeCount;
using packedbytes::takeRaw;

enum : unsigned char {
    kItemText = 1,
    kItemWideText = 2,
    kItemValues = 4,
    kItemInteger = 8,
    kItemRealsRead = 16,
    kItemSharedName = 32,   // the text is an application's name, held by its shared name's number
};

// The code of the item that names an application: a name of a few, given at each object that has
// the application's data.
constexpr short kApplicationCode = 1001;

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
    const char* at = m_xdata;
    items.resize(std::size_t(takeCount(at)));
    for (XDataItem& item : items) {
        item.code = takeRaw<short>(at);
        const auto what = static_cast<unsigned char>(*at++);
        item.text.clear();
        if (what & kItemSharedName) {
            item.text = NcDbSharedName::ofNumber(std::uint32_t(takeCount(at))).str();
        } else if (what & kItemText) {
            item.text.resize(std::size_t(takeCount(at)));
            for (wchar_t& c : item.text)
                c = what & kItemWideText ? wchar_t(takeRaw<std::uint32_t>(at)) : wchar_t(static_cast<unsigned char>(*at++));
        }
        if (what & kItemValues)
            for (double& v : item.values)
                v = takeRaw<double>(at);
        else
            item.values[0] = item.values[1] = item.values[2] = 0;
        item.integer = what & kItemInteger ? takeRaw<std::int64_t>(at) : 0;
        item.reals.clear();
        if (what & kItemRealsRead) {
            const auto n = std::size_t(takeCount(at));
            item.reals.assign(at, n);
            at += n;
        }
    }
    return list;
}

void NcDbObject::Internal::setXDataPacked(NcDbObject* o, const char* bytes, std::size_t size, NcDbDatabase* arena)
{
    dropXData(o);
    if (size == 0 || bytes[0] == 0)   // no items
        return;
    const bool inArena = arena && o->m_inArena;
    o->m_xdata = inArena ? static_cast<char*>(arena->arenaRoomInternal(size, 1)) : new char[size];
    o->m_xdataInArena = inArena;
    std::memcpy(o->m_xdata, bytes, size);
}

void NcDbObject::setXDataItems(const XDataItem* items, std::size_t count)
{
    xdatapacked::Packer packed;
    for (std::size_t i = 0; i < count; ++i)
        packed.add(items[i].code, items[i].text, items[i].values, items[i].integer, items[i].reals);
    Internal::setXDataPacked(this, packed.data(), packed.size());
}

namespace xdatapacked {

void Packer::add(short code, std::wstring_view text, const double (&values)[3], std::int64_t integer, std::string_view reals)
{
    const bool shared = code == kApplicationCode && !text.empty();
    bool wide = false;
    for (const wchar_t c : text)
        wide = wide || std::uint32_t(c) >= 0x80;
    const bool anyValues = anyValue(values);
    char* const start = room(sizeof code + 1 + kMostCountBytes + (wide ? 4 : 1) * text.size() + sizeof values
                             + sizeof integer + kMostCountBytes + reals.size());
    char* w = putRaw(start, code);
    *w++ = char((shared ? kItemSharedName : text.empty() ? 0 : wide ? kItemText | kItemWideText : kItemText)
                | (anyValues ? kItemValues : 0) | (integer ? kItemInteger : 0) | (reals.empty() ? 0 : kItemRealsRead));
    if (shared) {
        w = putCount(w, NcDbSharedName::of(text).number());
    } else if (!text.empty()) {
        w = putCount(w, text.size());
        for (const wchar_t c : text)
            w = wide ? putRaw(w, std::uint32_t(c)) : (*w = char(c), w + 1);
    }
    if (anyValues)
        for (const double v : values)
            w = putRaw(w, v);
    if (integer)
        w = putRaw(w, integer);
    if (!reals.empty()) {
        w = putCount(w, reals.size());
        std::memcpy(w, reals.data(), reals.size());
        w += reals.size();
    }
    m_used += std::size_t(w - start);
    ++m_count;
}

std::size_t Packer::countBytes() const
{
    std::size_t n = 1;
    for (std::uint32_t v = m_count; v >= 0x80; v >>= 7)
        ++n;
    return n;
}

const char* Packer::data()
{
    // The count is written to end where the items start.
    char* const start = (m_grown ? m_grown.get() : m_inPlace) + kCountRoom - countBytes();
    putCount(start, m_count);
    return start;
}

char* Packer::room(std::size_t bytes)
{
    char* held = m_grown ? m_grown.get() : m_inPlace;
    if (m_used + bytes > m_capacity) {
        m_capacity = std::max(2 * m_capacity, m_used + bytes);
        std::unique_ptr<char[]> grown(new char[m_capacity]);
        std::memcpy(grown.get(), held, m_used);
        m_grown = std::move(grown);
        held = m_grown.get();
    }
    return held + m_used;
}

} // namespace xdatapacked
