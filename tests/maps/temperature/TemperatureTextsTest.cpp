// The number texts of the temperature maps and sections.

#include "maps/temperature/TemperatureTexts.h"

#include <QLocale>
#include <gtest/gtest.h>

#include <functional>

TEST(TemperatureTexts, FormatsEveryKindOfNumber)
{
    // A comma locale must change nothing.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    const struct
    {
        const char* name;
        std::function<QString(double)> format;
        double value;
        const char* expected;
    } cases[] = {
        {"cell", tableCellText, -1.5, "-1.50"},
        {"cell large", tableCellText, 12345.678, "12345.68"},
        {"map zero", mapValueLabel, 0, "0.00"},
        {"map positive", mapValueLabel, 1.25, "+1.25"},
        {"map negative", mapValueLabel, -1, "-1.00"},
        {"base zero", diffBaseLabel, 0, "+0.00"},
        {"base positive", diffBaseLabel, 2.5, "+2.50"},
        {"base negative", diffBaseLabel, -1.5, "-1.50"},
        {"delta zero", diffDeltaLabel, 0, "d+0.00"},
        {"delta positive", diffDeltaLabel, 0.5, "d+0.50"},
        {"delta negative", diffDeltaLabel, -0.75, "d-0.75"},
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
    QLocale::setDefault(previous);
}
