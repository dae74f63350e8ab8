#pragma once

// A name that many objects carry (layer, line type, text style, attribute tag, dynamic property):
// each distinct text is kept once for the whole process and an object holds only a pointer to it.
// Not for free texts: names are few, and a kept name is never released.

#include <cwchar>
#include <string>
#include <string_view>

class NcDbSharedName {
public:
    NcDbSharedName() : m_text(&emptyText()) {}
    NcDbSharedName(const std::wstring& text) : m_text(text.empty() ? &emptyText() : &intern(text)) {}
    NcDbSharedName(const wchar_t* text) : m_text(!text || !*text ? &emptyText() : &intern(text)) {}

    const std::wstring& str() const { return *m_text; }
    operator const std::wstring&() const { return *m_text; }
    const wchar_t* c_str() const { return m_text->c_str(); }
    bool empty() const { return m_text->empty(); }
    std::size_t size() const { return m_text->size(); }

    // Equal texts share one copy, so comparing the pointers suffices.
    friend bool operator==(const NcDbSharedName& a, const NcDbSharedName& b) { return a.m_text == b.m_text; }
    friend bool operator!=(const NcDbSharedName& a, const NcDbSharedName& b) { return a.m_text != b.m_text; }
    friend bool operator==(const NcDbSharedName& a, const std::wstring& b) { return *a.m_text == b; }
    friend bool operator==(const std::wstring& a, const NcDbSharedName& b) { return a == *b.m_text; }
    friend bool operator!=(const NcDbSharedName& a, const std::wstring& b) { return *a.m_text != b; }
    friend bool operator!=(const std::wstring& a, const NcDbSharedName& b) { return a != *b.m_text; }

private:
    static const std::wstring& emptyText();
    static const std::wstring& intern(std::wstring_view text);
    const std::wstring* m_text;
};
