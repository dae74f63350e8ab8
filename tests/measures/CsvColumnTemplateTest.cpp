/*
 * Pins down how the import templates for RP, TSG and TSS read a line already split at semicolons.
 * A template pairs captions with column numbers; isHeaderRow compares a line with the captions,
 * while parseRow stores the texts and the date inside the template, from which value1Number and
 * value2Number convert on request. Because a template keeps its last date, the order of parseRow
 * calls on one object matters, and the date and value tables take a fresh template for each case.
 */
#include "measures/CsvColumnTemplate.h"

#include <QStringList>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// Empty fields are kept, so RP1;;1;1;SN1 gives five fields with the date at index 1 empty;
// dropping them would shift the later columns.
QStringList split(const char* line)
{
    return QString::fromUtf8(line).split(QLatin1Char(';'));
}

} // namespace

TEST(CsvColumnTemplate, DefaultSets)
{
    struct Case { CsvColumnTemplate t; const char* v1; const char* v2; int last; };
    // lastIndex is the highest field a data line must have: 4 for RP and TSG, which need the
    // serial, but 3 for TSS, where the serial at column 4 may be absent.
    const Case cases[] = {
        {RPImportTemplate(0), "Отметка", "Точность", 4},
        {TSGImportTemplate(0), "Температура воздуха", "Температура конденсатора", 4},
        {TSSImportTemplate(0), "Плотность", "Высота", 3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.t.name.caption, QStringLiteral("Имя"));
        EXPECT_EQ(c.t.name.column, 0);
        EXPECT_EQ(c.t.date.caption, QStringLiteral("Дата"));
        EXPECT_EQ(c.t.date.formats, QStringLiteral("dd.MM.yyyy;;dd.MM.yy"));
        EXPECT_EQ(c.t.date.column, 1);
        EXPECT_EQ(c.t.value1.caption, QString::fromUtf8(c.v1));
        EXPECT_EQ(c.t.value1.column, 2);
        EXPECT_EQ(c.t.value2.caption, QString::fromUtf8(c.v2));
        EXPECT_EQ(c.t.value2.column, 3);
        EXPECT_EQ(c.t.serial.caption, QStringLiteral("SN прибора"));
        EXPECT_EQ(c.t.serial.column, 4);
        EXPECT_EQ(c.t.time.caption, QStringLiteral("Time"));
        EXPECT_EQ(c.t.time.formats, QStringLiteral("hh:mm:ss"));
        // Column -1 means the default set takes no such field from the line: the time has a
        // caption and a format ready but no place.
        EXPECT_EQ(c.t.time.column, -1);
        EXPECT_EQ(c.t.dateTime.column, -1);
        EXPECT_EQ(c.t.lastIndex, c.last);
        EXPECT_FALSE(c.t.combinedDateTime);
    }
}

TEST(CsvColumnTemplate, HeaderLines)
{
    struct Case { const char* line; bool rp; bool tsg; bool tss; };
    // Blanks round a caption and fields after the serial are ignored, but letter case counts and a
    // missing serial caption fails the line.
    const Case cases[] = {
        {"Имя;Дата;Отметка;Точность;SN прибора", true, false, false},
        {" Имя ; Дата;Отметка ;\tТочность;SN прибора\r\n", true, false, false},
        {"Имя;Дата;Отметка;Точность;SN прибора;Примечание", true, false, false},
        {"Имя;Дата;Отметка;Точность", false, false, false},
        {"имя;Дата;Отметка;Точность;SN прибора", false, false, false},
        {"Имя;Дата;Температура воздуха;Температура конденсатора;SN прибора", false, true, false},
        {"Имя;Дата;Плотность;Высота;SN прибора", false, false, true},
        {"Имя;Дата;Плотность;Высота", false, false, false},  // the serial caption is past the end
    };
    const CsvColumnTemplate rp = RPImportTemplate(0), tsg = TSGImportTemplate(0), tss = TSSImportTemplate(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(rp.isHeaderRow(split(c.line)), c.rp);
        EXPECT_EQ(tsg.isHeaderRow(split(c.line)), c.tsg);
        EXPECT_EQ(tss.isHeaderRow(split(c.line)), c.tss);
    }
    // Argument 1 gives a template that does not take the default captions, though argument 0
    // accepts this very line.
    EXPECT_FALSE(RPImportTemplate(1).isHeaderRow(split("Имя;Дата;Отметка;Точность;SN прибора")));
}

TEST(CsvColumnTemplate, DataLinesAndFieldCounts)
{
    CsvColumnTemplate rp = RPImportTemplate(0);
    // Four fields end at index 3, below the RP lastIndex of 4, so the line is refused.
    EXPECT_FALSE(rp.parseRow(split("RP1;17.05.2024;1;2")));
    // Texts are stored as they stand, trailing blank included, and the sixth field is ignored. The
    // unit and the decimal comma are dealt with later in value1Number, which turns 12,345 м into
    // 12.345.
    ASSERT_TRUE(rp.parseRow(split("RP1 ;17.05.2024;12,345 м;0.002;SN1;extra")));
    EXPECT_EQ(rp.nameText, QStringLiteral("RP1 "));
    EXPECT_EQ(rp.value1Text, QStringLiteral("12,345 м"));
    EXPECT_EQ(rp.serialText, QStringLiteral("SN1"));
    EXPECT_DOUBLE_EQ(rp.value1Number(), 12.345);
    EXPECT_DOUBLE_EQ(rp.value2Number(), 0.002);

    CsvColumnTemplate tss = TSSImportTemplate(0);
    // The same four-field length passes for TSS, since its lastIndex is 3; the serial then comes
    // out empty.
    ASSERT_TRUE(tss.parseRow(split("S1;17.05.2024;0,25;40")));
    EXPECT_EQ(tss.serialText, QString());
    EXPECT_DOUBLE_EQ(tss.value2Number(), 40);

    // Argument 3 yields a template that refuses even a full five-field line.
    CsvColumnTemplate none = RPImportTemplate(3);
    EXPECT_FALSE(none.parseRow(split("RP1;17.05.2024;1;2;SN1")));
}

TEST(CsvColumnTemplate, Dates)
{
    struct Case { const char* line; QDateTime expected; };
    const QDateTime may17(QDate(2024, 5, 17), QTime(0, 0));
    const QDateTime may16(QDate(2024, 5, 16), QTime(0, 0));
    // 17.05.24 must land in 2024, although Qt's own reading of a two-digit year starts from 1900.
    const Case cases[] = {
        {"RP1;17.05.2024;1;1;SN1", may17},
        {"RP1;17.05.24;1;1;SN1", may17},
        // The template's format first, then the forms every door reads.
        {"RP1;17/05/2024;1;1;SN1", may17},
        {"RP1;2024-05-17;1;1;SN1", may17},
        {"RP1;17.5.2024;1;1;SN1", may17},
        {"RP1;31.04.2024;1;1;SN1", QDateTime()},  // no day of the calendar: no date, never the previous one
        {"RP1;завтра;1;1;SN1", QDateTime()},
        {"RP1;;1;1;SN1", may16},                   // empty: the previous line's date
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        CsvColumnTemplate t = RPImportTemplate(0);
        // This row leaves 16.05.2024 in the template, so an empty date, which takes it over, can
        // be told from an unreadable one, which must give an invalid date.
        ASSERT_TRUE(t.parseRow(split("RP0;16.05.2024;1;1;SN1")));
        ASSERT_TRUE(t.parseRow(split(c.line)));
        EXPECT_EQ(t.parsedDateTime, c.expected);
    }
    // With no earlier row there is nothing to carry over, so the date stays invalid while the row
    // itself is accepted.
    CsvColumnTemplate first = RPImportTemplate(0);
    ASSERT_TRUE(first.parseRow(split("RP1;;1;1;SN1")));
    EXPECT_FALSE(first.parsedDateTime.isValid());
}

TEST(CsvColumnTemplate, Values)
{
    struct Case { const char* text; double expected; };
    // Infinity marks a cell that holds no number. 1e309 is above the largest double, about
    // 1.8e308, and so ends in the same mark, while 1e30 still fits.
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {"12,345", 12.345}, {"-0.5 m", -0.5}, {".5", 0.5}, {"нет", inf}, {"", inf},
        // One whole number or none: never the first number of a cell.
        {"1 234,5", inf}, {"1.234.5", inf}, {"1e3", 1000}, {"2,5e2", 250}, {"1e30", 1e30}, {"1e309", inf},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CsvColumnTemplate t = RPImportTemplate(0);
        ASSERT_TRUE(t.parseRow(QStringList{"RP1", "17.05.2024", QString::fromUtf8(c.text), "0", "SN1"}));
        EXPECT_EQ(t.value1Number(), c.expected);
    }
}
