#include "kinds/dm/DMImportTemplate.h"
#include "core/MeasureNumber.h"
#include "support/ImportCellTexts.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

const double kNoValue = std::numeric_limits<double>::infinity();

} // namespace

TEST(DMImportTemplate, DefaultTemplate)
{
    const DMImportTemplate t(0);
    EXPECT_EQ(t.name.column, 0);
    EXPECT_EQ(t.date.column, 1);
    EXPECT_EQ(t.date.formats, QStringLiteral("dd.MM.yyyy;;dd.MM.yy"));
    EXPECT_EQ(t.time.column, -1);
    EXPECT_EQ(t.serial.column, 3);
    EXPECT_EQ(t.serial.caption, QStringLiteral("SN прибора"));
    EXPECT_EQ(t.value.column, 2);
    EXPECT_EQ(t.minimalLastField, 3);
    EXPECT_FALSE(t.combinedDateTime);
    EXPECT_TRUE(t.parsedDateTime.isNull());

    const DMImportTemplate other(1);
    EXPECT_EQ(other.name.column, -1);
    EXPECT_TRUE(other.name.caption.isEmpty());
}

// The lines of one file, read in order as the import reads them.
TEST(DMImportTemplate, LinesOfAFile)
{
    struct Line
    {
        const char* text;
        bool header;
        bool data;
        const char* name;
        QDate date;  // null: no date
        double value;
        const char* serial;  // trimmed
    };
    const Line lines[] = {
        {"Имя;Дата;Отметка;SN прибора\n", true, false, "", {}, 0, ""},
        {"  Имя ; Дата ;что угодно; SN прибора ", true, false, "", {}, 0, ""},
        {"DM-001;15.03.2024;101,2345;1234", false, true, "DM-001", QDate(2024, 3, 15), 101.2345, "1234"},
        {"DM-002;15.03.24; 101.2345 м;1234\n", false, true, "DM-002", QDate(2024, 3, 15), 101.2345, "1234"},
        {"DM-003;01.02.23;-0.5;77", false, true, "DM-003", QDate(2023, 2, 1), -0.5, "77"},
        // A cell that is no one number has no value (and refuses its line), never its first number.
        {"DM-004;01.02.2023;1.234.5;77", false, true, "DM-004", QDate(2023, 2, 1), kNoValue, "77"},
        {"DM-005;01.02.2023;;77", false, true, "DM-005", QDate(2023, 2, 1), kNoValue, "77"},
        // The template's format first, then the forms every door reads.
        {"DM-006;2023-02-01;100;77", false, true, "DM-006", QDate(2023, 2, 1), 100, "77"},
        {"DM-007;5.3.2026;100;77", false, true, "DM-007", QDate(2026, 3, 5), 100, "77"},
        {"DM-008;05/03/2026;100;77", false, true, "DM-008", QDate(2026, 3, 5), 100, "77"},
        {"DM-009;31.04.2026;100;77", false, true, "DM-009", {}, 100, "77"},  // a bad date after a good one
        {"Имя;Дата;Отметка", false, false, "", {}, 0, ""},                  // 3 fields: neither
        {"Имя;Дата;Отметка;SN прибора", true, false, "", {}, 0, ""},        // a second header
        {"ДМ;1;01.02.2023;100;77", false, true, "ДМ", {}, kNoValue, "100"},  // the separator in a name shifts
    };
    DMImportTemplate t(0);
    for (const Line& l : lines) {
        const QStringList fields = QString::fromUtf8(l.text).split(QLatin1Char(';'), Qt::KeepEmptyParts);
        SCOPED_TRACE(l.text);
        EXPECT_EQ(t.isHeaderRow(fields), l.header);
        if (l.header || !l.data) {
            if (!l.data && !l.header) {
                EXPECT_FALSE(t.parseRow(fields));
            }
            continue;
        }
        ASSERT_TRUE(t.parseRow(fields));
        EXPECT_EQ(t.nameText, QString::fromUtf8(l.name));
        EXPECT_EQ(t.serialText.trimmed(), QString::fromUtf8(l.serial));
        if (l.date.isNull()) {
            EXPECT_FALSE(t.parsedDateTime.isValid());
        } else {
            EXPECT_EQ(t.parsedDateTime, QDateTime(l.date, QTime(0, 0)));
        }
        const measurenumber::Cell v = measurenumber::readCell(t.valueText);
        if (std::isinf(l.value))
            EXPECT_FALSE(v.isNumber());
        else
            EXPECT_DOUBLE_EQ(v.value, l.value);
    }
}

// The shared table of cell texts, read for a column of each unit: what each
// import stores comes from here.
TEST(MeasureNumber, TheSharedCellTextsInAColumnOfEachUnit)
{
    using measurenumber::Cell;
    using measurenumber::Unit;
    const struct { QString importcells::Case::*column; Unit unit; } columns[] = {
        {&importcells::Case::metre, Unit::Metre}, {&importcells::Case::celsius, Unit::Celsius},
        {&importcells::Case::plain, Unit::Plain}};
    for (const importcells::Case& c : importcells::cases()) {
        for (const auto& column : columns) {
            const QString expected = c.*column.column;
            const Cell cell = measurenumber::readCell(c.text, column.unit);
            SCOPED_TRACE(QStringLiteral("«%1» → %2").arg(c.text, expected).toStdString());
            if (expected == importcells::kRefused) {
                EXPECT_EQ(cell.kind, Cell::Refused);
                EXPECT_FALSE(cell.reason.isEmpty());
            } else if (expected == importcells::kNoData) {
                EXPECT_EQ(cell.kind, Cell::None);
            } else {
                ASSERT_EQ(cell.kind, Cell::Number) << cell.reason.toStdString();
                EXPECT_EQ(cell.value, expected.toDouble());
            }
        }
    }
}

// A cell is read as one whole number, its exponent and a unit after it
// included, or refused with its reason when it holds a digit yet no one
// number; a cell without any digit is no data.
TEST(MeasureNumber, OneWholeNumberOfACell)
{
    using measurenumber::Cell;
    struct Case { const char* text; Cell::Kind kind; double value; };
    const Case cases[] = {
        {"101,2345", Cell::Number, 101.2345}, {" 101.2345 м", Cell::Number, 101.2345}, {"-0.5", Cell::Number, -0.5},
        {"+3", Cell::Number, 3},              {"1.234.5", Cell::Refused, 0},           {",5", Cell::Number, 0.5},
        {"", Cell::None, 0},                  {"нет", Cell::None, 0},                  {"м.", Cell::None, 0},
        // The typographic minus sign (U+2212) of texts pasted from documents is a minus too.
        {"\u221225,3", Cell::Number, -25.3}, {"\u22120.5 °C", Cell::Number, -0.5},     {"\u2212", Cell::None, 0},
        {"t=\u22120.5 °C", Cell::Refused, 0},
        // Exponents are part of the number; beyond a double's range is refused.
        {"1e3", Cell::Number, 1000},          {"1E-3", Cell::Number, 0.001},           {"1e30", Cell::Number, 1e30},
        {"2,5e2", Cell::Number, 250},         {"-1.5e\u22122", Cell::Number, -0.015},  {"1e309", Cell::Refused, 0},
        {"-1e309", Cell::Refused, 0},         {"1e", Cell::Refused, 0},                {"12-15", Cell::Refused, 0},
        {"5 м2", Cell::Refused, 0},           {"3 4", Cell::Refused, 0},               {"99.97995\r", Cell::Number, 99.97995},
    };
    for (const Case& c : cases) {
        const Cell cell = measurenumber::readCell(QString::fromUtf8(c.text));
        EXPECT_EQ(cell.kind, c.kind) << c.text;
        EXPECT_EQ(cell.reason.isEmpty(), c.kind != Cell::Refused) << c.text;
        if (c.kind == Cell::Number)
            EXPECT_DOUBLE_EQ(cell.value, c.value) << c.text;
    }
    EXPECT_EQ(measurenumber::readCell(QStringLiteral("1.234.5")).reason, QStringLiteral("«1.234.5» — не одно число"));
    EXPECT_EQ(measurenumber::readCell(QStringLiteral("100,5 km"), measurenumber::Unit::Metre).reason,
              QStringLiteral("«100,5 km» — единица «km» не подходит (допустимо: м, m, см, cm, мм, mm)"));
    EXPECT_EQ(measurenumber::readCell(QStringLiteral("5 мм"), measurenumber::Unit::Plain).reason,
              QStringLiteral("«5 мм» — после числа не может стоять «мм»"));
    EXPECT_EQ(measurenumber::readCell(QStringLiteral("1e309")).reason,
              QStringLiteral("«1e309» — число вне допустимого диапазона"));
}
