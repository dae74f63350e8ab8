/*
 * Keeps lists of code-and-value pairs as packed bytes and lets equal lists share memory. The push
 * methods write through pack() or straight into the room grow() gives, and anyHandle() and
 * unpack() read the bytes back in the same order, so a change to the layout touches all of them. A
 * run is counted and copied on write: grow() moves to a run of its own before adding to a shared
 * one. NcDbKeptPairsByObject keeps a list for each id and shares the runs of equal neighbours;
 * NcDbCodesByRecord numbers distinct lists of codes and gives each record a number.
 */
#include "NcDbForeign.h"
#include "PackedBytes.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>
#include <string_view>

NCRX_DEFINE_MEMBERS(NcDbForeignEntity, NcDbEntity)
NCRX_DEFINE_MEMBERS(NcDbForeignObject, NcDbObject)

// A pair packed: its code (2 bytes), a byte of what follows (the kind, the root flag, which of
// value, text and handle it has, whether the text is all ASCII or one of the subclass markers
// below), then the value (its length, its bytes), the text (its length, a byte a character when
// ASCII, else 4; a marker's place below) and the handle (8 bytes).
namespace {

// The two lowest bits hold the kind, so the flags start at 4 and the kind must stay below 4. With
// these six flags the byte is full.
enum : unsigned char { kRoot = 4, kHasValue = 8, kHasText = 16, kWideText = 32, kHasHandle = 64, kMarker = 128 };

// The subclass markers records keep most (one or two with each reference and attribute).
using namespace std::string_view_literals;
// A marker is packed as its place in this array, one byte, so packed bytes can only be read with
// the order they were written with.
constexpr std::wstring_view kMarkers[] = {L"AcDbEntity"sv, L"AcDbText"sv, L"AcDbAttribute"sv, L"AcDbBlockReference"sv,
                                          L"AcDbAttributeDefinition"sv, L"AcDbMInsertBlock"sv, L"AcDbMText"sv, L"AcDbLine"sv,
                                          L"AcDbCircle"sv, L"AcDbArc"sv, L"AcDbPoint"sv, L"AcDbPolyline"sv,
                                          L"AcDb2dPolyline"sv, L"AcDbVertex"sv, L"AcDb2dVertex"sv, L"AcDbHatch"sv,
                                          L"AcDbViewport"sv, L"AcDbSymbolTableRecord"sv, L"AcDbLayerTableRecord"sv,
                                          L"AcDbBlockBegin"sv, L"AcDbBlockEnd"sv};

// Gives -1 for a text it does not find, which is then packed character by character.
int markerPlace(std::wstring_view text)
{
    if (text.size() < 8 || text.compare(0, 4, L"AcDb") != 0)
        return -1;
    for (std::size_t i = 0; i < std::size(kMarkers); ++i)
        if (text == kMarkers[i])
            return int(i);
    return -1;
}

// Seven bits a byte, lowest first, the high bit set on each byte but the last: 300 is written as
// 0xAC 0x02, and 0 as a single zero byte.
char* putSize(char* w, std::size_t n)
{
    for (; n >= 0x80; n >>= 7)
        *w++ = char(0x80 | (n & 0x7f));
    *w++ = char(n);
    return w;
}

// Undoes putSize() and leaves the pointer behind the size: 0xAC 0x02 gives 44 + (2 << 7) = 300. It
// has no end to stop at, so it must stand where putSize() wrote.
std::size_t takeSize(const char*& at)
{
    std::size_t n = 0;
    for (int shift = 0;; shift += 7) {
        const unsigned char b = static_cast<unsigned char>(*at++);
        n |= std::size_t(b & 0x7f) << shift;
        if (!(b & 0x80))
            return n;
    }
}

using packedbytes::putRaw;
using packedbytes::takeRaw;

} // namespace

// A run of packed bytes and the copies that share it; its bytes follow it.
struct NcDbKeptPairs::Run {
    // One for each list pointing at the run; the bytes may be changed only while it is 1.
    std::atomic<std::uint32_t> copies;
    // The bytes in use, never more than the room allocated.
    std::uint32_t size;
    std::uint32_t room;
    char* bytes() { return reinterpret_cast<char*>(this + 1); }

    static Run* make(std::size_t room)
    {
        // Size and room are kept in 32 bits, so a larger run is refused before anything is
        // allocated.
        if (room > std::numeric_limits<std::uint32_t>::max())
            throw std::length_error("kept groups beyond 4 GB");
        // Header and bytes are one allocation, which is why release() calls the destructor and
        // operator delete separately.
        void* memory = ::operator new(sizeof(Run) + room);
        return new (memory) Run{{1}, 0, std::uint32_t(room)};
    }
};

NcDbKeptPairs::NcDbKeptPairs(const std::vector<NcDbForeignPair>& pairs)
{
    // Packing pair by pair doubles the room as it grows; this list takes the spare room with it
    // when it goes.
    NcDbKeptPairs packing;
    for (const NcDbForeignPair& p : pairs)
        packing.push_back(p);
    append(packing);   // no more room than the bytes take
}

NcDbKeptPairs::NcDbKeptPairs(const NcDbKeptPairs& other) : m_run(other.m_run)
{
    if (m_run)
        m_run->copies.fetch_add(1, std::memory_order_relaxed);
}

NcDbKeptPairs& NcDbKeptPairs::operator=(const NcDbKeptPairs& other)
{
    // Counted before the own run is released, so that assigning a list to itself takes the count
    // from 1 to 2 and back, and never to 0.
    if (other.m_run)
        other.m_run->copies.fetch_add(1, std::memory_order_relaxed);
    release();
    m_run = other.m_run;
    return *this;
}

NcDbKeptPairs& NcDbKeptPairs::operator=(NcDbKeptPairs&& other) noexcept
{
    if (this != &other) {
        release();
        m_run = other.m_run;
        other.m_run = nullptr;
    }
    return *this;
}

void NcDbKeptPairs::release()
{
    // The last holder frees the run; acquire-release order makes the others' use of the bytes come
    // before that.
    if (m_run && m_run->copies.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        m_run->~Run();
        ::operator delete(m_run);
    }
    m_run = nullptr;
}

std::string_view NcDbKeptPairs::bytes() const
{
    return m_run ? std::string_view(m_run->bytes(), m_run->size) : std::string_view();
}

// Returns the place for the new bytes, already counted in the size, so the caller must fill them
// all. A new run is made when there is none, when it is shared or when it is too small. Only an
// unshared run is doubled: with 90 of 100 bytes used, 20 more give a room of 200, while a shared
// run is copied into 110.
char* NcDbKeptPairs::grow(std::size_t extra)
{
    const std::size_t size = m_run ? m_run->size : 0;
    if (!m_run || m_run->copies.load(std::memory_order_acquire) != 1 || m_run->room < size + extra) {
        const std::size_t room = m_run && m_run->copies.load(std::memory_order_acquire) == 1
                                   ? std::max(size + extra, 2 * std::size_t(m_run->room))
                                   : size + extra;
        Run* run = Run::make(room);
        // Copied before release(), which may free the old run.
        if (size > 0)
            std::memcpy(run->bytes(), m_run->bytes(), size);
        run->size = std::uint32_t(size);
        release();
        m_run = run;
    }
    char* at = m_run->bytes() + size;
    m_run->size = std::uint32_t(size + extra);
    return at;
}

// An unshared run keeps its room for the next pairs; a shared one is let go, so the other holders
// keep their bytes.
void NcDbKeptPairs::clear()
{
    if (m_run && m_run->copies.load(std::memory_order_acquire) == 1)
        m_run->size = 0;
    else
        release();
}

void NcDbKeptPairs::push_back(const NcDbForeignPair& p)
{
    pack(p.code, p.kind, p.root, p.value, p.text, p.handle);
}

void NcDbKeptPairs::pushValue(short code, std::string_view value)
{
    // Most kept groups are a number as written, a few bytes long: packed in place.
    if (value.empty() || value.size() >= 0x80) {
        pack(code, NcDbForeignPair::Value, false, value, {}, 0);
        return;
    }
    // Below 0x80 the length is one byte, just as putSize() writes it, so the result is the same as
    // from pack(), which matters because lists are compared by their bytes. The value "12.5" takes
    // 2 + 1 + 1 + 4 = 8 bytes.
    char* w = putRaw(grow(sizeof code + 2 + value.size()), code);
    *w++ = char(NcDbForeignPair::Value | kHasValue);
    *w++ = char(value.size());
    std::memcpy(w, value.data(), value.size());
}

void NcDbKeptPairs::pushText(short code, std::wstring_view text)
{
    pack(code, NcDbForeignPair::Text, false, {}, text, 0);
}

void NcDbKeptPairs::pushHandle(short code, std::int64_t handle, std::string_view written)
{
    pack(code, NcDbForeignPair::Handle, false, written, {}, handle);
}

// On an empty list this gives up any spare room first, where extend() would go on using it.
void NcDbKeptPairs::append(const NcDbKeptPairs& more)
{
    if (empty() && !more.empty())
        release();   // then copied into a run of its size alone
    extend(more);
}

void NcDbKeptPairs::extend(const NcDbKeptPairs& more)
{
    // Growing could free the very bytes being read. The copy holds a count on them, so grow()
    // builds a new run and the old one lives until the copy goes.
    if (&more == this) {
        const NcDbKeptPairs copy = more;
        extend(copy);
        return;
    }
    const std::string_view added = more.bytes();
    if (!added.empty())
        std::memcpy(grow(added.size()), added.data(), added.size());
}

void NcDbKeptPairs::pack(short code, NcDbForeignPair::Kind kind, bool root, std::string_view value, std::wstring_view text,
                         std::int64_t handle)
{
    // One character beyond ASCII makes the whole text wide: "D10" takes 3 bytes, "Ø10" takes 12.
    const bool wide = std::any_of(text.begin(), text.end(), [](wchar_t c) { return std::uint32_t(c) >= 0x80; });
    const int marker = markerPlace(text);
    // A marker sets the text flag as well, since its text is not empty, so readers must test
    // kMarker first. A handle of 0 takes no bytes and is read back as 0.
    const unsigned char what = static_cast<unsigned char>(kind) | (root ? kRoot : 0) | (value.empty() ? 0 : kHasValue)
                             | (text.empty() ? 0 : kHasText) | (wide ? kWideText : 0) | (handle ? kHasHandle : 0)
                             | (marker >= 0 ? kMarker : 0);
    // Put together apart and appended in one piece: on the stack, as most pairs are a few bytes.
    const std::size_t most = sizeof code + 1 + (10 + value.size()) + (10 + 4 * text.size()) + sizeof handle;
    // The bound above allows 10 bytes for each size, the most a 64-bit number needs, and 4 for
    // each character. Without a value, a text of up to 56 characters fits here: 31 + 4 * 56 = 255.
    char onStack[256];
    std::unique_ptr<char[]> large(most > sizeof onStack ? new char[most] : nullptr);
    char* const start = large ? large.get() : onStack;
    char* w = putRaw(start, code);
    *w++ = char(what);
    if (what & kHasValue) {
        w = putSize(w, value.size());
        std::memcpy(w, value.data(), value.size());
        w += value.size();
    }
    if (what & kMarker) {
        *w++ = char(marker);
    } else if (what & kHasText) {
        w = putSize(w, text.size());
        for (wchar_t c : text)
            w = wide ? putRaw(w, std::uint32_t(c)) : (*w = char(c), w + 1);
    }
    if (what & kHasHandle)
        w = putRaw(w, handle);
    // The exact length is known only now. Since the pair was built apart, value and text have been
    // read before grow() can free the old run.
    std::memcpy(grow(std::size_t(w - start)), start, std::size_t(w - start));
}

// Steps over the pairs without building them. Each part must be skipped by exactly the length
// pack() wrote, or the next code would be read from the wrong place. The kind decides, so a handle
// of 0 counts too.
bool NcDbKeptPairs::anyHandle() const
{
    const std::string_view packed = bytes();
    for (const char* at = packed.data(); at != packed.data() + packed.size();) {
        at += sizeof(short);
        const auto what = static_cast<unsigned char>(*at++);
        if (NcDbForeignPair::Kind(what & 3) == NcDbForeignPair::Handle)
            return true;
        if (what & kHasValue) {
            const std::size_t n = takeSize(at);
            at += n;
        }
        if (what & kMarker) {
            ++at;
        } else if (what & kHasText) {
            const std::size_t n = takeSize(at);
            at += what & kWideText ? n * sizeof(std::uint32_t) : n;
        }
        if (what & kHasHandle)
            at += sizeof(std::int64_t);
    }
    return false;
}

void NcDbKeptPairs::unpack(std::vector<NcDbForeignPair>& pairs) const
{
    // The pairs held are written over, their texts keeping their room: a writer unpacks the groups
    // of each record into the same list, mostly as many of the same sizes.
    std::size_t count = 0;
    const std::string_view packed = bytes();
    for (const char* at = packed.data(); at != packed.data() + packed.size();) {
        if (count == pairs.size())
            pairs.emplace_back();
        NcDbForeignPair& p = pairs[count++];
        p.code = takeRaw<short>(at);
        const auto what = static_cast<unsigned char>(*at++);
        p.kind = NcDbForeignPair::Kind(what & 3);
        p.root = what & kRoot;
        if (what & kHasValue) {
            const std::size_t n = takeSize(at);
            p.value.assign(at, n);
            at += n;
        } else {
            // The entry may hold a value from an earlier use, so a missing one has to be cleared.
            p.value.clear();
        }
        if (what & kMarker) {
            p.text = kMarkers[static_cast<unsigned char>(*at++)];
        } else if (what & kHasText) {
            const std::size_t n = takeSize(at);
            p.text.resize(n);
            for (wchar_t& c : p.text)
                c = what & kWideText ? wchar_t(takeRaw<std::uint32_t>(at)) : wchar_t(static_cast<unsigned char>(*at++));
        } else {
            p.text.clear();
        }
        p.handle = what & kHasHandle ? takeRaw<std::int64_t>(at) : 0;
    }
    // What lies beyond the pairs just written is left from an earlier, longer list.
    pairs.erase(pairs.begin() + std::ptrdiff_t(count), pairs.end());
}

std::vector<NcDbForeignPair> NcDbKeptPairs::pairs() const
{
    std::vector<NcDbForeignPair> pairs;
    unpack(pairs);
    return pairs;
}

NcDbKeptPairs& NcDbKeptPairsByObject::iterator::none()
{
    // One list for all callers, handed out by reference: a pair added to it would show up for each
    // of them.
    static NcDbKeptPairs empty;
    return empty;
}

// Asking for another id is taken to mean that the previous list is complete, and only then is it
// offered for sharing. The pointer kept to that list relies on m_runs leaving its entries in
// place.
NcDbKeptPairs& NcDbKeptPairsByObject::operator[](std::int64_t id)
{
    ++m_count;
    NcDbKeptPairs& run = m_runs[id];
    if (m_lastAsked && m_lastAsked != &run)
        share(*m_lastAsked);
    m_lastAsked = &run;
    return run;
}

void NcDbKeptPairsByObject::append(std::int64_t id, const NcDbKeptPairs& more)
{
    NcDbKeptPairs& run = (*this)[id];
    // The call above has just offered the previous list for sharing, so an equal one for the next
    // id can take its run without copying a byte.
    if (run.empty() && !more.empty() && more.bytes() == m_lastShared.bytes())
        run = m_lastShared;
    else
        run.append(more);
}

// Compares with the last shared run only, so equal lists gain when they come one after another: of
// A, A, B, A the first two share a run and the last gets its own.
void NcDbKeptPairsByObject::share(NcDbKeptPairs& run)
{
    if (run.empty() || run.m_run == m_lastShared.m_run)
        return;
    if (run.bytes() == m_lastShared.bytes()) {
        run = m_lastShared;
        return;
    }
    if (run.m_run->room != run.m_run->size) {
        // In no more room than its bytes take.
        NcDbKeptPairs tight;
        tight.append(run);
        run = std::move(tight);
    }
    // The run now has a second holder, so a later push to this list copies the bytes first and
    // leaves the shared ones alone.
    m_lastShared = run;
}

// An id whose list is empty counts as not found. The const is cast away because the iterator takes
// a pointer it can write through.
NcDbKeptPairsByObject::iterator NcDbKeptPairsByObject::find(std::int64_t id) const
{
    auto* slot = const_cast<NcDbKeptPairs*>(m_runs.find(id));
    return slot && !slot->empty() ? iterator(id, slot) : end();
}

void NcDbCodesByRecord::add(std::int64_t handle, const short* codes, std::size_t count)
{
    // A slot is the list's place plus one, so that 0 can mean no list yet.
    std::uint32_t& slot = m_slots[handle];
    // A record new to the table is first compared with the list used last, which saves building a
    // list and looking it up when neighbours have the same codes.
    if (!slot && m_lastSlot) {
        const std::vector<short>& last = m_lists[m_lastSlot - 1];
        if (last.size() == count && std::equal(codes, codes + count, last.begin())) {
            slot = m_lastSlot;
            return;
        }
    }
    // Other records may use the held list, so it is not extended in place. If {1, 40} gets 70
    // added, the record moves to a list {1, 40, 70}, and {1, 40} stays for the others.
    std::vector<short> list = slot ? m_lists[slot - 1] : std::vector<short>();
    list.insert(list.end(), codes, codes + count);
    // The place offered is the one push_back fills next; when an equal list is already known, its
    // place comes back instead and nothing is added. The key is a copy, so the list can still be
    // moved afterwards.
    const auto [at, added] = m_placeOf.emplace(list, std::uint32_t(m_lists.size()));
    if (added)
        m_lists.push_back(std::move(list));
    slot = at->second + 1;
    m_lastSlot = slot;
}

// Null when the record has no codes. The list may be shared with other records, and codes added
// later put the record on another list rather than extending this one.
const std::vector<short>* NcDbCodesByRecord::find(std::int64_t handle) const
{
    const std::uint32_t* slot = m_lists.empty() ? nullptr : m_slots.find(handle);
    return slot && *slot ? &m_lists[*slot - 1] : nullptr;
}
