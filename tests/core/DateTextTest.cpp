// Every place where a text becomes a date reads it by the one reader: a
// two-digit year in the 2000s, an impossible date no date, and a day or a
// time the local clock skips read as written, in every zone.

#include "core/DateText.h"
#include "core/DateTypedWhole.h"
#include "kinds/dm/DMImportTemplate.h"
#include "kinds/geology/GeologyImport.h"
#include "kinds/ggs/GGSImportTemplate.h"
#include "kinds/ts/TSImportTemplate.h"
#include "measures/CsvColumnLineReader.h"
#include "measures/LookupItem.h"
#include "support/AwkwardDays.h"

#include <functional>
#include <memory>

#include <gtest/gtest.h>

TEST(DateText, OneRuleForTwoDigitYearsAndImpossibleDates)
{
    const struct {
        const char* text;
        const char* formats;  // empty: as typed
        QDate read;
    } cases[] = {
        {"05.03.26", "", QDate(2026, 3, 5)},
        {"05.03.26", "dd.MM.yy", QDate(2026, 3, 5)},
        {"05.03.26", "dd.MM.yyyy;;dd.MM.yy", QDate(2026, 3, 5)},
        {"5/3/26", "", QDate(2026, 3, 5)},
        {"29.02.00", "", QDate(2000, 2, 29)},
        {"29.02.00", "dd.MM.yy", QDate(2000, 2, 29)},
        {"31.12.99", "dd.MM.yy", QDate(2099, 12, 31)},
        {"01.01.00", "dd.MM.yy", QDate(2000, 1, 1)},
        {"29.02.24", "dd.MM.yy", QDate(2024, 2, 29)},
        {"29.02.23", "dd.MM.yy", QDate()},
        {"31.04.2026", "", QDate()},
        {"31.04.26", "dd.MM.yy", QDate()},
        {"31.04.2026", "dd.MM.yyyy;;dd.MM.yy", QDate()},
        {"2026-03-05", "", QDate(2026, 3, 5)},
        {"2026-03-05", "yyyy-MM-dd", QDate(2026, 3, 5)},
        {"2026-02-30", "", QDate()},
        {"05.03", "", QDate()},
        {"", "", QDate()},
        {"завтра", "dd.MM.yyyy", QDate()},
        {" ", "dd.MM.yyyy", QDate()},
        {"29.02.2025", "", QDate()},
        {"00.00.0000", "", QDate()},
        {"05.03.2026 10:00", "", QDate()},
        // A template's format first, then the forms every door reads.
        {"5.3.2026", "dd.MM.yyyy;;dd.MM.yy", QDate(2026, 3, 5)},
        {"05/03/2026", "dd.MM.yyyy;;dd.MM.yy", QDate(2026, 3, 5)},
        {"2026-03-05", "dd.MM.yyyy;;dd.MM.yy", QDate(2026, 3, 5)},
        {"03/05/2026", "MM/dd/yyyy", QDate(2026, 3, 5)},
        {"31.04.2026", "dd.MM.yyyy", QDate()},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.text), formats = QString::fromUtf8(c.formats);
        const datetext::Reading read = formats.isEmpty() ? datetext::read(text) : datetext::read(text, formats);
        EXPECT_EQ(read.date, c.read) << c.text << " " << c.formats;
        // A text that gives no day is refused, never taken for "no date"; only blanks are none.
        EXPECT_EQ(read.kind, c.read.isValid()        ? datetext::Reading::Date
                             : text.trimmed().isEmpty() ? datetext::Reading::Empty
                                                        : datetext::Reading::Refused)
            << c.text << " " << c.formats;
    }
    EXPECT_EQ(datetext::fromServer(QStringLiteral("2024-03-31")), QDate(2024, 3, 31));
    EXPECT_EQ(datetext::fromServer(QStringLiteral("2024-03-31 00:00:00")), QDate(2024, 3, 31));
    EXPECT_FALSE(datetext::fromServer(QString()).isValid());
    EXPECT_EQ(parseCycleDate(QStringLiteral("29.02.00")), QDate(2000, 2, 29));
    EXPECT_EQ(datetext::refusal(QStringLiteral(" 31.04.2026 ")),
              QStringLiteral("дата «31.04.2026» не прочитана: нужна дата календаря в виде дд.мм.гггг"));
}

namespace {

// The cells of a measurement line with the day and time where the reader's
// template puts them, every other cell "1".
QStringList lineCells(const QString& name, int nameColumn, const CsvColumnSlot& date, const CsvColumnSlot& time,
                      const CsvColumnSlot& dateTime, bool combined, const QDate& day, const QTime& at)
{
    QStringList cells;
    for (int i = 0; i < 16; ++i)
        cells << QStringLiteral("1");
    cells[nameColumn] = name;
    const auto first = [](const CsvColumnSlot& s) { return s.formats.split(QStringLiteral(";;")).value(0); };
    if (combined) {
        cells[dateTime.column] = datetext::wallClock(day, at).toString(first(dateTime));
    } else {
        cells[date.column] = day.toString(first(date));
        if (time.column >= 0)
            cells[time.column] = at.toString(first(time));
    }
    return cells;
}

// The six measurement imports' line readers, each with the date-time it read
// from a line of the day and time.
struct ImportReader
{
    const char* kind;
    std::function<QDateTime(const QDate&, const QTime&)> read;
};

template <class Template>
QDateTime readByTemplate(Template t, const QDate& day, const QTime& at)
{
    const QStringList cells = lineCells(QStringLiteral("X-1"), t.name.column, t.date, t.time, t.dateTime,
                                        t.combinedDateTime, day, at);
    t.parseRow(cells);
    return t.parsedDateTime;
}

std::vector<ImportReader> importReaders()
{
    return {
        {"DM", [](const QDate& d, const QTime& t) { return readByTemplate(DMImportTemplate(0), d, t); }},
        {"GGS", [](const QDate& d, const QTime& t) { return readByTemplate(GGSImportTemplate(0), d, t); }},
        {"RP", [](const QDate& d, const QTime& t) { return readByTemplate(RPImportTemplate(0), d, t); }},
        {"TSG", [](const QDate& d, const QTime& t) { return readByTemplate(TSGImportTemplate(0), d, t); }},
        {"TSS", [](const QDate& d, const QTime& t) { return readByTemplate(TSSImportTemplate(0), d, t); }},
        {"TS",
         [](const QDate& d, const QTime& t) {
             TSImportTemplate ts(0);
             ts.parseRow(lineCells(QStringLiteral("X-1"), ts.nameSlot.column, ts.dateSlot, ts.timeSlot,
                                   ts.dateTimeSlot, ts.combinedDateTime, d, t));
             return ts.parsedDateTime;
         }},
    };
}

} // namespace

// In a zone whose midnight is skipped and on the European DST days, every
// reader gives the day written (and the time written, where the clock skips
// it or goes through it twice).
TEST(DateText, EveryReaderReadsTheDayWrittenInEveryZone)
{
    for (const localzone::Day& z : localzone::awkwardDays()) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(QString::fromLatin1(z.zone), z.day.toString(Qt::ISODate)).toStdString());
        const velkatest::ScopedTimeZone zone(z.zone);
        const QString written = z.day.toString(QStringLiteral("dd.MM.yyyy"));
        EXPECT_EQ(datetext::read(written).date, z.day);
        EXPECT_EQ(datetext::read(z.day.toString(QStringLiteral("dd.MM.yy")), QStringLiteral("dd.MM.yy")).date, z.day);
        const datetext::DateAndTime both =
            datetext::readDateAndTime(written + QLatin1Char(' ') + z.time.toString(QStringLiteral("HH:mm")),
                                      QStringLiteral("dd.MM.yyyy HH:mm"));
        EXPECT_EQ(both.date, z.day);
        EXPECT_EQ(both.time, z.time);
        EXPECT_EQ(readTypedDate(written, QStringLiteral("dd.MM.yyyy"), QTime()).date(), z.day);
        // A stored day as a measurement carries it: a valid moment of that day.
        EXPECT_TRUE(datetext::localDay(z.day).isValid());
        EXPECT_EQ(datetext::localDay(z.day).date(), z.day);
        EXPECT_EQ(datetext::localDay(z.day).toString(QStringLiteral("yyyy-MM-dd")), z.day.toString(Qt::ISODate));

        for (const ImportReader& reader : importReaders()) {
            for (const QTime& at : {QTime(0, 0), z.time}) {
                const QDateTime read = reader.read(z.day, at);
                EXPECT_TRUE(read.isValid()) << reader.kind << " " << at.toString().toStdString();
                EXPECT_EQ(read.date(), z.day) << reader.kind;
            }
        }

        GeologyImportWell well;
        ASSERT_TRUE(well.parseRow(QStringLiteral("C-1;%1;100;ИГЭ-1;1").arg(written), QStringLiteral(";")));
        EXPECT_EQ(well.drillingDate, z.day);
        EXPECT_TRUE(well.dateNote.isEmpty());
    }
}

// The geology import reads a two-digit year as the measurement imports do,
// and keeps the stored date where the cell gives none, saying why.
TEST(DateText, TheGeologyImportReadsAsTheMeasurementImports)
{
    GeologyImportWell well;
    ASSERT_TRUE(well.parseRow(QStringLiteral("C-1;05.03.26;100;ИГЭ-1;1"), QStringLiteral(";")));
    EXPECT_EQ(well.drillingDate, QDate(2026, 3, 5));
    EXPECT_EQ(readByTemplate(DMImportTemplate(0), QDate(2026, 3, 5), QTime(0, 0)).date(), well.drillingDate);

    GeologyImportWell impossible;
    ASSERT_TRUE(impossible.parseRow(QStringLiteral("C-1;31.04.2026;100;ИГЭ-1;1"), QStringLiteral(";")));
    EXPECT_FALSE(impossible.drillingDate.isValid());
    EXPECT_EQ(impossible.dateNote, QStringLiteral("Ячейка 2: дата «31.04.2026» не прочитана: нужна дата календаря в "
                                                  "виде дд.мм.гггг; дата бурения в базе данных оставлена прежней"));
    GeologyImportWell empty;
    ASSERT_TRUE(empty.parseRow(QStringLiteral("C-1;;100;ИГЭ-1;1"), QStringLiteral(";")));
    EXPECT_FALSE(empty.drillingDate.isValid());
    EXPECT_TRUE(empty.dateNote.isEmpty());
}
