/*
 * Keeps a wide string in a single machine word where it fits, and otherwise in a malloc'd block
 * whose address the word holds. The lowest bit tells them apart: both in-word forms set it. assign
 * picks the form, trying short text, then a head with trailing digits, then the block; size and
 * copyTo must decode what it wrote, so a change of layout has to be made in all three. Copies go
 * through the decoded text and own their own block, while moves hand over the word.
 */
#include "NcDbCompactText.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Narrowing loses nothing only because assign has chosen a width that holds the highest character.
template <class Char>
void put(unsigned char* to, std::wstring_view text)
{
    for (const wchar_t c : text) {
        const Char v = Char(c);
        std::memcpy(to, &v, sizeof v);
        to += sizeof v;
    }
}

// The caller must have sized out to at least size characters.
template <class Char>
void take(const unsigned char* from, std::size_t size, std::wstring& out)
{
    for (std::size_t i = 0; i < size; ++i, from += sizeof(Char)) {
        Char v;
        std::memcpy(&v, from, sizeof v);
        out[i] = wchar_t(v);
    }
}

// A text of a few characters and a number after them ("Рп.123456", a mark's name), held in the
// word too (see NcDbCompactText): with its lowest bit set and kHeadAndDigits, the head's length in
// the three bits above the lowest, kCyrillic for its characters as in a short text, the number's
// digits in the four bits after kHeadAndDigits, then the head's bytes and the number.
constexpr std::uintptr_t kHeadAndDigits = 32;
// Nine digits reach 999999999, which fits the 30 bits from kNumberAt up (2^30 is 1073741824);
// three head bytes fill bits 10 to 33.
constexpr std::size_t kMostHead = 3, kMostDigits = 9;
constexpr int kDigitsAt = 6, kHeadAt = 10, kNumberAt = 34;

// The lowest bit has to be tested too, as a block's address may have the other one set.
bool headAndDigits(std::uintptr_t word) { return (word & 1) && (word & kHeadAndDigits); }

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
        // Leaves the block with one owner, so it isn't freed twice.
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

// The old content is released before text is copied, so text must not point into this object's own
// block.
void NcDbCompactText::assign(std::wstring_view text)
{
    std::uint32_t highest = 0;
    bool cyrillic = true;   // each character ASCII or of the Cyrillic ones held in a byte
    for (const wchar_t c : text) {
        const auto v = std::uint32_t(c);
        highest = std::max(highest, v);
        // The subtraction is unsigned: characters below kCyrillicFrom wrap to huge values and fail
        // the same single comparison.
        cyrillic = cyrillic && (v < 0x80 || v - kCyrillicFrom < 0x80);
    }
    const std::size_t width = highest < 0x100 ? 1 : highest < 0x10000 ? 2 : 4;
    release();
    const bool page = width != 1;
    // A character's byte in the word (see kMostInside), of a text whose characters all have one.
    const auto byteOf = [page](wchar_t c) {
        const auto v = std::uint32_t(c);
        return std::uintptr_t((page && v >= 0x80 ? v - kCyrillicFrom + 0x80 : v) & 0xFF);
    };
    if (text.size() <= kMostInside && (width == 1 || cyrillic)) {
        // The length takes bits 1 to 3 and the characters start at the second byte: "AB" becomes
        // 0x424105.
        std::uintptr_t word = 1 | std::uintptr_t(text.size()) << 1 | (page ? kCyrillic : 0);
        for (std::size_t i = 0; i < text.size(); ++i)
            word |= byteOf(text[i]) << (8 * (i + 1));
        m_word = word;
        return;
    }
    // Walks back over the trailing digits: "A00012345" has a head of 1 and 8 digits. A longer run
    // of digits than kMostDigits isn't split but goes to a block.
    std::size_t head = text.size();
    while (head > 0 && text[head - 1] >= L'0' && text[head - 1] <= L'9')
        --head;
    // The number starts at bit 34, so this form needs a 64-bit word.
    if (sizeof(std::uintptr_t) == 8 && (width == 1 || cyrillic) && head <= kMostHead && text.size() - head >= 1
        && text.size() - head <= kMostDigits) {
        std::uint64_t number = 0;
        for (std::size_t i = head; i < text.size(); ++i)
            number = number * 10 + std::uint64_t(text[i] - L'0');
        std::uint64_t word = 1 | kHeadAndDigits | std::uint64_t(head) << 1 | (page ? kCyrillic : 0)
            | std::uint64_t(text.size() - head) << kDigitsAt | number << kNumberAt;
        for (std::size_t i = 0; i < head; ++i)
            word |= std::uint64_t(byteOf(text[i])) << (kHeadAt + 8 * i);
        m_word = std::uintptr_t(word);
        return;
    }
    // If this fails, the object is already released and stays a valid empty text.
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
    // malloc's alignment leaves the lowest bit clear, which marks the word as an address.
    m_word = reinterpret_cast<std::uintptr_t>(memory);
}

std::size_t NcDbCompactText::size() const
{
    // Tested before inside(), since this form has the lowest bit set as well and would be read as
    // a short text of its head's length.
    if (headAndDigits(m_word))
        return ((m_word >> 1) & 7) + ((m_word >> kDigitsAt) & 15);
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
    // Means nothing when the word is an address, but only the in-word branches use character().
    const std::uint32_t above = m_word & kCyrillic ? kCyrillicFrom - 0x80 : 0;
    const auto character = [above](std::uintptr_t byte) { return wchar_t(byte >= 0x80 ? byte + above : byte); };
    if (headAndDigits(m_word)) {
        const std::size_t head = (m_word >> 1) & 7;
        for (std::size_t i = 0; i < head; ++i)
            out[i] = character((m_word >> (kHeadAt + 8 * i)) & 0xFF);
        auto number = std::uint64_t(m_word) >> kNumberAt;
        // Runs once for each stored digit rather than until number is zero, which brings back
        // leading zeros: 12345 with 8 digits is written as 00012345.
        for (std::size_t i = out.size(); i > head; number /= 10)
            out[--i] = wchar_t(L'0' + number % 10);
        return;
    }
    if (inside()) {
        for (std::size_t i = 0; i < out.size(); ++i)
            out[i] = character((m_word >> (8 * (i + 1))) & 0xFF);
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
