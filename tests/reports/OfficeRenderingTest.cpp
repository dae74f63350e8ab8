/*
 * Exports one document of each report kind from a small set of readings, then converts them
 * together with the template files in a single LibreOffice run and looks for a known text in each
 * report's PDF. Two parallel lists carry the work: documents holds the paths and expected the text
 * at the same index, so whatever appends to one must append to the other. Kinds that write to a
 * given path go through the add lambda, while the two batch kinds name their own files and are
 * appended by hand.
 */
#include "ReportsFixture.h"

#include "OfficeConversion.h"
#include "PackageCheck.h"
#include "reports/DeformationExportTemplateClass.h"
#include "reports/ElementListExportTemplateClass.h"
#include "reports/InspectionsExportTemplateClass.h"
#include "reports/PositionAnalyticExportTemplateClass.h"
#include "reports/PositionStateExportTemplate.h"
#include "reports/TempDiffExportTemplateClass.h"
#include "reports/TemperaturesExportTemplateClass.h"
#include "reports/TSPassportExportTemplate.h"
#include "support/RequiredTools.h"

#include <QDir>
#include <QFileInfo>

// Every kind's output from the shipped templates, and the templates
// themselves, open in LibreOffice with their texts.
TEST_F(ReportsDbTest, EveryKindsDocumentOpensInLibreOffice)
{
    if (officeProgram().isEmpty())
        VELKA_SKIP_OR_FAIL("LibreOffice or pdftotext is not installed");
    // Supplies values that the expected texts rest on: the air temperature -12.5 of cycle 2 for
    // the temperature report, and averagediff 10, which the state sheet prints as "не более 10.00
    // см".
    db().exec("insert into dm_meas (element_id, cycle_id, meas) values (13, 1, 101.2345), (13, 2, 101.2301);"
              "insert into ts_elements (element_id, type_id, element_name, state_id, position_id) "
              " overriding system value values (41, 'ts', 'ТС.7', 'exist', 1);"
              "update ts_elements set z = 100, h = 1 where element_id = 41;"
              "insert into ts_meas (element_id, cycle_id, date, t_vozd, meas) values "
              " (41, 2, '2024-06-10', -12.5, '0.5:-1|3:-2|5:-3.2'), (41, 3, '2024-09-10', 1, '0.5:-1|3:-2|5:-3');"
              "insert into rp_inspection (element_id, cycle_id, fence, inspectresult, note) values (21, 2, 1, 1, 'ок');"
              "insert into positions_attributes (position_id, temperature_h, averagediff) values (1, 2.5, 10);");
    const QMap<int, QStringList> cycles = ctx().Cycles;
    QStringList documents;
    QStringList expected;
    // Exports at once, so a report's conditions must be set before the call. Both lists grow only
    // after the fatal checks, which keeps them in step when a report fails.
    const auto add = [&](ExportTemplateClass& report, const QString& name, const QString& text) {
        ASSERT_TRUE(report.selectTemplate(0)) << name.toStdString();
        report.exportTo(out(name));
        ASSERT_TRUE(report.lastExportWritten()) << name.toStdString();
        EXPECT_EQ(packageProblems(out(name)), QStringList()) << name.toStdString();
        documents << out(name);
        expected << text;
    };
    ElementListExportTemplateClass lists;
    lists.partTable = "projects";
    lists.partId = 1;
    add(lists, "report_lists.docx", "N55°30'00.00\"");
    DeformationExportTemplateClass deformations;
    deformations.cycleTexts = cycles;
    deformations.cycleIds = {1, 2};
    deformations.partTable = "projects";
    deformations.partId = 1;
    add(deformations, "report_deformations.docx", "Мар. 23");
    InspectionsExportTemplateClass inspections;
    inspections.cycleTexts = cycles;
    inspections.cycleId = 2;
    inspections.partTable = "projects";
    inspections.partId = 1;
    add(inspections, "report_inspections.docx", "Цикл 2 (01.06.24 - 30.06.24)");
    TemperaturesExportTemplateClass temperatures;
    temperatures.cycleTexts = cycles;
    temperatures.cycleId = 2;
    temperatures.partTable = "projects";
    temperatures.partId = 1;
    add(temperatures, "report_temperatures.docx", "-12.5");
    TempDiffExportTemplateClass difference;
    difference.cycleTexts = cycles;
    difference.baseCycleId = 2;
    difference.currentCycleId = 3;
    difference.partTable = "projects";
    difference.partId = 1;
    add(difference, "report_difference.docx", "Цикл 3 (01.09.24 - 30.09.24)");
    PositionAnalyticExportTemplateClass summary;
    summary.cycleTexts = cycles;
    summary.cycleIds = {1, 2};
    add(summary, "report_summary.docx", "Позиция 2");
    PositionStateExportTemplate state;
    state.cycleTexts = cycles;
    state.cycleIds = {1, 2};
    state.positionIds = {1};
    state.exportFolder = outFolder();
    ASSERT_TRUE(state.selectTemplate(0));
    // The file is named after the position, Позиция 1 here, inside exportFolder; the path added
    // below has to follow that rule.
    state.exportBatch();
    documents << out("Позиция 1.docx");
    expected << "не более 10.00 см";
    TSPassportExportTemplate passport;
    passport.elements = {{QStringLiteral("ts_elements"), 41}};
    passport.exportFolder = outFolder();
    ASSERT_TRUE(passport.selectTemplate(0));
    passport.exportBatch();
    documents << out("ТС.7.docx");
    // This number is in none of the rows inserted above, so finding it shows that the passport
    // holds a calculated value and not just copied readings.
    expected << "98.5000";
    // The templates beside the module (their PDF names differ from the reports').
    for (const QString& name : QDir(ctx().TemplateDir).entryList({"*.docx"}, QDir::Files)) {
        documents << ctx().TemplateDir + "/" + name;
        // A null string is contained in any text, so for a template the loop below checks just
        // that it converts.
        expected << QString();
    }

    QTemporaryDir work;
    const QMap<QString, QString> texts = officeTexts(documents, work.path());
    for (int i = 0; i < documents.size(); ++i) {
        // Stops at the first document without a result, since the text check after it would report
        // a missing text where the conversion itself had failed.
        ASSERT_TRUE(texts.contains(documents.at(i))) << documents.at(i).toStdString() << " did not convert";
        EXPECT_TRUE(texts.value(documents.at(i)).contains(expected.at(i)))
            << documents.at(i).toStdString() << ": no " << expected.at(i).toStdString() << "\n"
            << texts.value(documents.at(i)).toStdString();
    }
}
