// What a site engineer reads off the report pages: a sensor's depth, a
// measured depth or height is printed as it was measured, and a cell's colour
// is that of the number printed in it.

#include "ReportsFixture.h"

#include "docx/DocxXml.h"
#include "reports/InspectionsExportTemplateClass.h"
#include "reports/TSPassportExportTemplate.h"
#include "reports/TempDiffExportTemplateClass.h"
#include "reports/TemperatureReportTables.h"
#include "reports/TemperaturesExportTemplateClass.h"

#include <QFile>

namespace {

// Below 0 blue, from 0 red.
LevelMap belowAndAboveZero()
{
    LevelMap map;
    map.setEntries({LevelEntry{-5, 0, LevelMap::rgb(0, 0, 255)}, LevelEntry{0, 5, LevelMap::rgb(255, 0, 0)}});
    return map;
}

// The fill of each cell of the table's row holding the text, by the cell's text.
QMultiMap<QString, QString> fillsOfRow(const QDomElement& table, const QString& text)
{
    QMultiMap<QString, QString> fills;
    for (const QDomElement& row : DocxXml::descendants(table, "w:tr")) {
        const QList<QDomElement> cells = DocxXml::descendants(row, "w:tc");
        if (fixture::texts(row).contains(text))
            for (const QDomElement& cell : cells)
                fills.insert(fixture::texts(cell).join(""),
                                  DocxXml::firstDescendant(cell, "w:shd").attribute("w:fill"));
    }
    return fills;
}

// Wells of position 1, z 100, h 0.5: ТС.8 (46) never read; ТС.7 (45) read
// in cycles 2 and 3 at 0.25, 1 and 3 m (-0.0001 at 1 m: four places, printed
// at the finest three), with an inspection sheet of cycle 2 whose depth and
// height are measured to the millimetre.
class PrintedAsMeasuredTest : public ReportsDbTest
{
protected:
    void SetUp() override
    {
        ReportsDbTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        db().exec("insert into devices (device_id, name, serial, description) overriding system value values "
                  " (1, 'Логгер', '1234', '');"
                  "insert into ts_elements (element_id, type_id, element_name, state_id, position_id, x, y, z, h) "
                  " overriding system value values (45, 'ts', 'ТС.7', 'exist', 1, 10, 20, 100, 0.5), "
                  " (46, 'ts', 'ТС.8', 'exist', 1, 30, 20, 100, 0.5);"
                  "insert into ts_meas (element_id, cycle_id, device_id, date, t_vozd, meas) values "
                  " (45, 2, 1, '2024-06-10', 1, '0.25:-0.3|1:-0.0001|3:-1.5'), "
                  " (45, 3, 1, '2024-09-10', 1, '0.25:-0.3001|1:-0.0002|3:-1.5');"
                  "insert into ts_inspection (element_id, cycle_id, namemarked, protectcase, casecover, ttcover, "
                  " insulation, iceinpipe, waterinpipe, inspectresult, note, depth, h) values "
                  " (45, 2, 1, 1, 1, 1, 1, 0, 0, 1, '', 9.995, 0.125);");
    }

    template <class Report>
    void condition(Report& report)
    {
        ASSERT_TRUE(report.selectTemplate(0));
        report.cycleTexts = ctx().Cycles;
        report.cycleId = 2;
        report.baseCycleId = 2;
        report.currentCycleId = 3;
        report.colorScale = belowAndAboveZero();
        report.partTable = "positions";
        report.partId = 1;
    }

    // The temperatures of cycle 2 (t.docx) and their change to cycle 3 (d.docx).
    void writeTemperatureReports()
    {
        TemperaturesExportTemplateClass temperatures;
        condition(temperatures);
        temperatures.exportTo(out("t.docx"));
        ASSERT_TRUE(temperatures.lastExportWritten());
        TempDiffExportTemplateClass difference;
        condition(difference);
        difference.exportTo(out("d.docx"));
        ASSERT_TRUE(difference.lastExportWritten());
    }
};

} // namespace

TEST_F(PrintedAsMeasuredTest, ASensorDepthIsCaptionedAsReadInEveryTemperatureTable)
{
    EXPECT_EQ(TemperatureReportTables::depthText(0.25), "0.25");
    EXPECT_EQ(TemperatureReportTables::depthText(1), "1.0");
    EXPECT_EQ(TemperatureReportTables::depthText(12.125), "12.125");

    writeTemperatureReports();
    ASSERT_FALSE(HasFatalFailure());
    QTemporaryDir pictures;
    ctx().TempDir = pictures.path();
    TSPassportExportTemplate passport;
    ASSERT_TRUE(passport.selectTemplate(0));
    passport.elements = {{QStringLiteral("ts_elements"), 45}, {QStringLiteral("ts_elements"), 46}};
    passport.exportFolder = outFolder();
    passport.mergeFiles = false;
    passport.exportBatch();
    ASSERT_TRUE(QFile::exists(out("ТС.7.docx")));
    // A well without readings has no sensor to caption: the template's sample
    // depth and elevation are not shown as its own.
    ASSERT_TRUE(QFile::exists(out("ТС.8.docx")));
    EXPECT_EQ(tableRows(out("ТС.8.docx"), QStringLiteral("Измерения температуры (по датам)")).value(0),
              QStringLiteral("Дата|Прибор|Глубина, м|"));

    const struct
    {
        QString document, table;
    } tables[] = {{out("t.docx"), QStringLiteral("Температура грунтов по скважинам")},
                  {out("t.docx"), QStringLiteral("Температура грунтов по позициям")},
                  {out("d.docx"), QStringLiteral("Изменение температуры грунтов по скважинам")},
                  {out("ТС.7.docx"), QStringLiteral("Измерения температуры (по датам)")},
                  {out("ТС.7.docx"), QStringLiteral("Измерения температуры (по глубинам)")}};
    for (const auto& t : tables) {
        const QString rows = tableRows(t.document, t.table).join('\n');
        EXPECT_TRUE(rows.contains(QStringLiteral("|0.25|")) || rows.contains(QStringLiteral("\n0.25|")))
            << t.table.toStdString() << "\n" << rows.toStdString();
        EXPECT_FALSE(rows.contains(QStringLiteral("0.3|"))) << t.table.toStdString() << "\n" << rows.toStdString();
    }
}

TEST_F(PrintedAsMeasuredTest, ATemperatureCellHasTheColourOfTheNumberItShows)
{
    writeTemperatureReports();
    ASSERT_FALSE(HasFatalFailure());

    // -0.0001 prints "0.000": red as 0 is, never blue as what lies below 0.
    const QMultiMap<QString, QString> read =
        fillsOfRow(tableWith(out("t.docx"), QStringLiteral("Температура грунтов по скважинам")), "ТС.7");
    EXPECT_EQ(read.values("0.000"), QStringList{"FF0000"}) << read.keys().join(' ').toStdString();
    EXPECT_EQ(read.values("-0.300"), QStringList{"0000FF"});
    // A change of -0.0001 prints "0.000" in the colour of 0 too.
    const QMultiMap<QString, QString> changed =
        fillsOfRow(tableWith(out("d.docx"), QStringLiteral("Изменение температуры грунтов по скважинам")), "ТС.7");
    EXPECT_EQ(changed.values("0.000"), (QStringList{"FF0000", "FF0000", "FF0000"})) << changed.keys().join(' ').toStdString();
}

TEST_F(PrintedAsMeasuredTest, AnInspectionSheetsDepthAndHeightAreShownAsMeasured)
{
    InspectionsExportTemplateClass report;
    condition(report);
    report.exportTo(out("i.docx"));
    ASSERT_TRUE(report.lastExportWritten());
    const QStringList rows = tableRows(out("i.docx"), QStringLiteral("Ведомость обследования термометрических скважин"));
    EXPECT_TRUE(rows.contains(QStringLiteral("1|ТС.7|+|+|+|+|+|нет|нет|удовл.|0.125|9.995||"))) << rows.join('\n').toStdString();
}
