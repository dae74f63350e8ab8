/*
 * Checks the TSMeasure record along its whole route: header and data cells become points through
 * tsseries::read, points become the text of the meas column, and SQL statements carry that text to
 * the database and back. Infinity marks a value that is not there and -1 an id that is not set,
 * both in the record and in what the tests expect. Most tests need no database because the lookup
 * lists are handed in; the last one writes a row, reads it back and updates it.
 */
#include "TsDbFixture.h"

#include "kinds/ts/TSMeasure.h"
#include "kinds/ts/TSSeriesCells.h"
#include "support/ReadFound.h"

#include <cmath>
#include <limits>

namespace {

// Expected wherever a number is missing: the means, bounds and air temperature of a new record,
// and a depth whose temperature has not been read.
constexpr double kInf = std::numeric_limits<double>::infinity();

// The lists pair a shown text with an id. The ids 12, 5, 2 and 3 are those the statement test sets
// and then looks for in the SQL.
const LookupList kElements{{QStringLiteral("TS-12"), 12}};
const LookupList kDevices{{QStringLiteral("SN-7 | Логгер"), 5}};
const LookupList kPerformers{{QStringLiteral("Иванов"), 2}};
const LookupList kCycles{{QStringLiteral("01.02.24 | 29.02.24 | зима"), 3}};

TSMeasure record()
{
    return TSMeasure(kElements, kDevices, kPerformers, kCycles);
}

// Besides the shorter spelling, the call's parentheses keep the commas of a braced list from being
// taken as separate macro arguments in EXPECT_EQ.
QVector<TSPoint> pts(std::initializer_list<TSPoint> list)
{
    return QVector<TSPoint>(list);
}

} // namespace

TEST(TSMeasure, StartsEmpty)
{
    const TSMeasure m = record();
    EXPECT_EQ(m.measTable(), QStringLiteral("ts_meas"));
    EXPECT_EQ(m.idColumn(), QStringLiteral("meas_ts_id"));
    EXPECT_EQ(m.elementTable(), QStringLiteral("ts_elements"));
    EXPECT_TRUE(m.points.isEmpty());
    for (double v : {m.airTemperature, m.currentMean, m.previousMean, m.criterionFrom, m.criterionTo})
        EXPECT_EQ(v, kInf);
    // Zero means that no verdict has been given, which is different from ValidData; validityText
    // gives the two different texts.
    EXPECT_EQ(m.validity, 0);
    EXPECT_FALSE(m.validated);
    EXPECT_EQ(m.measId, -1);
    EXPECT_EQ(m.elementId, -1);
}

TEST(TSMeasure, StatementsByteForByte)
{
    // The record is filled one setter at a time so that the statement can be asked for both before
    // and after the performer is known.
    TSMeasure m = record();
    m.setElementById(12);
    m.setCycleById(3);
    m.setDeviceById(5);
    // The late hour shows that only the calendar day reaches the statement, without rounding or
    // shifting to the next day.
    m.date = QDateTime(QDate(2024, 2, 1), QTime(23, 59));
    m.airTemperature = -12.5;
    m.points = pts({{0.5, -1.2}, {1, -1.35}});
    EXPECT_TRUE(m.insertSql().isEmpty());  // no performer yet
    // insertSql also sets the valid flag: false when an id is missing and the text comes back
    // empty, true once a statement is made.
    EXPECT_FALSE(m.valid);
    m.setPerformerById(2);
    EXPECT_EQ(m.insertSql(),
              QStringLiteral("INSERT INTO ts_meas (element_id,cycle_id,device_id,date,t_vozd,meas,performer_id) "
                             "VALUES (12,3,5,'2024-02-01',-12.50,'0.50:-1.20|1.00:-1.35',2) RETURNING meas_ts_id"));
    EXPECT_TRUE(m.valid);
    EXPECT_EQ(m.updateSql(7),
              QStringLiteral("UPDATE ts_meas SET (element_id,cycle_id,device_id,date,t_vozd,meas,performer_id) = "
                             "(12,3,5,'2024-02-01',-12.50,'0.50:-1.20|1.00:-1.35',2) WHERE meas_ts_id=7"));

    // Infinity has to become an unquoted NULL, while a series without points becomes an empty
    // string and not NULL.
    m.airTemperature = kInf;
    m.points.clear();
    EXPECT_EQ(m.insertSql(),
              QStringLiteral("INSERT INTO ts_meas (element_id,cycle_id,device_id,date,t_vozd,meas,performer_id) "
                             "VALUES (12,3,5,'2024-02-01',NULL,'',2) RETURNING meas_ts_id"));
    EXPECT_TRUE(m.updateSql(7).contains(QStringLiteral("'2024-02-01',NULL,'',2)")));

    // the update checks nothing and leaves the valid flag alone
    TSMeasure unset = record();
    unset.valid = true;
    unset.airTemperature = 1;
    EXPECT_EQ(unset.updateSql(3),
              QStringLiteral("UPDATE ts_meas SET (element_id,cycle_id,device_id,date,t_vozd,meas,performer_id) = "
                             "(-1,-1,-1,'',1.00,'',-1) WHERE meas_ts_id=3"));
    EXPECT_TRUE(unset.valid);
    // Each pass leaves out exactly one of the four required ids, so every one of them is shown to
    // block the insert on its own.
    for (int missing = 0; missing < 4; ++missing) {
        TSMeasure r = record();
        if (missing != 0) r.setElementById(12);
        if (missing != 1) r.setCycleById(3);
        if (missing != 2) r.setDeviceById(5);
        if (missing != 3) r.setPerformerById(2);
        // Set beforehand so that the false below can only come from insertSql.
        r.valid = true;
        EXPECT_TRUE(r.insertSql().isEmpty()) << missing;
        EXPECT_FALSE(r.valid) << missing;
    }
}

TEST(TSMeasure, ParseSeriesCodes)
{
    // "first" is the index of the first series cell and "trailing" the number of cells to leave
    // out at the end. Code 0 is success. Code 3 means that a depth or reading is not one number,
    // or that there are no depths or no readings at all. Code 4 means more readings than depths. A
    // refused row may still leave points behind, so callers must go by the code and not by whether
    // points is empty.
    struct Case { const char* header; const char* data; int first, trailing; int code; QVector<TSPoint> points; };
    // Readings pair with depths by place, so a blank or digitless cell drops its own depth only:
    // "n/a;2" under 0.5 and 1 gives just {1, 2}. Decimal commas, a plus sign, a unit after the
    // number and a final carriage return are all accepted.
    const Case cases[] = {
        {";;;;;0.5;1;2;", ";;;;;-1,2;-1.3;;", 5, 0, 0, pts({{0.5, -1.2}, {1, -1.3}})},
        {"a;b;0.5;1.0;2.0", "x;y;+1;-2,5;3", 2, 0, 0, pts({{0.5, 1}, {1, -2.5}, {2, 3}})},
        {"a;b;-1.5;2", "x;y;1;2", 2, 0, 0, pts({{-1.5, 1}, {2, 2}})},  // a depth keeps its sign
        {"a;b;0.5;1;x;y", "x;y;1;2;t;u", 2, 2, 0, pts({{0.5, 1}, {1, 2}})},
        {"a;b;0.5;abc", "x;y;1;2", 2, 0, 3, pts({{0.5, kInf}})},  // depths read so far stay
        {"a;b;0.5;;2", "x;y;-1;-2;-3", 2, 0, 4, pts({})},
        {"a;b", "x;y;1", 3, 0, 3, pts({})},
        {"a;b;c;1", "x;y", 3, 0, 3, pts({})},
        {"a;b;0.5;1", "x;y;n/a;2", 2, 0, 0, pts({{1, 2}})},  // no digit: no reading at that depth
        {"a;b;0.5;1", "x;y;1.234.5;2", 2, 0, 3, pts({})},    // no one number: the row is refused
        {"a;b;0.5;1", "x;y;-0,125;-0,004", 2, 0, 0, pts({{0.5, -0.125}, {1, -0.004}})},
        {"a;b;1.2.3;1", "x;y;1;2", 2, 0, 3, pts({})},        // a header depth is one whole number
        {"a;b;5-7;1", "x;y;1;2", 2, 0, 3, pts({})},
        {"a;b;0.5;1", "x;y;-1;\r", 2, 0, 0, pts({{0.5, -1}})},
        {"a;b;0.5;1", "x;y;\u22121,2;\u22120.4 °C", 2, 0, 0, pts({{0.5, -1.2}, {1, -0.4}})},  // U+2212 minus
        {"a;b;0.5;1", "x;y;;", 2, 0, 3, pts({})},
        {"a;b;0.5;1", "x;y", 2, 0, 3, pts({})},
        {"a;b;0.5;1;2", "x;y;;3", 2, 0, 0, pts({{1, 3}})},
        {"a;b;0.5;1;2", "x;y;1;2;3;4", 2, 0, 4, pts({})},
    };
    // Digits beyond a double's range: the header depth or the cell refuses the
    // row (never a depth of infinity, never a reading dropped silently).
    const std::string huge310 = "1" + std::string(309, '0'), huge400 = "9" + std::string(399, '9');
    // The largest double is about 1.8e308. The depth here is a 1 followed by 309 zeros, and the
    // reading has 400 digits, so neither fits.
    const std::string header310 = "a;b;0.5;" + huge310, data400 = "x;y;1;" + huge400;
    const std::string comma400 = "x;y;-" + huge400 + ",5;2";
    // The cases hold bare pointers into the strings above, which therefore have to be named
    // variables that live as long as the array.
    const Case beyond[] = {
        {header310.c_str(), "x;y;1;2", 2, 0, 3, pts({{0.5, kInf}})},
        {"a;b;0.5;1", data400.c_str(), 2, 0, 3, pts({{0.5, 1}})},  // refused: the import keeps none of it
        {"a;b;0.5;1", comma400.c_str(), 2, 0, 3, pts({})},
    };
    for (const Case& c : beyond) {
        TSMeasure m = record();
        EXPECT_EQ(tsseries::read(QString::fromUtf8(c.header), QString::fromUtf8(c.data), QLatin1Char(';'), c.first,
                                 c.trailing, &m.points),
                  c.code)
            << std::string(c.header).substr(0, 20) << " / " << std::string(c.data).substr(0, 20);
        EXPECT_EQ(m.points, c.points) << std::string(c.header).substr(0, 20);
    }
    for (const Case& c : cases) {
        // A new record for each case, so the points start out empty and nothing is left from the
        // row before.
        TSMeasure m = record();
        EXPECT_EQ(tsseries::read(QString::fromUtf8(c.header), QString::fromUtf8(c.data), QLatin1Char(';'), c.first,
                                 c.trailing, &m.points),
                  c.code)
            << c.header << " / " << c.data;
        EXPECT_EQ(m.points, c.points) << c.header << " / " << c.data;
    }

    // a failed depth cell keeps the depths read so far, without temperatures
    TSMeasure m = record();
    // Depths are entered first, each with an infinite temperature, for readTemperatures to fill in
    // afterwards.
    EXPECT_EQ(tsseries::appendDepths({QStringLiteral("0.5"), QStringLiteral("1"), QStringLiteral("x")}, &m.points), 3);
    EXPECT_EQ(m.points, pts({{0.5, kInf}, {1, kInf}}));
    // With no cells at all there is no reading, which is refused with the same code as a row of
    // blanks.
    EXPECT_EQ(tsseries::readTemperatures({}, &m.points), 3);
}

TEST(TSMeasure, SeriesTextMapAndValidityTexts)
{
    TSMeasure m = record();
    m.setSeriesText(QString());
    EXPECT_TRUE(m.series().isEmpty());
    // A piece without a colon is no pair and is dropped, so one point remains.
    m.setSeriesText(QStringLiteral("1.00:2.00|3.00"));
    EXPECT_EQ(m.series(), pts({{1, 2}}));
    // Four pieces give four points: a repeated depth is kept, the unreadable depth "x" becomes 0,
    // "inf" and "nan" are taken as numbers, and the third field in "2:nan:7" is ignored.
    m.setSeriesText(QStringLiteral("1.00:2.00|1.00:3.00|x:inf|2:nan:7"));
    ASSERT_EQ(m.series().size(), 4);
    EXPECT_EQ(m.series()[1], TSPoint(1, 3));
    EXPECT_EQ(m.series()[2].first, 0);
    EXPECT_EQ(m.series()[2].second, kInf);
    EXPECT_TRUE(std::isnan(m.series()[3].second));
    // The map has one entry per depth and the last one wins, so four points become the three keys
    // 0, 1 and 2, with 3.0 at depth 1.
    const DepthProfile map = m.seriesMap();
    EXPECT_EQ(map.value(1.0), 3.0);
    EXPECT_EQ(map.size(), 3);
    // A series as read is written as the text it was read from; a changed one as its pairs.
    EXPECT_EQ(m.seriesText(), QStringLiteral("1.00:2.00|1.00:3.00|x:inf|2:nan:7"));
    // Changing a single point makes the whole text be rebuilt, so the "x" turns into 0.00 and the
    // extra ":7" is gone.
    m.points[0].second = 2.5;
    EXPECT_EQ(m.seriesText(), QStringLiteral("1.00:2.50|1.00:3.00|0.00:inf|2.00:nan"));

    const QString sep = QStringLiteral(", ");
    struct Case { int flags; QString text; };
    // ValidData overrides any other flag, and zero gives the text for an unknown state. The
    // remaining texts are joined in a fixed order: the missing comparison comes before the high
    // change rate, although the flags are written the other way round.
    const Case cases[] = {
        {Outliers | MeanChangeExceeded, QStringLiteral("Выбросы данных, Превышение изменения ср.взвеш.")},
        {ValidData | Outliers, QStringLiteral("Данные валидны")},
        {0, QStringLiteral("Неизвестно")},
        {ElementError | NoCriterion, QStringLiteral("Скважина или ее позиция не найдена, Не задан критерий")},
        {HighChangeRate | NoComparisonData, QStringLiteral("Не заданы данные сравнения, Высокая скорость изменения")},
        {IntervalNotCovered | NoComparisonData | Outliers,
         QStringLiteral("Замер не охватывает интервал критерия, Не заданы данные сравнения, Выбросы данных")},
        {ValidData, QStringLiteral("Данные валидны")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TSMeasure::validityText(c.flags, sep), c.text) << c.flags;
    // validityText works on the flags it is given; asking for the text of 0 must not touch a
    // record's own verdict.
    m.validity = Outliers;
    TSMeasure::validityText(0, sep);
    EXPECT_EQ(m.validity, Outliers);
}

TEST(TSMeasure, MetaTypeIsRegistered)
{
    registerTSMeasureMetaType();
    // QMetaType::type looks a type up by its name at run time and finds it only if that name is
    // registered, so equal ids show that the registration took effect.
    EXPECT_EQ(QMetaType::type("TSMeasure*"), qMetaTypeId<TSMeasure*>());
}

TEST_F(TsDbTest, WrittenRecordReadsBackAsWritten)
{
    // No lists are handed in here, and the name TS-2 still resolves to element 22, as the row read
    // back shows. The setters return 0 on success.
    TSMeasure m;
    ASSERT_EQ(m.setElementByName(QStringLiteral("TS-2")), 0);
    ASSERT_EQ(m.setCycleById(2), 0);
    ASSERT_EQ(m.setDeviceById(1), 0);
    ASSERT_EQ(m.setPerformerById(1), 0);
    m.date = QDateTime(QDate(2023, 3, 7), QTime(7, 5));
    m.airTemperature = -12.5;
    // Deliberately out of depth order, with depth 1 twice and a reading of three decimals. The
    // text must keep the order, the duplicate and the third decimal, and pad shorter numbers to
    // two.
    m.points = pts({{2, -0.9}, {1, -1.3}, {1, -1.25}, {0.5, 1.234}});
    const QString insert = m.insertSql();
    ASSERT_FALSE(insert.isEmpty());
    // The insert ends in RETURNING meas_ts_id, so running it as a scalar query yields the id of
    // the new row.
    const int id = db().scalar(insert).toInt();
    EXPECT_EQ(db().scalar(QStringLiteral("select meas from ts_meas where meas_ts_id = %1").arg(id)),
              QStringLiteral("2.00:-0.90|1.00:-1.30|1.00:-1.25|0.50:1.234"));
    EXPECT_EQ(db().scalar(QStringLiteral("select t_vozd::text from ts_meas where meas_ts_id = %1").arg(id)),
              QStringLiteral("-12.5"));

    TSMeasure back;
    ASSERT_TRUE(foundBy(back.read(id)));
    EXPECT_EQ(back.measId, id);
    EXPECT_EQ(back.elementId, 22);
    EXPECT_EQ(back.cycleId, 2);
    EXPECT_EQ(back.deviceId, 1);
    EXPECT_EQ(back.performerId, 1);
    // The record was given 07:05, but only the day is stored, so it comes back as midnight.
    EXPECT_EQ(back.date, QDateTime(QDate(2023, 3, 7), QTime(0, 0)));
    EXPECT_EQ(back.airTemperature, -12.5);
    EXPECT_EQ(back.series(), pts({{2, -0.9}, {1, -1.3}, {1, -1.25}, {0.5, 1.234}}));

    // a non-finite air temperature is stored as NULL and reads back as none, never 0
    back.airTemperature = kInf;
    db().exec(back.updateSql(id));
    // coalesce turns a database NULL into a visible word, which tells it apart from an empty
    // result.
    EXPECT_EQ(db().scalar(QStringLiteral("select coalesce(t_vozd::text, 'NULL') from ts_meas where meas_ts_id = %1").arg(id)),
              QStringLiteral("NULL"));
    TSMeasure again;
    // A value set beforehand, so the test fails if read merely skips a NULL column instead of
    // resetting the field to infinity.
    again.airTemperature = 5;
    ASSERT_TRUE(foundBy(again.read(id)));
    EXPECT_EQ(again.airTemperature, kInf);

    TSMeasure untouched;
    // When no row is found, read must leave the record as it was: the 3 stays and measId remains
    // -1.
    untouched.airTemperature = 3;
    EXPECT_FALSE(foundBy(untouched.read(-1)));
    EXPECT_FALSE(foundBy(untouched.read(99999)));
    EXPECT_EQ(untouched.airTemperature, 3);
    EXPECT_EQ(untouched.measId, -1);
}
