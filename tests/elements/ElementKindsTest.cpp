/*
 * Checks the lookups that run from a kind index to its code, block definition name, layer and
 * table, and back from a text to the index. Known pairs are tested first; then a loop over the
 * kinds compares what a kind gives with what its family gives. The last test expects a separate
 * sync bit for each listed family.
 */
#include "elements/ElementKinds.h"

#include <gtest/gtest.h>

TEST(ElementKinds, Lookups)
{
    struct Case { QString text; int byBlock, byCode; };
    // The match is exact: "DM" and "dm " with a trailing space find nothing, and a block name is
    // not accepted as a code nor the other way round.
    const Case cases[] = {
        {"dm_def", 0, NoElementKind},
        {"rp_vr_def", 21, NoElementKind},
        {"tsg_vs", NoElementKind, 19},
        {"skv", NoElementKind, 17},
        {"", 1, 1},                        // an empty text finds the first empty row
        {"DM", NoElementKind, NoElementKind},
        {"dm ", NoElementKind, NoElementKind},
        {"dm", NoElementKind, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kindIndexOfBlockDefName(c.text), c.byBlock) << c.text.toStdString();
        EXPECT_EQ(kindIndexOfCode(c.text), c.byCode) << c.text.toStdString();
        EXPECT_EQ(kindIndexOfCode(c.text.toStdWString()), c.byCode);
    }
    EXPECT_EQ(blockDefNameOfCode(QStringLiteral("skv")), "skv_def");
    EXPECT_EQ(blockDefNameOfCode(std::wstring(L"tss_h")), L"tss_h_def");
    // The empty code finds row 1, whose block name is empty, so it gives the same result as an
    // unknown code.
    EXPECT_EQ(blockDefNameOfCode(QStringLiteral("")), "");
    EXPECT_EQ(blockDefNameOfCode(QStringLiteral("nothing")), "");
}

TEST(ElementKinds, EveryKindAgreesWithItsFamily)
{
    for (int kind = 0; kind < ElementKindCount; ++kind) {
        const ElementFamily family = kindFamily(kind);
        EXPECT_EQ(kindLayer(kind), familyLayer(family)) << kind;
        EXPECT_EQ(kindElementTable(kind), familyElementTable(family)) << kind;
        // Each kind's block definition is its code with "_def".
        EXPECT_EQ(kindBlockDefName(kind), kindCode(kind).isEmpty() ? QString() : kindCode(kind) + "_def") << kind;
        // Empty codes are left out because the search stops at the first empty row: a later one
        // would come back as 1, not as itself.
        if (!kindCode(kind).isEmpty()) {
            EXPECT_EQ(kindIndexOfCode(kindCode(kind)), kind);
        }
    }
    for (int kind : {8, 9, 10, 21}) {
        EXPECT_EQ(kindLayer(kind), "KVZ_RP");
        EXPECT_EQ(kindElementTable(kind), "rp_elements");
    }
    EXPECT_EQ(kindLayer(17), "KVZ_GEO");
    EXPECT_EQ(kindFamily(NoElementKind), ElementFamily::None);
    EXPECT_EQ(kindCode(NoElementKind), "");
}

TEST(ElementKinds, DrawingOnlyKindsHaveNoTable)
{
    for (int kind : {6, 16}) {
        EXPECT_FALSE(kindBlockDefName(kind).isEmpty());
        EXPECT_FALSE(kindCode(kind).isEmpty());
        EXPECT_EQ(kindLayer(kind), "0");
        EXPECT_EQ(kindElementTable(kind), "");
    }
    EXPECT_EQ(familyFlag(kindFamily(6)), SyncSV);
    EXPECT_EQ(familyFlag(kindFamily(16)), SyncPK);
}

TEST(ElementKinds, FamilyFlagsAreDistinctBits)
{
    const ElementFamily all[] = {ElementFamily::DM, ElementFamily::TS, ElementFamily::RP, ElementFamily::GGS,
                                 ElementFamily::IGS, ElementFamily::TSS, ElementFamily::TSG, ElementFamily::SV,
                                 ElementFamily::PK};
    ElementSyncFlags seen = 0;
    // The array order counts: DM must be 1, TS 2, RP 4 and so on up to PK with 256.
    ElementSyncFlags expected = 1;
    for (ElementFamily f : all) {
        EXPECT_EQ(familyFlag(f), expected);
        seen |= familyFlag(f);
        expected <<= 1;
    }
    // Fails if a family's bit is outside SyncAllFamilies; extra bits in the mask would pass.
    EXPECT_EQ(seen & SyncAllFamilies, seen);
    EXPECT_EQ(familyFlag(ElementFamily::None), 0u);
}
