// A text's alignment point is its own: it stays where it was set when the position moves, moves
// with the text when the text is moved, goes with a copy, and keeps the bits it was given (a save
// writes them).

#include "NcDbTexts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>

namespace {

// Makes a text at p for each case, applies the case's change and compares position and alignment
// point, then those of a clone, with the points expected. The comparison goes through the bytes of
// each coordinate, not through ==, because 0.0 == -0.0 holds: with == the cases at minus zero
// would pass whichever zero was kept. A NaN would match itself here for the same reason.
bool sameBits(const NcGePoint3d& a, const NcGePoint3d& b)
{
    return std::memcmp(&a.x, &b.x, sizeof a.x) == 0 && std::memcmp(&a.y, &b.y, sizeof a.y) == 0
        && std::memcmp(&a.z, &b.z, sizeof a.z) == 0;
}

} // namespace

TEST(TextPlace, TheAlignmentPointIsSetApartFromThePosition)
{
    const NcGePoint3d p(1, 2, 0), q(5, -3, 0), zero(0, 0, 0), negativeZero(-0.0, 0, 0);
    struct Case {
        const char* what;
        std::function<void(NcDbText&)> change;
        NcGePoint3d position, alignment;
    };
    const NcGeVector3d shift(10, 20, 0);
    const Case cases[] = {
        {"as made", [](NcDbText&) {}, p, p},
        {"position moved", [&](NcDbText& t) { t.setPosition(q); }, q, p},
        {"position moved, then aligned there", [&](NcDbText& t) { t.setPosition(q); t.setAlignmentPoint(q); }, q, q},
        {"aligned elsewhere", [&](NcDbText& t) { t.setAlignmentPoint(q); }, p, q},
        {"aligned elsewhere, then back", [&](NcDbText& t) { t.setAlignmentPoint(q); t.setAlignmentPoint(p); }, p, p},
        {"placed at once", [&](NcDbText& t) { t.placeInternal(q, p); }, q, p},
        {"moved", [&](NcDbText& t) { t.transformBy(NcGeMatrix3d::translation(shift)); }, p + shift, p + shift},
        {"aligned elsewhere and moved", [&](NcDbText& t) {
             t.setAlignmentPoint(q);
             t.transformBy(NcGeMatrix3d::translation(shift));
         }, p + shift, q + shift},
        {"at the origin, aligned at minus zero", [&](NcDbText& t) { t.placeInternal(zero, negativeZero); }, zero, negativeZero},
        {"aligned at minus zero, then placed at the origin", [&](NcDbText& t) {
             // The position set next compares equal to this alignment point and differs from it
             // only in the sign bit of x, so the alignment point has to keep its minus zero beside
             // a position of plus zero.
             t.setAlignmentPoint(negativeZero);
             t.setPosition(zero);
         }, zero, negativeZero},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new text for each case, so no change reaches the next one. Made at p, it has its
        // alignment point at p too, as the case "as made" expects.
        NcDbText text(p, L"ДМ.1", 2.5, 0);
        c.change(text);
        EXPECT_TRUE(sameBits(text.position(), c.position));
        EXPECT_TRUE(sameBits(text.alignmentPoint(), c.alignment));
        std::unique_ptr<NcDbText> copy(NcDbText::cast(text.clone()));
        ASSERT_TRUE(copy);
        EXPECT_TRUE(sameBits(copy->position(), c.position));
        EXPECT_TRUE(sameBits(copy->alignmentPoint(), c.alignment));
    }
}
