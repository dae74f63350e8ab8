#include "NcDbForeign.h"

#include <algorithm>
#include <cstring>
#include <iterator>

NCRX_DEFINE_MEMBERS(NcDbForeignEntity, NcDbEntity)
NCRX_DEFINE_MEMBERS(NcDbForeignObject, NcDbObject)

// A pair packed: its code (2 bytes), a byte of what follows (the kind, the root flag, which of
// value, text and handle it has, whether the text is all ASCII or one of the subclass markers
// below), then the value (its length, its bytes), the text (its length, a byte a character when
// ASCII, else 4; a marker's place below) and the handle (8 bytes).
namespace {

enum : unsigned char { kRoot = 4, kHasValue = 8, kHasText = 16, kWideText = 32, kHasHandle = 64, kMarker = 128 };

// The subclass markers records keep most (one or two with each reference and attribute).
const wchar_t* const kMarkers[] = {L"AcDbEntity", L"AcDbText", L"AcDbAttribute", L"AcDbBlockReference",
                                   L"AcDbAttributeDefinition", L"AcDbMInsertBlock", L"AcDbMText", L"AcDbLine",
                                   L"AcDbCircle", L"AcDbArc", L"AcDbPoint", L"AcDbPolyline", L"AcDb2dPolyline",
                                   L"AcDbVertex", L"AcDb2dVertex", L"AcDbHatch", L"AcDbViewport",
                                   L"AcDbSymbolTableRecord", L"AcDbLayerTableRecord", L"AcDbBlockBegin", L"AcDbBlockEnd"};

int markerPlace(std::wstring_view text)
{
    if (text.size() < 8 || text.compare(0, 4, L"AcDb") != 0)
        return -1;
    for (std::size_t i = 0; i < std::size(kMarkers); ++i)
        if (text == kMarkers[i])
            return int(i);
    return -1;
}

void putSize(std::string& out, std::size_t n)
{
    for (; n >= 0x80; n >>= 7)
        out.push_back(char(0x80 | (n & 0x7f)));
    out.push_back(char(n));
}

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

template <class T>
void putRaw(std::string& out, T v)
{
    out.append(reinterpret_cast<const char*>(&v), sizeof v);
}

template <class T>
T takeRaw(const char*& at)
{
    T v;
    std::memcpy(&v, at, sizeof v);
    at += sizeof v;
    return v;
}

} // namespace

NcDbKeptPairs::NcDbKeptPairs(const std::vector<NcDbForeignPair>& pairs)
{
    NcDbKeptPairs packing;
    for (const NcDbForeignPair& p : pairs)
        packing.push_back(p);
    m_bytes = std::string(packing.m_bytes);   // no more room than the bytes take
}

void NcDbKeptPairs::push_back(const NcDbForeignPair& p)
{
    pack(p.code, p.kind, p.root, p.value, p.text, p.handle);
}

void NcDbKeptPairs::pushValue(short code, std::string_view value)
{
    pack(code, NcDbForeignPair::Value, false, value, {}, 0);
}

void NcDbKeptPairs::pushText(short code, std::wstring_view text)
{
    pack(code, NcDbForeignPair::Text, false, {}, text, 0);
}

void NcDbKeptPairs::pushHandle(short code, std::int64_t handle, std::string_view written)
{
    pack(code, NcDbForeignPair::Handle, false, written, {}, handle);
}

void NcDbKeptPairs::append(const NcDbKeptPairs& more)
{
    if (m_bytes.empty())
        m_bytes = std::string(more.m_bytes);   // no more room than the bytes take
    else
        m_bytes.append(more.m_bytes);
}

void NcDbKeptPairs::pack(short code, NcDbForeignPair::Kind kind, bool root, std::string_view value, std::wstring_view text,
                         std::int64_t handle)
{
    const bool wide = std::any_of(text.begin(), text.end(), [](wchar_t c) { return std::uint32_t(c) >= 0x80; });
    const int marker = markerPlace(text);
    const unsigned char what = static_cast<unsigned char>(kind) | (root ? kRoot : 0) | (value.empty() ? 0 : kHasValue)
                             | (text.empty() ? 0 : kHasText) | (wide ? kWideText : 0) | (handle ? kHasHandle : 0)
                             | (marker >= 0 ? kMarker : 0);
    putRaw(m_bytes, code);
    m_bytes.push_back(char(what));
    if (what & kHasValue) {
        putSize(m_bytes, value.size());
        m_bytes.append(value);
    }
    if (what & kMarker) {
        m_bytes.push_back(char(marker));
    } else if (what & kHasText) {
        putSize(m_bytes, text.size());
        for (wchar_t c : text)
            wide ? putRaw(m_bytes, std::uint32_t(c)) : m_bytes.push_back(char(c));
    }
    if (what & kHasHandle)
        putRaw(m_bytes, handle);
}

bool NcDbKeptPairs::anyHandle() const
{
    for (const char* at = m_bytes.data(); at != m_bytes.data() + m_bytes.size();) {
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
    pairs.clear();
    for (const char* at = m_bytes.data(); at != m_bytes.data() + m_bytes.size();) {
        NcDbForeignPair& p = pairs.emplace_back();
        p.code = takeRaw<short>(at);
        const auto what = static_cast<unsigned char>(*at++);
        p.kind = NcDbForeignPair::Kind(what & 3);
        p.root = what & kRoot;
        if (what & kHasValue) {
            const std::size_t n = takeSize(at);
            p.value.assign(at, n);
            at += n;
        }
        if (what & kMarker) {
            p.text = kMarkers[static_cast<unsigned char>(*at++)];
        } else if (what & kHasText) {
            const std::size_t n = takeSize(at);
            p.text.resize(n);
            for (wchar_t& c : p.text)
                c = what & kWideText ? wchar_t(takeRaw<std::uint32_t>(at)) : wchar_t(static_cast<unsigned char>(*at++));
        }
        if (what & kHasHandle)
            p.handle = takeRaw<std::int64_t>(at);
    }
}

std::vector<NcDbForeignPair> NcDbKeptPairs::pairs() const
{
    std::vector<NcDbForeignPair> pairs;
    unpack(pairs);
    return pairs;
}
