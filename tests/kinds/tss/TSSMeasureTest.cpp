/*
 * Takes one snow measurement through its whole cycle: resolving its references by id, building the
 * INSERT and UPDATE texts, running the insert and reading the row back. The statement texts are
 * compared literally, so column order and number format are part of what is checked. A missing
 * value is held as infinity in memory and as NULL in the table.
 */
#include "TssDbFixture.h"

#include "kinds/tss/TSSMeasure.h"
#include "support/ReadFound.h"

#include <cmath>
#include <limits>
#include <memory>

// Point 4 in position 1, cycle 3, device 5 and performer 2.
class TssMeasureTest : public TssDbTest
{
protected:
    void SetUp() override
    {
        TssDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The ids 4, 3, 5 and 2 all differ, so two swapped columns would be visible in the
        // statements. The cycle's number is 1 while its id is 3, which also keeps these two apart.
        db().exec(
            "insert into tss_elements (element_id, type_id, element_name, state_id, position_id, x, y, z, h)"
            " overriding system value values (4, 'tss_p', 'Т.1', 'exist', 1, 0, 0, 0, 1);"
            "insert into cycles (cycle_id, number, date_start, date_end, description) overriding system value values"
            " (3, 1, '2024-03-01', '2024-03-31', 'весна');"
            "insert into devices (device_id, name, serial, description) overriding system value values (5, 'Плотномер', 'SN1', '');"
            "insert into performers (performer_id, fullname, name, post) overriding system value values"
            " (2, 'Петров Петр', 'Петров П.', 'инженер');");
    }
};

TEST_F(TssMeasureTest, DensityBeforeHeightInStatementsAndRows)
{
    // Owned through the base type, so the type-specific table names and statements are reached as
    // they are for a general measure.
    std::unique_ptr<BaseMeasure> base(new TSSMeasure);
    auto& m = *static_cast<TSSMeasure*>(base.get());
    EXPECT_EQ(m.meas_density, std::numeric_limits<double>::infinity());
    EXPECT_EQ(m.meas_heigth, std::numeric_limits<double>::infinity());
    EXPECT_EQ(m.measTable(), "tss_meas");
    EXPECT_EQ(m.elementTable(), "tss_elements");
    // The setters return 0 on success; they must run before the statements are built, which use
    // the ids they set.
    ASSERT_EQ(m.setElementById(4), 0);
    ASSERT_EQ(m.setCycleById(3), 0);
    ASSERT_EQ(m.setDeviceById(5), 0);
    ASSERT_EQ(m.setPerformerById(2), 0);
    m.date = QDateTime(QDate(2024, 3, 10), QTime(0, 0));
    m.meas_density = 0.27;
    m.meas_heigth = 0.45;
    EXPECT_EQ(m.insertSql(), "INSERT INTO tss_meas (element_id,cycle_id,device_id,date,meas_density,meas_heigth,performer_id) "
                             "VALUES (4,3,5,'2024-03-10',0.2700,0.4500,2) RETURNING meas_id");
    // The new height appears in both the update text and the insert executed below; the update
    // itself is only compared, not run.
    m.meas_heigth = 0.5;
    EXPECT_EQ(m.updateSql(9), "UPDATE tss_meas SET (element_id,cycle_id,device_id,date,meas_density,meas_heigth,performer_id) = "
                              "(4,3,5,'2024-03-10',0.2700,0.5000,2) WHERE meas_id=9");

    // RETURNING meas_id makes the insert yield the new key, which the read then uses.
    const QString id = db().scalar(m.insertSql());
    ASSERT_FALSE(id.isEmpty());
    EXPECT_EQ(db().rows("select meas_density, meas_heigth from tss_meas"), QStringList{"0.27|0.5"});
    TSSMeasure read;
    ASSERT_TRUE(foundBy(read.read(id.toInt())));
    EXPECT_EQ(read.elementName, QStringLiteral("Т.1"));
    EXPECT_EQ(read.date.date(), QDate(2024, 3, 10));
    EXPECT_DOUBLE_EQ(read.meas_density, 0.27);
    EXPECT_DOUBLE_EQ(read.meas_heigth, 0.5);

    // A NULL height reads as none (never 0), the density as stored.
    db().exec(QStringLiteral("update tss_meas set meas_heigth = NULL where meas_id = %1").arg(id));
    // The same object is read again while it still holds the height 0.5, so the reading has to
    // reset the field and not merely skip the NULL.
    ASSERT_TRUE(foundBy(read.read(id.toInt())));
    EXPECT_DOUBLE_EQ(read.meas_density, 0.27);
    EXPECT_FALSE(std::isfinite(read.meas_heigth));
    // An id with no row is reported as not found.
    EXPECT_FALSE(foundBy(read.read(999)));
}
