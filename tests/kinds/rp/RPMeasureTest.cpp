/*
 * Checks the SQL text an RPMeasure builds from its ids, date and values, then its reads and writes
 * on a live test database. complete() returns a filled measurement, and the statement tests change
 * single fields of it and compare the result with a fixed head plus a list of values. Those tests
 * need no server; the last two use the RpDbTest fixture and the elements, cycles, device and
 * performer it seeds. valid is read after insertSql() in these tests, so keep that order when
 * adding cases.
 */
#include "RpDbFixture.h"

#include "core/Sql.h"
#include "kinds/rp/RPMeasure.h"
#include "support/ReadFound.h"

#include <cmath>
#include <limits>

namespace {

const LookupList kElements{{QStringLiteral("RP5"), 5}};
const LookupList kDevices{{QStringLiteral("SN3 | Нивелир"), 3}};
const LookupList kPerformers{{QStringLiteral("Иванов | И."), 2}};
const LookupList kCycles{{QStringLiteral("01.05.24 | 31.05.24 | C"), 7}};
const double kInf = std::numeric_limits<double>::infinity();

RPMeasure complete()
{
    // The four lists hold the very ids set below (5, 7, 3, 2), so this measurement has a known
    // entry behind each id.
    RPMeasure m(kElements, kDevices, kPerformers, kCycles);
    m.setElementById(5);
    m.setCycleById(7);
    m.setDeviceById(3);
    m.setPerformerById(2);
    // The time 15:30 must not reach the SQL: the expected statements carry '2024-05-17' alone.
    m.date = QDateTime(QDate(2024, 5, 17), QTime(15, 30));
    m.meas = 12.3;
    m.precis = 0.002;
    return m;
}

// The value strings in the tests follow this column order, so the performer's 2 comes last, after
// the precision. A change of order here has to be made in both heads and in all the expected
// values.
const QString kInsertHead = QStringLiteral("INSERT INTO rp_meas (element_id,cycle_id,device_id,date,meas,precis,performer_id) VALUES (");
const QString kUpdateHead = QStringLiteral("UPDATE rp_meas SET (element_id,cycle_id,device_id,date,meas,precis,performer_id) = (");

} // namespace

TEST(RPMeasure, StartsEmptyOnItsTables)
{
    RPMeasure m(kElements, kDevices, kPerformers, kCycles);
    // Infinity marks a number that was never set. The sign is tested too, because isinf() also
    // accepts minus infinity.
    EXPECT_TRUE(std::isinf(m.meas) && m.meas > 0);
    EXPECT_TRUE(std::isinf(m.precis) && m.precis > 0);
    EXPECT_EQ(m.measTable(), QStringLiteral("rp_meas"));
    EXPECT_EQ(m.idColumn(), QStringLiteral("meas_rp_id"));
    EXPECT_EQ(m.elementTable(), QStringLiteral("rp_elements"));
    EXPECT_TRUE(m.insertSql().isEmpty());
    EXPECT_FALSE(m.valid);
}

TEST(RPMeasure, Statements)
{
    // Numbers are written with at least four decimals and with more when the value has them: 12.3
    // gives 12.3000 and 0.002 gives 0.0020, while 1234.56789 keeps its five decimals and 0.0000004
    // its seven.
    struct Case { double meas; double precis; QString values; };
    const Case cases[] = {
        {12.3, 0.002, "5,7,3,'2024-05-17',12.3000,0.0020,2"},
        {-0.5, 0.002, "5,7,3,'2024-05-17',-0.5000,0.0020,2"},
        {1234.56789, 0.0000004, "5,7,3,'2024-05-17',1234.56789,0.0000004,2"},  // a precision is never rounded off
    };
    for (const Case& c : cases) {
        RPMeasure m = complete();
        m.meas = c.meas;
        m.precis = c.precis;
        EXPECT_EQ(m.insertSql(), kInsertHead + c.values + ") RETURNING meas_rp_id");
        EXPECT_TRUE(m.valid);
        EXPECT_EQ(m.updateSql(42), kUpdateHead + c.values + ") WHERE meas_rp_id=42");
    }

    // An id of -1 stands for no choice. The insert is refused and valid turns false, yet
    // updateSql() still builds its text and writes the -1 as it is.
    RPMeasure noPerformer = complete();
    noPerformer.setPerformerById(-1);
    EXPECT_TRUE(noPerformer.insertSql().isEmpty());
    EXPECT_FALSE(noPerformer.valid);
    EXPECT_EQ(noPerformer.updateSql(42), kUpdateHead + "5,7,3,'2024-05-17',12.3000,0.0020,-1) WHERE meas_rp_id=42");
}

TEST(RPMeasure, NoStatementCarriesAMissingValueOrDate)
{
    // Each case spoils one field of a complete measurement: an infinite value, a NaN value, or a
    // null date. Any one of them is enough to empty both statements.
    struct Case { double meas; double precis; QDateTime date; };
    const Case cases[] = {
        {kInf, 0.002, QDateTime(QDate(2024, 5, 17), QTime(0, 0))},
        {std::nan(""), 0.002, QDateTime(QDate(2024, 5, 17), QTime(0, 0))},
        {12.3, 0.002, QDateTime()},
    };
    for (const Case& c : cases) {
        RPMeasure m = complete();
        m.meas = c.meas;
        m.precis = c.precis;
        m.date = c.date;
        EXPECT_TRUE(m.insertSql().isEmpty());
        EXPECT_TRUE(m.valid);  // the ids are complete: the row is there to be reported
        EXPECT_TRUE(m.updateSql(42).isEmpty());
    }
    // A missing precision is no value: written as NULL, never as a text such as "inf".
    RPMeasure m = complete();
    m.meas = 12.3;
    m.precis = kInf;
    EXPECT_EQ(m.insertSql(), kInsertHead + "5,7,3,'2024-05-17',12.3000,NULL,2) RETURNING meas_rp_id");
}

TEST_F(RpDbTest, LoadReadsTheRowAndAMissingIdChangesNothing)
{
    // The ids are given explicitly so that read(7) and read(8) can name their rows. Row 8 differs
    // where it matters: its element lies in position 2 and its precision is NULL.
    db().exec("insert into rp_meas (meas_rp_id, element_id, cycle_id, device_id, date, meas, precis, performer_id)"
              " overriding system value values (7, 21, 1, 1, '2024-05-17', 152.3456, 0.002, 1),"
              " (8, 23, 2, 1, '2024-06-02', 1.5, null, 1)");
    RPMeasure m;
    ASSERT_TRUE(foundBy(m.read(7)));
    EXPECT_EQ(m.measId, 7);
    EXPECT_EQ(m.elementId, 21);
    EXPECT_EQ(m.elementName, QStringLiteral("RP1"));
    EXPECT_EQ(m.cycleId, 1);
    EXPECT_EQ(m.deviceId, 1);
    EXPECT_EQ(m.performerId, 1);
    EXPECT_EQ(m.date, QDateTime(QDate(2024, 5, 17), QTime(0, 0)));
    EXPECT_DOUBLE_EQ(m.meas, 152.3456);
    EXPECT_DOUBLE_EQ(m.precis, 0.002);

    RPMeasure other;  // RP3 lies in another position; a NULL precision reads as none, never 0
    ASSERT_TRUE(foundBy(other.read(8)));
    EXPECT_EQ(other.elementId, 23);
    EXPECT_TRUE(other.elementName.isEmpty());
    EXPECT_FALSE(std::isfinite(other.precis));

    // The 5 is set beforehand to tell "left alone" from "reset": a read that cleared the object
    // first would put another value here.
    RPMeasure untouched;
    untouched.meas = 5;
    EXPECT_FALSE(foundBy(untouched.read(999999)));
    EXPECT_EQ(untouched.measId, -1);
    EXPECT_EQ(untouched.elementId, -1);
    EXPECT_EQ(untouched.meas, 5);
    EXPECT_FALSE(untouched.date.isValid());
}

TEST_F(RpDbTest, InsertAndUpdateRunOnTheServer)
{
    RPMeasure m;
    m.setElementById(21);
    m.setCycleById(1);
    m.setDeviceById(1);
    m.setPerformerById(1);
    m.date = QDateTime(QDate(2024, 5, 17), QTime(0, 0));
    m.meas = 12.3;
    m.precis = 0.002;
    // The insert ends in RETURNING, so success shows as tuples and the new id is read from row 0,
    // column 0. The update below returns no rows and is judged by commandOk() instead.
    const sql::Result ins = sql::exec(projectContext().connection(), m.insertSql());
    ASSERT_TRUE(ins.tuplesOk()) << ins.error().toStdString();
    const int id = ins.toInt(0, 0);
    // Five decimals, one more than the usual four, have to arrive in the column unrounded.
    m.meas = 152.34567;
    const sql::Result upd = sql::exec(projectContext().connection(), m.updateSql(id));
    ASSERT_TRUE(upd.commandOk()) << upd.error().toStdString();
    // The query has no WHERE, so a single row also proves that the update changed the inserted row
    // and added none.
    EXPECT_EQ(db().rows("select element_id, cycle_id, date, meas, precis from rp_meas"),
              QStringList{QStringLiteral("21|1|2024-05-17|152.34567|0.002")});
}
