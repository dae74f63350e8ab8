/*
 * Checks the small texts and tables that reports are built from: angles written as degrees, the
 * order of element rows, cycle captions, and the condition rows each report kind reads. The tests
 * call these functions directly on values made in place, with no database and no written document,
 * and share no state.
 */
#include "reports/ElementListExportTemplateClass.h"
#include "reports/ReportConditions.h"
#include "reports/ReportKinds.h"
#include "docx/ExportTemplateClass.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

// GoogleTest finds this overload by argument-dependent lookup and uses it to show a QString as
// readable text when a comparison fails.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

TEST(ElementListTexts, DegreesMinutesSeconds)
{
    // Rounding must come before the split into units: 55.999999 is 55° and 3599.9964", which
    // rounds to 3600.00" and has to read 56°00'00.00", not 55°59'60.00".
    const struct
    {
        double value;
        // 0 writes N or S by the sign, 1 writes E or W, and 2 writes no letter; zero counts as
        // positive.
        int axis;
        const char* text;
    } cases[] = {
        {55.5, 0, "N55°30'00.00\""},
        {-33.25, 0, "S33°15'00.00\""},
        {33.25, 0, "N33°15'00.00\""},
        {-70.5, 1, "W70°30'00.00\""},
        {70.5, 1, "E70°30'00.00\""},
        // Seconds rounded once, then carried into minutes and degrees.
        {70.6, 1, "E70°36'00.00\""},
        {55.999999, 0, "N56°00'00.00\""},
        {55.9999999, 1, "E56°00'00.00\""},
        {77.99999999, 1, "E78°00'00.00\""},
        {77.0 + 59.0 / 60 + 59.995 / 3600, 1, "E78°00'00.00\""},
        {-(77.0 + 59.0 / 60 + 59.995 / 3600), 1, "W78°00'00.00\""},
        {12.0 + 34.0 / 60 + 56.785 / 3600, 0, "N12°34'56.79\""},
        {37.508333, 1, "E37°30'30.00\""},
        {-12.345678, 0, "S12°20'44.44\""},
        // Seconds below ten are padded to two digits.
        {66.50053889, 0, "N66°30'01.94\""},
        {0.0, 0, "N0°00'00.00\""},
        {0.0, 1, "E0°00'00.00\""},
        {12.0, 2, "12°00'00.00\""},
        // A point not stored: missing, never the equator.
        {std::nan(""), 0, "-"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ElementListExportTemplateClass::degreesMinutesSecondsText(c.value, c.axis), QString::fromUtf8(c.text))
            << c.value;
}

TEST(ElementListTexts, RowsSortedNaturallyWithinEachPositionRun)
{
    // Б comes before А here and must stay there: the runs keep their order and only the names
    // inside a run are sorted, with numbers compared by value, so 2 precedes 10.
    QList<ElementListRow> rows;
    for (const auto& [position, name] : {std::pair{"Б", "ГГС.10"}, {"Б", "ГГС.1"}, {"Б", "ГГС.2"}, {"А", "ТС.10"},
                                         {"А", "ТС.2"}}) {
        ElementListRow row;
        row.positionName = QString::fromUtf8(position);
        row.name = QString::fromUtf8(name);
        rows << row;
    }
    ElementListExportTemplateClass::groupRowsByPosition(rows);
    QStringList order;
    for (const ElementListRow& row : rows)
        order << row.positionName + "/" + row.name;
    EXPECT_EQ(order, QStringList({"Б/ГГС.1", "Б/ГГС.2", "Б/ГГС.10", "А/ТС.2", "А/ТС.10"}));
}

TEST(ReportConditionTexts, CycleCaptionShowsDashesForMissingTexts)
{
    ReportConditions c;
    c.cycleTexts[3] = QStringList{"3", "01.06.24", "30.06.24", "лето"};
    // A list that is too short gives a dash for each text it lacks, and a cycle with no entry,
    // such as 9 below, gives dashes throughout.
    c.cycleTexts[4] = QStringList{"4"};
    EXPECT_EQ(c.cycleCaption(3), QStringLiteral("Цикл 3 (01.06.24 - 30.06.24)"));
    EXPECT_EQ(c.cycleCaption(4), QStringLiteral("Цикл 4 (- - -)"));
    EXPECT_EQ(c.cycleCaption(9), QStringLiteral("Цикл - (- - -)"));
    // Texts holding place markers must come out literally. Chained arg() calls would fill the
    // markers again and end in "Цикл x (x - %3)".
    c.cycleTexts[5] = QStringList{"%1", "%2", "x"};
    EXPECT_EQ(c.cycleCaption(5), QStringLiteral("Цикл %1 (%2 - x)"));
}

// Each kind copies exactly the rows of its condition mask.
TEST(ReportKindsTable, KindsReadTheRowsOfTheirMasks)
{
    const struct
    {
        const char* type;
        int mask;
    } kinds[] = {{"common", 0},         {"lists", 0x40},         {"ts_passport", 0x7},
                 {"deformations", 0x54}, {"ts_temperatures", 0xC8}, {"ts_temp_diff", 0x64},
                 {"inspections", 0x2C0}, {"position_state", 0x106}, {"position_summary", 0x4}};
    for (const auto& k : kinds) {
        // Walks the ten bits from 0x1 to 0x200, so a row read without its bit fails just as a
        // missing one does. For "deformations", 0x54 means 0x40, 0x10 and 0x4 only.
        for (int bit = 1; bit <= 0x200; bit <<= 1)
            EXPECT_EQ(reportKindReadsRow(k.type, bit), (k.mask & bit) != 0) << k.type << " bit " << bit;
    }
    EXPECT_TRUE(isBatchReportKind("ts_passport"));
    EXPECT_TRUE(isBatchReportKind("position_state"));
    EXPECT_FALSE(isBatchReportKind("deformations"));
}
