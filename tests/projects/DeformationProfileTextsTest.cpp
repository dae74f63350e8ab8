// The settlement profile's table texts: exact on the readings' decimals, never
// rounded on a double, no "-0.00".

#include "projects/DeformationProfile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Stands for a missing reading: mark() tests both values with isfinite, so one kInf leaves the
// mark without settlement.
constexpr double kInf = std::numeric_limits<double>::infinity();

// A mark read at `base` and `current` (m); without settlement when either is missing.
DeformationProfilePoint mark(double base, double current)
{
    DeformationProfilePoint p;
    p.meas_base = base;
    p.meas_current = current;
    // The delta is taken from two finite readings and otherwise keeps its type's default, since an
    // infinite reading would give an infinite settlement.
    p.hasValue = std::isfinite(base) && std::isfinite(current);
    if (p.hasValue)
        p.delta = current - base;
    return p;
}

} // namespace

TEST(DeformationProfileTexts, SettlementDifferencesAreExactOnTheReadings)
{
    // Expected is the second mark's settlement minus the first's, in mm. For -40.10 the first mark
    // rises 100.02005 - 99.97995 = 0.0401 m and the second stays at 0. On doubles, 99.99 - 100 and
    // 199.99 - 200 differ in their last bits, yet must give 0.00.
    const struct
    {
        const char* name;
        DeformationProfilePoint a, b;
        const char* expected;
    } cases[] = {
        {"0.965 mm lower", mark(100, 100), mark(100, 99.999035), "-0.965"},
        {"0.965 mm higher", mark(100, 100.000965), mark(100, 100), "-0.965"},
        {"finer than an instrument gives: rounded once", mark(10.1, 10.1), mark(10.1, 10.1004545), "0.455"},
        {"0.04 mm", mark(100, 99.9999), mark(100, 99.99994), "0.04"},
        {"0.04 mm below zero", mark(100, 99.99994), mark(100, 99.9999), "-0.04"},
        {"equal settlements are no -0.00", mark(100, 99.99), mark(200, 199.99), "0.00"},
        {"two places at least", mark(1, 1), mark(1, 1.001), "1.00"},
        {"a difference no double holds", mark(99.97995, 100.02005), mark(100, 100), "-40.10"},
        {"no settlement at the first mark", mark(kInf, 100), mark(100, 100), ""},
        {"no settlement at the second mark", mark(100, 100), mark(100, kInf), ""},
    };
    // A missing settlement on either side gives an empty text, not a zero.
    for (const auto& c : cases)
        EXPECT_EQ(settlementDiffMillimetres(c.a, c.b), QString::fromUtf8(c.expected)) << c.name;
}

TEST(DeformationProfileTexts, SummaryIsOfAbsoluteSettlementsTheMeanRoundedOnce)
{
    // Signs are dropped before averaging: +0.91 and -1.00 mm give a maximum of 1.00 and a mean of
    // 0.955, written 0.96. Settlements of 0.545 and 0.364 average 0.4545, written 0.455. With no
    // usable mark both texts are 0.00, where a difference would be empty.
    const struct
    {
        const char* name;
        QVector<DeformationProfilePoint> marks;
        const char* maximum;
        const char* mean;
    } cases[] = {
        {"no mark with settlement", {mark(kInf, 100)}, "0.00", "0.00"},
        {"one sinking mark", {mark(100, 99.999035)}, "0.965", "0.965"},
        {"both signs by absolute value", {mark(100, 99.999035), mark(100, 100.000965)}, "0.965", "0.965"},
        {"a mean on a half rounded away from zero", {mark(100, 100.00091), mark(100, 99.999)}, "1.00", "0.96"},
        {"a mean of 4 places at the readings' 3", {mark(100, 99.999455), mark(100, 100.000364)}, "0.545", "0.455"},
        {"a mean rounded once at 0.001 mm", {mark(100, 99.999), mark(100, 99.999), mark(100, 99.99899)}, "1.01",
         "1.00"},
        {"0.04 mm", {mark(100, 99.99996), mark(100, 100.00004)}, "0.04", "0.04"},
        {"a mark without settlement is left out", {mark(100, 99.99996), mark(kInf, 100)}, "0.04", "0.04"},
    };
    for (const auto& c : cases) {
        // One call gives both texts, so each row checks the maximum and the mean on the same
        // marks.
        const SettlementSummaryTexts texts = settlementSummaryMillimetres(c.marks);
        EXPECT_EQ(texts.maximum, QString::fromUtf8(c.maximum)) << c.name;
        EXPECT_EQ(texts.mean, QString::fromUtf8(c.mean)) << c.name;
    }
}
