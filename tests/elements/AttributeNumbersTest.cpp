// The numbers element blocks show in their attributes: a value as the
// database holds it at the attribute's places, rounded half away from zero on
// its digits, never "-0.00", and a value not stored left blank, never 0.

#include "SyncFixture.h"

#include "elements/AttributeNumber.h"
#include "elements/SyncDbToDrawing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(AttributeNumbers, FixedPlacesRoundedOnTheDigitsAndBlankForNone)
{
    const double inf = std::numeric_limits<double>::infinity();
    const struct
    {
        double value;
        int decimals;
        const char* text;
    } cases[] = {
        {12.3, 2, "12.30"},      {-0.5, 2, "-0.50"},     {2.345, 2, "2.35"},   {1.005, 2, "1.01"},
        {-1.005, 2, "-1.01"},    {-0.004, 2, "0.00"},    {-0.00004, 4, "0.0000"},
        {101.2345678, 4, "101.2346"}, {NAN, 2, " "},      {inf, 2, " "},        {-inf, 4, " "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(attributeNumberText(c.value, c.decimals), QString::fromUtf8(c.text)) << c.value << " at " << c.decimals;
}

class AttributeNumbersSync : public SyncFixture
{
};

// An RP point and two stabilisers drawn from their rows: what is not stored
// stays blank, what rounds to zero from below prints 0.
TEST_F(AttributeNumbersSync, TheDatabaseToDrawingSyncShowsAMissingValueBlank)
{
    const int rp = addRow("rp_elements", "rp_gr", QStringLiteral("Рп.1"), 1, 1, 0);
    const int missing = addRow("tsg_elements", "tsg", QStringLiteral("СОУ.1"), 2, 2, 0);
    const int small = addRow("tsg_elements", "tsg", QStringLiteral("СОУ.2"), 3, 3, 0);
    db().exec(QStringLiteral("UPDATE rp_elements SET z = NULL WHERE element_id = %1;"
                             "UPDATE tsg_elements SET h = NULL, e = NULL, z = NULL WHERE element_id = %2;"
                             "UPDATE tsg_elements SET h = 'Infinity', e = -0.004, z = 2.345 WHERE element_id = %3")
                  .arg(rp)
                  .arg(missing)
                  .arg(small));
    WorkingDrawing drawing;
    addAllKindBlockDefs(drawing.db());
    syncDbToDrawing(position(), 3, SyncRP | SyncTSG);
    const auto text = [](const char* block, int id, const char* tag) {
        return attributeText(findElementBlock(block, "element_id", QString::number(id)), tag);
    };
    EXPECT_EQ(text("rp_gr_def", rp, "rp_z"), " ");
    EXPECT_EQ(text("tsg_def", missing, "h"), " ");
    EXPECT_EQ(text("tsg_def", missing, "de"), " ");
    EXPECT_EQ(text("tsg_def", missing, "z"), " ");
    EXPECT_EQ(text("tsg_def", small, "h"), " ");
    EXPECT_EQ(text("tsg_def", small, "de"), "0.00");
    EXPECT_EQ(text("tsg_def", small, "z"), "2.35");
}
