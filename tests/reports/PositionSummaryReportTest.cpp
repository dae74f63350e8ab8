#include "ReportsFixture.h"

#include "PackageCheck.h"
#include "docx/DocxXml.h"
#include "reports/PositionAnalyticExportTemplateClass.h"

// The overall state is the worst of the states that exist: a side without
// a norm or without wells ("--") hides no failure of another.
TEST(PositionSummaryCodes, OverallStateIsTheWorstOfTheThree)
{
    const struct
    {
        int t, d, p;
        const char* code;
    } cases[] = {{1, 2, 0, "ОР II"}, {0, 4, 0, "Р"}, {4, 4, 4, "НИ"}, {0, 5, 0, "Р"},  {3, 1, 5, "Н"},
                 {0, 0, 3, "Н"},     {1, 4, 0, "ОР I"}, {5, 0, 3, "Н"}, {5, 4, 5, "НИ"}, {5, 5, 5, "--"}};
    for (const auto& c : cases) {
        const SummaryReportStates states{c.t, c.d, c.p};
        EXPECT_EQ(PositionAnalyticExportTemplateClass::stateCode(states.overall()), QString::fromUtf8(c.code))
            << c.t << c.d << c.p;
    }
    // Latin I and Latin H, Cyrillic elsewhere.
    EXPECT_EQ(PositionAnalyticExportTemplateClass::stateCode(1), QString::fromUtf8("\xD0\x9E\xD0\xA0 I"));
    EXPECT_EQ(PositionAnalyticExportTemplateClass::stateCode(3), QStringLiteral("Н"));
    EXPECT_EQ(PositionAnalyticExportTemplateClass::stateCode(4), QString::fromUtf8("\xD0\x9D\xD0\x98"));
}

namespace {

// The summary of cycles 1 to 2, written to the path.
bool writeSummary(const QString& path)
{
    PositionAnalyticExportTemplateClass report;
    EXPECT_TRUE(report.selectTemplate(0));
    report.cycleTexts = projectContext().Cycles;
    report.cycleIds = {1, 2};
    report.exportTo(path);
    return report.lastExportWritten();
}

} // namespace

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
    ASSERT_TRUE(writeSummary(out("summary.docx")));
    EXPECT_EQ(packageProblems(out("summary.docx")), QStringList());
    const QStringList rows = tableRows(out("summary.docx"), "Нормы заданы");
    ASSERT_EQ(rows.size(), 7) << rows.join("\n").toStdString();
    EXPECT_EQ(rows.at(2), "Объект");
    // Position 1: no wells and no settlement limit ("--"), a relative limit
    // without profiles ("НИ"): overall the state that exists.
    EXPECT_EQ(rows.at(3), "1|Подобъект|Позиция 1|Да|--|--|НИ|НИ");
    EXPECT_EQ(rows.at(4), "2|Подобъект|Позиция 2|Нет|--|--|--|--");
    EXPECT_EQ(rows.at(5), "Объект Б");
    EXPECT_EQ(rows.at(6), "3|Подобъект Б|Позиция Б|Нет|--|--|--|--");
    const QString document =
        fixture::texts(fixture::readXml(out("summary.docx"), "word/document.xml").documentElement()).join("");
    EXPECT_TRUE(document.contains(QStringLiteral("Цикл 1 (01.03.23 - 31.03.23)")));
    EXPECT_TRUE(document.contains(QStringLiteral("Цикл 2 (01.06.24 - 30.06.24)")));
}

// A position without wells keeps the failure of its profiles overall; the
// header of a summary of every position names no one position, whichever is
// current.
TEST_F(ReportsDbTest, PositionSummaryOverallShowsTheFailureAndTheHeaderNamesNoPosition)
{
    // Marks 12 and 13 of position 1, 100 m apart: a relative settlement of
    // 0.003 against 0.002 fails; neither mark moved beyond 50 cm.
    db().exec("update dm_elements set x = 0, y = 0 where element_id = 12;"
              "update dm_elements set x = 100, y = 0 where element_id = 13;"
              "insert into dm_meas (element_id, cycle_id, meas) values (12, 1, 100.0), (13, 1, 100.0),"
              " (12, 2, 100.0), (13, 2, 99.7);"
              "insert into positions_attributes (position_id, averagediff, relativediff) values (1, 50, 0.002);"
              "insert into deformation_profiles (profile_id, position_id, profile_name) overriding system value"
              " values (70, 1, 'ДП-1');"
              "insert into deformation_profiles_points (profile_id, element_id, param, dist) values"
              " (70, 12, 0, 0), (70, 13, 1, 100);");
    ctx().PositionID = 2;
    ctx().PositionName = QStringLiteral("Позиция 2");
    ASSERT_TRUE(writeSummary(out("summary.docx")));
    const QStringList rows = tableRows(out("summary.docx"), "Нормы заданы");
    EXPECT_EQ(rows.value(3), "1|Подобъект|Позиция 1|Да|--|Р|Н|Н");

    QStringList header;
    const QDomDocument doc = fixture::readXml(out("summary.docx"), "word/document.xml");
    for (const QDomElement& p : DocxXml::descendants(doc.documentElement(), "w:p")) {
        const QString text = fixture::texts(p).join("");
        for (const char* caption : {"Объект:", "Подобъект:", "Позиция:"})
            if (text.startsWith(QString::fromUtf8(caption)))
                header << text;
    }
    EXPECT_EQ(header, QStringList({"Объект: все", "Подобъект: все", "Позиция: все"}));
}
