#include "MeasuresFixture.h"

#include "kinds/dm/DMImportValidation.h"
#include "kinds/dm/DMMeasure.h"
#include "measures/MeasureLookups.h"

#include <memory>
#include <vector>

// The previous measurements read at once for the rows of an import, in two
// reads of which the second repeats a pair of the first: each row gets the
// verdict a validator that reads row by row gives it, whether its pair has an
// earlier measurement, has none, repeats a pair or lies in a position
// without criterion; a mark of two positions is judged by the first of them.
// Once a pass has given back what it read for its rows, a row checked again
// reads what it needs and gets the same verdict.
TEST_F(MeasuresDbTest, PrefetchedPreviousMeasurementsGiveTheVerdictsOfTheRowByRowReads)
{
    db().exec("insert into positions_attributes (position_id, averagediff) values (1, 2);"
              "insert into dm_meas (element_id, cycle_id, device_id, date, meas, performer_id)"
              " values (11, 1, 1, '2023-03-02', 100, 1)");
    MeasureLookupSet lookups;
    ASSERT_TRUE(lookups.load(QStringLiteral("dm_elements"), 1));
    const struct
    {
        int element;
        int cycle;
        double meas;
        int verdict;
    } cases[] = {
        {11, 2, 100.01, DMValidationCorrect},
        {12, 2, 5, DMValidationNoComparison},
        {11, 2, 100.05, DMValidationExceeded},
        {11, 1, 100, DMValidationNoComparison},
        {13, 2, 7, DMValidationNoCriterion},
    };
    std::vector<std::unique_ptr<DMMeasure>> records;
    QList<DMMeasure*> first, second;
    for (const auto& c : cases) {
        records.push_back(std::make_unique<DMMeasure>(lookups));
        DMMeasure& record = *records.back();
        record.setElementById(c.element);
        record.setCycleById(c.cycle);
        record.meas = c.meas;
        (records.size() <= 2 ? first : second) << &record;
    }
    const QMap<int, QList<int>> marks{{1, {11, 12}}, {2, {13, 11}}};
    PGconn* conn = ctx().connection();
    DMImportValidator prefetched(conn, &marks);
    prefetched.prefetch(first);
    prefetched.prefetch(second);
    DMImportValidator rowByRow(conn, &marks);
    DMImportValidator released(conn, &marks);
    released.prefetch(first);
    released.prefetch(second);
    released.releaseRows();
    for (size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(prefetched.validate(records[i].get()), cases[i].verdict);
        EXPECT_EQ(rowByRow.validate(records[i].get()), cases[i].verdict);
        EXPECT_EQ(released.validate(records[i].get()), cases[i].verdict);
    }
}
