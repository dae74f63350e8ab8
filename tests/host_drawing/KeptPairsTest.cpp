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
    // Every field of the pairs a list held is replaced, whether the list grows or shrinks.
    for (std::size_t held : {std::size_t(3), pairs.size() + 5}) {
        std::vector<NcDbForeignPair> unpacked(held, pair(7, NcDbForeignPair::Text, "old", L"old", 9, true));
        oneByOne.unpack(unpacked);
        expectSame(pairs, unpacked);
    }

    EXPECT_TRUE(NcDbKeptPairs().pairs().empty());
    EXPECT_TRUE(NcDbKeptPairs(std::vector<NcDbForeignPair>{}).empty());
}

// A reader packs the groups it keeps from their parts, run after run: they come back as the same
// pairs packed whole would, and a run tells whether it holds a handle without being unpacked.
TEST(KeptPairs, PairsPackedFromTheirPartsAreThosePackedWhole)
{
    const std::vector<NcDbForeignPair> first = {
        pair(100, NcDbForeignPair::Text, "", L"AcDbEntity"),   // a marker named by a byte
        pair(370, NcDbForeignPair::Value, "    -1", L""),
        pair(100, NcDbForeignPair::Text, "", L"AcDbBlockReferenceX"),
        pair(10, NcDbForeignPair::Value, "412000.350", L""),
        pair(1, NcDbForeignPair::Text, "", L"Рп.7 \\U+041c"),
        pair(3, NcDbForeignPair::Text, "", L""),
        pair(-5, NcDbForeignPair::Value, "", L""),
    };
    const std::vector<NcDbForeignPair> second = {
        pair(340, NcDbForeignPair::Handle, " 1F", L"", 0x1F),
        pair(330, NcDbForeignPair::Handle, "0", L"", 0),
        pair(360, NcDbForeignPair::Handle, "8000000000000000", L"", std::int64_t(0x8000000000000000ull)),
        pair(1000, NcDbForeignPair::Text, "", std::wstring(1, wchar_t(0x10FFFF))),
    };
    auto fromParts = [](const std::vector<NcDbForeignPair>& pairs) {
        NcDbKeptPairs packed;
        for (const NcDbForeignPair& p : pairs) {
            if (p.kind == NcDbForeignPair::Value)
                packed.pushValue(p.code, p.value);
            else if (p.kind == NcDbForeignPair::Text)
                packed.pushText(p.code, p.text);
            else
                packed.pushHandle(p.code, p.handle, p.value);
        }
        return packed;
    };
    std::vector<NcDbForeignPair> both = first;
    both.insert(both.end(), second.begin(), second.end());

    NcDbKeptPairs run = fromParts(first);
    expectSame(first, run.pairs());
    EXPECT_FALSE(run.anyHandle());
    run.append(fromParts(second));
    expectSame(both, run.pairs());
    EXPECT_TRUE(run.anyHandle());
    EXPECT_TRUE(fromParts({second[1]}).anyHandle());   // a handle of 0 is a handle still

    NcDbKeptPairs appended;
    appended.append(NcDbKeptPairs(both));
    expectSame(both, appended.pairs());
    appended.append(NcDbKeptPairs());
    expectSame(both, appended.pairs());

    // Extended in the room it holds, the run gives back the same pairs as appended, and the run
    // extended with stays as it was.
    const NcDbKeptPairs tail = fromParts(second);
    NcDbKeptPairs extended = fromParts(first);
    extended.extend(tail);
    EXPECT_EQ(extended.bytes(), run.bytes());
    extended.extend(NcDbKeptPairs());
    expectSame(both, extended.pairs());
    expectSame(second, tail.pairs());
    extended.clear();
    extended.extend(tail);
    expectSame(second, extended.pairs());

    run.clear();
    EXPECT_TRUE(run.empty());
    EXPECT_FALSE(run.anyHandle());
}

// The runs kept by object id are found by the id they were kept under, wherever it lies: in the
// pages of the ids read one after another, before them, far after them (another drawing's, made
// much later) or negative; an id with nothing kept is not found.
TEST(KeptPairs, RunsKeptByObjectAreFoundByTheirIdAlone)
{
    NcDbKeptPairsByObject byObject;
    EXPECT_TRUE(byObject.empty());
    EXPECT_TRUE(byObject.find(0x100) == byObject.end());
    const std::vector<std::int64_t> ids = {0x100, 0x101, 0x1FF, 0x200, 0x5000, 0x40, 0x7FFFFFFFFFFFFFFF, -3, 0x5001, 1 << 30};
    auto runOf = [](std::int64_t id) {
        NcDbKeptPairs run;
        run.pushValue(10, std::to_string(id));
        return run;
    };
    for (std::int64_t id : ids)
        byObject[id].append(runOf(id));
    EXPECT_FALSE(byObject.empty());
    for (std::int64_t id : ids) {
        SCOPED_TRACE(id);
        const auto it = byObject.find(id);
        ASSERT_TRUE(it != byObject.end());
        EXPECT_EQ(it->first, id);
        expectSame(runOf(id).pairs(), it->second.pairs());
        EXPECT_EQ(&byObject[id], &it->second);
    }
    for (std::int64_t id : {std::int64_t(0x102), std::int64_t(0x41), std::int64_t(-2), std::int64_t(0x5002)})
        EXPECT_TRUE(byObject.find(id) == byObject.end()) << id;
    byObject[0x102];   // asked for, nothing kept
    EXPECT_TRUE(byObject.find(0x102) == byObject.end());
}


// A copy shares the run it was made from, and a change to either is its own: the other keeps what
// it held. Slots asked for one after another that keep the same bytes end up sharing one run, and
// a slot changed afterwards changes alone.
TEST(KeptPairs, EqualRunsAreSharedAndChangedApart)
{
    NcDbKeptPairs run;
    run.pushValue(10, "1821.5");
    run.pushValue(20, "11.0");
    NcDbKeptPairs copy = run;
    EXPECT_EQ(copy.bytes().data(), run.bytes().data());
    copy.pushValue(30, "0.0");
    EXPECT_EQ(run.pairs().size(), 2u);
    EXPECT_EQ(copy.pairs().size(), 3u);
    NcDbKeptPairs cleared = run;
    cleared.clear();
    EXPECT_TRUE(cleared.empty());
    EXPECT_EQ(run.pairs().size(), 2u);
    run.append(run);
    EXPECT_EQ(run.pairs().size(), 4u);

    NcDbKeptPairsByObject byObject;
    for (std::int64_t id : {0x100, 0x101, 0x102, 0x103}) {
        NcDbKeptPairs& slot = byObject[id];
        slot.pushText(100, L"AcDbText");
        slot.pushValue(id == 0x102 ? 11 : 10, "1.5");
    }
    byObject[0x104];   // the last one kept is shared once another is asked for
    const auto bytesOf = [&](std::int64_t id) { return byObject.find(id)->second.bytes(); };
    EXPECT_EQ(bytesOf(0x100).data(), bytesOf(0x101).data());
    EXPECT_NE(bytesOf(0x101), bytesOf(0x102));
    EXPECT_EQ(bytesOf(0x101), bytesOf(0x103));
    byObject[0x101].pushValue(20, "2");
    EXPECT_EQ(byObject.find(0x100)->second.pairs().size(), 2u);
    EXPECT_EQ(byObject.find(0x101)->second.pairs().size(), 3u);
}

// The codes records were read without come back by the record's handle in the order added, near
// and far handles alike; records leaving out the same codes share one list, and a record given more
// later has its own.
TEST(KeptPairs, CodesLeftOutAreFoundByTheirRecord)
{
    NcDbCodesByRecord codes;
    EXPECT_TRUE(codes.empty());
    EXPECT_EQ(codes.find(0x100), nullptr);
    const short z[] = {30, 31};
    for (std::int64_t handle : {0x100, 0x101, 0x7FFFFFFF, -4})
        codes.add(handle, 280);
    codes.add(0x102, z, 2);
    codes.add(0x102, 280);
    EXPECT_FALSE(codes.empty());
    for (std::int64_t handle : {0x100, 0x101, 0x7FFFFFFF, -4}) {
        ASSERT_NE(codes.find(handle), nullptr) << handle;
        EXPECT_EQ(*codes.find(handle), std::vector<short>{280});
    }
    EXPECT_EQ(codes.find(0x100), codes.find(0x101));
    EXPECT_EQ(*codes.find(0x102), (std::vector<short>{30, 31, 280}));
    codes.add(0x101, 70);
    EXPECT_EQ(*codes.find(0x100), std::vector<short>{280});
    EXPECT_EQ(*codes.find(0x101), (std::vector<short>{280, 70}));
    EXPECT_EQ(codes.find(0x103), nullptr);
}

} // namespace
