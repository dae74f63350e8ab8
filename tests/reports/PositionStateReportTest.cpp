#include "ReportsFixture.h"

#include "PackageCheck.h"
#include "analytics/AnalyticsState.h"
#include "analytics/DMAnalytics.h"
#include "docx/DocxXml.h"
#include "reports/ReportBatchFiles.h"
#include "reports/PositionStateExportTemplate.h"
#include "support/HostTranscript.h"

#include <QFile>

TEST(PositionStateTexts, CleanedNamesAndCategoryCells)
{
    EXPECT_EQ(ReportBatchFiles::cleanedName("a/b:c"), "abc");
    EXPECT_EQ(ReportBatchFiles::cleanedName("<>\\/\"':?*|,=x"), "x");
    EXPECT_EQ(ReportBatchFiles::cleanedName("Позиция 1"), "Позиция 1");
    ReportBatchFiles files("/out");
    EXPECT_EQ(files.pathFor("a/b:c", 7), "/out/abc.docx");
    EXPECT_EQ(files.pathFor("abc", 8), "/out/abc_2.docx");  // taken in this batch
    EXPECT_EQ(files.pathFor("a:bc", 9), "/out/abc_3.docx");
    EXPECT_EQ(files.pathFor("/:/", 10), "/out/10.docx");
    EXPECT_EQ(files.pathFor("../..", 11), "/out/11.docx");
    files.add("/out/abc.docx");
    files.add("/out/abc.docx");
    EXPECT_EQ(files.paths(), QStringList({"/out/abc.docx"}));

    EXPECT_EQ(formatCategoryCell(3, {"n1", "n2", "n3"}), "3 (n1 n2 n3) ");
    EXPECT_EQ(formatCategoryCell(0, {}), "0");
    // Natural order; a long list is cut with the count of the rest.
    EXPECT_EQ(formatCategoryCell(3, {"ДМ.1000", "ДМ.101", "ДМ.100"}), "3 (ДМ.100 ДМ.101 ДМ.1000) ");
    QStringList many;
    for (int i = 2000; i >= 1; --i)
        many << QStringLiteral("ДМ.%1").arg(i);
    const QString cut = formatCategoryCell(many.size(), many);
    EXPECT_TRUE(cut.startsWith("2000 (ДМ.1 ДМ.2 ДМ.3 ")) << cut.toStdString();
    EXPECT_TRUE(cut.endsWith(QStringLiteral("ДМ.20 … и ещё 1980) "))) << cut.toStdString();
}

// The norm table prints the bounds the verdicts are judged by: a value on a
// printed bound takes the lower band's verdict, one just past it the next.
TEST(PositionStateNorms, PrintedRelativeBoundsAreTheVerdictsEdges)
{
    for (const double limit : {0.002, 0.0015, 0.004}) {
        DMProfileAnalytics profile;
        profile.limit = limit;
        const QStringList printed = {QString::number(0.25 * limit, 'f', 6), QString::number(limit, 'f', 6)};
        const double quarter = printed.at(0).toDouble();
        const double whole = printed.at(1).toDouble();
        const struct {
            double value;
            int state;
        } cases[] = {{0, Normal},          {quarter, Normal},          {quarter + 1e-9, Limited},
                     {0.8 * whole, Limited}, {0.8 * whole + 1e-9, LimitedII}, {whole, LimitedII},
                     {whole + 1e-9, Fail}};
        for (const auto& c : cases)
            EXPECT_EQ(profile.classifyRatio(c.value), c.state) << limit << " " << c.value;
    }
}

class PositionStateReportTest : public ReportsDbTest
{
protected:
    void SetUp() override
    {
        ReportsDbTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        db().exec("insert into norm_sp22_13330 (norm_id, description) values (1, 'Здания на сваях');"
                  "insert into positions_attributes (position_id, temperature_deep_min, temperature_deep_max, "
                  " temperature_h, averagediff, relativediff, norm_id) values (1, 10, 11, 2.5, 10, 0.002, 1);"
                  "update positions set position = 'a/b:c' where position_id = 2;");
    }

    void setUpBatch(PositionStateExportTemplate& report, const QList<int>& positions, bool merge)
    {
        ASSERT_TRUE(report.selectTemplate(0));
        report.cycleTexts = ctx().Cycles;
        report.cycleIds = {1, 2};
        report.positionIds = positions;
        report.exportFolder = outFolder();
        report.overwriteFiles = false;
        report.mergeFiles = merge;
        report.mergedFilePath = merge ? outFolder() + "/Ведомости_технического_состояния_позиций.docx" : QString();
    }
};

TEST_F(PositionStateReportTest, OneDocumentPerPositionWithNormsAndStatesMergedForTwo)
{
    PositionStateExportTemplate report;
    EXPECT_EQ(report.normDescriptions.value(1), "Здания на сваях");
    EXPECT_EQ(report.normDescriptions.value(-1), "--");
    setUpBatch(report, {1, 2, 99}, true);
    HostTranscript transcript;
    report.exportBatch();
    const QString first = out("Позиция 1.docx");
    const QString second = out("abc.docx");
    ASSERT_TRUE(QFile::exists(first));
    ASSERT_TRUE(QFile::exists(second));
    EXPECT_TRUE(report.lastExportWritten());
    EXPECT_TRUE(QFile::exists(report.mergedFilePath));
    EXPECT_EQ(transcript.text(), QStringLiteral("\nСоздан объединенный файл: '%1'").arg(report.mergedFilePath));
    EXPECT_EQ(packageProblems(first), QStringList());

    const QStringList norms = tableRows(first, "Показатель");
    EXPECT_EQ(norms.value(1), "Интервал глубин|Интервал от 10.00 м до 11.00 м");
    // Without Tbf no well is judged, so no temperature bound is printed.
    EXPECT_EQ(norms.value(2), "Температура грунта|--|--|--");
    EXPECT_EQ(norms.value(3), "Средняя осадка|не более 10.00 см|более 10.00 см, не более 11.00 см|более 11.00 см");
    EXPECT_EQ(norms.value(4),
              "Относительная разность осадок|не более 0.000500|более 0.000500, не более 0.002000|более 0.002000");
    // One row per cycle right under the header, no empty row between.
    const QStringList thermal = tableRows(first, "Скважины по категориям");
    ASSERT_EQ(thermal.size(), 4);
    EXPECT_TRUE(thermal.at(2).startsWith("Цикл 1|")) << thermal.at(2).toStdString();
    EXPECT_TRUE(thermal.at(3).startsWith("Цикл 2|"));
    const QStringList deformation = tableRows(first, "Марки по категориям");
    ASSERT_EQ(deformation.size(), 4);
    EXPECT_TRUE(deformation.at(2).startsWith("Цикл 1|"));

    const QString text = fixture::texts(fixture::readXml(first, "word/document.xml").documentElement()).join("");
    EXPECT_TRUE(text.contains("Здания на сваях"));
    // Without attributes: "--" for the norms and the overall state.
    const QStringList noNorms = tableRows(second, "Показатель");
    EXPECT_EQ(noNorms.value(2), "Температура грунта|--|--|--");
    EXPECT_TRUE(tableRows(second, "Марки по категориям").value(3).endsWith("|--"));
    const QString secondText = fixture::texts(fixture::readXml(second, "word/document.xml").documentElement()).join("");
    EXPECT_TRUE(secondText.contains("a/b:c"));
}

TEST_F(PositionStateReportTest, ExistingDocumentsAreKeptWithoutOverwriteAndOneDocumentIsNotMerged)
{
    QFile existing(out("Позиция 1.docx"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("mine");
    existing.close();
    PositionStateExportTemplate report;
    setUpBatch(report, {1}, true);
    HostTranscript transcript;
    report.exportBatch();
    EXPECT_EQ(transcript.text(), QStringLiteral("Файл '%1' уже существует").arg(out("Позиция 1.docx")));
    QFile kept(out("Позиция 1.docx"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("mine"));
    EXPECT_FALSE(QFile::exists(report.mergedFilePath));
    EXPECT_FALSE(report.lastExportWritten());

    transcript.clear();
    report.overwriteFiles = true;
    report.exportBatch();
    EXPECT_EQ(transcript.text(), QStringLiteral("Создан файл '%1'").arg(out("Позиция 1.docx")));
    EXPECT_EQ(packageProblems(out("Позиция 1.docx")), QStringList());
}

TEST_F(PositionStateReportTest, DocumentsThatCannotBeWrittenAreReportedAsNotMade)
{
    PositionStateExportTemplate report;
    setUpBatch(report, {1}, false);
    report.exportFolder = out("missing/folder");
    const QString path = report.exportFolder + "/Позиция 1.docx";
    for (const bool overwrite : {true, false}) {
        report.overwriteFiles = overwrite;
        HostTranscript transcript;
        report.exportBatch();
        EXPECT_EQ(transcript.text(), QStringLiteral("Документ '%1' не создан\nNo such file or directory").arg(path))
            << overwrite;
        EXPECT_FALSE(QFile::exists(path));
    }
}

// Each document of the batch is headed with its own position and part, not
// with the current position; the mean temperature column names the norm
// interval over which it is taken.
TEST_F(PositionStateReportTest, EachDocumentIsHeadedWithItsOwnPositionAndNamesItsMeanInterval)
{
    db().exec("insert into subobjects (subobject_id, object_id, subobject, appearence) overriding system value "
              " values (2, 1, 'Эстакада', 2);"
              "update positions set subobject_id = 2 where position_id = 2;");
    PositionStateExportTemplate report;
    setUpBatch(report, {2, 1}, false);
    report.exportBatch();
    const auto lines = [](const QString& docx) {
        QStringList found;
        const QDomDocument doc = fixture::readXml(docx, "word/document.xml");
        for (const QDomElement& p : DocxXml::descendants(doc.documentElement(), "w:p")) {
            const QString text = fixture::texts(p).join("");
            if (text.startsWith(QStringLiteral("Подобъект:")) || text.startsWith(QStringLiteral("Позиция:")))
                found << text;
        }
        return found;
    };
    // The position is named once, in the header.
    EXPECT_EQ(lines(out("abc.docx")), QStringList({QStringLiteral("Подобъект: Эстакада"), QStringLiteral("Позиция: a/b:c")}));
    EXPECT_EQ(lines(out("Позиция 1.docx")),
              QStringList({QStringLiteral("Подобъект: Подобъект"), QStringLiteral("Позиция: Позиция 1")}));
    EXPECT_TRUE(tableRows(out("Позиция 1.docx"), "Скважины по категориям").value(0).contains(
        QStringLiteral("|Средняя температура 10-11 м|")));
    // Without attributes there is no interval and no mean.
    EXPECT_TRUE(tableRows(out("abc.docx"), "Скважины по категориям").value(0).contains(QStringLiteral("|Средняя температура|")));
}
