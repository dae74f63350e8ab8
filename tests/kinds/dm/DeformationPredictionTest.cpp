/*
 * Checks the deformation prognosis from input to output: fitting a trend through a mark's dated
 * measurements, exporting the result as text, loading marks from the database and storing a
 * finished prediction. The plain tests build a mark in memory with markWith and pass it to
 * calculate and rangeSeries, while the PredictionDb tests read and write rows seeded in SetUp.
 * Both halves share one set of figures: database mark 1 carries the same three readings as the
 * collinear test, so a mark loaded from SQL can be checked against a known line. Predicted values
 * travel to export and storage as text, with "--" standing for a mark that has no prognosis.
 */
#include "kinds/dm/DeformationPrediction.h"

#include "support/ScopedTimeZone.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// Fills the three maps the way a loaded mark carries them. Rows are taken in order and an insert
// replaces an equal key, so when two cycles share a date, byDate keeps the later row's value while
// byCycle and dateByCycle keep both cycles. Four rows with one shared date therefore give four
// cycles but three dates.
PredictionElement markWith(const QVector<std::tuple<int, QDate, double>>& rows)
{
    PredictionElement m;
    m.elementId = 1;
    m.name = QStringLiteral("ДМ.001");
    for (const auto& [cycle, date, value] : rows) {
        m.byDate.insert(date, value);
        m.byCycle.insert(cycle, value);
        m.dateByCycle.insert(cycle, date);
    }
    return m;
}

// Two projects' worth of hierarchy: project 1 / object 1 / subobject 1 with
// positions 1 and 2, and project 2 / object 2 / subobject 2 / position 3; three
// cycles a month apart.
class PredictionDb : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VELKA_REQUIRE_DB();
        db = std::make_unique<TestDatabase>();
        // Parents go in before their children, from project down to position, so that each row's
        // reference already exists. The ids are written out because the tests name marks, cycles
        // and scopes by number.
        db->exec("insert into projects (project_id, name) values (1, 'P1'), (2, 'P2')");
        db->exec("insert into objects (object_id, project_id, object, appearence) values (1, 1, 'O1', 1), (2, 2, 'O2', 1)");
        db->exec("insert into subobjects (subobject_id, object_id, subobject, appearence) values (1, 1, 'S1', 1), (2, 2, 'S2', 1)");
        db->exec("insert into positions (position_id, subobject_id, position, appearence) values (1, 1, 'A', 1), (2, 1, 'B', 2), (3, 2, 'C', 1)");
        // Cycle 2 runs 28 days, from 31 January to 28 February, so its middle day is 14 February;
        // the test of undated measurements relies on exactly these bounds.
        db->exec("insert into cycles (cycle_id, number, date_start, date_end) values (1, 1, '2024-01-01', '2024-01-31'),"
                 " (2, 2, '2024-01-31', '2024-02-28'), (3, 3, '2024-03-01', '2024-03-31')");
        // Ids and names are deliberately out of step: ДМ.010 is element 3 and ДМ.003 is element 4,
        // so a list sorted by id would fail the name-order test.
        db->exec("insert into dm_elements (element_id, element_name, position_id) values (1, 'ДМ.001', 1), (2, 'ДМ.002', 1),"
                 " (3, 'ДМ.010', 2), (4, 'ДМ.003', 3)");
        // Coverage differs by mark: mark 1 has all three cycles, mark 2 lacks cycle 2, mark 3 has
        // a single reading and mark 4 has none, yet it must still be listed in its scopes.
        db->exec("insert into dm_meas (element_id, cycle_id, date, meas) values"
                 " (1, 1, '2024-01-01', 100.000), (1, 2, '2024-01-31', 99.997), (1, 3, '2024-03-01', 99.994),"
                 " (2, 1, '2024-01-01', 50.0), (2, 3, '2024-03-01', 50.001), (3, 2, '2024-02-01', 10.0)");
    }

    // Created in SetUp, so the calculation and export tests, which use plain TEST, need no
    // database.
    std::unique_ptr<TestDatabase> db;
};

} // namespace

TEST(DeformationPrediction, ThreeCollinearMeasurementsGiveTheirLine)
{
    velkatest::ScopedTimeZone zone("UTC");
    // The dates lie 0, 30 and 60 days from the start and the mark sinks 3 mm per step, or 0.0001 m
    // a day. 31 March is day 90, so the line reaches 100.000 - 0.009 = 99.991, which is -9 mm
    // against the base.
    const PredictionElement m = markWith({{1, QDate(2024, 1, 1), 100.000}, {2, QDate(2024, 1, 31), 99.997},
                                          {3, QDate(2024, 3, 1), 99.994}});
    const PredictionResult r = dmprediction::calculate(m, {1, 2, 3}, QDate(2024, 3, 31));
    ASSERT_TRUE(r.hasPrognosis);
    EXPECT_DOUBLE_EQ(r.baseElevation, 100.000);
    // Compared as text with four decimals, so the tiny residue of floating-point arithmetic does
    // not fail a result that is exact on paper.
    EXPECT_EQ(QString::number(r.scatterMm, 'f', 4), QStringLiteral("0.0000"));
    EXPECT_EQ(QString::number(r.predicted, 'f', 4), QStringLiteral("99.9910"));
    EXPECT_EQ(QString::number(r.deformationMm, 'f', 4), QStringLiteral("-9.0000"));
    // Backwards in time the line rises again.
    EXPECT_GT(dmprediction::calculate(m, {1, 2, 3}, QDate(2023, 12, 1)).predicted, 100.0);
}

// Measured across the spring daylight-saving change of Europe and of North
// America: whole days between the dates whatever the computer's time zone, so
// every machine stores the same prognosis.
TEST(DeformationPrediction, ThePrognosisDoesNotDependOnTheTimeZone)
{
    // The American change on 10 March falls between the first two dates and the European one on 31
    // March between the last two. In such a zone local midnights are not a whole multiple of 24
    // hours apart, which would shift the fit if days were counted from elapsed time.
    const PredictionElement m = markWith({{1, QDate(2024, 3, 9), 100.000}, {2, QDate(2024, 3, 30), 100.010},
                                          {3, QDate(2024, 4, 1), 100.030}});
    PredictionResult inUtc;
    {
        velkatest::ScopedTimeZone zone("UTC");
        inUtc = dmprediction::calculate(m, {1, 2, 3}, QDate(2024, 6, 1));
    }
    ASSERT_TRUE(inUtc.hasPrognosis);
    // Moscow keeps a constant offset, and Sydney leaves summer time on 7 April, between the last
    // measurement and the forecast date.
    for (const char* name : {"Europe/Berlin", "America/New_York", "Europe/Moscow", "Australia/Sydney"}) {
        velkatest::ScopedTimeZone zone(name);
        const PredictionResult r = dmprediction::calculate(m, {1, 2, 3}, QDate(2024, 6, 1));
        // Equality is exact on purpose: a tolerance would hide a small shift caused by the zone.
        EXPECT_EQ(r.predicted, inUtc.predicted) << name;
        EXPECT_EQ(r.scatterMm, inUtc.scatterMm) << name;
        EXPECT_EQ(r.deformationMm, inUtc.deformationMm) << name;
    }
}

TEST(DeformationPrediction, RangeSeriesAndBaseElevation)
{
    velkatest::ScopedTimeZone zone("UTC");
    // Cycles 2 and 3 measured on one date: one point, with the later cycle's value.
    const PredictionElement sameDate = markWith({{1, QDate(2024, 1, 1), 10.0}, {2, QDate(2024, 2, 1), 11.0},
                                                 {3, QDate(2024, 2, 1), 12.0}, {4, QDate(2024, 3, 1), 13.0}});
    const QMap<QDateTime, double> s = dmprediction::rangeSeries(sameDate, {1, 2, 3, 4});
    ASSERT_EQ(s.size(), 3);
    // The series is keyed by local midnight, so the lookup key has to be built the same way.
    EXPECT_EQ(s.value(QDateTime(QDate(2024, 2, 1), QTime(0, 0))), 12.0);
    EXPECT_FALSE(dmprediction::calculate(sameDate, {1, 2, 3}, QDate(2024, 4, 1)).hasPrognosis);  // 2 dates only

    // The first cycle of the range has no measurement: the smallest cycle id's value, even outside the range.
    const PredictionElement late = markWith({{1, QDate(2023, 12, 1), 5.0}, {3, QDate(2024, 1, 1), 6.0},
                                             {4, QDate(2024, 2, 1), 6.0}, {5, QDate(2024, 3, 1), 6.0}});
    // Cycle 2 heads the range but was never measured, so the base comes from cycle 1 at 5.0.
    // Cycles 3 to 5 give a flat line at 6.0, and the deformation is (6.0 - 5.0) * 1000 = 1000 mm.
    const PredictionResult r = dmprediction::calculate(late, {2, 3, 4, 5}, QDate(2024, 4, 1));
    ASSERT_TRUE(r.hasPrognosis);
    EXPECT_EQ(r.baseElevation, 5.0);
    EXPECT_NEAR(r.deformationMm, 1000.0, 1e-6);
}

TEST(DeformationPrediction, ExportTextIsTheMeasurementFileWithoutAFinalLineFeed)
{
    // The middle mark has no prognosis and must drop out of the export entirely, leaving neither
    // an empty value nor a blank line.
    const QVector<PredictedMark> marks{{1, QStringLiteral("ДМ.001"), QStringLiteral("99.9910")},
                                       {2, QStringLiteral("ДМ.002"), QStringLiteral("--")},
                                       {3, QStringLiteral("ДМ.003"), QStringLiteral("10.0000")}};
    EXPECT_EQ(dmprediction::exportText(marks, QDate(2024, 3, 31), QStringLiteral("00000")),
              QStringLiteral("Имя;Дата;Отметка;SN прибора\nДМ.001;31.03.2024;99.9910;00000\nДМ.003;31.03.2024;10.0000;00000"));
    // With no marks the header still stands alone, again without a line feed.
    EXPECT_EQ(dmprediction::exportText({}, QDate(2024, 3, 31), QStringLiteral("1")),
              QStringLiteral("Имя;Дата;Отметка;SN прибора"));
}

TEST(DeformationPrediction, AFileThatCannotBeWrittenIsReportedAndLeavesNothing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("out.csv"));
    QString error;
    ASSERT_TRUE(dmprediction::writeTextFile(path, QStringLiteral("Имя;Дата"), &error));
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // Compared as bytes, which pins the encoding to UTF-8 with no byte order mark in front.
    EXPECT_EQ(written.readAll(), QStringLiteral("Имя;Дата").toUtf8());
    written.close();

    // The parent folders do not exist, and the writer is expected to fail rather than create them.
    const QString missing = dir.filePath(QStringLiteral("no/such/folder/out.csv"));
    EXPECT_FALSE(dmprediction::writeTextFile(missing, QStringLiteral("x"), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFile::exists(missing));
}

TEST_F(PredictionDb, ScopesListTheirMarksInNameOrderWithAllMeasurements)
{
    // The scope is a level and an id: level 0 is a project, 1 an object, 2 a subobject and 3 a
    // position. Id -1 at level 0 takes in every project.
    struct Case { PredictionScope scope; QStringList names; };
    const Case cases[] = {
        {{0, -1}, {"ДМ.001", "ДМ.002", "ДМ.003", "ДМ.010"}},
        {{0, 1}, {"ДМ.001", "ДМ.002", "ДМ.010"}},
        {{2, 1}, {"ДМ.001", "ДМ.002", "ДМ.010"}},
        {{3, 1}, {"ДМ.001", "ДМ.002"}},
        {{1, 2}, {"ДМ.003"}},
        {{3, 99}, {}},
    };
    for (const Case& c : cases) {
        const RowsRead<QVector<PredictionElement>> marks = dmprediction::loadElements(db->conn(), c.scope);
        // Checked for the unknown position 99 as well: a scope without marks is a successful read
        // of an empty list, not a failure.
        ASSERT_TRUE(marks) << marks.why().toStdString();
        QStringList names;
        for (const PredictionElement& m : *marks)
            names << m.name;
        EXPECT_EQ(names, c.names) << c.scope.level << " " << c.scope.id;
    }
    RowsRead<QVector<PredictionElement>> read = dmprediction::loadElements(db->conn(), {3, 1});
    ASSERT_TRUE(read);
    QVector<PredictionElement> marks = *read;
    ASSERT_EQ(marks.size(), 2);
    EXPECT_EQ(marks[0].byCycle, (QMap<int, double>{{1, 100.0}, {2, 99.997}, {3, 99.994}}));
    EXPECT_EQ(marks[0].dateByCycle.value(2), QDate(2024, 1, 31));
    EXPECT_EQ(marks[1].byDate.size(), 2);

    // A value that is no elevation is no measurement, not one at 0 m.
    for (const char* reading : {"null", "'Infinity'", "'NaN'"}) {
        // Each pass overwrites the same row, so the readings need no reset in between.
        db->exec(QStringLiteral("update dm_meas set meas = %1 where element_id = 1 and cycle_id = 2").arg(reading));
        read = dmprediction::loadElements(db->conn(), {3, 1});
        ASSERT_TRUE(read);
        marks = *read;
        EXPECT_EQ(marks[0].byCycle, (QMap<int, double>{{1, 100.0}, {3, 99.994}})) << reading;
        EXPECT_EQ(marks[0].byDate.size(), 2) << reading;
    }
}

// A measurement stored without a date of its own stands at the middle day of
// its cycle, as the imports date it, not at the start of the epoch; without
// cycle dates either it keeps its value but takes no place in the trend.
TEST_F(PredictionDb, AMeasurementWithoutItsOwnDateStandsAtTheMiddleOfItsCycle)
{
    velkatest::ScopedTimeZone zone("UTC");
    db->exec("update dm_meas set date = null where element_id = 1 and cycle_id = 2");
    RowsRead<QVector<PredictionElement>> read = dmprediction::loadElements(db->conn(), {3, 1});
    ASSERT_TRUE(read);
    QVector<PredictionElement> marks = *read;
    ASSERT_EQ(marks.size(), 2);
    // Half of the cycle's 28 days is 14, and 31 January plus 14 days is 14 February.
    EXPECT_EQ(marks[0].dateByCycle.value(2), QDate(2024, 2, 14));
    EXPECT_EQ(marks[0].byDate.value(QDate(2024, 2, 14)), 99.997);
    const PredictionResult dated = dmprediction::calculate(marks[0], {1, 2, 3}, QDate(2024, 3, 31));
    ASSERT_TRUE(dated.hasPrognosis);
    // The middle point has moved from day 30 to day 44, so the three no longer lie on one line and
    // only a near match can be expected.
    EXPECT_NEAR(dated.predicted, 99.991, 0.001);  // within a millimetre of the dated line

    db->exec("update cycles set date_start = null, date_end = null where cycle_id = 2");
    read = dmprediction::loadElements(db->conn(), {3, 1});
    ASSERT_TRUE(read);
    marks = *read;
    EXPECT_EQ(marks[0].byCycle.value(2), 99.997);
    EXPECT_FALSE(marks[0].dateByCycle.contains(2));
    EXPECT_EQ(marks[0].byDate.size(), 2);
    EXPECT_EQ(dmprediction::rangeSeries(marks[0], {1, 2, 3}).size(), 2);
    // Two dated points are too few for a trend, although three values are present.
    EXPECT_FALSE(dmprediction::calculate(marks[0], {1, 2, 3}, QDate(2024, 3, 31)).hasPrognosis);
}

TEST_F(PredictionDb, AFailingMarkOrMeasurementQueryIsARefusalNotMarksWithoutPrognosis)
{
    for (const char* broken : {"alter table dm_elements rename column element_name to name_gone",
                               "alter table dm_meas rename column meas to meas_gone"}) {
        SCOPED_TRACE(broken);
        // The rename lives inside a transaction, so the rollback restores the schema for the next
        // pass. It comes before the expectations, and it also ends the aborted state PostgreSQL
        // enters after a failed statement.
        db->exec("begin");
        db->exec(broken);
        const RowsRead<QVector<PredictionElement>> marks = dmprediction::loadElements(db->conn(), {3, 1});
        db->exec("rollback");
        EXPECT_FALSE(marks);
        EXPECT_FALSE(marks.why().isEmpty());
    }
}

TEST_F(PredictionDb, AStoredPredictionIsWhole)
{
    const QVector<PredictedMark> marks{{1, QStringLiteral("ДМ.001"), QStringLiteral("99.9910")},
                                       {2, QStringLiteral("ДМ.002"), QStringLiteral("--")}};
    int id = -1;
    QString error;
    // The quote, $1 and %1 in the name must arrive unchanged, which fails if the text is pasted
    // into SQL or run through a further QString::arg.
    ASSERT_TRUE(dmprediction::storePrediction(db->conn(), QStringLiteral("Прогноз 'А' $1 %1"), QDate(2024, 3, 31),
                                              {1, 2, 3}, marks, &id, &error))
        << error.toStdString();
    // The cycle list {1, 2, 3} is stored only as its two ends, 1 and 3.
    EXPECT_EQ(db->rows("select name, prediction_date, begin_cycle_id, end_cycle_id from dm_predictions"),
              QStringList{QStringLiteral("Прогноз 'А' $1 %1|2024-03-31|1|3")});
    // One data row for two marks: the "--" of mark 2 is skipped, and the text 99.9910 comes back
    // as the number 99.991.
    EXPECT_EQ(db->rows(QStringLiteral("select element_id, prediction_date, meas from dm_predictions_data where prediction_id=%1").arg(id)),
              QStringList{QStringLiteral("1|2024-03-31|99.991")});

    // A failing data insert (a mark that does not exist) leaves no header behind.
    const QVector<PredictedMark> broken{{1, QStringLiteral("ДМ.001"), QStringLiteral("1.0000")},
                                        {999, QStringLiteral("gone"), QStringLiteral("2.0000")}};
    EXPECT_FALSE(dmprediction::storePrediction(db->conn(), QStringLiteral("broken"), QDate(2024, 3, 31), {1, 3}, broken,
                                               nullptr, &error));
    EXPECT_FALSE(error.isEmpty());
    // Both counts stay at the 1 left by the first prediction, so the valid row for mark 1 was
    // undone along with the header.
    EXPECT_EQ(db->scalar("select count(*) from dm_predictions"), QStringLiteral("1"));
    EXPECT_EQ(db->scalar("select count(*) from dm_predictions_data"), QStringLiteral("1"));

    // Nothing to store: refused with a reason, nothing written.
    EXPECT_FALSE(dmprediction::storePrediction(db->conn(), QStringLiteral("x"), QDate(2024, 3, 31), {}, marks, nullptr, &error));
    EXPECT_EQ(error, QStringLiteral("не выбраны исходный и текущий циклы"));
    EXPECT_FALSE(dmprediction::storePrediction(db->conn(), QStringLiteral("x"), QDate(2024, 3, 31), {1, 3},
                                               {{2, QStringLiteral("ДМ.002"), QStringLiteral("--")}}, nullptr, &error));
    EXPECT_EQ(error, QStringLiteral("нет элементов с прогнозом"));
    EXPECT_EQ(db->scalar("select count(*) from dm_predictions"), QStringLiteral("1"));
}
