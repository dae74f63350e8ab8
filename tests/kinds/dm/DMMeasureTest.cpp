/*
 * Checks a measurement object by the SQL it builds, the decimals it keeps and the row it reads
 * back. The first three tests work without a database: they hand the object four lookup lists,
 * select entries by id or set fields directly, and compare the text that results. The last one
 * reads a real row and shows which fields are taken as stored and which must first be found in a
 * list.
 */
#include "DmDbFixture.h"

#include "kinds/dm/DMMeasure.h"
#include "support/ReadFound.h"

#include <cmath>
#include <limits>

namespace {

const LookupList kElements{{QStringLiteral("ДМ.012"), 12}};
const LookupList kDevices{{QStringLiteral("1234 | Нивелир"), 5}, {QStringLiteral("77 | Тахеометр"), 6}};
const LookupList kPerformers{{QStringLiteral("Иванов"), 2}};
const LookupList kCycles{{QStringLiteral("01.06.23 | 30.06.23 | лето"), 3}};

} // namespace

TEST(DMMeasure, StartsWithoutValueOrState)
{
    const DMMeasure m(kElements, kDevices, kPerformers, kCycles);
    // Positive infinity means that no elevation was entered; zero could not mark that, being a
    // possible elevation.
    EXPECT_TRUE(std::isinf(m.meas) && m.meas > 0);
    EXPECT_EQ(m.validationState, 0);
    EXPECT_EQ(m.measTable(), QStringLiteral("dm_meas"));
    EXPECT_EQ(m.idColumn(), QStringLiteral("meas_dm_id"));
    EXPECT_EQ(m.elementTable(), QStringLiteral("dm_elements"));
    EXPECT_EQ(m.devices(), kDevices);
}

TEST(DMMeasure, ElevationsKeepTheirOwnDecimalsAndFourAtLeast)
{
    // Four decimals are a minimum, not a rounding: 2.5 is padded to 2.5000, while 98.70925 keeps
    // its fifth digit. Rounded to four, 0.00004 would become 0.0000.
    const std::pair<double, const char*> cases[] = {
        {98.70925, "98.70925"}, {98.70425, "98.70425"}, {101.23456, "101.23456"}, {-1.00005, "-1.00005"},
        {-0.00005, "-0.00005"}, {0.00004, "0.00004"},   {-0.00004, "-0.00004"},   {99.99995, "99.99995"},
        {2.5, "2.5000"},        {-7.0, "-7.0000"},      {123456.78905, "123456.78905"}, {-100.02005, "-100.02005"},
        {12.3456, "12.3456"},   {-0.1, "-0.1000"},
    };
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(measureValueText(value), QString::fromLatin1(text)) << value;
        DMMeasure m(kElements, kDevices, kPerformers, kCycles);
        m.setValue(0, value);
        EXPECT_EQ(m.meas, QString::fromLatin1(text).toDouble()) << value;
    }
    // No value has to stay infinite and not turn into a number.
    EXPECT_TRUE(std::isinf(storedMeasureValue(std::numeric_limits<double>::infinity())));
}

TEST(DMMeasure, Statements)
{
    struct Case { QDateTime date; double meas; bool performer; QString insertTail; };
    // The time of day must not reach the statement: 23:59 on 1 June still gives '2023-06-01'. The
    // third case leaves the performer unset, and its empty tail means that no insert may be built.
    const Case cases[] = {
        {QDateTime(QDate(2023, 6, 1), QTime(0, 0)), 101.23456, true, "VALUES (12,3,5,'2023-06-01',101.23456,2) RETURNING meas_dm_id"},
        {QDateTime(QDate(2023, 6, 1), QTime(23, 59)), 100, true, "VALUES (12,3,5,'2023-06-01',100.0000,2) RETURNING meas_dm_id"},
        {QDateTime(QDate(2023, 6, 1), QTime(0, 0)), 1, false, ""},
    };
    for (const Case& c : cases) {
        DMMeasure m(kElements, kDevices, kPerformers, kCycles);
        m.setElementById(12);
        m.setCycleById(3);
        m.setDeviceById(5);
        if (c.performer)
            m.setPerformerById(2);
        m.date = c.date;
        m.meas = c.meas;
        const QString insert = m.insertSql();
        if (c.insertTail.isEmpty()) {
            EXPECT_TRUE(insert.isEmpty());
            EXPECT_FALSE(m.valid);
            // Unlike the insert, the update is still built without a performer and writes -1 in
            // its place.
            EXPECT_EQ(m.updateSql(7),
                      QStringLiteral("UPDATE dm_meas SET (element_id,cycle_id,device_id,date,meas,performer_id) = "
                                     "(12,3,5,'2023-06-01',1.0000,-1) WHERE meas_dm_id=7"));
            continue;
        }
        EXPECT_TRUE(m.valid);
        EXPECT_EQ(insert, QStringLiteral("INSERT INTO dm_meas (element_id,cycle_id,device_id,date,meas,performer_id) ") + c.insertTail);
    }
}

TEST_F(DmDbTest, LoadReadsTheRowAndAMissingIdChangesNothing)
{
    const int id = db().scalar("select meas_dm_id from dm_meas where element_id = 11").toInt();
    db().exec("insert into devices (device_id, name, serial) overriding system value values (9, 'x', '9')");
    db().exec(QStringLiteral("update dm_meas set device_id = 9 where meas_dm_id = %1").arg(id));
    DMMeasure m(kElements, kDevices, kPerformers, LookupList{{QStringLiteral("01.01.24 | 31.01.24 | "), 1}});
    // A device chosen beforehand lets the check below tell "kept" from "reset to -1".
    m.setDeviceById(6);
    ASSERT_TRUE(foundBy(m.read(id)));
    EXPECT_EQ(m.measId, id);
    EXPECT_EQ(m.elementId, 11);  // taken although not in the list
    EXPECT_EQ(m.cycleId, 1);
    EXPECT_EQ(m.deviceId, 6);    // device 9 is not in the list: the previous one stays
    EXPECT_EQ(m.date, QDateTime(QDate(2024, 1, 15), QTime(0, 0)));
    EXPECT_DOUBLE_EQ(m.meas, 100.0);

    DMMeasure untouched(kElements, kDevices, kPerformers, kCycles);
    // Differs from the initial infinity, so a failed read that reset the value would show.
    untouched.meas = 5;
    EXPECT_FALSE(foundBy(untouched.read(999999)));
    EXPECT_EQ(untouched.measId, -1);
    EXPECT_EQ(untouched.elementId, -1);
    EXPECT_EQ(untouched.meas, 5);
}
