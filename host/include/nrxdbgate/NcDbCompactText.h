#pragma once

// A free text held in eight bytes: a short one of Latin-1 characters, or of ASCII and Cyrillic ones,
// within them, and so a few such characters and a number of up to nine digits after them
// ("Рп.123456"); any other in a block of its own, a byte a character where all fit one, else two or
// four. A drawing of a million marks holds two attribute texts at each ("ДМ.100", "4711"), a plan a
// label ("Рп.123456"), which a std::wstring holds in 32 bytes and a block of four bytes a character
// besides.

#include <cstdint>
#include <string>
#include <string_view>

class NcDbCompactText {
public:
    NcDbCompactText() = default;
    explicit NcDbCompactText(std::wstring_view text) { assign(text); }
    NcDbCompactText(const NcDbCompactText& other);
    NcDbCompactText(NcDbCompactText&& other) noexcept : m_word(other.m_word) { other.m_word = kEmpty; }
    NcDbCompactText& operator=(const NcDbCompactText& other);
    NcDbCompactText& operator=(NcDbCompactText&& other) noexcept;
    ~NcDbCompactText() { release(); }

    void assign(std::wstring_view text);
    std::wstring str() const;
    // The text into out, whose room is used again: no allocation where one string takes many texts in turn.
    void copyTo(std::wstring& out) const;
    std::size_t size() const;
    bool empty() const { return size() == 0; }

private:
    // The word is the block's address (blocks are aligned, so its lowest bit is clear) or, with that
    // bit set, the length in the next three bits, the Cyrillic bit, and the characters in the seven
    // bytes above: Latin-1 ones, or with the Cyrillic bit ASCII ones and, from byte 0x80 on, those
    // from U+0400 on (Russian and the other Cyrillic letters up to U+047F). With the bit above the
    // Cyrillic one set too, a few characters and a number (see CompactText.cpp).
    static constexpr std::uintptr_t kEmpty = 1;
    static constexpr std::uintptr_t kCyrillic = 16;
    static constexpr std::size_t kMostInside = 7;
    static constexpr std::uint32_t kCyrillicFrom = 0x400;
    struct Block {
        std::uint32_t size;
        std::uint32_t width;   // bytes a character: 1, 2 or 4
    };
    bool inside() const { return m_word & 1; }
    const Block* block() const { return reinterpret_cast<const Block*>(m_word); }
    void release();

    std::uintptr_t m_word = kEmpty;
};
