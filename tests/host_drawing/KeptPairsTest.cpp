// The groups a record keeps as read are packed into one run of bytes: every field of every kind
// of pair comes back as it went in, whether the groups were packed at once or one by one.

#include "NcDbForeign.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

NcDbForeignPair pair(short code, NcDbForeignPair::Kind kind, std::string value, std::wstring text,
                     std::int64_t handle = 0, bool root = false)
{
    NcDbForeignPair p;
    p.code = code;
    p.kind = kind;
    p.value = std::move(value);
    p.text = std::move(text);
    p.handle = handle;
    p.root = root;
    return p;
}

void expectSame(const std::vector<NcDbForeignPair>& expected, const std::vector<NcDbForeignPair>& got)
{
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].code, expected[i].code);
        EXPECT_EQ(got[i].kind, expected[i].kind);
        EXPECT_EQ(got[i].value, expected[i].value);
        EXPECT_EQ(got[i].text, expected[i].text);
        EXPECT_EQ(got[i].handle, expected[i].handle);
        EXPECT_EQ(got[i].root, expected[i].root);
    }
}

TEST(KeptPairs, EveryFieldOfEveryKindComesBackAsPacked)
{
    const std::vector<NcDbForeignPair> pairs = {
        pair(100, NcDbForeignPair::Text, "", L"AcDbText"),
        pair(10, NcDbForeignPair::Value, "  4550.0", L""),   // a number as the file wrote it
        pair(1, NcDbForeignPair::Text, "", L"Выноска видна"),
        pair(1000, NcDbForeignPair::Text, "", std::wstring(1, wchar_t(0x10FFFF)) + L"x" + std::wstring(1, wchar_t(-1))),
        pair(310, NcDbForeignPair::Value, std::string(300, '\xAB') + std::string(1, '\0') + "end", L""),
        pair(330, NcDbForeignPair::Handle, "", L"", 0x7FFFFFFFFFFFFFFF),
        pair(340, NcDbForeignPair::Handle, "1F", L"", 0),   // a handle naming no record, as written
        pair(360, NcDbForeignPair::Handle, "", L"", 0, true),
        pair(-5, NcDbForeignPair::Value, "", L""),
        pair(1071, NcDbForeignPair::Value, "v", L"t", 42, true),
        pair(102, NcDbForeignPair::Text, "", L"{ACAD_REACTORS"),
        pair(100, NcDbForeignPair::Text, "", L"AcDbAttribute"),
        pair(100, NcDbForeignPair::Text, "", L"AcDbAttributeX"),   // as a marker's, but not one
        pair(100, NcDbForeignPair::Text, "", L"AcDbEntit"),
        pair(100, NcDbForeignPair::Value, "AcDbEntity", L"AcDbBlockEnd", 7),
    };
    expectSame(pairs, NcDbKeptPairs(pairs).pairs());

    NcDbKeptPairs oneByOne;
    EXPECT_TRUE(oneByOne.empty());
    for (const NcDbForeignPair& p : pairs)
        oneByOne.push_back(p);
    EXPECT_FALSE(oneByOne.empty());
    std::vector<NcDbForeignPair> unpacked(3, pair(7, NcDbForeignPair::Text, "old", L"old"));   // replaced
    oneByOne.unpack(unpacked);
    expectSame(pairs, unpacked);

    EXPECT_TRUE(NcDbKeptPairs().pairs().empty());
    EXPECT_TRUE(NcDbKeptPairs(std::vector<NcDbForeignPair>{}).empty());
}

} // namespace
