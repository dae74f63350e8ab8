// Every field the one CSV writer writes is read back by the one reader as the
// text it was, with every separator the program writes: texts of several
// lines, separators, quotes, formulas, "true", "007" and the empty cell of a
// NULL.

#include "core/CsvText.h"
#include "kinds/tsg/TSGHeatExchangeCsv.h"

#include <gtest/gtest.h>

TEST(CsvTextBack, EveryFieldIsReadBackAsWritten)
{
    const QStringList fields{
        QStringLiteral("true"), QStringLiteral("007"), QString(), QStringLiteral("две\nстроки"),
        QStringLiteral("три\r\nстроки\r\n"), QStringLiteral("a;b"), QStringLiteral("a,b"), QStringLiteral("a\tb"),
        QStringLiteral("a b"), QStringLiteral("\""), QStringLiteral("\"\";\""), QStringLiteral("=1+2"),
        QStringLiteral("'=1"), QStringLiteral("-1,5"), QStringLiteral("1.5"), QStringLiteral("--"),
        QStringLiteral("#C8B48C"), QStringLiteral(" пробелы "), QStringLiteral("ИГЭ-01")};
    for (const QString& separator : {QStringLiteral(";"), QStringLiteral(","), QStringLiteral("\t"), QStringLiteral(" ")}) {
        SCOPED_TRACE("separator «" + separator.toStdString() + "»");
        // Each field alone, and all of them as the lines of one file.
        QString file;
        for (const QString& f : fields) {
            const QString line = csvtext::line({f, QStringLiteral("x")}, separator);
            file += line + QStringLiteral("\r\n");
            const QVector<csvtext::Record> one = csvtext::records(line, separator);
            ASSERT_EQ(one.size(), 1) << line.toStdString();
            EXPECT_EQ(one[0].fields, (QStringList{f.isNull() ? QStringLiteral("") : f, QStringLiteral("x")}))
                << line.toStdString();
        }
        file += csvtext::line(fields, separator) + QStringLiteral("\n");
        const QVector<csvtext::Record> all = csvtext::records(file, separator);
        ASSERT_EQ(all.size(), fields.size() + 1);
        for (int i = 0; i < fields.size(); ++i)
            EXPECT_EQ(all[i].fields.value(0), fields[i].isNull() ? QStringLiteral("") : fields[i]);
        QStringList back = all.last().fields;
        QStringList expected = fields;
        expected.replace(2, QStringLiteral(""));
        EXPECT_EQ(back, expected);
        // A record starts on the line after the line breaks written inside the one before.
        EXPECT_EQ(all[4].line, 6);
        EXPECT_EQ(all[5].line, 9);
    }
    // A line of a single row is read by split as by records.
    EXPECT_EQ(csvtext::split(QStringLiteral("\"a;b\";\"c\"\"\";d"), QStringLiteral(";")),
              (QStringList{QStringLiteral("a;b"), QStringLiteral("c\""), QStringLiteral("d")}));
    // Quotes that make no quoted field stay as they are.
    EXPECT_EQ(csvtext::split(QStringLiteral("\"a\"b;\"c"), QStringLiteral(";")),
              (QStringList{QStringLiteral("\"a\"b"), QStringLiteral("\"c")}));
}

// The TSG heat exchange file: the pairs written are the pairs read.
TEST(CsvTextBack, TheHeatExchangeFileReadsItsPairsBack)
{
    const QVector<QPair<double, double>> pairs{{0, 1.25},          {2.5, 0.1},          {10, 100000.5},
                                               {1.0 / 3, 2.0 / 3}, {0.1 + 0.2, 1e-7},   {12.345678901234567, -0.5}};
    const QByteArray bytes = tsgcsv::exportBytes(pairs);
    const QMap<double, double> read = tsgcsv::parse(bytes);
    ASSERT_EQ(read.size(), pairs.size());
    for (const auto& p : pairs)
        EXPECT_EQ(read.value(p.first), p.second) << bytes.toStdString();
    // The shortest text of each value that reads back, with two places at least: no digits beyond.
    EXPECT_TRUE(bytes.contains("\n0.00;1.25\n")) << bytes.toStdString();
    EXPECT_TRUE(bytes.contains("\n0.3333333333333333;0.6666666666666666\n")) << bytes.toStdString();
    EXPECT_TRUE(bytes.contains("\n0.30000000000000004;0.0000001\n")) << bytes.toStdString();
}
