/*
 * Checks the ТСГ measurement record from its unset state through the exact insert and update text
 * to reading a stored row back. The setters look up element, cycle, device and performer in the
 * database, so the fixture seeds one of each first. The same row is then read with a temperature
 * present and with it NULL.
 */
#include "TsgDbFixture.h"

#include "kinds/tsg/TSGMeasure.h"
#include "support/ReadFound.h"

#include <cmath>
#include <limits>
#include <memory>

// Stabiliser 7 in position 1, cycle 3, device 5 and performer 2.
class TsgMeasureTest : public TsgDbTest
{
protected:
    void SetUp() override
    {
        TsgDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The four ids 7, 3, 5 and 2 all differ, so a swapped column would show in the expected
        // SQL.
        db().exec(
            "insert into tsg_elements (element_id, type_id, element_name, state_id, position_id, x, y, z, h, e, catalog_id)"
            " overriding system value values (7, 'tsg', 'ТСГ.100', 'exist', 1, 0, 0, 0, 1, 5, 1);"
            "insert into cycles (cycle_id, number, date_start, date_end, description) overriding system value values"
            " (3, 1, '2024-01-01', '2024-03-31', 'зима');"
            "insert into devices (device_id, name, serial, description) overriding system value values (5, 'Термометр', 'SN1', '');"
            "insert into performers (performer_id, fullname, name, post) overriding system value values"
            " (2, 'Петров Петр', 'Петров П.', 'инженер');");
    }
};

TEST_F(TsgMeasureTest, StatementsCarryBothTemperatures)
{
    // Owned through the base pointer, so the object is also destroyed through BaseMeasure.
    std::unique_ptr<BaseMeasure> base(new TSGMeasure);
    auto& m = *static_cast<TSGMeasure*>(base.get());
    // Infinity marks a temperature that was not given, which keeps it apart from a real 0.
    EXPECT_EQ(m.env_temp, std::numeric_limits<double>::infinity());
    EXPECT_EQ(m.exchanger_temp, std::numeric_limits<double>::infinity());
    EXPECT_EQ(m.measTable(), "tsg_meas");
    EXPECT_EQ(m.elementTable(), "tsg_elements");
    // The setters return 0 on success; a failed lookup stops the test before it compares SQL.
    ASSERT_EQ(m.setElementById(7), 0);
    ASSERT_EQ(m.setCycleById(3), 0);
    ASSERT_EQ(m.setDeviceById(5), 0);
    ASSERT_EQ(m.setPerformerById(2), 0);
    // The time of day is left out of the statement: 10:00 on this day is written as '2024-02-02'.
    m.date = QDateTime(QDate(2024, 2, 2), QTime(10, 0));
    m.env_temp = -21.5;
    m.exchanger_temp = -18.25;
    EXPECT_EQ(m.insertSql(), "INSERT INTO tsg_meas (element_id,cycle_id,device_id,date,env_temp,exchanger_temp,performer_id) "
                             "VALUES (7,3,5,'2024-02-02',-21.5000,-18.2500,2) RETURNING meas_id");
    // Temperatures are written with four decimals, so -0.05 becomes -0.0500 with its sign kept.
    m.exchanger_temp = -0.05;
    EXPECT_EQ(m.updateSql(4), "UPDATE tsg_meas SET (element_id,cycle_id,device_id,date,env_temp,exchanger_temp,performer_id) = "
                              "(7,3,5,'2024-02-02',-21.5000,-0.0500,2) WHERE meas_id=4");

    // The statement ends in RETURNING meas_id, so the scalar is the id of the new row.
    const QString id = db().scalar(m.insertSql());
    ASSERT_FALSE(id.isEmpty());
    TSGMeasure read;
    ASSERT_TRUE(foundBy(read.read(id.toInt())));
    EXPECT_EQ(read.elementName, QStringLiteral("ТСГ.100"));
    EXPECT_DOUBLE_EQ(read.env_temp, -21.5);
    EXPECT_DOUBLE_EQ(read.exchanger_temp, -0.05);

    // A NULL exchanger temperature reads as none (never 0), the air temperature as stored.
    db().exec(QStringLiteral("update tsg_meas set exchanger_temp = NULL where meas_id = %1").arg(id));
    // Reading into the same object shows that the NULL replaces the -0.05 left from the first
    // read.
    ASSERT_TRUE(foundBy(read.read(id.toInt())));
    EXPECT_DOUBLE_EQ(read.env_temp, -21.5);
    EXPECT_FALSE(std::isfinite(read.exchanger_temp));
    EXPECT_FALSE(foundBy(read.read(999)));
}
