#include "ReportsFixture.h"

#include "PackageCheck.h"
#include "reports/PositionAnalyticExportTemplateClass.h"

TEST(PositionSummaryCodes, OverallStateIsTheWorstOfTheThree)
{
    const struct
    {
        int t, d, p;
        const char* code;
    } cases[] = {{1, 2, 0, "ОР II"}, {0, 4, 0, "Р"},   {4, 4, 4, "НИ"}, {0, 5, 0, "--"},
                 {3, 1, 5, "--"},    {0, 0, 3, "Н"},   {1, 4, 0, "ОР I"}};
    for (const auto& c : cases) {
        const PositionSummaryStates states{c.t, c.d, c.p};
        EXPECT_EQ(PositionAnalyticExportTemplateClass::stateCode(states.overall()), QString::fromUtf8(c.code))
            << c.t << c.d << c.p;
    }
    // Latin I and Latin H, Cyrillic elsewhere.
    EXPECT_EQ(PositionAnalyticExportTemplateClass::stateCode(1), QString::fromUtf8("\xD0\x9E\xD0\xA0 I"));
    EXPECT_EQ(PositionAnalyticExportTemplateClass::stateCode(3), QStringLiteral("Н"));
    EXPECT_EQ(PositionAnalyticExportTemplateClass::stateCode(4), QString::fromUtf8("\xD0\x9D\xD0\x98"));
}

TEST_F(ReportsDbTest, PositionSummaryListsEveryPositionUnderItsObject)
{
    db().exec("insert into projects (project_id, name) overriding system value values (2, 'Другой');"
              "insert into objects (object_id, project_id, object, appearence) overriding system value "
              " values (2, 2, 'Объект Б', 2);"
              "insert into subobjects (subobject_id, object_id, subobject, appearence) overriding system value "
              " values (2, 2, 'Подобъект Б', 1);"
              "insert into positions (position_id, subobject_id, position, appearence) overriding system value "
              " values (5, 2, 'Позиция Б', 1);"
              "insert into positions_attributes (position_id, relativediff) values (1, 0.002);");
    PositionAnalyticExportTemplateClass report;
    ASSERT_TRUE(report.selectTemplate(0));
    report.cycleTexts = ctx().Cycles;
    report.cycleIds = {1, 2};
    report.exportTo(out("summary.docx"));
    ASSERT_TRUE(report.lastExportWritten());
    EXPECT_EQ(packageProblems(out("summary.docx")), QStringList());
    const QStringList rows = tableRows(out("summary.docx"), "Нормы заданы");
    ASSERT_EQ(rows.size(), 7) << rows.join("\n").toStdString();
    EXPECT_EQ(rows.at(2), "Объект");
    // No wells in position 1: no thermal state in the cycle, so none overall.
    EXPECT_TRUE(rows.at(3).startsWith("1|Подобъект|Позиция 1|Да|--|")) << rows.at(3).toStdString();
    EXPECT_TRUE(rows.at(3).endsWith("|--"));
    EXPECT_EQ(rows.at(4), "2|Подобъект|Позиция 2|Нет|--|--|--|--");
    EXPECT_EQ(rows.at(5), "Объект Б");
    EXPECT_EQ(rows.at(6), "3|Подобъект Б|Позиция Б|Нет|--|--|--|--");
    const QString document =
        fixture::texts(fixture::readXml(out("summary.docx"), "word/document.xml").documentElement()).join("");
    EXPECT_TRUE(document.contains(QStringLiteral("Цикл 1 (01.03.23 - 31.03.23)")));
    EXPECT_TRUE(document.contains(QStringLiteral("Цикл 2 (01.06.24 - 30.06.24)")));
}
