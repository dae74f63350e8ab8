// A text held compact comes back as it was set, whatever its characters and length, copied or
// moved.

#include "NcDbCompactText.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

TEST(CompactText, EveryTextComesBackAsItWasSet)
{
    const std::wstring texts[] = {L"", L"0", L"4711", L"1234567", L"12345678", L"\u00ff\u00e9", L"ДМ.100",
                                  L"Выноска видна", std::wstring(1, wchar_t(0x1F600)) + L"a", std::wstring(3, L'\0'),
                                  std::wstring(100000, L'ж')};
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
