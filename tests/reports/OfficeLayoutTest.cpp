// Every report kind laid out by LibreOffice at few and many cycles, depths and
// colour levels: each number, date or name with a digit that the document holds
// reads as one word in the PDF's text, so no table column breaks it.

#include "ReportsFixture.h"

#include "DocxFixture.h"
#include "OfficeConversion.h"
#include "ReportLayoutChecks.h"
#include "docx/DocxXml.h"
#include "reports/DeformationExportTemplateClass.h"
#include "reports/ElementListExportTemplateClass.h"
#include "reports/InspectionsExportTemplateClass.h"
#include "reports/PositionAnalyticExportTemplateClass.h"
#include "reports/PositionStateExportTemplate.h"
#include "reports/TempDiffExportTemplateClass.h"
#include "reports/TemperaturesExportTemplateClass.h"
#include "reports/TSPassportExportTemplate.h"
#include "support/HostProgramRun.h"
#include "support/HostProject.h"
#include "support/OutsideProgramWait.h"
#include "support/RequiredTools.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace {

// One combination of column counts. condition() turns cycles into the ids 1 to cycles, with the
// first as the base and the last as the current one, so {4, 2, 16} compares cycle 4 with cycle 1
// over position 2.
struct Scenario
{
    int cycles;
    int position;  // 1: wells of 4 depths, 2: wells of 12 depths
    // Number of colour bands given to evenScale() for the deformation, temperature and difference
    // reports; the other kinds get an empty LevelMap.
    int levels;
};

// All documents converted in one LibreOffice run: each converts, each number
// of it reads whole and its tables span the text width within the page.
void expectLaidOutWhole(const QStringList& documents)
{
    QTemporaryDir work;
    // The result is keyed by the document's path, and a missing key means that the conversion
    // failed.
    const QMap<QString, QString> texts = officeTexts(documents, work.path());
    for (const QString& document : documents) {
        // value() would give an empty text for a missing key, so a document that did not convert
        // has to stop the check before its words are judged; the documents after it are then not
        // looked at.
        ASSERT_TRUE(texts.contains(document)) << document.toStdString() << " did not convert";
        const QStringList broken = wordsNotWhole(document, texts.value(document));
        EXPECT_TRUE(broken.isEmpty()) << document.toStdString() << ": " << broken.join(", ").toStdString();
        const QStringList faults = tableWidthFaults(document);
        EXPECT_TRUE(faults.isEmpty()) << document.toStdString() << ": " << faults.join(", ").toStdString();
    }
}

LevelMap evenScale(double lower, double upper, int count)
{
    LevelMap map;
    map.makeEvenLevels(lower, upper, count);
    return map;
}

// Cycles 1 to 8; elevations of every DM mark and RP point and readings of four
// wells in every cycle: ТС.10 and ТС.2 of position 1 at 4 depths, ТС.1 and
// ТС.5 of position 2 at 12 depths.
class OfficeLayoutTest : public ReportsDbTest
{
protected:
    void SetUp() override
    {
        ReportsDbTest::SetUp();
        // A fatal failure or a skip in the base SetUp returns from that function alone, so it is
        // asked for here before the database is touched.
        if (HasFatalFailure() || IsSkipped())
            return;
        // Ids are spelled out, hence "overriding system value", because the readings below and
        // condition() refer to the cycles, to wells 41 to 44 and to device 1 by number.
        QString sql = QStringLiteral(
            "insert into cycles (cycle_id, number, date_start, date_end, description) overriding system value values "
            " (4, 4, '2025-01-10', '2025-01-31', 'зима'), (5, 5, '2025-04-01', '2025-04-30', 'весна'), "
            " (6, 6, '2025-07-01', '2025-07-31', 'лето'), (7, 7, '2025-10-01', '2025-10-31', 'осень'), "
            " (8, 8, '2026-02-01', '2026-02-28', 'зима');"
            "insert into devices (device_id, name, serial, description) overriding system value values "
            " (1, 'Логгер', 'SN-20241', '');"
            "insert into positions_attributes (position_id, temperature_deep_min, temperature_deep_max, temperature_h, "
            " temperature_bf, averagediff, relativediff, norm_id) values "
            " (1, 0, 10, -2.5, -1.5, 10, 0.002, -1), (2, 0, 10, -2.5, -1.5, 10, 0.002, -1);"
            "insert into ts_elements (element_id, type_id, element_name, state_id, position_id, x, y, z, h, depth) "
            " overriding system value values (41, 'ts', 'ТС.10', 'exist', 1, 37.5, 55.5, 101.25, 0.75, 12.5), "
            " (42, 'ts', 'ТС.2', 'exist', 1, 37.5, 55.5, 100.5, 0.5, 12.5), "
            " (43, 'ts', 'ТС.1', 'exist', 2, 37.5, 55.5, 99.75, 0.5, 12.5), "
            " (44, 'ts', 'ТС.5', 'exist', 2, 37.5, 55.5, 98.25, 0.5, 12.5);"
            "insert into rp_inspection (element_id, cycle_id, fence, inspectresult, note) values "
            " (21, 8, 1, 1, 'осмотр 12.03.25');");
        // Wells numbered below 43 use these four depths and the other two the twelve of deep, so
        // position 2 gives the tables with many depths.
        const QList<double> shallow = {0.5, 1, 3, 5};
        QList<double> deep;
        for (int d = 1; d <= 12; ++d)
            deep << d;
        for (int cycle = 1; cycle <= 8; ++cycle) {
            // The marks sink evenly by 0.0123 * (mark - 10) a cycle. Mark 14 goes from 101.1853 in
            // cycle 1 to 100.8409 in cycle 8, a fall of 0.3444, which the dialog test expects as
            // -344.4; a change to this formula must be carried over there.
            for (int mark : {11, 12, 13, 14})
                sql += QStringLiteral("insert into dm_meas (element_id, cycle_id, meas) values (%1, %2, %3);")
                           .arg(mark)
                           .arg(cycle)
                           .arg(101.2345 - 0.0123 * cycle * (mark - 10), 0, 'f', 4);
            sql += QStringLiteral("insert into rp_meas (element_id, cycle_id, meas) values (21, %1, %2);")
                       .arg(cycle)
                       .arg(12.5 + 0.0071 * cycle, 0, 'f', 4);
            for (int well : {41, 42, 43, 44}) {
                QStringList readings;
                // Builds depth:temperature pairs, joined by a bar further down. Well 41 in cycle 1
                // gives 0.5:-2.95|1:-3.16|3:-3.99|5:-4.82; at depth 3 that is -1.25 + 0.13 - 2.87
                // = -3.99.
                for (double depth : well < 43 ? shallow : deep)
                    readings << QStringLiteral("%1:%2").arg(depth).arg(-1.25 * depth / 3 + 0.13 * cycle - 0.07 * well, 0,
                                                                       'f', 2);
                // One arg(cycle) fills both places of %2, so the reading is dated three days after
                // the start of its own cycle. The air temperature rises from -11.5 in cycle 1 to
                // -4.5 in cycle 8.
                sql += QStringLiteral("insert into ts_meas (element_id, cycle_id, device_id, date, t_vozd, meas) values "
                                      "(%1, %2, 1, (select date_start + 3 from cycles where cycle_id = %2), %3, '%4');")
                           .arg(well)
                           .arg(cycle)
                           .arg(-12.5 + cycle, 0, 'f', 1)
                           .arg(readings.join(QLatin1Char('|')));
            }
        }
        db().exec(sql);
        // Has to follow the insert: condition() copies ctx().Cycles into the reports, and cycles 4
        // to 8 must be in it by then.
        ASSERT_TRUE(ctx().loadCycles());
    }

    // The scenario's conditions copied into a kind, as the generator does.
    void condition(ReportConditions& kind, const Scenario& s, const QString& folder, const LevelMap& scale)
    {
        kind.cycleTexts = ctx().Cycles;
        kind.cycleIds.clear();
        for (int id = 1; id <= s.cycles; ++id)
            kind.cycleIds << id;
        // With one cycle the base and the current cycle are both 1, so that scenario compares a
        // cycle with itself.
        kind.cycleId = s.cycles;
        kind.baseCycleId = 1;
        kind.currentCycleId = s.cycles;
        kind.colorScale = scale;
        kind.partTable = QStringLiteral("positions");
        kind.partId = s.position;
        kind.positionIds = {s.position};
        // The well belongs to the chosen position: 41 is ТС.10 with 4 depths, 43 is ТС.1 with 12.
        // The passport's file name expected by the test below depends on this choice.
        kind.elements = {{QStringLiteral("ts_elements"), s.position == 1 ? 41 : 43}};
        kind.exportFolder = folder;
        kind.overwriteFiles = true;
        // The test picks up the separate files by name, so no merged document is wanted.
        kind.mergeFiles = false;
    }
};

} // namespace

TEST_F(OfficeLayoutTest, EveryNumberOfEveryKindReadsWholeAtFewAndManyColumns)
{
    if (officeProgram().isEmpty())
        VELKA_SKIP_OR_FAIL("LibreOffice or pdftotext is not installed");
    // The first scenario has the fewest cycles, depths and levels, the third the most. The last
    // joins eight cycles with the shallow wells and few levels, so that many cycles are also tried
    // without many depths.
    const QList<Scenario> scenarios = {{1, 1, 5}, {4, 2, 16}, {8, 2, 16}, {8, 1, 5}};
    QStringList documents;
    for (int n = 0; n < scenarios.size(); ++n) {
        const Scenario& s = scenarios.at(n);
        // Batches name their files by position or well, so the second and third scenarios would
        // both write Позиция 2.docx; a folder for each scenario keeps them apart.
        const QString folder = out(QStringLiteral("s%1").arg(n));
        ASSERT_TRUE(QDir().mkpath(folder));
        // Makes the file name unique across the scenarios, such as deformations_4c_2p_16l.docx,
        // because the documents of the four folders are converted together in one call.
        const QString tag = QStringLiteral("%1c_%2p_%3l").arg(s.cycles).arg(s.position).arg(s.levels);
        // Exports a kind to a path the test chooses. A failed assertion returns from the lambda
        // alone, so that document stays out of the list while the remaining kinds still run.
        const auto single = [&](auto kind, const QString& name, const LevelMap& scale) {
            condition(*kind, s, folder, scale);
            ASSERT_TRUE(kind->selectTemplate(0)) << name.toStdString();
            const QString path = folder + "/" + name + "_" + tag + ".docx";
            kind->exportTo(path);
            ASSERT_TRUE(kind->lastExportWritten()) << path.toStdString();
            documents << path;
        };
        // exportBatch() chooses the file names itself, so the caller passes the name it expects
        // and the file is then renamed to the tagged form. The rename fails when the expected file
        // is absent, which makes it the check that the batch wrote it.
        const auto batch = [&](auto kind, const QString& written, const QString& name) {
            condition(*kind, s, folder, LevelMap());
            ASSERT_TRUE(kind->selectTemplate(0)) << name.toStdString();
            kind->exportBatch();
            const QString path = folder + "/" + name + "_" + tag + ".docx";
            ASSERT_TRUE(QFile::rename(folder + "/" + written, path)) << written.toStdString();
            documents << path;
        };
        const int deformationLevels = s.levels;
        single(std::make_unique<DeformationExportTemplateClass>(), "deformations",
               evenScale(-40, 40, deformationLevels));
        single(std::make_unique<ElementListExportTemplateClass>(), "lists", LevelMap());
        single(std::make_unique<InspectionsExportTemplateClass>(), "inspections", LevelMap());
        single(std::make_unique<TemperaturesExportTemplateClass>(), "temperatures", evenScale(-12, 4, s.levels));
        single(std::make_unique<TempDiffExportTemplateClass>(), "difference", evenScale(-2, 2, s.levels));
        single(std::make_unique<PositionAnalyticExportTemplateClass>(), "summary", LevelMap());
        batch(std::make_unique<PositionStateExportTemplate>(), QStringLiteral("Позиция %1.docx").arg(s.position),
              "state");
        // The expected name is that of the well condition() selects for the position.
        batch(std::make_unique<TSPassportExportTemplate>(), s.position == 1 ? "ТС.10.docx" : "ТС.1.docx", "passport");
    }

    // Four scenarios of eight kinds make 32 documents, gathered first so that they go through a
    // single conversion.
    expectLaidOutWhole(documents);
}

// The same through the report dialog of the real host program, on a project
// that has chosen no cycles: every kind with its first template, the cycles
// the dialog starts with (the earliest and the latest of eight), the wells of
// twelve depths and the built-in colour scales of 14 and 16 levels.
TEST_F(OfficeLayoutTest, EveryKindFromTheReportDialogReadsWhole)
{
    if (officeProgram().isEmpty())
        VELKA_SKIP_OR_FAIL("LibreOffice or pdftotext is not installed");
    QTemporaryDir dir;
    const QDir folder(dir.path());
    for (const char* sub : {"templates", "out"})
        folder.mkpath(QLatin1String(sub));
    const QDir shipped(QStringLiteral(VELKA_MODULE_DIR "/templates"));
    for (const QString& name : shipped.entryList(QDir::Files))
        QFile::copy(shipped.filePath(name), folder.filePath("templates/" + name));
    ProjectFileData data = hostProjectData(2);
    // The batch kinds are given no path in the script and their documents are looked for in this
    // folder, so it has to be set before the project is written.
    data.currentExportPath = folder.filePath("out");
    const QString project = writeHostProject(db(), dir.path(), data);
    ASSERT_FALSE(project.isEmpty());

    const QString o = folder.filePath("out") + "/";
    QStringList script = {"VELKA_LOADPROJECT", "@file " + project, "VELKA_REPORTS"};
    // Pairs the entry chosen in DocumentList with the base name of the file, which serves both to
    // save the document and to find it afterwards.
    const QList<QPair<QString, QString>> singles = {
        {QStringLiteral("Табл.верт.перемещений"), "deformations"},  {QStringLiteral("Ведомость элементов КВЗ"), "lists"},
        {QStringLiteral("Ведомость измерения т-р"), "temperatures"}, {QStringLiteral("Ведомость разницы т-р"), "difference"},
        {QStringLiteral("Ведомость обследования КВЗ"), "inspections"}, {QStringLiteral("ГТС сводная."), "summary"},
        {QStringLiteral("Основной шаблон"), "common"}};
    for (const auto& [kind, name] : singles)
        script << QStringLiteral("@dialog choose DocumentList ") + kind << "@dialog click GenerateBTN"
               << "@file " + o + name + ".docx";
    // These two kinds take no file path: the sheet is named after the checked position and the
    // passports after their wells, hence Позиция 2.docx, ТС.1.docx and ТС.5.docx below.
    script << QStringLiteral("@dialog choose DocumentList Тех. состояние сооружения.")
           << QStringLiteral("@dialog check ProjectTree Позиция 2 on") << "@dialog click GenerateBTN"
           << QStringLiteral("@dialog choose DocumentList Паспорт термоскважины")
           << "@dialog click ReportTreeFilterElementsWidgetClass/SelectAllBtn" << "@dialog click GenerateBTN"
           << QStringLiteral("@dialog click Отмена");
    const HostRun r = runHostScript(dir.path(), script, {}, kOutsideProgramMs);
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();

    QStringList documents;
    for (const auto& [kind, name] : singles)
        documents << o + name + ".docx";
    documents << o + QStringLiteral("Позиция 2.docx") << o + QStringLiteral("ТС.1.docx") << o + QStringLiteral("ТС.5.docx");
    // Checked before the conversion, so that a document the dialog did not write is reported with
    // the host's output and not as a failed conversion.
    for (const QString& document : documents)
        ASSERT_TRUE(QFile::exists(document)) << document.toStdString() << "\n" << r.out.toStdString();
    // Base and current cycle default to the earliest and the latest: the
    // displacement over the period is not zero.
    const QStringList deformations = tableRows(o + "deformations.docx", QStringLiteral("Деформационная марка"));
    EXPECT_TRUE(deformations.join('\n').contains(QStringLiteral("8-цикл"))) << deformations.join('\n').toStdString();
    // The last row ends with the total of mark 14: 0.0123 * (8 - 1) * (14 - 10) = 0.3444 m, shown
    // as -344.4 mm.
    EXPECT_TRUE(deformations.join('\n').endsWith(QStringLiteral("|-344.4"))) << deformations.join('\n').toStdString();

    expectLaidOutWhole(documents);
}

// At 30 cycles (62 columns) the marks' table needs more than A3 landscape
// even at the smallest size: it is split into column groups, each within the
// page and repeating the number and name of every mark, so that no column
// (the total settlement last) falls off the page.
TEST_F(OfficeLayoutTest, ATableOfThirtyCyclesSplitsIntoColumnGroupsWithinThePage)
{
    if (officeProgram().isEmpty())
        VELKA_SKIP_OR_FAIL("LibreOffice or pdftotext is not installed");
    QString sql;
    // Cycle 9 starts the day after cycle 8 ends. Starts lie 60 days apart and a cycle ends 20 days
    // after its start, so the added cycles do not overlap.
    for (int cycle = 9; cycle <= 30; ++cycle) {
        sql += QStringLiteral("insert into cycles (cycle_id, number, date_start, date_end, description) overriding system "
                              "value values (%1, %1, date '2026-03-01' + %2, date '2026-03-01' + %2 + 20, '');")
                   .arg(cycle)
                   .arg((cycle - 9) * 60);
        // Same formula as in SetUp, so the marks go on sinking evenly. Wells and points get no
        // readings for these cycles, as the deformation report is the one kind made here.
        for (int mark : {11, 12, 13, 14})
            sql += QStringLiteral("insert into dm_meas (element_id, cycle_id, meas) values (%1, %2, %3);")
                       .arg(mark)
                       .arg(cycle)
                       .arg(101.2345 - 0.0123 * cycle * (mark - 10), 0, 'f', 4);
    }
    db().exec(sql);
    ASSERT_TRUE(ctx().loadCycles());
    const QString folder = out(QStringLiteral("twenty"));
    ASSERT_TRUE(QDir().mkpath(folder));
    DeformationExportTemplateClass kind;
    // The 62 columns are the number and name, 30 elevations, 29 displacements and the total: 2 +
    // 30 + 29 + 1.
    condition(kind, {30, 1, 16}, folder, evenScale(-40, 40, 16));
    ASSERT_TRUE(kind.selectTemplate(0));
    const QString path = folder + "/deformations_30c.docx";
    kind.exportTo(path);
    ASSERT_TRUE(kind.lastExportWritten());

    // Every group names the marks; the first holds the first cycle, the last
    // the settlement over the whole period.
    const QDomDocument doc = fixture::readXml(path, QStringLiteral("word/document.xml"));
    QList<QStringList> groups;
    for (const QDomElement& table : DocxXml::descendants(doc.documentElement(), QStringLiteral("w:tbl"))) {
        QString text;
        // The bar after each text element lets the split below make it an item of its own, so the
        // later checks compare whole texts: ДМ.1 does not match ДМ.10, nor 1-цикл the heading
        // 11-цикл.
        for (const QDomElement& t : DocxXml::descendants(table, QStringLiteral("w:t")))
            text += t.text() + QLatin1Char('|');
        if (text.contains(QStringLiteral("Деформационная марка")))
            groups << text.split(QLatin1Char('|'));
    }
    // With fewer than two groups first() and last() would be the same table, or there would be
    // none to take.
    ASSERT_GE(groups.size(), 2);
    for (const QStringList& group : groups) {
        for (const char* name : {"ДМ.1", "ДМ.2", "ДМ.10"})
            EXPECT_TRUE(group.contains(QString::fromUtf8(name))) << name;
    }
    EXPECT_TRUE(groups.first().contains(QStringLiteral("1-цикл")));
    // This heads the settlement from cycle 1 to cycle 30. Its absence from the first group shows
    // that the columns were divided between the groups and not repeated whole.
    EXPECT_TRUE(groups.last().contains(QStringLiteral("30-1")));
    EXPECT_FALSE(groups.first().contains(QStringLiteral("30-1")));


    expectLaidOutWhole({path});
}
