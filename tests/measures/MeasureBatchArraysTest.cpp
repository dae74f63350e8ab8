#include "measures/MeasureBatchArrays.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

QStringList texts(const QVector<QByteArray>& arrays)
{
    QStringList out;
    for (const QByteArray& a : arrays)
        out << QString::fromUtf8(a);
    return out;
}

} // namespace

// Each row's values land in its columns' arrays as the server reads them:
// numbers bare, texts in double quotes with quotes and backslashes escaped
// (a doubled single quote is one), NULL bare; ids lead when the batch has them.
TEST(MeasureBatchArrays, RowsBecomeOneArrayPerColumn)
{
    struct Case
    {
        bool ids;
        QStringList rows;
        QStringList arrays;
    };
    const Case cases[] = {
        {false, {"12,3,'2023-06-01',101.2346,-0.5", "13,4,'2023-06-02',-7,0.000001"},
         {"{12,13}", "{3,4}", "{\"2023-06-01\",\"2023-06-02\"}", "{101.2346,-7}", "{-0.5,0.000001}"}},
        {false, {"1,NULL,'0.50:-1.00|1.00:-0.75'", "2,-12.50,''"},
         {"{1,2}", "{NULL,-12.50}", "{\"0.50:-1.00|1.00:-0.75\",\"\"}"}},
        {false, {"1,'it''s \"a\\b\"','Тёплый ''сорт'' \\ \"x\"'"},
         {"{1}", "{\"it's \\\"a\\\\b\\\"\"}", "{\"Тёплый 'сорт' \\\\ \\\"x\\\"\"}"}},
        {false, {"7,'NULL','a,b'"}, {"{7}", "{\"NULL\"}", "{\"a,b\"}"}},
    };
    for (const Case& c : cases) {
        const int columns = c.arrays.size();
        MeasureBatchArrays batch(columns, c.ids);
        for (const QString& row : c.rows)
            EXPECT_TRUE(batch.add(row)) << row.toStdString();
        EXPECT_EQ(batch.rows(), c.rows.size());
        EXPECT_EQ(texts(batch.arrays()), c.arrays);
    }

    MeasureBatchArrays updates(2, true);
    EXPECT_TRUE(updates.add(QStringLiteral("5,'x'"), 41));
    EXPECT_TRUE(updates.add(QStringLiteral("6,'y'"), 40));
    EXPECT_EQ(texts(updates.arrays()), (QStringList{"{41,40}", "{5,6}", "{\"x\",\"y\"}"}));
}

// Anything but a number, a quoted text or NULL per column is left to the row's
// own statement, which the server judges as it always did; a refused row
// leaves the arrays as they were.
TEST(MeasureBatchArrays, OtherValuesAreLeftOut)
{
    const QStringList refused = {
        "1,2,inf",          // not a number the statement could carry
        "1,2,nan",
        "1,2,-",
        "1,2,1e5",
        "1,2,.5",
        "1,2,5.",
        "1,2",              // a column short
        "1,2,3,4",          // one too many
        "1,2,",             // an empty value
        "1,2,'open",        // an unterminated text
        "1,2,'a'b",         // text and more in one value
        "1, 2,3",           // blanks are not written by any statement
        "1,2,null",
        "1,2,١",            // a digit, but not one the server reads
    };
    MeasureBatchArrays batch(3, false);
    MeasureCopyRows copied(3);
    ASSERT_TRUE(batch.add(QStringLiteral("1,2,3")));
    ASSERT_TRUE(copied.add(QStringLiteral("1,2,3")));
    for (const QString& row : refused) {
        EXPECT_FALSE(batch.add(row)) << row.toStdString();
        EXPECT_FALSE(copied.add(row)) << row.toStdString();
    }
    EXPECT_EQ(batch.rows(), 1);
    EXPECT_EQ(texts(batch.arrays()), (QStringList{"{1}", "{2}", "{3}"}));
    EXPECT_EQ(copied.rows(), 1);
    EXPECT_EQ(copied.text(), QByteArray("1,2,3\n"));
}

// New rows go to COPY as their statements write them, a line each, in the
// statements' own quoting; a backslash, which could end COPY's data early on
// a line of its own, leaves its row to its own statement.
TEST(MeasureCopyRows, RowsAreLinesAsTheStatementsWriteThem)
{
    MeasureCopyRows rows(3);
    EXPECT_TRUE(rows.add(QStringLiteral("12,'2023-06-01',-0.5")));
    EXPECT_TRUE(rows.add(QStringLiteral("13,'it''s, \"Тёплый\"',NULL")));
    EXPECT_TRUE(rows.add(QStringLiteral("14,'NULL','a\nb'")));
    EXPECT_FALSE(rows.add(QStringLiteral("15,'a\\b',1")));
    EXPECT_FALSE(rows.add(QStringLiteral("16,'\n\\.\n',1")));
    EXPECT_EQ(rows.rows(), 3);
    EXPECT_EQ(QString::fromUtf8(rows.text()),
              QStringLiteral("12,'2023-06-01',-0.5\n13,'it''s, \"Тёплый\"',NULL\n14,'NULL','a\nb'\n"));
    EXPECT_TRUE(MeasureCopyRows::copyOptions().contains(QStringLiteral("QUOTE ''''")));
}
