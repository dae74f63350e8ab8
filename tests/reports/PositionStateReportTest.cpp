#include "ReportsFixture.h"

#include "PackageCheck.h"
#include "analytics/AnalyticsState.h"
#include "analytics/DMAnalytics.h"
#include "analytics/NormBands.h"
#include "core/LockWaitBound.h"
#include "core/Sql.h"
#include "docx/DocxXml.h"
#include "reports/DeformationExportTemplateClass.h"
#include "reports/PositionAnalyticExportTemplateClass.h"
#include "reports/ReportBatchFiles.h"
#include "reports/PositionStateExportTemplate.h"
#include "support/HostTranscript.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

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
// printed bound takes the lower band's verdict, one unit (the sixth
// decimal) past it the next.
TEST(PositionStateNorms, PrintedRelativeBoundsAreTheVerdictsEdges)
{
    for (const double limit : {0.002, 0.0015, 0.004, 0.0020004}) {
        DMProfileAnalytics profile;
        profile.limit = limit;
        const QStringList texts = normbands::relativeSettlementTexts(limit);
        QStringList printed;  // a quarter, 0.8 twice and the whole limit
        const QRegularExpression number(QStringLiteral("\\d+\\.\\d+"));
        for (auto it = number.globalMatch(texts.value(1)); it.hasNext();)
            printed << it.next().captured();
        ASSERT_EQ(printed.size(), 4) << texts.value(1).toStdString();
        EXPECT_EQ(texts.value(0), QStringLiteral("не более ") + printed.at(0));
        EXPECT_EQ(texts.value(2), QStringLiteral("более ") + printed.at(3));
        QList<double> bounds;
        for (const QString& p : printed)
            bounds << p.toDouble();
        const double unit = 1e-6;
        const struct {
            double value;
            int state;
        } cases[] = {{0, Normal},
                     {bounds.at(0) - unit, Normal},
                     {bounds.at(0), Normal},
                     {bounds.at(0) + unit, Limited},
                     {bounds.at(1) - unit, Limited},
                     {bounds.at(1), Limited},
                     {bounds.at(1) + unit, LimitedII},
                     {bounds.at(3) - unit, LimitedII},
                     {bounds.at(3), LimitedII},
                     {bounds.at(3) + unit, Fail}};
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
    setUpBatch(report, {1, 2, 99}, true);
    HostTranscript transcript;
    report.exportBatch();
    // The norms are read with each document, under its watch.
    EXPECT_EQ(report.normDescriptions.value(1), "Здания на сваях");
    EXPECT_EQ(report.normDescriptions.value(-1), "--");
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
    EXPECT_EQ(norms.value(4), "Относительная разность осадок|не более 0.000500|ОР I: более 0.000500, не более "
                              "0.001600; ОР II: более 0.001600, не более 0.002000|более 0.002000");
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
    // Without attributes: "--" for the norms, and no verdict overall.
    const QStringList noNorms = tableRows(second, "Показатель");
    EXPECT_EQ(noNorms.value(2), "Температура грунта|--|--|--");
    EXPECT_TRUE(tableRows(second, "Марки по категориям").value(3).endsWith(QStringLiteral("|нормы не заданы")));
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

// A position whose norm table is all "--" gives no verdict: its measured
// marks are counted under no category but "НИ" for the unmeasured, and its
// states read "нормы не заданы".
// Without norms nothing is judged, yet no element vanishes: every mark and
// well, measured or not, is one without a verdict ("НИ"); the summary does not
// call an attributes row without a norm "Нормы заданы".
TEST_F(PositionStateReportTest, APositionWithoutNormsGetsNoVerdict)
{
    db().exec("insert into positions_attributes (position_id, temperature_deep_min, temperature_deep_max) "
              " values (2, 3, 4);"
              "insert into dm_meas (element_id, cycle_id, meas) values (14, 1, 100.0), (14, 2, 100.04);"
              "insert into ts_elements (element_id, type_id, element_name, state_id, position_id) "
              " overriding system value values (61, 'ts', 'ТС.Г1', 'exist', 2), (62, 'ts', 'ТС.Г2', 'exist', 2), "
              " (63, 'ts', 'ТС.Г3', 'exist', 2);"
              "insert into ts_meas (element_id, cycle_id, meas) values (61, 2, '3:-1|4:-1.2|5:-2');");
    PositionStateExportTemplate report;
    setUpBatch(report, {2}, false);
    report.exportBatch();
    const QString path = out("abc.docx");
    const QStringList norms = tableRows(path, "Показатель");
    for (int r = 2; r <= 4; ++r)
        EXPECT_TRUE(norms.value(r).endsWith("|--|--|--")) << norms.value(r).toStdString();
    QStringList row = tableRows(path, "Марки по категориям").value(3).split('|');
    ASSERT_EQ(row.size(), 10);
    EXPECT_TRUE(row.at(5).contains("40.00")) << row.at(5).toStdString();
    row.removeAt(5);
    EXPECT_EQ(row, QStringList({"Цикл 2", "1 (ДМ.3)", "--", "--", "--", "нормы не заданы", "--", "нормы не заданы",
                                "нормы не заданы"}));
    const QStringList wells = tableRows(path, "Скважины по категориям").value(3).split('|');
    ASSERT_EQ(wells.size(), 8);
    EXPECT_EQ(wells.mid(0, 6), QStringList({"Цикл 2", "3 (ТС.Г1 ТС.Г2 ТС.Г3)", "--", "--", "--", "--"}));
    EXPECT_EQ(wells.at(7), "нормы не заданы");

    PositionAnalyticExportTemplateClass summary;
    ASSERT_TRUE(summary.selectTemplate(0));
    summary.cycleTexts = ctx().Cycles;
    summary.cycleIds = {1, 2};
    summary.exportTo(out("summary.docx"));
    EXPECT_EQ(tableRows(out("summary.docx"), "Нормы заданы").value(4), "2|Подобъект|a/b:c|Нет|--|--|--|--");
}

// One rule with the deformation report: a mark moves from its reading in
// the base cycle (without one it has no displacement, "НИ"), and of two
// readings in one cycle the later counts.
TEST_F(PositionStateReportTest, TheStateReportTakesTheReadingsTheDeformationReportShows)
{
    db().exec("insert into dm_meas (element_id, cycle_id, meas) values (11, 2, 100.5), (12, 1, 100.0),"
              " (12, 2, 100.0), (12, 2, 100.2), (13, 1, 100.0), (13, 2, 100.01);");
    PositionStateExportTemplate report;
    setUpBatch(report, {1}, false);
    report.exportBatch();
    const QStringList row = tableRows(out("Позиция 1.docx"), "Марки по категориям").value(3).split('|');
    ASSERT_EQ(row.size(), 10);
    EXPECT_EQ(row.at(1), "1 (ДМ.10)");  // no reading in the base cycle
    EXPECT_EQ(row.at(2), "1 (ДМ.1)");
    EXPECT_EQ(row.at(4), "1 (ДМ.2)");  // the later reading: +200 mm against 10 cm
    EXPECT_TRUE(row.at(5).contains("10.00") && row.at(5).contains("200.00")) << row.at(5).toStdString();

    // The deformation report of the same marks: no total without the base
    // reading, the later reading of a cycle.
    DeformationExportTemplateClass deformations;
    ASSERT_TRUE(deformations.selectTemplate(0));
    deformations.cycleTexts = ctx().Cycles;
    deformations.cycleIds = {1, 2};
    deformations.partTable = "positions";
    deformations.partId = 1;
    deformations.exportTo(out("d.docx"));
    EXPECT_EQ(tableRows(out("d.docx"), "Деформационная марка").mid(4),
              QStringList({"Позиция 1", "1|ДМ.1|100.0000|100.0100|+10.0|+10.0", "2|ДМ.2|100.0000|100.2000|+200.0|+200.0",
                           "3|ДМ.10|-|100.5000|-|-"}));
}

// Another session keeps the positions' marks locked whole beyond the bound
// while the sheets are made: the batch stops at the first position, saying
// its sheet is not made and who keeps the table; nothing is written or merged.
TEST_F(PositionStateReportTest, SheetsOfAHeldTableAreNotMadeAndTheHolderIsNamed)
{
    ASSERT_TRUE(sql::exec(ctx().connection(), QStringLiteral("SET lock_timeout = 200")).commandOk());
    PositionStateExportTemplate report;
    setUpBatch(report, {1, 2}, true);
    db().exec(QStringLiteral("BEGIN; LOCK TABLE dm_elements IN ACCESS EXCLUSIVE MODE"));
    HostTranscript transcript;
    {
        const LockWaitBound command;
        report.exportBatch();
    }
    db().exec(QStringLiteral("ROLLBACK"));
    sql::exec(ctx().connection(), QStringLiteral("RESET lock_timeout"));
    EXPECT_TRUE(transcript.text().startsWith(QStringLiteral("Ведомость позиции id=1 не создана: ")))
        << transcript.text().toStdString();
    EXPECT_TRUE(transcript.text().contains(
        QStringLiteral("таблицу dm_elements держит пользователь %1").arg(TestDatabase::server().user)))
        << transcript.text().toStdString();
    EXPECT_FALSE(report.lastExportWritten());
    EXPECT_EQ(QDir(outFolder()).entryList(QDir::Files), QStringList());
}
