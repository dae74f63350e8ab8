/*
 * Checks the measurement record: the INSERT and UPDATE texts it builds, its unset state, and
 * reading rows back. References are set by id through the setters, while level and date are plain
 * fields. insertSql only builds the statement and sets the valid flag; running it is up to the
 * caller. A read that finds nothing or fails leaves the record's values alone.
 */
#include "GgsDbFixture.h"

#include "kinds/ggs/GGSMeasure.h"
#include "support/ReadFound.h"

#include <cmath>
#include <limits>
#include <memory>

TEST_F(GgsDbTest, StatementsWriteTheValuesOwnDecimalsAndTheDateOnly)
{
    struct Case
    {
        double level;
        QDateTime date;
        QString values;
    };
    // Levels get at least four decimals and keep further ones: 1 becomes 1.0000, while 1.23456
    // stays as it is. The time of day is cut off, not rounded, so 23:59 on 17 May is still 17 May.
    const Case cases[] = {
        {1.25, QDateTime(QDate(2023, 5, 17), QTime(0, 0)), "(21,1,1,'2023-05-17',1.2500,2)"},
        {1, QDateTime(QDate(2023, 5, 17), QTime(23, 59)), "(21,1,1,'2023-05-17',1.0000,2)"},
        {1.23456, QDateTime(QDate(2024, 1, 2), QTime(0, 0)), "(21,1,1,'2024-01-02',1.23456,2)"},
        {-0.5, QDateTime(QDate(2024, 1, 2), QTime(12, 0)), "(21,1,1,'2024-01-02',-0.5000,2)"},
    };
    GGSMeasure m;
    // The setters answer 0 for an id they accept; the references have to be set before insertSql
    // gives a statement.
    ASSERT_EQ(m.setElementById(21), 0);
    ASSERT_EQ(m.setCycleById(1), 0);
    ASSERT_EQ(m.setDeviceById(1), 0);
    ASSERT_EQ(m.setPerformerById(2), 0);
    for (const Case& c : cases) {
        m.meas = c.level;
        m.date = c.date;
        EXPECT_EQ(m.insertSql(), QStringLiteral("INSERT INTO ggs_meas (element_id,cycle_id,device_id,date,meas,performer_id) VALUES ") +
                                     c.values + QStringLiteral(" RETURNING meas_id"));
        EXPECT_TRUE(m.valid);
        EXPECT_EQ(m.updateSql(7), QStringLiteral("UPDATE ggs_meas SET (element_id,cycle_id,device_id,date,meas,performer_id) = ") +
                                      c.values + QStringLiteral(" WHERE meas_id=7"));
    }

    // An unset reference: no insert, the valid flag cleared; the update checks nothing.
    m.setDeviceById(-1);
    m.meas = 1.25;
    m.date = QDateTime(QDate(2023, 5, 17), QTime(0, 0));
    // An empty string is the sign of a refusal, so a caller has to look at it before running the
    // statement.
    EXPECT_EQ(m.insertSql(), QString());
    EXPECT_FALSE(m.valid);
    EXPECT_TRUE(m.updateSql(3).endsWith(QStringLiteral("= (21,1,-1,'2023-05-17',1.2500,2) WHERE meas_id=3")));
}

TEST_F(GgsDbTest, ARecordStartsUnsetAndIsDeletedThroughItsBase)
{
    // Held by a pointer to the base, so the record is also destroyed through it, as the program's
    // general code may do with any kind of measurement.
    std::unique_ptr<BaseMeasure> base(new GGSMeasure);
    auto* m = static_cast<GGSMeasure*>(base.get());
    // Infinity stands for "no level", since 0 is a possible reading.
    EXPECT_EQ(m->meas, std::numeric_limits<double>::infinity());
    EXPECT_EQ(m->measTable(), QStringLiteral("ggs_meas"));
    EXPECT_EQ(m->idColumn(), QStringLiteral("meas_id"));
    EXPECT_EQ(m->elementTable(), QStringLiteral("ggs_elements"));
    EXPECT_EQ(m->elementId, -1);
    EXPECT_EQ(m->elements().size(), 2);  // the wells of the current position
}

TEST_F(GgsDbTest, LoadGivesBackWhatTheInsertWrote)
{
    GGSMeasure written;
    written.setElementById(22);
    written.setCycleById(2);
    written.setDeviceById(1);
    written.setPerformerById(1);
    // The time 17:30 does not survive the table; the record read back has midnight of the same
    // day.
    written.date = QDateTime(QDate(2024, 3, 5), QTime(17, 30));
    written.meas = -1.23456;
    // The statement returns the new id, which scalar hands over as text; the read below goes by
    // that id.
    const QString id = db().scalar(written.insertSql());
    ASSERT_FALSE(id.isEmpty());

    GGSMeasure read;
    ASSERT_TRUE(foundBy(read.read(id.toInt())));
    EXPECT_EQ(read.measId, id.toInt());
    EXPECT_EQ(read.elementId, 22);
    EXPECT_EQ(read.elementName, QStringLiteral("ГГС.2"));
    EXPECT_EQ(read.cycleId, 2);
    EXPECT_EQ(read.deviceId, 1);
    EXPECT_EQ(read.performerId, 1);
    EXPECT_EQ(read.date, QDateTime(QDate(2024, 3, 5), QTime(0, 0)));
    EXPECT_DOUBLE_EQ(read.meas, -1.23456);
}

TEST_F(GgsDbTest, AMissingIdLeavesTheRecordAndNullColumnsReadAsTheBaseSays)
{
    GGSMeasure m;
    // Fields are set first, so that a read which reset the record before finding no row would
    // show.
    m.setElementById(21);
    m.meas = 3;
    EXPECT_FALSE(foundBy(m.read(999)));
    EXPECT_EQ(m.measId, -1);
    EXPECT_EQ(m.elementId, 21);
    EXPECT_EQ(m.meas, 3);

    db().exec("insert into ggs_meas (meas_id, element_id, cycle_id, device_id, date, meas, performer_id)"
              " overriding system value values (50, 21, 2, null, '2024-03-02', null, 1)");
    GGSMeasure n;
    ASSERT_TRUE(foundBy(n.read(50)));
    EXPECT_FALSE(std::isfinite(n.meas));  // a NULL reading is none, never 0
    // A NULL reference reads as -1, the same value an unset one has.
    EXPECT_EQ(n.deviceId, -1);
    EXPECT_EQ(n.cycleId, 2);

    // Without a connection the load fails and changes nothing.
    GGSMeasure o;
    // The same row is read while the connection stands, so the failure below comes from the lost
    // connection and not from a missing row.
    ASSERT_TRUE(foundBy(o.read(1)));
    // Without a host the reconnect leaves the context with no usable connection.
    projectContext().SQLHost.clear();
    projectContext().reconnect();
    GGSMeasure p;
    p.meas = 4;
    // A refusal, never a measurement that is not stored.
    EXPECT_FALSE(p.read(1).ok());
    EXPECT_EQ(p.meas, 4);
}
