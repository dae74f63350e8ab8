#include "MeasuresFixture.h"

#include "core/Sql.h"
#include "core/SqlStatementCount.h"
#include "kinds/dm/DMImportValidation.h"
#include "kinds/dm/DMMeasure.h"
#include "kinds/ts/TSImportValidator.h"
#include "kinds/ts/TSMeasure.h"
#include "measures/MeasureImportRun.h"
#include "measures/MeasureLookups.h"

#include <memory>

// The earlier measurements of a mark that has them, unreadable while another
// session keeps the table locked beyond the wait's bound: the row is said to
// be unchecked because they could not be read, naming who keeps the table,
// never "Нет данных сравнения";
// the failed read is waited for once, not again for each row; once the lock is
// gone the same row is compared.
TEST_F(MeasuresDbTest, AnImportValidationWhoseReadFailedSaysSoNeverNoData)
{
    db().exec("insert into positions_attributes (position_id, averagediff) values (1, 2);"
              "insert into dm_meas (element_id, cycle_id, device_id, date, meas, performer_id)"
              " values (11, 1, 1, '2023-03-02', 100, 1)");
    MeasureLookupSet lookups;
    ASSERT_TRUE(lookups.load(QStringLiteral("dm_elements"), 1));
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
        DMMeasure other(lookups);
        other.setElementById(12);
        other.setCycleById(2);
        other.meas = 50;
        QList<DMMeasure*> records{&record, &other};
        validator.prefetch(records);
        // The failed read is waited for once: no record asks again.
        const long long sent = sql::statementsSent();
        const int state = validator.validate(&record);
        EXPECT_EQ(state, DMValidationUnread);
        EXPECT_EQ(validator.validate(&other), DMValidationUnread);
        EXPECT_EQ(sql::statementsSent(), sent);
        EXPECT_EQ(dmValidationText(state), QStringLiteral("Не проверено: прежние измерения не прочитаны из базы данных"));
        // The row's verdict says why, naming who keeps the table.
        record.validationState = state;
        record.setUnreadWhy(validator.unreadWhy());
        const QString verdict = dmVerdictWithWhy(record);
        EXPECT_TRUE(verdict.startsWith(dmValidationText(state) + QStringLiteral(": "))) << verdict.toStdString();
        EXPECT_TRUE(verdict.contains(QStringLiteral("таблицу dm_meas держит пользователь %1").arg(TestDatabase::server().user)))
            << verdict.toStdString();
    }
    sql::exec(holder, QStringLiteral("rollback"));
    DMImportValidator validator(conn, &marks);
    EXPECT_EQ(validator.validate(&record), DMValidationCorrect);
    sql::exec(conn, QStringLiteral("reset lock_timeout"));
}

// The measurements table kept by another session beyond the bound: the
// import asks nothing and writes nothing, and says it could not read the
// stored rows and who keeps the table, after one wait, not one per read.
TEST_F(MeasuresDbTest, AnImportWhoseStoredRowsCannotBeReadNamesTheHolderAndWritesNothing)
{
    MeasureLookupSet lookups;
    ASSERT_TRUE(lookups.load(QStringLiteral("dm_elements"), 1));
    DMMeasure record(lookups);
    record.setElementById(11);
    record.setCycleById(1);
    record.setDeviceById(1);
    record.setPerformerById(1);
    record.date = QDateTime(QDate(2023, 3, 15), QTime(0, 0));
    record.meas = 100.5;
    PGconn* conn = ctx().connection();
    sql::exec(conn, QStringLiteral("set lock_timeout = 200"));
    ASSERT_TRUE(sql::exec(db().conn(), QStringLiteral("begin; lock table dm_meas in access exclusive mode")).commandOk());
    int asked = 0;
    MeasureImportRun run(conn, {"+%1", "-%1", "!%1"}, [&](const QStringList&) {
        ++asked;
        return MeasureImportRun::YesToAll;
    });
    const QStringList lines = run.run({&record});
    sql::exec(db().conn(), QStringLiteral("rollback"));
    sql::exec(conn, QStringLiteral("reset lock_timeout"));
    ASSERT_EQ(lines.size(), 1) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("\nИмпорт измерений не выполнен: сохраненные измерения не прочитаны "
                                                   "(таблицу dm_meas сейчас занимает пользователь ")))
        << lines[0].toStdString();
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(run.written(), 0);
    EXPECT_EQ(db().scalar("select count(*) from dm_meas").toInt(), 0);
}

// The norms of a well's position, unreadable while another session keeps
// their table beyond the bound: the row is said to be unchecked, naming who
// keeps the table, never "Не задан критерий"; once the lock is gone the same
// row has its criterion.
TEST_F(MeasuresDbTest, AThermalImportValidationWhoseNormsWereRefusedSaysSoNeverNoCriterion)
{
    db().exec("insert into positions_attributes (position_id, temperature_deep_min, temperature_deep_max)"
              " values (1, 1, 2)");
    TSMeasure record{MeasureLookupSet()};
    record.elementId = 21;
    record.cycleId = 2;
    record.points = {{1.0, -0.5}, {2.0, -0.4}};
    const QMap<int, QList<int>> wells{{1, {21}}};
    PGconn* conn = ctx().connection();
    sql::exec(conn, QStringLiteral("set lock_timeout = 200"));
    ASSERT_TRUE(sql::exec(db().conn(), QStringLiteral("begin; lock table positions_attributes in access exclusive mode"))
                    .commandOk());
    {
        TSImportValidator validator(&wells);
        const int state = validator.validate(&record);
        EXPECT_TRUE(state & ComparisonUnread) << state;
        EXPECT_FALSE(state & NoCriterion) << state;
        // Why, naming who keeps the table.
        const QString text = TSMeasure::validityText(state, QStringLiteral(", "), record.unreadWhy());
        EXPECT_TRUE(text.startsWith(QStringLiteral("Не проверено: прежние замеры не прочитаны из базы данных: ")))
            << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("таблицу positions_attributes держит пользователь %1")
                                      .arg(TestDatabase::server().user)))
            << text.toStdString();
    }
    sql::exec(db().conn(), QStringLiteral("rollback"));
    TSImportValidator validator(&wells);
    const int state = validator.validate(&record);
    EXPECT_FALSE(state & (ComparisonUnread | NoCriterion)) << state;
    EXPECT_TRUE(record.unreadWhy().isEmpty()) << record.unreadWhy().toStdString();
    sql::exec(conn, QStringLiteral("reset lock_timeout"));
}
