// Cost of the deformation report on a real database: one project of 20
// positions and 20 cycles, N deformation marks measured in every cycle and
// N / 10 reference points. Beside it the floor: deflating the parts of the
// same document at the level the report writes them (what writing its bytes
// costs, wall and processor seconds), and the report's time over it (goal: at
// most 2).
// First the report made in this process, written with the shipped template
// through the template class: per N, the time of the export (least / median /
// most of five rounds) split, in the round of the median, into the report's
// reads (stmts_s: its statements and their rows, read alone through the
// readers its tables call, median of five; never more than that round's
// tables, which hold them), the rest of the tables' time (build_s) and the
// saving, which add up to that round's total (the tables ask for the next
// marks' measurements while they write the last ones, so the server's part
// of the reads is partly hidden in them: build_s is then what the tables
// cost beyond what reading alone costs); the statements per mark, the
// peak resident memory so far, the memory the export takes per mark (its
// peak above what the process held before it) and the size of the file the
// user receives, whole and per mark; the floor, least / median / most of
// five, and the ratio; last, the processor seconds of the export and of the
// floor (medians) and their ratio, which a loaded machine stretches less
// than the wall time.
// Then the command as a user runs it, through the real host in script mode:
// the project loaded (its base and current cycles the first and the last),
// VELKA_REPORTS, "Табл.верт.перемещений" chosen, the whole project chosen as
// its part (so that the report holds every mark), the rest as the dialog
// offers it, "Отчет" clicked and the file named; its time that of a host that
// loads the project and makes the report less that of one that only loads
// it, the two in turn and their order turned every round, beside the floor
// of the document it wrote. Printed at each size: the medians of the wall
// and processor seconds and their ratios to the floor's (goal 2), what the
// report adds to the host's peak resident memory and the machine's load;
// then the growth from each size to the next beside the floor's.
// With VELKA_BENCH_OUTPUT set to a folder the reports are kept there. Run on a
// throw-away cluster, which scripts/bench starts:
//   scripts/bench deformation_report_bench                   both, at 2,000 and 10,000 marks
//   scripts/bench deformation_report_bench MARKS...          the command through the host alone
//   scripts/bench deformation_report_bench --in-process MARKS...   the report in this process alone
// VELKA_BENCH_ROUNDS sets the command's rounds (5); with VELKA_BENCH_PROFILE set to a folder, one
// more run of the command is recorded there as report-MARKS.data by perf (see common/HostRuns.h).
#include "app/ReportEnvironmentSetup.h"
#include "common/HostRuns.h"
#include "common/ProcStatus.h"
#include "core/ProjectContext.h"
#include "core/Sql.h"
#include "docx/DocxTemplate.h"
#include "reports/CycleMeasurements.h"
#include "reports/DeformationExportTemplateClass.h"
#include "support/HostProject.h"
#include "support/StatementCounter.h"
#include "support/TestDatabase.h"
#include "docx/DocxTable.h"
#include "reports/ReportDocumentExport.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <zlib.h>

#include <algorithm>
#include <vector>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>

namespace {

void fill(TestDatabase& db, int marks)
{
    db.exec("insert into spatial_ref_sys (srid, auth_name, auth_srid, proj4text) values "
            " (9999, 'VELKA', 9999, '+proj=longlat +datum=WGS84 +no_defs');"
            "insert into projects (project_id, name) overriding system value values (1, 'Проект');"
            "insert into objects (object_id, project_id, object, appearence) overriding system value values (1, 1, 'Объект', 1);"
            "insert into subobjects (subobject_id, object_id, subobject, appearence) overriding system value "
            " values (1, 1, 'Подобъект', 1);"
            "insert into positions (position_id, subobject_id, position, appearence) overriding system value "
            " select p, 1, 'Позиция ' || p, p from generate_series(1, 20) p;"
            "insert into cycles (cycle_id, number, date_start, date_end, description) overriding system value "
            " select c, c, date '2020-01-01' + c * 30, date '2020-01-01' + c * 30 + 20, '' from generate_series(1, 20) c;");
    db.exec(QStringLiteral("insert into dm_elements (element_id, type_id, element_name, state_id, position_id) "
                           "overriding system value select e, 'dm', 'ДМ.' || e, 'exist', 1 + e % 20 "
                           "from generate_series(1, %1) e;"
                           "insert into dm_meas (element_id, cycle_id, meas) "
                           "select e, c, 100 + ((e * 7 + c * 13) % 100) / 10000.0 "
                           "from generate_series(1, %1) e, generate_series(1, 20) c;"
                           "insert into rp_elements (element_id, type_id, element_name, state_id, position_id) "
                           "overriding system value select e, 'rp_gr', 'Рп.' || e, 'exist', 1 + e % 20 "
                           "from generate_series(1, %2) e;"
                           "insert into rp_meas (element_id, cycle_id, meas) "
                           "select e, c, 10 + ((e * 3 + c * 11) % 100) / 10000.0 "
                           "from generate_series(1, %2) e, generate_series(1, 20) c;"
                           // The statistics a live database has: without them the rounds before the
                           // server's own analysis would time another plan than those after it.
                           "analyze;")
                .arg(marks)
                .arg(marks / 10));
}

DeformationExportTemplateClass* makeReport()
{
    auto* report = new DeformationExportTemplateClass;
    report->selectTemplate(0);
    report->cycleTexts = projectContext().Cycles;
    for (int id : projectContext().CycleOrder)
        report->cycleIds << id;
    report->colorScale.loadPreset(LevelMapPreset::Deformation);
    report->partTable = QStringLiteral("projects");
    report->partId = 1;
    return report;
}

// With VELKA_BENCH_OUTPUT naming a folder, the report written is kept there
// under the name given, so that the documents of two builds can be compared.
void keepOutput(const QString& path, const QString& name)
{
    const QString folder = qEnvironmentVariable("VELKA_BENCH_OUTPUT");
    if (folder.isEmpty())
        return;
    const QString target = QDir(folder).filePath(name);
    QFile::remove(target);
    QFile::copy(path, target);
}

long peakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The floor: seconds to deflate every part of the written document, as the
// report's writer deflates them (zlib's default level), least / median / most
// of five rounds; the parts are read first, untimed. The median processor
// seconds of a round go to cpu.
std::vector<double> deflateSeconds(const QString& docx, double* cpu)
{
    // Read whole, past the limit the program puts on a part it opens (a document of 10^5 marks
    // is larger): the floor deflates what the report wrote.
    QuaZip zip(docx);
    std::vector<QByteArray> parts;
    if (zip.open(QuaZip::mdUnzip))
        for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
            QuaZipFile file(&zip);
            if (file.open(QIODevice::ReadOnly))
                parts.push_back(file.readAll());
        }
    std::vector<double> rounds;
    std::vector<double> cpuRounds;
    for (int round = 0; round < 5; ++round) {
        QElapsedTimer timer;
        timer.start();
        const double cpuStart = processCpuSeconds();
        for (const QByteArray& part : parts) {
            uLongf size = compressBound(uLong(part.size()));
            QByteArray out(int(size), Qt::Uninitialized);
            compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(part.constData()),
                      uLong(part.size()), Z_DEFAULT_COMPRESSION);
        }
        rounds.push_back(timer.nsecsElapsed() / 1e9);
        cpuRounds.push_back(processCpuSeconds() - cpuStart);
    }
    std::sort(rounds.begin(), rounds.end());
    std::sort(cpuRounds.begin(), cpuRounds.end());
    *cpu = cpuRounds[cpuRounds.size() / 2];
    return rounds;
}

// The report's reads alone, least / median / most of five rounds: its
// element lists and their measurements by cycle, through the readers the
// tables call (the measurements asked for element by element, as the
// tables ask), so that the tables' time less this is what building them
// costs.
std::vector<double> readSeconds(PGconn* conn, const DeformationExportTemplateClass& report)
{
    const auto readKind = [&](const QString& elements, const QString& measurements, const QString& idColumn) {
        const sql::Result r = sql::exec(conn, report.elementsQuery(elements));
        QVector<int> ids;
        for (int i = 0; i < r.rows(); ++i)
            ids << r.toInt(i, 0);
        CycleMeasurements read(conn, measurements, idColumn, ids, report.cycleIds);
        QVector<std::optional<double>> values;
        for (int id : ids)
            read.latest(id, values);
    };
    std::vector<double> rounds;
    for (int round = 0; round < 5; ++round) {
        QElapsedTimer timer;
        timer.start();
        readKind(QStringLiteral("dm_elements"), QStringLiteral("dm_meas"), QStringLiteral("meas_dm_id"));
        readKind(QStringLiteral("rp_elements"), QStringLiteral("rp_meas"), QStringLiteral("meas_rp_id"));
        rounds.push_back(timer.nsecsElapsed() / 1e9);
    }
    std::sort(rounds.begin(), rounds.end());
    return rounds;
}

// One count per process, so that each peak is its own: with no argument the
// program runs itself for 500, 1000, 2000 and 4000 marks.
int runOne(int marks)
{
    ProjectContext& ctx = projectContext();
    ctx.TemplateDir = QStringLiteral(VELKA_MODULE_DIR "/templates");
    installReportEnvironment();
    QTemporaryDir out;
    TestDatabase db;
    fill(db, marks);
    db.pointAt(ctx);
    ctx.reconnect();
    ctx.Connected = true;
    // The cycles the export names: a refusal ends the run.
    *ctx.loadCycles();

    // The export as exportTo runs it, timed in its two halves: the tables
    // (statements, building and laying out) and the saving; five rounds.
    // The memory it takes is the peak above what the process held before it.
    const long before = peakKilobytes();
    struct Round {
        double tables = 0, saving = 0, cpu = 0;
        double total() const { return tables + saving; }
    };
    std::vector<Round> rounds;
    for (int round = 0; round < 5; ++round) {
        std::unique_ptr<DeformationExportTemplateClass> report(makeReport());
        QElapsedTimer timer;
        timer.start();
        const double cpuStart = processCpuSeconds();
        Round r;
        DocxTemplate document;
        document.open(report->m_docx_path);
        // The tables as exportTo fills them: the reference points read and
        // written too, both tables laid out with their two key columns.
        ReportDocumentExport::fillTaggedTables(
            *report, document,
            {{report->m_key_color_map, [&](DocxTable& table) { report->fillColorMapTable(table); }},
             {report->m_key_dm_table, [&](DocxTable& table) { report->fillDeformationTable(table); }, 2},
             {report->m_key_rp_table, [&](DocxTable& table) { report->fillRpDeformationTable(table); }, 2,
              [&] { return !report->hasRpElements(); }}});
        r.tables = timer.nsecsElapsed() / 1e9;
        timer.restart();
        report->fill(&document);
        document.save(out.filePath(QStringLiteral("def.docx")));
        document.close();
        r.saving = timer.nsecsElapsed() / 1e9;
        r.cpu = processCpuSeconds() - cpuStart;
        rounds.push_back(r);
    }
    const long peak = peakKilobytes();
    std::vector<double> cpuRounds;
    for (const Round& r : rounds)
        cpuRounds.push_back(r.cpu);
    std::sort(cpuRounds.begin(), cpuRounds.end());
    const double cpu = cpuRounds[cpuRounds.size() / 2];
    std::sort(rounds.begin(), rounds.end(), [](const Round& a, const Round& b) { return a.total() < b.total(); });
    const Round& middle = rounds[rounds.size() / 2];

    // The reads timed alone may take longer than the tables that hold them
    // when the machine's load falls on them: the tables are then all reads.
    const double statements = std::min(middle.tables, [&] {
        std::unique_ptr<DeformationExportTemplateClass> report(makeReport());
        return readSeconds(ctx.connection(), *report)[2];
    }());
    long count = 0;
    {
        StatementCounter counter(ctx.connection());
        std::unique_ptr<DeformationExportTemplateClass> traced(makeReport());
        traced->exportTo(out.filePath(QStringLiteral("traced.docx")));
        count = counter.count();
    }
    const double total = middle.total();
    double floorCpu = 0;
    const std::vector<double> floor = deflateSeconds(out.filePath(QStringLiteral("def.docx")), &floorCpu);
    // What the user receives: the file on disk.
    const double fileKilobytes = QFileInfo(out.filePath(QStringLiteral("def.docx"))).size() / 1024.0;
    keepOutput(out.filePath(QStringLiteral("def.docx")), QStringLiteral("deformation-report-%1.docx").arg(marks));
    std::printf("%6d %6.3f/%.3f/%.3f %9.3f %9.3f %9.3f %12.2f %10.3f %9.1f %9.1f %10.1f %9.3f %6.3f/%.3f/%.3f %8.1f %5d "
                "%7.3f %9.3f %7.1f\n",
                marks, rounds.front().total(), total, rounds.back().total(), statements, middle.tables - statements,
                middle.saving, double(count) / marks, total * 1000.0 / marks, peak / 1024.0,
                double(peak - before) / marks, fileKilobytes, fileKilobytes / marks, floor.front(),
                floor[floor.size() / 2], floor.back(), total / floor[floor.size() / 2], 2, cpu, floorCpu,
                cpu / floorCpu);
    std::fflush(stdout);
    ctx.SQLHost.clear();
    ctx.reconnect();
    ctx.Connected = false;
    return 0;
}

// ---------------------------------------------------------------- the command through the host

constexpr double kGoalToFloor = 2.0;

// The floor is the deflating of the document's parts, timed in this process.
struct HostReportFigures : hostruns::BesideFloor
{
    int marks = 0;
    double fileKb = 0;
    std::vector<double> floorCpu;
    bool ok = false;
};

HostReportFigures measureHostReport(int marks, int rounds)
{
    HostReportFigures f;
    f.marks = marks;
    std::fprintf(stderr, "%d marks: the project...\n", marks);
    TestDatabase db;
    fill(db, marks);
    QTemporaryDir dir;
    const QDir folder(dir.path());
    folder.mkpath(QStringLiteral("out"));
    folder.mkpath(QStringLiteral("templates"));
    const QDir shipped(QStringLiteral(VELKA_MODULE_DIR "/templates"));
    for (const QString& name : shipped.entryList(QDir::Files))
        QFile::copy(shipped.filePath(name), folder.filePath(QStringLiteral("templates/") + name));
    const QString project = writeHostProject(db, dir.path(), 1, 1, 20);
    if (project.isEmpty()) {
        std::printf("%d marks: cannot write the project\n", marks);
        return f;
    }
    const QString written = folder.filePath(QStringLiteral("out/def.docx"));
    // The document the report opens when written is named there, not opened.
    const QStringList arguments{QStringLiteral("--opened-urls"), folder.filePath(QStringLiteral("urls.txt"))};
    const QStringList load{QStringLiteral("VELKA_LOADPROJECT"), QStringLiteral("@file ") + project};
    const QStringList report =
        load + QStringList{QStringLiteral("VELKA_REPORTS"), QStringLiteral("@dialog choose DocumentList Табл.верт.перемещений"),
                           QStringLiteral("@dialog choose PartSelector Проект"), QStringLiteral("@dialog click GenerateBTN"),
                           QStringLiteral("@file ") + written, QStringLiteral("@dialog click Отмена")};
    const QString done = QStringLiteral("Генерация документа '%1' завершена").arg(written);
    for (int round = 0; round < rounds; ++round) {
        hostruns::Footprint alone, made;
        for (int k = 0; k < 2; ++k) {
            const int slot = (k + round) % 2;
            std::fprintf(stderr, "%d marks, round %d: %s...\n", marks, round + 1, slot == 0 ? "load" : "load and report");
            if (slot == 0) {
                alone = hostruns::measureHost(dir.path(), load, arguments);
            } else {
                QFile::remove(written);
                made = hostruns::measureHost(dir.path(), report, arguments);
            }
        }
        if (!alone.ok || !made.ok || !made.out.contains(done)) {
            std::printf("%d marks: a run (%s) failed:\n%s\n", marks, !alone.ok ? "load" : "load and report",
                        qPrintable((!alone.ok ? alone.out : made.out).right(3000)));
            return f;
        }
        double floorCpu = 0;
        const std::vector<double> floor = deflateSeconds(written, &floorCpu);
        f.add(alone, made, floor[floor.size() / 2]);
        f.floorCpu.push_back(floorCpu);
    }
    f.fileKb = QFileInfo(written).size() / 1024.0;
    keepOutput(written, QStringLiteral("deformation-report-host-%1.docx").arg(marks));
    if (qEnvironmentVariableIsSet("VELKA_BENCH_PROFILE")) {
        QFile::remove(written);
        hostruns::recordHost(dir.path(), report,
                             QDir(qEnvironmentVariable("VELKA_BENCH_PROFILE")).filePath(QStringLiteral("report-%1.data").arg(marks)),
                             arguments);
    }
    f.ok = true;
    return f;
}

int runHostReports(const std::vector<int>& sizes)
{
    // A host's start varies by a tenth of a second on a loaded machine, as much as the report of
    // 2,000 marks takes: five rounds.
    const int rounds = hostruns::roundsAsked(5);
    const std::vector<HostReportFigures> all =
        hostruns::measureSizes(sizes, [&](int n) { return measureHostReport(n, rounds); });
    if (all.empty())
        return 1;
    using hostruns::median;
    std::printf("\nVELKA_REPORTS \"Табл.верт.перемещений\" through the host beside deflating the parts it wrote "
                "(seconds, median of %d rounds; min..max)\n", rounds);
    bool met = true;
    for (const HostReportFigures& f : all) {
        const double command = median(f.command), floor = median(f.floor), ratio = command / floor;
        const double cpu = median(f.commandCpu), floorCpu = median(f.floorCpu);
        met = met && ratio <= kGoalToFloor;
        std::printf("%6d marks (%.0f KB): command %6.2f s (%.2f..%.2f), floor %6.3f s (%.3f..%.3f): command / floor "
                    "%.2f x (goal <= %.1f: %s); processor %.2f s, floor's %.3f s: %.2f x; peak +%.0f MB, host's peak "
                    "%.0f MB; load %.1f\n",
                    f.marks, f.fileKb, command, *std::min_element(f.command.begin(), f.command.end()),
                    *std::max_element(f.command.begin(), f.command.end()), floor,
                    *std::min_element(f.floor.begin(), f.floor.end()), *std::max_element(f.floor.begin(), f.floor.end()),
                    ratio, kGoalToFloor, hostruns::verdict(ratio <= kGoalToFloor), cpu, floorCpu, cpu / floorCpu,
                    median(f.addedMb), median(f.peakMb), median(f.load));
    }
    for (std::size_t i = 1; i < all.size(); ++i)
        std::printf("growth %d -> %d marks: command %.2f x (processor %.2f x), floor %.2f x (%.1f times the marks)\n",
                    all[i - 1].marks, all[i].marks, median(all[i].command) / median(all[i - 1].command),
                    median(all[i].commandCpu) / median(all[i - 1].commandCpu),
                    median(all[i].floor) / median(all[i - 1].floor), double(all[i].marks) / all[i - 1].marks);
    std::printf("deformation report goal: %s\n", hostruns::verdict(met));
    return met ? 0 : 2;
}

// The report in this process, one count per child process, so that each peak is its own.
void runInProcess(const std::vector<int>& sizes)
{
    std::printf("%6s %19s %9s %9s %9s %12s %10s %9s %9s %10s %9s %19s %8s %5s %7s %9s %7s\n", "marks",
                "total_s min/med/max", "stmts_s", "build_s", "save_s", "stmts/mark", "ms/mark", "peak_MB", "KB/mark",
                "file_KB", "fKB/mark", "floor_s min/med/max", "x_floor", "goal", "cpu_s", "floor_cpu", "x_cpu");
    std::fflush(stdout);
    for (int marks : sizes) {
        QProcess one;
        one.setProcessChannelMode(QProcess::ForwardedOutputChannel);
        one.start(QCoreApplication::applicationFilePath(), {QString::number(marks), QStringLiteral("--child")});
        one.waitForFinished(-1);
    }
    std::printf("load %.1f\n", hostruns::loadNow());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (!TestDatabase::available()) {
        std::fprintf(stderr, "no test PostgreSQL cluster (VELKA_TEST_PG* variables)\n");
        return 1;
    }
    if (argc > 2 && QByteArray(argv[2]) == "--child")
        return runOne(QString::fromLocal8Bit(argv[1]).toInt());
    const bool inProcessOnly = argc > 1 && QByteArray(argv[1]) == "--in-process";
    std::vector<int> sizes;
    for (int i = inProcessOnly ? 2 : 1; i < argc; ++i)
        if (std::atoi(argv[i]) > 0)
            sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty())
        sizes = {2000, 10000};
    if (inProcessOnly || argc == 1)
        runInProcess(sizes);
    return inProcessOnly ? 0 : runHostReports(sizes);
}
