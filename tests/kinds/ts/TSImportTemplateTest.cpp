/*
 * Runs TSImportTemplate over delimited text lines without a database, using tables of cases for
 * header recognition, for row parsing and for the series cells. The template keeps state between
 * rows, since a date or time that cannot be read falls back on the one before, so the tables take
 * a new object per case while the carry-over test feeds one object in order. The closing block
 * test goes through the sequence an import needs: recognise a header, keep its text, parse the row
 * below it, then pair header and row to fill a TSMeasure.
 */
#include "kinds/ts/TSImportTemplate.h"
#include "kinds/ts/TSMeasure.h"

#include "../../measures/MeasuresFixture.h"

namespace {

// Stands in for each of the four lookup lists of a TSMeasure where only the series is under test.
const LookupList kNone;

// QString::split keeps empty parts by default, so a cell's place in the list is its column number
// even when cells before it are blank. The 12 and 13 cell rows of format 0 below depend on that.
QStringList cells(const QString& line)
{
    return line.split(QLatin1Char(';'));
}

} // namespace

TEST(TSImportTemplate, FormatsAndHeaders)
{
    EXPECT_EQ(TSImportTemplate::templateNames(),
              (QStringList{QStringLiteral("Термостатика CSV(*.csv)"), QStringLiteral("РусГеоТех CSV(*.csv)"),
                           QStringLiteral("Velka CSV(*.csv)")}));
    EXPECT_EQ(TSImportTemplate::kDefaultFormat, 2);

    // A header matches only when its captions are equal to the letter, with case and spaces
    // counting, and enough cells are present: 13 for format 0, 4 for format 1, 5 for format 2.
    // Further cells are allowed, and a format outside 0 to 2 matches nothing.
    struct Case { int format; QString line; bool header; };
    const QString h0 = QStringLiteral("Label;Temp;c2;c3;Date;Time;c6;c7;SN;c9;c10;c11;c12");
    const Case cases[] = {
        {0, h0, true},
        {0, h0 + QStringLiteral(";0.5;1;end\r\n"), true},
        {0, QStringLiteral("Label;Temp;c2;c3;Date;Time;c6;c7;SN;c9;c10;c11"), false},  // 12 cells
        {0, QStringLiteral("label;Temp;c2;c3;Date;Time;c6;c7;SN;c9;c10;c11;c12"), false},
        {0, QStringLiteral("Label;Temp ;c2;c3;Date;Time;c6;c7;SN;c9;c10;c11;c12"), false},
        {1, QStringLiteral("Дата замера;Время замера;№ Объекта;Зав.№ косы"), true},
        {1, QStringLiteral("Дата замера;Время замера;№ Объекта;Зав.№ косы;0.5;1;x;y"), true},
        {1, QStringLiteral("Дата замера;Время замера;№ Объекта"), false},
        {1, QStringLiteral("Дата замера;Время замера; № Объекта;Зав.№ косы"), false},
        {2, QStringLiteral("Имя;Серийный номер;Дата замера;Время замера;Темп.возд;0.5;1;2;3"), true},
        {2, QStringLiteral("Имя;Серийный номер;Дата замера;Время замера;Темп.возд"), true},
        {2, QStringLiteral("Имя;Серийный номер;Дата замера;Время замера"), false},
        {2, QStringLiteral("Имя;Серийный номер;Дата замера;Время замера;Темп. возд;0.5"), false},
        {2, QStringLiteral("Имя;Серийный номер;Дата;Время замера;Темп.возд;0.5"), false},
        {3, QStringLiteral("Имя;Серийный номер;Дата замера;Время замера;Темп.возд;0.5"), false},
        {-1, QString(), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TSImportTemplate(c.format).isHeaderRow(c.line, QStringLiteral(";")), c.header) << c.format << c.line.toStdString();

    // the separator is the whole text given, case-sensitively
    EXPECT_TRUE(TSImportTemplate(2).isHeaderRow(
        QStringLiteral("ИмяxXСерийный номерxXДата замераxXВремя замераxXТемп.возд"), QStringLiteral("xX")));
    // The line holds "xX" but never "XX", so a case-sensitive split leaves a single cell and no
    // caption fits.
    EXPECT_FALSE(TSImportTemplate(2).isHeaderRow(
        QStringLiteral("ИмяxXСерийный номерxXДата замераxXВремя замераxXТемп.возд"), QStringLiteral("XX")));

    // A format number without a layout leaves the slots at column -1, meaning no such column.
    const TSImportTemplate other(7);
    for (const auto* s : {&other.nameSlot, &other.dateSlot, &other.timeSlot, &other.serialSlot, &other.dateTimeSlot,
                          &other.airTemperatureSlot})
        EXPECT_EQ(s->column, -1);
    // The row has 14 cells, more than the longest layout asks for, so it is the unknown format
    // that refuses it and not a lack of cells.
    TSImportTemplate copy(7);
    EXPECT_FALSE(copy.parseRow(cells(QStringLiteral("a;b;c;d;e;f;g;h;i;j;k;l;m;n"))));

    // Format 1 has no air temperature column. Its last required index is 3, the fourth cell, which
    // agrees with the four captions its header must have.
    const TSImportTemplate f1(1);
    EXPECT_EQ(f1.airTemperatureSlot.column, -1);
    EXPECT_TRUE(f1.airTemperatureSlot.caption.isEmpty());
    EXPECT_EQ(f1.minimumLastIndex, 3);
    EXPECT_FALSE(f1.combinedDateTime);
}

TEST(TSImportTemplate, RowsDatesAndTimes)
{
    // Two-digit years are read into the 2000s, so 31.12.99 becomes 2099, while 31.12.1999 is taken
    // as written. Air temperature is handed on as text, unchecked, which is why "x" comes back as
    // it stands. A row that is too short is refused and leaves its fields empty; one with an
    // unreadable date and time is still accepted, with an invalid QDateTime.
    struct Case { int format; QString row; bool ok; QString name, serial, air; QDateTime dateTime; };
    const Case cases[] = {
        {2, QStringLiteral("TS-1;SN-7;05.03.23;07:05;-12.5;-1,2"), true, "TS-1", "SN-7", "-12.5",
         QDateTime(QDate(2023, 3, 5), QTime(7, 5))},
        {2, QStringLiteral("TS-1;SN-7;31.12.99;07:05:30;x"), true, "TS-1", "SN-7", "x",
         QDateTime(QDate(2099, 12, 31), QTime(7, 5, 30))},
        {2, QStringLiteral("TS-1;SN-7;31.12.1999;07:05;"), true, "TS-1", "SN-7", "",
         QDateTime(QDate(1999, 12, 31), QTime(7, 5))},
        {2, QStringLiteral("TS-1;SN-7;05.03.23;7"), false, "", "", "", QDateTime()},
        {1, QStringLiteral("05.03.2023;07:05:30;TS-9;K-1"), true, "TS-9", "K-1", "",
         QDateTime(QDate(2023, 3, 5), QTime(7, 5, 30))},
        {0, QStringLiteral("T0;-3.5;;;05.03.23;07:05;;;S0;;;;"), true, "T0", "S0", "-3.5",
         QDateTime(QDate(2023, 3, 5), QTime(7, 5))},
        {0, QStringLiteral("T0;-3.5;;;05.03.23;07:05:30;;;S0;;;"), false, "", "", "", QDateTime()},  // 12 cells
        {0, QStringLiteral("T0;-3.5;;;05.03.23;07:05:30;;;S0;;;;;-1;2"), true, "T0", "S0", "-3.5",
         QDateTime(QDate(2023, 3, 5), QTime(7, 5, 30))},
        {2, QStringLiteral("TS-1;SN-7;garbage;25:99;1"), true, "TS-1", "SN-7", "1", QDateTime()},
    };
    for (const Case& c : cases) {
        // A new template for each row: a date left from the case before would otherwise fill in
        // where an invalid QDateTime is expected.
        TSImportTemplate t(c.format);
        EXPECT_EQ(t.parseRow(cells(c.row)), c.ok) << c.row.toStdString();
        EXPECT_EQ(t.name(), c.name) << c.row.toStdString();
        EXPECT_EQ(t.serial(), c.serial) << c.row.toStdString();
        EXPECT_EQ(t.airTemperature(), c.air) << c.row.toStdString();
        EXPECT_EQ(t.dateTime(), c.dateTime) << c.row.toStdString();
    }
}

TEST(TSImportTemplate, DateAndTimeCarryOverFromRowToRow)
{
    // One object throughout, and the order of rows matters: each expected value is built from what
    // the rows before it left behind.
    TSImportTemplate t(2);
    ASSERT_TRUE(t.parseRow(cells(QStringLiteral("A;S;06.03.23;08:10;1"))));
    EXPECT_EQ(t.dateTime(), QDateTime(QDate(2023, 3, 6), QTime(8, 10)));
    ASSERT_TRUE(t.parseRow(cells(QStringLiteral("B;S;6 марта;09:15;1"))));  // date kept, time taken
    EXPECT_EQ(t.dateTime(), QDateTime(QDate(2023, 3, 6), QTime(9, 15)));
    ASSERT_TRUE(t.parseRow(cells(QStringLiteral("C;S;07.03.2023;утро;1"))));  // date taken, time kept
    EXPECT_EQ(t.dateTime(), QDateTime(QDate(2023, 3, 7), QTime(9, 15)));
    ASSERT_TRUE(t.parseRow(cells(QStringLiteral("D;S;;;1"))));  // nothing recognised: not moved again
    EXPECT_EQ(t.dateTime(), QDateTime(QDate(2023, 3, 7), QTime(9, 15)));
    EXPECT_EQ(t.name(), QStringLiteral("D"));

    // Needs a new object, because t already holds 09:15 and would keep that time instead of
    // falling back to midnight.
    TSImportTemplate fresh(2);
    ASSERT_TRUE(fresh.parseRow(cells(QStringLiteral("A;S;05.03.23;garbage;1"))));
    EXPECT_EQ(fresh.dateTime(), QDateTime(QDate(2023, 3, 5), QTime(0, 0)));  // midnight after a first date
}

TEST(TSImportTemplate, SeriesCellsOfEachFormatAndBlock)
{
    const QString sep = QStringLiteral(";");
    // Depths come from the header and temperatures from the row, cell by cell after the fixed
    // columns. In format 0 the series starts at index 13 and its last cell ("end", "z") is left
    // out; format 1 leaves out the last two. An empty reading gives no point. Code 3 here means no
    // depth columns, and code 4 three readings for two depths.
    struct Case { int format; QString header, data; int code; QVector<TSPoint> points; };
    const Case cases[] = {
        {2, QStringLiteral("Имя;Серийный номер;Дата замера;Время замера;Темп.возд;0.5;1.0;2.0\r\n"),
         QStringLiteral("TS-1;SN-7;05.03.23;07:05;-12.5;-1,2;-1.3;-0.9\r\n"), 0,
         {{0.5, -1.2}, {1, -1.3}, {2, -0.9}}},
        {2, QStringLiteral("Имя;Серийный номер;Дата замера;Время замера;Темп.возд;0.5;1;2;3"),
         QStringLiteral("TS-2;SN-7;05.03.2023;07:40;-12,0;-2;-1.75;;"), 0, {{0.5, -2}, {1, -1.75}}},
        {0, QStringLiteral("Label;Temp;c;c;Date;Time;c;c;SN;c;c;c;c;0.5;1;end"),
         QStringLiteral("T;1;;;05.03.23;07:05;;;S;;;;;-1;-2;z"), 0, {{0.5, -1}, {1, -2}}},
        {0, QStringLiteral("Label;Temp;c;c;Date;Time;c;c;SN;c;c;c;c"),
         QStringLiteral("T;1;;;05.03.23;07:05;;;S;;;;"), 3, {}},
        {1, QStringLiteral("Дата замера;Время замера;№ Объекта;Зав.№ косы;0.5;1;x;y"),
         QStringLiteral("05.03.23;07:05;T;K;-1;-2;a;b"), 0, {{0.5, -1}, {1, -2}}},
        {2, QStringLiteral("Имя;Серийный номер;Дата замера;Время замера;Темп.возд;0.5;1"),
         QStringLiteral("T;S;05.03.23;07:05;1;-1;-2;-3"), 4, {}},
    };
    for (const Case& c : cases) {
        // Reading a series needs no parseRow before it and leaves the template unchanged, hence
        // the const.
        const TSImportTemplate t(c.format);
        TSMeasure m(kNone, kNone, kNone, kNone);
        EXPECT_EQ(t.readSeries(m, c.header, c.data, sep), c.code) << c.data.toStdString();
        EXPECT_EQ(m.series(), c.points) << c.data.toStdString();
    }

    // two blocks with different depths: each row uses the header above it
    const QStringList lines{
        QStringLiteral("Отчёт логгера"),
        QStringLiteral("Имя;Серийный номер;Дата замера;Время замера;Темп.возд;0.5;1"),
        QStringLiteral("A;S;05.03.23;07:05;1;-1;-2"),
        QString(),
        QStringLiteral("Имя;Серийный номер;Дата замера;Время замера;Темп.возд;3;4;5"),
        QStringLiteral("B;S;05.03.23;07:05;1;-3;-4;-5"),
    };
    // The template does not remember the header, so the caller keeps the latest one.
    TSImportTemplate t(2);
    QString header;
    QMap<QString, QVector<TSPoint>> read;
    for (const QString& line : lines) {
        // Headers must be tested first: this one has 7 cells, enough to pass for a data row of
        // format 2.
        if (t.isHeaderRow(line, sep)) {
            // Replaces the header of the block above. Row B has three readings and would be
            // refused with code 4 against the two depths of the first block.
            header = line;
            continue;
        }
        // Skips the title line, as no header is known yet, and the blank line, which splits into
        // one cell where format 2 needs five.
        if (header.isEmpty() || !t.parseRow(line.split(sep)) || t.name().isEmpty())
            continue;
        TSMeasure m(kNone, kNone, kNone, kNone);
        t.readSeries(m, header, line, sep);
        read.insert(t.name(), m.series());
    }
    ASSERT_EQ(read.size(), 2);
    EXPECT_EQ(read.value(QStringLiteral("A")), (QVector<TSPoint>{{0.5, -1}, {1, -2}}));
    EXPECT_EQ(read.value(QStringLiteral("B")), (QVector<TSPoint>{{3, -3}, {4, -4}, {5, -5}}));
}
