// The number texts of the temperature maps and sections.

#include "maps/temperature/TemperatureTexts.h"

#include <QLocale>
#include <gtest/gtest.h>

#include <functional>
#include <limits>

TEST(TemperatureTexts, FormatsEveryKindOfNumber)
{
    // A comma locale must change nothing.
    const QLocale previous;
    // Russian writes a decimal comma, so a formatter that went through the default locale would
    // print "-1,50" and fail its case.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    const struct
    {
        const char* name;
        // The common type lets one table drive functions with different names, each case carrying
        // the formatter it checks.
        std::function<QString(double)> format;
        double value;
        const char* expected;
    } cases[] = {
        {"cell", tableCellText, -1.5, "-1.50"},
        {"cell large", tableCellText, 12345.678, "12345.68"},
        {"sheet positive", sheetValueText, 1.3, "+1.3"},
        {"sheet zero", sheetValueText, 0, "0.0"},
        {"sheet negative", sheetValueText, -2.4, "-2.4"},
        {"distance", sheetDistanceText, 50, "50.0"},
        {"picket offset", sheetPicketOffsetText, 0, "+0.0"},
        {"picket offset 50", sheetPicketOffsetText, 50, "+50.0"},
        {"elevation", sheetElevationText, 98.456, "98.46"},
        {"scale half", scaleLabelText, 0.5, "0.5"},
        {"scale whole", scaleLabelText, 12, "12"},
        {"scale", scaleLabelText, 101.5, "101.5"},
        {"scale six digits", scaleLabelText, 1234.5678, "1234.57"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.format(c.value), QString::fromUtf8(c.expected)) << c.name;
    // The default locale belongs to the whole process, so it is put back for the tests that
    // follow. The loop above uses EXPECT and not ASSERT, since a failed ASSERT would return before
    // this line.
    QLocale::setDefault(previous);
}

// A temperature prints at its readings' places, at least the maps' two, and
// is rounded once on its decimal digits: never on the double (-0.965 is
// -0.96499… as a double), never "-0.00", the sign of a label by the value shown.
TEST(TemperatureTexts, TemperaturesPrintAtTheirReadingsPlacesRoundedOnce)
{
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    // The lambdas bring the formatters to one signature of value and decimals, so that a single
    // table can hold all the cases.
    const auto cell = [](double t, int d) { return temperatureCellText(t, d); };
    const auto map = [](double t, int d) { return mapValueLabel(t, d); };
    const auto base = [](double t, int d) { return diffBaseLabel(t, d); };
    const auto delta = [](double t, int d) { return diffDeltaLabel(t, d); };
    // The section sheet prints one decimal whatever the readings hold.
    const auto sheet = [](double t, int) { return sheetValueText(t); };
    const struct
    {
        const char* name;
        std::function<QString(double, int)> format;
        double value;
        // The places to print. The sheet rows carry 1 here for the reader; their lambda ignores
        // it.
        int decimals;
        const char* expected;
    } cases[] = {
        {"reading of 3 places", cell, -0.965, 3, "-0.965"},
        {"half below zero", cell, -0.965, 2, "-0.97"},
        {"half above zero", cell, 0.965, 2, "0.97"},
        {"half at 2 places", cell, 1.005, 2, "1.01"},
        {"half below at 2 places", cell, -1.005, 2, "-1.01"},
        {"mean of 4 places", cell, -0.4545, 3, "-0.455"},
        {"mean of 4 places above", cell, 0.4545, 3, "0.455"},
        {"one unit inside the half", cell, -0.4544, 3, "-0.454"},
        {"rounds to zero from below", cell, -0.004, 2, "0.00"},
        {"rounds to zero at 3", cell, -0.0004, 3, "0.000"},
        {"rounds off zero at 3", cell, -0.0005, 3, "-0.001"},
        {"zero", cell, 0, 2, "0.00"},
        {"two places padded", cell, -1.5, 2, "-1.50"},
        {"map zero", map, 0, 2, "0.00"},
        {"map shown zero from above", map, 0.004, 2, "0.00"},
        {"map shown zero from below", map, -0.004, 2, "0.00"},
        {"map half above", map, 0.005, 2, "+0.01"},
        {"map positive", map, 1.25, 2, "+1.25"},
        {"map negative", map, -1, 2, "-1.00"},
        {"map 3 places", map, -0.965, 3, "-0.965"},
        {"base zero", base, 0, 2, "+0.00"},
        {"base shown zero from below", base, -0.004, 2, "+0.00"},
        {"base positive", base, 2.5, 2, "+2.50"},
        {"base negative", base, -1.5, 2, "-1.50"},
        {"base of 4 places", base, -0.4545, 3, "-0.455"},
        {"delta zero", delta, 0, 2, "d+0.00"},
        {"delta shown zero from below", delta, -0.004, 2, "d+0.00"},
        {"delta positive", delta, 0.5, 2, "d+0.50"},
        {"delta negative", delta, -0.75, 2, "d-0.75"},
        {"delta 3 places", delta, -0.965, 3, "d-0.965"},
        {"sheet half below zero", sheet, -0.965, 1, "-1.0"},
        {"sheet half below on the double", sheet, -0.35, 1, "-0.4"},
        {"sheet half held exactly", sheet, 0.25, 1, "+0.3"},
        {"sheet half above at one place", sheet, 0.45, 1, "+0.5"},
        {"sheet half on the double below", sheet, 1.15, 1, "+1.2"},
        {"sheet mean of 4 places", sheet, -0.4545, 1, "-0.5"},
        {"sheet shown zero from above", sheet, 0.04, 1, "+0.0"},
        {"sheet shown zero from below", sheet, -0.04, 1, "0.0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.format(c.value, c.decimals), QString::fromUtf8(c.expected)) << c.name;
    QLocale::setDefault(previous);
}

// The count is held between 2 and 3: -0.5 with one place still prints two, and -0.12345 with five
// prints three. A single finer reading decides for the whole well, and an infinite one is passed
// over, so 0.25 beside it gives 2.
TEST(TemperatureTexts, AWellsPlacesAreThoseOfItsFinestReadingFromTwoToThree)
{
    const struct
    {
        const char* name;
        TemperatureSeries series;
        int expected;
    } cases[] = {
        {"no readings", {}, 2},
        {"one place", {{1, -0.5}, {2, -1}}, 2},
        {"two places", {{1, -0.55}}, 2},
        {"three places in one reading", {{1, -0.5}, {2, -0.965}}, 3},
        {"more places than an instrument gives", {{1, -0.12345}}, 3},
        {"a reading without value", {{1, std::numeric_limits<double>::infinity()}, {2, 0.25}}, 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mapTemperatureDecimals(c.series), c.expected) << c.name;
    // With two series the finer one decides, whichever comes first: -0.5 alone would give 2 and
    // -0.965 gives 3. The next line swaps the arguments to show that the order has no effect.
    EXPECT_EQ(mapTemperatureDecimals({{1, -0.5}}, {{1, -0.965}}), 3);
    EXPECT_EQ(mapTemperatureDecimals({{1, -0.965}}, {{1, -0.5}}), 3);
}
