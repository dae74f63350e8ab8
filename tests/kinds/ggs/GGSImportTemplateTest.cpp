/*
 * Checks how the template recognises a file's header and reads its lines into name, date, level
 * and serial number. Each test builds its own template from 0 and gives it lines already cut into
 * cells, so neither a database nor a dialog is involved. The template remembers the last date
 * between calls of readLine, so the order of the lines matters.
 */
#include "kinds/ggs/GGSImportTemplate.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

QStringList cells(const char* line)
{
    // Empty cells are kept by split, so "G1;;1;SN1" gives four cells and the serial number stays
    // at index 3.
    return QString::fromUtf8(line).split(QLatin1Char(';'));
}

} // namespace

TEST(GGSImportTemplate, DefaultLayout)
{
    const GGSImportTemplate t(0);
    EXPECT_EQ(t.name.column, 0);
    EXPECT_EQ(t.date.column, 1);
    EXPECT_EQ(t.date.formats, QStringLiteral("dd.MM.yyyy;;dd.MM.yy"));
    EXPECT_EQ(t.value.caption, QStringLiteral("Уровень ГВ"));
    EXPECT_EQ(t.value.column, 2);
    EXPECT_EQ(t.serial.caption, QStringLiteral("SN прибора"));
    EXPECT_EQ(t.serial.column, 3);
    EXPECT_EQ(t.time.column, -1);
    EXPECT_EQ(t.dateTime.column, -1);
    // Index 3 must exist, so a line needs four cells; the three-cell line in the date test is
    // refused.
    EXPECT_EQ(t.minimalLastField, 3);
    EXPECT_FALSE(t.combinedDateTime);
}

TEST(GGSImportTemplate, HeaderLines)
{
    struct Case
    {
        const char* line;
        bool header;
    };
    // Cells are trimmed and compared with case. The level's caption may be anything, even empty,
    // and extra cells at the end are allowed.
    const Case cases[] = {
        {"Имя;Дата;Уровень ГВ;SN прибора", true},
        {" Имя ;Дата ;что угодно; SN прибора", true},
        {"Имя;Дата;;SN прибора;лишнее", true},
        {"имя;Дата;Уровень ГВ;SN прибора", false},
        {"Имя;Дата;Уровень ГВ", false},
        {"Имя;SN прибора;Уровень ГВ;Дата", false},
    };
    const GGSImportTemplate t(0);
    for (const Case& c : cases)
        EXPECT_EQ(t.isHeader(cells(c.line)), c.header) << c.line;
}

TEST(GGSImportTemplate, DatesAreReadAndAnEmptyDateCarriesTheLastOne)
{
    struct Case
    {
        const char* line;
        bool read;
        QDateTime date;
    };
    const QDateTime march5(QDate(2024, 3, 5), QTime(0, 0));
    const QDateTime march7(QDate(2024, 3, 7), QTime(0, 0));
    // One template reads the lines in turn, as a reading of a file does.
    const Case cases[] = {
        {"G1;;1;SN1", true, QDateTime()},          // nothing dated yet
        {"G1;05.03.24;1;SN1", true, march5},       // two-digit year: 2024
        {"G1;;1;SN1", true, march5},               // carried
        {"G1; ;1;SN1", true, march5},              // blanks only: carried
        {"G1;07.03.2024;1;SN1", true, march7},
        {"G1;32.03.2024;1;SN1", true, QDateTime()}, // unreadable: no date, never another line's
        {"G1;;1;SN1", true, march7},               // carries the last dated line
        {"G1;07.03.2024;1", false, march7},        // too few cells: nothing read
    };
    GGSImportTemplate t(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(t.readLine(cells(c.line)), c.read);
        // The line's own date and the carried one differ: after 32.03.2024 the date is null, yet
        // the next empty cell gives 7 March.
        EXPECT_EQ(t.lineDateTime(), c.date);
    }
}

TEST(GGSImportTemplate, CellsOfALine)
{
    GGSImportTemplate t(0);
    // The level stays text here, with its decimal comma and unit, and the fifth cell is ignored.
    ASSERT_TRUE(t.readLine(cells("G1;05.03.2024;-1,25 м;SN1;x")));
    EXPECT_EQ(t.lineName(), QStringLiteral("G1"));
    EXPECT_EQ(t.lineSerial(), QStringLiteral("SN1"));
    EXPECT_EQ(t.lineValues(), QStringList{QStringLiteral("-1,25 м")});
}
