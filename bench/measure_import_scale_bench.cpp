// Every measurement import over a position as large as its file: a mark for
// each line of a cycle, three cycles, at 10,000 and 100,000 marks (or 1,000
// and 10,000 with the argument 10000, for a quick look). Each figure beside
// its floor in the same run: the whole import (reading the file into the
// preview, "Все" with the performer, the write of every row, audited) against
// COPY of the same rows with the same audit (see common/ImportTiming.h), as
// their ratio (goal 1.5 at most); the preview alone against that COPY; the
// whole import's time a line at the larger position against the smaller
// (goal 1.1 at most) beside COPY's; and the import's peak resident memory
// against the file's size (goal 4 at most).
// The kinds are those of the command table's measurement imports (see
// tests/support/MeasureImportKinds.h): a kind added there is measured here.
// Then each import as a user runs it, through the real host in script mode: the project loaded,
// the kind's import command, its dialog with its defaults (the file opened, the performer given to
// every line with "Все", "Импорт", the questions answered yes, "Закрыть"), the look-ups of marks,
// cycles and devices and the write of every line; its time that of a host that loads the project and
// imports less that of one that only loads it, beside COPY of the same rows with the audit (the
// floor above) in the same round, every run from the table as the position had it, the three in
// turn and their order turned every round. Printed for each kind and size: the medians and their
// ratio (goal 1.5 at 100,000 marks), what the import adds to the host's peak resident memory against
// the file's size (goal 4) and the host's whole peak, the machine's load; then the growth from each
// size to the next, a line, beside COPY's (goal 1.1).
// Run on a throw-away cluster, which scripts/bench starts:
//   scripts/bench measure_import_scale_bench                  the parts, then the commands at 10^4 and 10^5 marks
//   scripts/bench measure_import_scale_bench SIZE...          the commands through the host alone
//   scripts/bench measure_import_scale_bench --benchmark_filter='DM/10000'   the parts alone
// VELKA_BENCH_KINDS=DM,TS measures those kinds' commands alone; VELKA_BENCH_ROUNDS sets the
// commands' rounds (3); with VELKA_BENCH_PROFILE set to a folder, one more run of each command is
// recorded there as import-KIND-SIZE.data by perf (see
// common/HostRuns.h for VELKA_BENCH_PROFILE_EVENT).
#include "common/BenchRequireDb.h"
#include "common/HostRuns.h"
#include "common/ImportTiming.h"
#include "common/ProcStatus.h"
#include "core/ProjectContext.h"
#include "hostui/HostMemorySteps.h"
#include "measures/KindMeasure.h"
#include "measures/MeasureImportDialog.h"
#include "nrxhostgate/hostdialogdriver.h"
#include "nrxhostgate/hostoutput.h"
#include "support/HostProject.h"
#include "support/MeasureImportKinds.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QToolButton>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace importtiming;

constexpr int kCycles = 3;

struct Figures
{
    bool ok = false;
    QString fault;
    int lines = 0;
    double fileMb = 0;
    double preview = 0;
    double all = 0;
    Medians write;
    double peakMb = 0;  // the import's peak resident growth: preview, "Все" and a write

    double whole() const { return preview + all + write.import; }
};

Figures measure(const MeasureImportKindCase& kind, int marks, int calls)
{
    Figures f;
    f.lines = marks * kCycles;
    BenchProject bench(kind.setup(marks, kCycles), 1);
    if (!bench.ok) {
        f.fault = QStringLiteral("cannot connect");
        return f;
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lines.csv"));
    {
        const QByteArray text = kind.file(marks, kCycles);
        f.fileMb = text.size() / 1048576.0;
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(text);
    }
    // A question nobody answers would stop the run: it is rejected and counted.
    HostDialogDriver::instance().watch();
    HostDialogDriver::instance().setUnansweredTimeoutMs(2000);
    HostDialogDriver::instance().resetUnanswered();
    std::unique_ptr<MeasureImportDialog> dialog(kind.makeDialog());

    // What earlier runs freed goes back first: reused, it would hide this run's growth.
    malloc_trim(0);
    const long rssBefore = procStatusKb("VmRSS");
    resetPeakResident();
    f.preview = secondsOf([&] { dialog->openFile(path); });
    f.all = secondsOf([&] {
        auto* performers = dialog->findChild<QComboBox*>(QStringLiteral("OperatorCombo"));
        performers->setCurrentIndex(performers->findData(1));
        dialog->findChild<QToolButton*>(QStringLiteral("BTNOperatorToAll"))->click();
    });
    const long readPeak = procStatusKb("VmHWM") - rssBefore;
    const long readKept = procStatusKb("VmRSS") - rssBefore;

    const QList<KindMeasure*>& records = dialog->records();
    int found = 0;
    for (const KindMeasure* r : records)
        found += r->elementId > 0 && r->cycleId > 0 && r->performerId > 0;
    if (records.size() != f.lines || found != f.lines) {
        f.fault = QStringLiteral("%1 of %2 lines read, %3 resolved").arg(records.size()).arg(f.lines).arg(found);
        return f;
    }
    // The write's own peak over what the preview keeps, taken in its first call.
    long writePeak = -1;
    f.write = timeAgainstCopyOf(bench.db, projectContext().connection(), QLatin1String(kind.measTable),
                                records.first()->idColumn(), records.first()->rowColumns(), rowValuesOf(records), calls,
                                [&] {
                                    HostOutput::instance().clearTranscript();
                                    const bool first = writePeak < 0;
                                    long start = 0;
                                    if (first) {
                                        resetPeakResident();
                                        start = procStatusKb("VmRSS");
                                    }
                                    dialog->importMeasures();
                                    if (first)
                                        writePeak = procStatusKb("VmHWM") - start;
                                    return true;
                                });
    HostOutput::instance().clearTranscript();
    // Every line written once more, for the count.
    dialog->importMeasures();
    HostOutput::instance().clearTranscript();
    const long written = bench.db.scalar(QStringLiteral("select count(*) from %1 where cycle_id > 1")
                                             .arg(QLatin1String(kind.measTable)))
                             .toLong();
    f.peakMb = qMax(readPeak, readKept + writePeak) / 1024.0;
    if (!f.write.ok || written != f.lines || HostDialogDriver::instance().unanswered() > 0) {
        f.fault = QStringLiteral("%1 of %2 lines written; dialogs: %3")
                      .arg(written)
                      .arg(f.lines)
                      .arg(HostDialogDriver::instance().seenTitles().join(QLatin1Char(',')));
        return f;
    }
    f.ok = true;
    return f;
}

void report(benchmark::State& state, const std::string& prefix, const Figures& f)
{
    const double copy = f.write.copy;
    state.counters[prefix + "lines"] = f.lines;
    state.counters[prefix + "whole_s"] = f.whole();
    state.counters[prefix + "copy_s"] = copy;
    state.counters[prefix + "whole_to_copy"] = copy > 0 ? f.whole() / copy : 0;
    state.counters[prefix + "preview_to_copy"] = copy > 0 ? f.preview / copy : 0;
    state.counters[prefix + "all_to_copy"] = copy > 0 ? f.all / copy : 0;
    state.counters[prefix + "write_to_copy"] = copy > 0 ? f.write.import / copy : 0;
    state.counters[prefix + "bare_write_to_bare_copy"] = f.write.copyBare > 0 ? f.write.importBare / f.write.copyBare : 0;
    state.counters[prefix + "peak_MB"] = f.peakMb;
    state.counters[prefix + "peak_to_file"] = f.fileMb > 0 ? f.peakMb / f.fileMb : 0;
}

// Argument: the larger position's marks; the smaller has a tenth of them.
void runKind(benchmark::State& state, const MeasureImportKindCase* kind)
{
    VELKA_BENCH_REQUIRE_DB(state);
    const int large = int(state.range(0));
    for (auto _ : state) {
        const Figures small = measure(*kind, large / 10, 3);
        const Figures big = measure(*kind, large, large >= 100000 ? 1 : 3);
        if (!small.ok || !big.ok) {
            state.SkipWithError(qPrintable(small.ok ? big.fault : small.fault));
            return;
        }
        state.SetIterationTime(big.whole());
        report(state, "a_", small);
        report(state, "b_", big);
        // A line's cost at the larger position against the smaller (the
        // lines grow as the marks do).
        const double perLine = (big.whole() / big.lines) / (small.whole() / small.lines);
        state.counters["growth_per_line"] = perLine;
        state.counters["copy_growth_per_line"] = (big.write.copy / big.lines) / (small.write.copy / small.lines);
        state.counters["goal_whole_to_copy"] = 1.5;
        state.counters["goal_growth"] = 1.1;
        state.counters["goal_peak_to_file"] = 4;
        state.counters["load_1min"] = [] {
            double load[1] = {0};
            return getloadavg(load, 1) == 1 ? load[0] : -1;
        }();
    }
}

// ---------------------------------------------------------------- the commands through the host

constexpr double kGoalToCopy = 1.5;
constexpr double kGoalPeakToFile = 4;
constexpr double kGoalGrowth = 1.1;
constexpr int kGoalMarks = 100000;

// "VELKA_IMPORT_DM_MEASURE" measures as "DM".
std::string kindName(const MeasureImportKindCase& kind)
{
    return QString::fromLatin1(kind.command).section(QLatin1Char('_'), 2, -2).toStdString();
}

// The floor is COPY.
struct HostImportFigures : hostruns::BesideFloor
{
    std::string kind;
    int marks = 0;
    int lines = 0;
    double fileMb = 0;
    bool ok = false;
};

// The rows as the import's statements write them, read as the command's dialog reads them (here,
// untimed): COPY's rows. Empty when a line is not read or resolved.
QStringList copyRowsOf(const MeasureImportKindCase& kind, const QString& path, int lines, QString* idColumn,
                       QString* columns)
{
    std::unique_ptr<MeasureImportDialog> dialog(kind.makeDialog());
    dialog->openFile(path);
    auto* performers = dialog->findChild<QComboBox*>(QStringLiteral("OperatorCombo"));
    performers->setCurrentIndex(performers->findData(1));
    dialog->findChild<QToolButton*>(QStringLiteral("BTNOperatorToAll"))->click();
    const QList<KindMeasure*>& records = dialog->records();
    int found = 0;
    for (const KindMeasure* r : records)
        found += r->elementId > 0 && r->cycleId > 0 && r->performerId > 0;
    if (records.size() != lines || found != lines)
        return {};
    *idColumn = records.first()->idColumn();
    *columns = records.first()->rowColumns();
    return rowValuesOf(records);
}

HostImportFigures measureHostImport(const MeasureImportKindCase& kind, int marks, int rounds)
{
    HostImportFigures f;
    f.kind = kindName(kind);
    f.marks = marks;
    f.lines = marks * kCycles;
    std::fprintf(stderr, "%s, %d marks: the position...\n", f.kind.c_str(), marks);
    BenchProject bench(kind.setup(marks, kCycles), 1);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lines.csv"));
    {
        const QByteArray text = kind.file(marks, kCycles);
        f.fileMb = text.size() / 1048576.0;
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size()) {
            std::printf("%s, %d marks: cannot write the file\n", f.kind.c_str(), marks);
            return f;
        }
    }
    const QString project = bench.ok ? writeHostProject(bench.db, dir.path(), 1) : QString();
    QString idColumn, columns;
    const QStringList rows = project.isEmpty() ? QStringList() : copyRowsOf(kind, path, f.lines, &idColumn, &columns);
    HostOutput::instance().clearTranscript();
    if (rows.isEmpty()) {
        std::printf("%s, %d marks: %s\n", f.kind.c_str(), marks,
                    project.isEmpty() ? "cannot connect or write the project" : "the file's lines are not all read");
        return f;
    }
    malloc_trim(0);
    PGconn* conn = bench.conn();
    const QString table = QLatin1String(kind.measTable);
    TableState tables(bench.db.conn(), {table});
    const bool overwriting = copybaseline::overwrites(conn, table, rows);
    const QStringList load{QStringLiteral("VELKA_LOADPROJECT"), QStringLiteral("@file ") + project};
    const QStringList import = load + QStringList{QLatin1String(kind.command),
                                                  QStringLiteral("@dialog click OpenFileBtn"),
                                                  QStringLiteral("@file ") + path,
                                                  QStringLiteral("@dialog choose OperatorCombo #1"),
                                                  QStringLiteral("@dialog click BTNOperatorToAll"),
                                                  QStringLiteral("@dialog click ImportBtn"),
                                                  QStringLiteral("@dialog? click Да для всех"),
                                                  QStringLiteral("@dialog? click Да"),
                                                  QStringLiteral("@dialog click CloseBtn")};
    const QString written = QStringLiteral("select count(*) from %1 where cycle_id > 1 and performer_id = 1").arg(table);
    for (int round = 0; round < rounds; ++round) {
        hostruns::Footprint alone, imported;
        double copy = 0;
        bool copied = false;
        long rowsWritten = -1;
        for (int k = 0; k < 3; ++k) {
            const int slot = (k + round) % 3;
            std::fprintf(stderr, "%s, %d marks, round %d: %s...\n", f.kind.c_str(), marks, round + 1,
                         slot == 0 ? "load" : slot == 1 ? "load and import" : "COPY");
            if (!tables.restore()) {
                std::printf("%s, %d marks: the table cannot be given back\n", f.kind.c_str(), marks);
                return f;
            }
            if (slot == 0) {
                alone = hostruns::measureHost(dir.path(), load);
            } else if (slot == 1) {
                imported = hostruns::measureHost(dir.path(), import);
                rowsWritten = bench.db.scalar(written).toLong();
            } else {
                copy = secondsOf([&] { copied = copyCommitted(conn, table, idColumn, columns, rows, overwriting); });
            }
        }
        if (!alone.ok || !imported.ok || !copied || rowsWritten != f.lines) {
            std::printf("%s, %d marks: a run failed (%ld of %d lines written, COPY %s):\n%s\n", f.kind.c_str(), marks,
                        rowsWritten, f.lines, copied ? "done" : "failed",
                        qPrintable((alone.ok ? imported.out : alone.out).right(3000)));
            return f;
        }
        f.add(alone, imported, copy);
    }
    if (qEnvironmentVariableIsSet("VELKA_BENCH_PROFILE") && tables.restore())
        hostruns::recordHost(dir.path(), import,
                             QDir(qEnvironmentVariable("VELKA_BENCH_PROFILE"))
                                 .filePath(QStringLiteral("import-%1-%2.data").arg(QString::fromStdString(f.kind)).arg(marks)));
    tables.restore();
    f.ok = true;
    return f;
}

int runHostImports(const std::vector<int>& sizes)
{
    if (!TestDatabase::available()) {
        std::printf("no test PostgreSQL cluster (VELKA_TEST_PG* variables)\n");
        return 1;
    }
    const QStringList only = qEnvironmentVariable("VELKA_BENCH_KINDS").split(QLatin1Char(','), Qt::SkipEmptyParts);
    const int rounds = hostruns::roundsAsked();
    std::vector<std::vector<HostImportFigures>> kinds;
    for (const MeasureImportKindCase& kind : measureImportKindCases()) {
        if (!only.isEmpty() && !only.contains(QString::fromStdString(kindName(kind))))
            continue;
        kinds.emplace_back();
        for (int n : sizes) {
            kinds.back().push_back(measureHostImport(kind, n, rounds));
            if (!kinds.back().back().ok)
                return 1;
        }
    }
    using hostruns::median;
    std::printf("\nMeasurement imports through the host beside an audited COPY of the same rows (wall seconds, "
                "median of %d rounds; min..max)\n", rounds);
    bool met = true;
    for (const std::vector<HostImportFigures>& sizesOfKind : kinds) {
        for (const HostImportFigures& f : sizesOfKind) {
            const double command = median(f.command), copy = median(f.floor);
            const double ratio = command / copy;
            const double added = median(f.addedMb), toFile = added / f.fileMb;
            const bool judged = f.marks >= kGoalMarks;
            met = met && (!judged || (ratio <= kGoalToCopy && toFile <= kGoalPeakToFile));
            std::printf("%-4s %7d marks (%7d lines, %6.1f MB): command %7.2f s (%.2f..%.2f), COPY %6.2f s (%.2f..%.2f): "
                        "command / COPY %.2f x (goal <= %.1f: %s); peak +%.0f MB = %.1f x the file (goal <= %.0f: %s), "
                        "host's peak %.0f MB; processor %.2f s; load %.1f\n",
                        f.kind.c_str(), f.marks, f.lines, f.fileMb, command,
                        *std::min_element(f.command.begin(), f.command.end()),
                        *std::max_element(f.command.begin(), f.command.end()), copy,
                        *std::min_element(f.floor.begin(), f.floor.end()), *std::max_element(f.floor.begin(), f.floor.end()),
                        ratio, kGoalToCopy, judged ? hostruns::verdict(ratio <= kGoalToCopy) : "judged from 100,000 marks", added,
                        toFile, kGoalPeakToFile, judged ? hostruns::verdict(toFile <= kGoalPeakToFile) : "judged from 100,000 marks",
                        median(f.peakMb), median(f.commandCpu), median(f.load));
        }
        for (std::size_t i = 1; i < sizesOfKind.size(); ++i) {
            const HostImportFigures &a = sizesOfKind[i - 1], &b = sizesOfKind[i];
            const double lines = double(b.lines) / a.lines;
            const double growth = median(b.command) / median(a.command);
            met = met && growth / lines <= kGoalGrowth;
            std::printf("%-4s growth %d -> %d marks: command %.2f x (%.2f a line, goal <= %.1f: %s), COPY %.2f x (%.2f a "
                        "line)\n",
                        b.kind.c_str(), a.marks, b.marks, growth, growth / lines, kGoalGrowth,
                        hostruns::verdict(growth / lines <= kGoalGrowth), median(b.floor) / median(a.floor),
                        median(b.floor) / median(a.floor) / lines);
        }
    }
    std::printf("measurement import goals: %s\n", hostruns::verdict(met));
    return met ? 0 : 2;
}

} // namespace

int main(int argc, char** argv)
{
    useLargeMemorySteps(argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const hostruns::Asked asked = hostruns::askedOf(argc, argv, {10000, 100000});
    if (asked.parts) {
        for (const MeasureImportKindCase& kind : measureImportKindCases()) {
            benchmark::RegisterBenchmark(kindName(kind).c_str(), runKind, &kind)
                ->Arg(10000)
                ->Arg(100000)
                ->Iterations(1)
                ->UseManualTime()
                ->Unit(benchmark::kSecond);
        }
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
    }
    return asked.sizes.empty() ? 0 : runHostImports(asked.sizes);
}
