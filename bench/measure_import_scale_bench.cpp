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
// Run by hand on a throw-away cluster, which scripts/bench starts:
//   scripts/bench measure_import_scale_bench
//   scripts/bench measure_import_scale_bench --benchmark_filter='DM/10000'
#include "common/BenchRequireDb.h"
#include "common/ImportTiming.h"
#include "common/ProcStatus.h"
#include "core/ProjectContext.h"
#include "hostui/HostMemorySteps.h"
#include "measures/KindMeasure.h"
#include "measures/MeasureImportDialog.h"
#include "nrxhostgate/hostdialogdriver.h"
#include "nrxhostgate/hostoutput.h"
#include "support/MeasureImportKinds.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QTemporaryDir>
#include <QToolButton>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <malloc.h>
#include <memory>
#include <string>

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
                                records.first()->idColumn, records.first()->rowColumns(), rowValuesOf(records), calls,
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

} // namespace

int main(int argc, char** argv)
{
    useLargeMemorySteps(argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    for (const MeasureImportKindCase& kind : measureImportKindCases()) {
        // "VELKA_IMPORT_DM_MEASURE" measures as "DM".
        const std::string name = QString::fromLatin1(kind.command).section(QLatin1Char('_'), 2, -2).toStdString();
        benchmark::RegisterBenchmark(name.c_str(), runKind, &kind)
            ->Arg(10000)
            ->Arg(100000)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kSecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
