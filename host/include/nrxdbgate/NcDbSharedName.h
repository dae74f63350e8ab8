#pragma once

// A name that many objects carry (layer, line type, text style, attribute tag, dynamic property):
// each distinct text is kept once for the whole process and an object holds only its number among
// them, in four bytes (a drawing holds its entities by the million, each naming a layer and a line
// type). Not for free texts: names are few, and a kept name is never released.

#include <cstdint>
#include <cwchar>
#include <string>
#include <string_view>

class NcDbSharedName {
public:
    NcDbSharedName() = default;
    NcDbSharedName(const std::wstring& text) : m_index(text.empty() ? 0 : intern(text)) {}
    NcDbSharedName(const wchar_t* text) : m_index(!text || !*text ? 0 : intern(text)) {}

    const std::wstring& str() const { return m_index == 0 ? emptyText() : *s_chunks[m_index >> kChunkBits][m_index & kChunkMask]; }
    operator const std::wstring&() const { return str(); }
    const wchar_t* c_str() const { return str().c_str(); }
    bool empty() const { return m_index == 0; }
    std::size_t size() const { return str().size(); }

    // The name of a text given as a view, kept as the constructors keep it.
    static NcDbSharedName of(std::wstring_view text)
    {
        NcDbSharedName name;
        name.m_index = text.empty() ? 0 : intern(text);
        return name;
    }
    // Its number among the kept texts (0 for the empty text), and the name of a number so had: a
    // packed form names the text in fewer bytes than the text takes.
    std::uint32_t number() const { return m_index; }
    static NcDbSharedName ofNumber(std::uint32_t number)
    {
        NcDbSharedName name;
        name.m_index = number;
        return name;
    }

    // Equal texts share one number, so comparing the numbers suffices.
    friend bool operator==(const NcDbSharedName& a, const NcDbSharedName& b) { return a.m_index == b.m_index; }
    friend bool operator!=(const NcDbSharedName& a, const NcDbSharedName& b) { return a.m_index != b.m_index; }
    friend bool operator==(const NcDbSharedName& a, const std::wstring& b) { return a.str() == b; }
    friend bool operator==(const std::wstring& a, const NcDbSharedName& b) { return a == b.str(); }
    friend bool operator!=(const NcDbSharedName& a, const std::wstring& b) { return a.str() != b; }
    friend bool operator!=(const std::wstring& a, const NcDbSharedName& b) { return a != b.str(); }

private:
    // The kept texts by number, in chunks of 2^kChunkBits made as they fill and never freed: a
    // number's text stays where it is. Number 0 is the empty text, which is never kept.
    static constexpr int kChunkBits = 12;
    static constexpr std::uint32_t kChunkMask = (std::uint32_t(1) << kChunkBits) - 1;
    static constexpr std::size_t kChunks = std::size_t(1) << (32 - kChunkBits);
    static const std::wstring* const* s_chunks[kChunks];

    static const std::wstring& emptyText();
    static std::uint32_t intern(std::wstring_view text);
    std::uint32_t m_index = 0;
};
