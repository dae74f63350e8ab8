// A text held compact comes back as it was set, whatever its characters and length, copied or
// moved.

#include "NcDbCompactText.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

TEST(CompactText, EveryTextComesBackAsItWasSet)
{
    // Short texts of Cyrillic letters at the edges of those held in a byte (U+0400, U+047F) and just
    // past them (U+0480, U+03FF), and Latin-1 with Cyrillic, which no byte a character holds.
    const std::wstring texts[] = {L"", L"0", L"4711", L"1234567", L"12345678", L"\u00ff\u00e9", L"ДМ.100",
                                  L"Пп.3", L"ЁёЖ\u0400\u047f\u007f", L"Пп.3456", L"Пп.34567", L"Ж\u0480", L"\u03ffЖ",
                                  L"\u00e9Ж", L"Выноска видна", std::wstring(1, wchar_t(0x1F600)) + L"a",
                                  std::wstring(3, L'\0'), std::wstring(100000, L'ж'),
                                  // a few characters and a number: each length of either, and past them
                                  L"Рп.123456", L"Рп.1000000", L"Рп.000000007", L"Рп.0000000000", L"123456789",
                                  L"1234567890", L"Ab.00001234", L"\u00e9\u00ff.12345678", L"Рп.1234567", L"Рпп.12345678",
                                  L"ЖЖ12345678", L"Ж\u0480123456789", L"12ab345678", L"-12345678", L"Рп.1234567x"};
    for (const std::wstring& text : texts) {
        SCOPED_TRACE(text.size());
        NcDbCompactText held(text);
        EXPECT_EQ(held.str(), text);
        EXPECT_EQ(held.size(), text.size());
        EXPECT_EQ(held.empty(), text.empty());
        NcDbCompactText copy(held);
        held.assign(L"другой");
        EXPECT_EQ(copy.str(), text);
        NcDbCompactText moved(std::move(copy));
        EXPECT_EQ(moved.str(), text);
        EXPECT_TRUE(copy.empty());   // NOLINT: a moved-from text is empty
        held = moved;
        EXPECT_EQ(held.str(), text);
        held = NcDbCompactText(L"x");
        EXPECT_EQ(held.str(), L"x");
    }
}
