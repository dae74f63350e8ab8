#include "MeasuresFixture.h"

#include "core/Sql.h"
#include "kinds/dm/DMImportValidation.h"
#include "kinds/dm/DMMeasure.h"
#include "measures/MeasureLookups.h"

#include <memory>

// The earlier measurements of a mark that has them, unreadable while another
// session keeps the table locked beyond the wait's bound: the row is said to
// be unchecked because they could not be read, never "Нет данных сравнения";
// once the lock is gone the same row is compared.
TEST_F(MeasuresDbTest, AnImportValidationWhoseReadFailedSaysSoNeverNoData)
{
    db().exec("insert into positions_attributes (position_id, averagediff) values (1, 2);"
              "insert into dm_meas (element_id, cycle_id, device_id, date, meas, performer_id)"
              " values (11, 1, 1, '2023-03-02', 100, 1)");
    MeasureLookupSet lookups;
    ASSERT_EQ(lookups.load(QStringLiteral("dm_elements"), 1), 0);
    DMMeasure record(lookups);
    record.setElementById(11);
    record.setCycleById(2);
    record.meas = 100.01;
    const QMap<int, QList<int>> marks{{1, {11, 12}}};
    PGconn* conn = ctx().connection();
    sql::exec(conn, QStringLiteral("set lock_timeout = 200"));

    PGconn* holder = db().conn();
    ASSERT_TRUE(sql::exec(holder, QStringLiteral("begin; lock table dm_meas in access exclusive mode")).commandOk());
    {
        DMImportValidator validator(conn, &marks);
        QList<DMMeasure*> records{&record};
        validator.prefetch(records);
        const int state = validator.validate(&record);
        EXPECT_EQ(state, DMValidationUnread);
        EXPECT_EQ(dmValidationText(state), QStringLiteral("Не проверено: прежние измерения не прочитаны из базы данных"));
    }
    sql::exec(holder, QStringLiteral("rollback"));
    DMImportValidator validator(conn, &marks);
    EXPECT_EQ(validator.validate(&record), DMValidationCorrect);
    sql::exec(conn, QStringLiteral("reset lock_timeout"));
}
