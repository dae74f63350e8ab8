#include "NcDbCompactText.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

template <class Char>
void put(unsigned char* to, std::wstring_view text)
{
    for (const wchar_t c : text) {
        const Char v = Char(c);
        std::memcpy(to, &v, sizeof v);
        to += sizeof v;
    }
}

template <class Char>
void take(const unsigned char* from, std::size_t size, std::wstring& out)
{
    for (std::size_t i = 0; i < size; ++i, from += sizeof(Char)) {
        Char v;
        std::memcpy(&v, from, sizeof v);
        out[i] = wchar_t(v);
    }
}

} // namespace

NcDbCompactText::NcDbCompactText(const NcDbCompactText& other)
{
    *this = other;
}

NcDbCompactText& NcDbCompactText::operator=(const NcDbCompactText& other)
{
    if (this != &other)
        assign(other.str());
    return *this;
}

NcDbCompactText& NcDbCompactText::operator=(NcDbCompactText&& other) noexcept
{
    if (this != &other) {
        release();
        m_word = other.m_word;
        other.m_word = kEmpty;
    }
    return *this;
}

void NcDbCompactText::release()
{
    if (!inside())
        std::free(reinterpret_cast<void*>(m_word));
    m_word = kEmpty;
}

void NcDbCompactText::assign(std::wstring_view text)
{
    std::uint32_t highest = 0;
    bool cyrillic = true;   // each character ASCII or of the Cyrillic ones held in a byte
    for (const wchar_t c : text) {
        const auto v = std::uint32_t(c);
        highest = std::max(highest, v);
        cyrillic = cyrillic && (v < 0x80 || v - kCyrillicFrom < 0x80);
    }
    const std::size_t width = highest < 0x100 ? 1 : highest < 0x10000 ? 2 : 4;
    release();
    if (text.size() <= kMostInside && (width == 1 || cyrillic)) {
        const bool page = width != 1;
        std::uintptr_t word = 1 | std::uintptr_t(text.size()) << 1 | (page ? kCyrillic : 0);
        for (std::size_t i = 0; i < text.size(); ++i) {
            const auto v = std::uint32_t(text[i]);
            const std::uint32_t byte = page && v >= 0x80 ? v - kCyrillicFrom + 0x80 : v;
            word |= std::uintptr_t(byte & 0xFF) << (8 * (i + 1));
        }
        m_word = word;
        return;
    }
    void* memory = std::malloc(sizeof(Block) + width * text.size());
    if (!memory)
        throw std::bad_alloc();
    auto* b = static_cast<Block*>(memory);
    b->size = std::uint32_t(text.size());
    b->width = std::uint32_t(width);
    auto* chars = reinterpret_cast<unsigned char*>(b + 1);
    if (width == 1)
        put<std::uint8_t>(chars, text);
    else if (width == 2)
        put<std::uint16_t>(chars, text);
    else
        put<std::uint32_t>(chars, text);
    m_word = reinterpret_cast<std::uintptr_t>(memory);
}

std::size_t NcDbCompactText::size() const
{
    return inside() ? (m_word >> 1) & 7 : block()->size;
}

std::wstring NcDbCompactText::str() const
{
    std::wstring out;
    copyTo(out);
    return out;
}

void NcDbCompactText::copyTo(std::wstring& out) const
{
    out.resize(size());
    if (inside()) {
        const std::uint32_t above = m_word & kCyrillic ? kCyrillicFrom - 0x80 : 0;
        for (std::size_t i = 0; i < out.size(); ++i) {
            const auto byte = std::uint32_t((m_word >> (8 * (i + 1))) & 0xFF);
            out[i] = wchar_t(byte >= 0x80 ? byte + above : byte);
        }
        return;
    }
    const auto* chars = reinterpret_cast<const unsigned char*>(block() + 1);
    if (block()->width == 1)
        take<std::uint8_t>(chars, out.size(), out);
    else if (block()->width == 2)
        take<std::uint16_t>(chars, out.size(), out);
    else
        take<std::uint32_t>(chars, out.size(), out);
}
