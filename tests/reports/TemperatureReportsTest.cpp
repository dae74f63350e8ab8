#include "ReportsFixture.h"

#include "PackageCheck.h"
#include "docx/DocxXml.h"
#include "reports/TempDiffExportTemplateClass.h"
#include "reports/TemperatureReportTables.h"
#include "reports/TemperaturesExportTemplateClass.h"
#include "support/HostTranscript.h"

#include <cmath>

using namespace TemperatureReportTables;

namespace {

LevelMap scale()
{
    LevelMap map;
    map.setEntries({LevelEntry{-5, 0, LevelMap::rgb(0, 0, 255)}, LevelEntry{0, 5, LevelMap::rgb(255, 0, 0)}});
    return map;
}

QString fillOf(const QDomElement& table, int row, int cell)
{
    const QDomElement tr = DocxXml::descendants(table, "w:tr").value(row);
    return DocxXml::firstDescendant(DocxXml::descendants(tr, "w:tc").value(cell), "w:shd").attribute("w:fill");
}

// Wells: position 1 ТС.10 (41) and ТС.2 (42), position 2 ТС.1 (43) and ТС.5 (44).
// Cycle 2: ТС.2 0.5:-1 3:-2 5:-3.2; ТС.10 0.5:0.04 1:-0.04; ТС.5 3:-1 4:-1.
// Cycle 3: ТС.2 0.5:-1.03 3:-1.94 5:-3.2; ТС.5 3:-1 4:-1.
class TemperatureReportsTest : public ReportsDbTest
{
protected:
    void SetUp() override
    {
        ReportsDbTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        db().exec("insert into devices (device_id, name, serial, description) overriding system value values "
                  " (1, 'Логгер', '1234', '');"
                  // Position 2 has a norm but no interval of its own: its mean is not the judged one.
                  "insert into positions_attributes (position_id, temperature_h, temperature_deep_min, temperature_deep_max)"
                  " values (1, 2.5, 3, 4), (2, -1, null, null);"
                  "insert into ts_elements (element_id, type_id, element_name, state_id, position_id) "
                  " overriding system value values (41, 'ts', 'ТС.10', 'exist', 1), (42, 'ts', 'ТС.2', 'exist', 1), "
                  " (43, 'ts', 'ТС.1', 'exist', 2), (44, 'ts', 'ТС.5', 'exist', 2);"
                  "insert into ts_meas (element_id, cycle_id, device_id, date, t_vozd, meas) values "
                  " (42, 2, 1, '2024-06-10', -12.5, '0.5:-1|3:-2|5:-3.2'), "
                  " (41, 2, 1, '2024-06-11', 3, '0.5:0.04|1:-0.04'), "
                  " (44, 2, 1, '2024-06-12', 1, '3:-1|4:-1'), "
                  " (42, 3, 1, '2024-09-10', 5, '0.5:-1.03|3:-1.94|5:-3.2'), "
                  " (44, 3, 1, '2024-09-12', 1, '3:-1|4:-1');");
    }

    // The temperatures report of cycle 2 over the project, written to t.docx.
    bool writeTemperatures()
    {
        TemperaturesExportTemplateClass report;
        EXPECT_TRUE(report.selectTemplate(0));
        report.cycleTexts = ctx().Cycles;
        report.cycleId = 2;
        report.colorScale = scale();
        report.partTable = "projects";
        report.partId = 1;
        report.exportTo(out("t.docx"));
        return report.lastExportWritten();
    }

    // The differences report between cycles 2 and 3 over the project, written to d.docx.
    bool writeDifferences()
    {
        TempDiffExportTemplateClass report;
        EXPECT_TRUE(report.selectTemplate(0));
        report.cycleTexts = ctx().Cycles;
        report.baseCycleId = 2;
        report.currentCycleId = 3;
        report.colorScale = scale();
        report.partTable = "projects";
        report.partId = 1;
        report.exportTo(out("d.docx"));
        return report.lastExportWritten();
    }
};

} // namespace

TEST(TemperatureTableTexts, SignedValuesAndProgressSteps)
{
    // What reads as zero carries no sign; a value prints at the places of
    // its readings, rounded once half away from zero.
    const struct
    {
        double value;
        int decimals;
        const char* text;
    } cases[] = {{0.04, 1, "0.0"},   {0.0, 1, "0.0"},     {-0.04, 1, "0.0"},     {0.05, 1, "+0.1"},
                 {2.5, 1, "+2.5"},   {-0.3, 1, "-0.3"},   {-0.05, 1, "-0.1"},    {0.04, 2, "+0.04"},
                 {-0.05, 2, "-0.05"}, {0.05, 2, "+0.05"}, {-0.3, 2, "-0.30"},    {1.95, 2, "+1.95"},
                 {-0.1 - -2.05, 2, "+1.95"}, {22.05, 2, "+22.05"}, {0.0005, 3, "+0.001"}, {-0.0005, 3, "-0.001"}};
    for (const auto& c : cases)
        EXPECT_EQ(signedValueText(c.value, c.decimals), c.text) << c.value << " at " << c.decimals;
    EXPECT_EQ(progressStep(25), 10);
    EXPECT_EQ(progressStep(100), 10);
    EXPECT_EQ(progressStep(110), 11);
    EXPECT_EQ(progressStep(250), 25);
}

TEST(TemperatureTableTexts, WeightedMeanBetweenThreeAndFourMetres)
{
    const struct
    {
        DepthProfile series;
        bool has;
        double mean;
    } cases[] = {
        {{{0.5, -1.0}, {3.0, -2.0}, {5.0, -3.0}}, true, -2.25},
        {{{3.0, -2.0}, {3.5, -2.2}, {4.0, -2.4}, {6.0, -5.0}}, true, -2.2},
        {{{0.5, -1.0}, {1.0, -1.5}, {3.0, -2.0}}, false, 0},   // deepest reading at 3 m
        // A well that does not cover 3-4 m has no mean of it ("--"), never its part's.
        {{{0.5, -1.0}, {1.0, -2.0}, {2.0, -4.0}}, false, 0},
        {{{0.5, -1.38}, {1.0, -1.38}}, false, 0},
        {{{0.5, -1.0}, {3.5, -2.0}}, false, 0},
        {{{3.2, -1.0}, {6.0, -2.0}}, false, 0},
        {{{3.0, -1.0}, {4.0, -2.0}}, true, -1.5},  // exactly the interval
        {{{1.0, -1.0}}, false, 0},                              // a single depth
        {{}, false, 0},
        // Both ends inside one reading step: the mean of the two ends.
        {{{0.0, -1.0}, {5.0, -3.0}}, true, -2.4},
    };
    for (const auto& c : cases) {
        double mean = 99;
        EXPECT_EQ(weightedMeanDepthRange(c.series, 3.0, 4.0, mean), c.has) << c.series.size();
        if (c.has) {
            EXPECT_NEAR(mean, c.mean, 1e-9) << c.series.size();
        }
    }
}

TEST_F(TemperatureReportsTest, TemperaturesByWellAndByPosition)
{
    HostTranscript transcript;
    ASSERT_TRUE(writeTemperatures());
    EXPECT_EQ(packageProblems(out("t.docx")), QStringList());

    const QStringList plain = tableRows(out("t.docx"), "Температура грунтов по скважинам");
    ASSERT_EQ(plain.size(), 6) << plain.join("\n").toStdString();
    EXPECT_TRUE(plain.at(1).endsWith("0.5|1.0|3.0|4.0|5.0|")) << plain.at(1).toStdString();
    EXPECT_EQ(plain.mid(2), QStringList({"1|Позиция 1|ТС.2|10.06.2024|-12.5|-1.0|-|-2.0|-|-3.2|-2.3",
                                         "2|Позиция 1|ТС.10|11.06.2024|3.0|+0.04|-0.04|-|-|-|--",
                                         "3|Позиция 2|ТС.1|----|----|-|-|-|-|-|-",
                                         "4|Позиция 2|ТС.5|12.06.2024|1.0|-|-|-1.0|-1.0|-|-1.0"}));
    const QDomElement table = tableWith(out("t.docx"), "Температура грунтов по скважинам");
    EXPECT_EQ(DocxXml::descendants(table, "w:gridCol").size(), 11);
    EXPECT_EQ(fillOf(table, 2, 5), "0000FF");
    EXPECT_EQ(fillOf(table, 2, 6), "FFFFFF");  // missing
    EXPECT_EQ(fillOf(table, 3, 5), "FF0000");  // 0.0 (0.04)
    // The depth heading widened over the depth columns.
    EXPECT_EQ(DocxXml::firstDescendant(DocxXml::descendants(table, "w:tr").value(0), "w:gridSpan").attribute("w:val"),
              "5");

    const QStringList byPosition = tableRows(out("t.docx"), "Температура грунтов по позициям");
    EXPECT_EQ(byPosition.value(2), "1|2|3|4|5|6|7|8|9|10|11|12");
    EXPECT_EQ(byPosition.mid(3), QStringList({"Позиция 1", "1|ТС.2|1234|10.06.2024|-12.5|-1.0|-|-2.0|-|-3.2|2.5|-2.3",
                                              "2|ТС.10|1234|11.06.2024|3.0|+0.04|-0.04|-|-|-|2.5|--",
                                              "Позиция 2", "3|ТС.1|----|----|----|-|-|-|-|-|-|-",
                                              "4|ТС.5|1234|12.06.2024|1.0|-|-|-1.0|-1.0|-|--|-1.0"}));
    const QString document = fixture::texts(fixture::readXml(out("t.docx"), "word/document.xml").documentElement()).join("");
    EXPECT_TRUE(document.contains(QStringLiteral("Цикл 2 (01.06.24 - 30.06.24)")));

    EXPECT_TRUE(transcript.text().startsWith(QStringLiteral("\nГенерация карты градиентов завершена"
                                                            "\nОбработка элементов  завершена"
                                                            "\nНачата обработка измерений"
                                                            "\n Обработка измерений: элемент 0 из 4")));
}


// A mean exactly on a half is computed on the readings' decimals and rounded
// once, half away from zero: -1.715 prints -1.72, beside the norm as entered.
// The heading says 3-4 m: for a position whose interval is another, the mean
// printed is not the judged one, and no norm stands beside it.
TEST_F(TemperatureReportsTest, TheMeanIsTheJudgedOneAndTheNormPrintsAsEntered)
{
    db().exec("update positions_attributes set temperature_h = -1.72, temperature_bf = -0.455 where position_id = 1;"
              "update ts_meas set meas = '3:-1.38|3.5:-1.84|4:-1.8' where element_id = 41 and cycle_id = 2;");
    ASSERT_TRUE(writeTemperatures());
    QStringList byPosition = tableRows(out("t.docx"), "Температура грунтов по позициям");
    ASSERT_GE(byPosition.size(), 6) << byPosition.join("\n").toStdString();
    // ТС.10: (-1.38 - 1.84) / 4 + (-1.84 - 1.8) / 4 = -1.715.
    EXPECT_TRUE(byPosition.at(5).endsWith(QStringLiteral("|-1.72|-1.72"))) << byPosition.at(5).toStdString();
    EXPECT_TRUE(byPosition.at(4).endsWith(QStringLiteral("|-1.72|-2.3"))) << byPosition.at(4).toStdString();
    const QStringList plain = tableRows(out("t.docx"), "Температура грунтов по скважинам");
    EXPECT_TRUE(plain.at(3).endsWith(QStringLiteral("|-1.72"))) << plain.at(3).toStdString();

    db().exec("update positions_attributes set temperature_deep_max = 6 where position_id = 1");
    ASSERT_TRUE(writeTemperatures());
    byPosition = tableRows(out("t.docx"), "Температура грунтов по позициям");
    EXPECT_TRUE(byPosition.at(5).endsWith(QStringLiteral("|--|-1.72"))) << byPosition.at(5).toStdString();
}

TEST_F(TemperatureReportsTest, DifferencesBetweenTheBaseAndTheCurrentCycle)
{
    HostTranscript transcript;
    ASSERT_TRUE(writeDifferences());
    const QStringList plain = tableRows(out("d.docx"), "Изменение температуры грунтов по скважинам");
    ASSERT_EQ(plain.size(), 6) << plain.join("\n").toStdString();
    EXPECT_TRUE(plain.at(1).endsWith("0.5|1.0|3.0|4.0|5.0|")) << plain.at(1).toStdString();
    // ТС.2: -0.03 and +0.06 at 0.5 and 3 m, 0.00 at 5 m, as measured to
    // 0.01 °C; 1 and 4 m interpolated and rounded once to 0.01 °C.
    EXPECT_EQ(plain.mid(2), QStringList({"1|Позиция 1|ТС.2|-0.03|-0.01|+0.06|+0.03|0.00|+0.05",
                                         "2|Позиция 1|ТС.10|-|-|-|-|-|-",
                                         "3|Позиция 2|ТС.1|-|-|-|-|-|-",
                                         "4|Позиция 2|ТС.5|-|-|0.0|0.0|-|0.0"}));
    const QDomElement table = tableWith(out("d.docx"), "Изменение температуры грунтов по скважинам");
    EXPECT_EQ(fillOf(table, 2, 3), "0000FF");  // -0.03, in the colour of what it reads
    EXPECT_EQ(fillOf(table, 3, 3), "FFFFFF");

    const QStringList byPosition = tableRows(out("d.docx"), "Изменение температуры грунтов по позициям");
    EXPECT_EQ(byPosition.value(2), "1|2|3|4|5|6|7|8");
    EXPECT_EQ(byPosition.mid(3), QStringList({"Позиция 1", "1|ТС.2|-0.03|-0.01|+0.06|+0.03|0.00|+0.05", "2|ТС.10|-|-|-|-|-|-",
                                              "Позиция 2", "3|ТС.1|-|-|-|-|-|-", "4|ТС.5|-|-|0.0|0.0|-|0.0"}));
    const QString document = fixture::texts(fixture::readXml(out("d.docx"), "word/document.xml").documentElement()).join("");
    EXPECT_TRUE(document.contains(QStringLiteral("Цикл 2 (01.06.24 - 30.06.24)")));
    EXPECT_TRUE(document.contains(QStringLiteral("Цикл 3 (01.09.24 - 30.09.24)")));
    EXPECT_TRUE(transcript.text().contains(QStringLiteral("\nНачата обработка текущего исходного цикла")));
}

// A well read only at 0.5-1 m and one read down to 3.5 m have no mean of
// 3-4 m in either report: "--", never the mean of the part they reach.
TEST_F(TemperatureReportsTest, AWellThatDoesNotCoverThreeToFourMetresHasNoMean)
{
    db().exec("update ts_meas set meas = '0.5:-1.38|1:-1.38' where element_id = 41 and cycle_id = 2;"
              "update ts_meas set meas = '0.5:-1|1:-1.5|2:-1.8|3.5:-2' where element_id = 42 and cycle_id = 2;");
    ASSERT_TRUE(writeTemperatures());
    const QStringList plain = tableRows(out("t.docx"), "Температура грунтов по скважинам");
    const QStringList byPosition = tableRows(out("t.docx"), "Температура грунтов по позициям");
    ASSERT_EQ(plain.size(), 6) << plain.join("\n").toStdString();
    ASSERT_GE(byPosition.size(), 6) << byPosition.join("\n").toStdString();
    for (const QString& row : {plain.at(2), plain.at(3), byPosition.at(4), byPosition.at(5)})
        EXPECT_TRUE(row.endsWith(QStringLiteral("|--"))) << row.toStdString();

    // The change of the mean: ТС.2 covers 3-4 m in cycle 2 no more.
    ASSERT_TRUE(writeDifferences());
    const QStringList differences = tableRows(out("d.docx"), "Изменение температуры грунтов по скважинам");
    ASSERT_EQ(differences.size(), 6) << differences.join("\n").toStdString();
    EXPECT_TRUE(differences.at(2).startsWith(QStringLiteral("1|Позиция 1|ТС.2|"))) << differences.at(2).toStdString();
    EXPECT_TRUE(differences.at(2).endsWith(QStringLiteral("|--"))) << differences.at(2).toStdString();
}

// A reading without an air temperature prints "-" in both tables, as a
// missing settlement does, not 0.0; of two readings of a well in one cycle
// the later counts.
TEST_F(TemperatureReportsTest, MissingAirTemperatureIsADashAndTheLaterReadingCounts)
{
    db().exec("update ts_meas set t_vozd = null where element_id = 44 and cycle_id = 2;"
              "insert into ts_meas (element_id, cycle_id, device_id, date, t_vozd, meas) values "
              " (42, 2, 1, '2024-06-20', -7.5, '0.5:-1.5|3:-2|5:-3.2');");
    ASSERT_TRUE(writeTemperatures());
    const QStringList plain = tableRows(out("t.docx"), "Температура грунтов по скважинам");
    EXPECT_EQ(plain.value(2), "1|Позиция 1|ТС.2|20.06.2024|-7.5|-1.5|-|-2.0|-|-3.2|-2.3");
    EXPECT_EQ(plain.value(5), "4|Позиция 2|ТС.5|12.06.2024|-|-|-|-1.0|-1.0|-|-1.0");
    const QStringList byPosition = tableRows(out("t.docx"), "Температура грунтов по позициям");
    EXPECT_EQ(byPosition.value(8), "4|ТС.5|1234|12.06.2024|-|-|-|-1.0|-1.0|-|--|-1.0");
}

// The air temperature prints as measured, every place it holds: -12.55 is
// neither -12.5 nor -12.6, and 0.05 is no 0.0 or 0.1.
TEST_F(TemperatureReportsTest, AirTemperaturePrintsAsMeasured)
{
    db().exec("update ts_meas set t_vozd = -12.55 where element_id = 42 and cycle_id = 2;"
              "update ts_meas set t_vozd = 0.05 where element_id = 44 and cycle_id = 2;");
    ASSERT_TRUE(writeTemperatures());
    const QStringList plain = tableRows(out("t.docx"), "Температура грунтов по скважинам");
    EXPECT_EQ(plain.value(2), "1|Позиция 1|ТС.2|10.06.2024|-12.55|-1.0|-|-2.0|-|-3.2|-2.3");
    EXPECT_EQ(plain.value(5), "4|Позиция 2|ТС.5|12.06.2024|0.05|-|-|-1.0|-1.0|-|-1.0");
}
