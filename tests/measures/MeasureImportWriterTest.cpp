#include "MeasuresFixture.h"

#include "measures/MeasureImportWriter.h"

// A batch goes in one round trip; a refused row is undone alone, wherever it
// stands, and the rows after it are still written.
TEST_F(MeasuresDbTest, ABatchWritesAroundARefusedRow)
{
    db().exec("create table probe (id serial primary key, v integer check (v > 0))");
    struct Case
    {
        QList<int> values;
        QVector<bool> ok;
    };
    const Case cases[] = {
        {{1, -1, 2}, {true, false, true}},
        {{-1, 3}, {false, true}},
        {{4, -1}, {true, false}},
        {{-1, -1}, {false, false}},
    };
    int stored = 0;
    for (const Case& c : cases) {
        QStringList statements;
        for (int v : c.values)
            statements << QStringLiteral("insert into probe (v) values (%1) returning v").arg(v);
        MeasureImportWriter writer(ctx().connection());
        std::vector<sql::Result> results;
        QVector<bool> ok;
        QStringList errors;
        writer.writeBatch(statements, &results, &ok, &errors);
        EXPECT_EQ(ok, c.ok);
        for (int i = 0; i < c.values.size(); ++i) {
            if (c.ok[i]) {
                ASSERT_EQ(results[size_t(i)].rows(), 1);
                EXPECT_EQ(results[size_t(i)].toInt(0, 0), c.values[i]);
                ++stored;
            } else {
                EXPECT_TRUE(errors[i].contains(QStringLiteral("probe_v_check"))) << errors[i].toStdString();
            }
        }
        ASSERT_TRUE(writer.commit());
    }
    EXPECT_EQ(db().rows("select v from probe order by id"), (QStringList{"1", "2", "3", "4"}));
    EXPECT_EQ(stored, 4);
}
