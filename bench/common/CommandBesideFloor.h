#pragma once

// A command timed as a user waits for it, through the real host, beside its floor (what the command
// cannot avoid: psql sending the same rows, a bare read or write of the same drawing) in the same
// rounds, size by size; and the table every such benchmark prints: per size the command's and the
// floor's wall seconds and their ratio, the processor seconds of each and their ratio, what the
// command adds to the host's peak resident memory (and per item), the host's whole peak and the
// machine's load; then the growth an item from each size to the next, the command's beside the floor's.

#include "common/HostRuns.h"
#include "hostui/HostMemorySteps.h"
#include "support/TestDatabase.h"

#include <QApplication>
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace hostruns {

// One size's runs: the script lines of the set-up alone (the project's load), the same lines with the
// command's, and the floor's run. `wrong`, when given, says what is wrong with a run of the command
// from its output (empty when it did its work), since a run that did not would time a failure; a
// command whose script lines fail the run when it did not needs none. `reset`, when given, brings the
// data back before each run, for a command or a floor that writes rows.
struct CommandBesideFloor
{
    QString folder;
    QStringList setUp;
    QStringList withCommand;
    std::function<Footprint()> floor;
    std::function<QString(const QString& out)> wrong;
    std::function<void()> reset;
};

// The check of a command whose output says `text` when it did its work.
inline std::function<QString(const QString&)> saying(const QString& text)
{
    return [text](const QString& out) {
        return out.contains(text) ? QString() : QStringLiteral("the command did not say \"%1\"").arg(text);
    };
}

struct SizeFigures : BesideFloor
{
    int items = 0;
    bool ok = false;
};

// `rounds` rounds of the set-up alone, the command and the floor, their order turned every round.
inline SizeFigures measureBesideFloor(int items, int rounds, const CommandBesideFloor& c)
{
    SizeFigures f;
    f.items = items;
    for (int round = 0; round < rounds; ++round) {
        Footprint alone, command, floor;
        QString wrong;
        for (int k = 0; k < 3; ++k) {
            const int slot = (k + round) % 3;
            std::fprintf(stderr, "%d items, round %d: %s...\n", items, round + 1,
                         slot == 0 ? "set-up alone" : slot == 1 ? "set-up and command" : "floor");
            if (c.reset)
                c.reset();
            if (slot == 0)
                alone = measureHost(c.folder, c.setUp);
            else if (slot == 1) {
                command = measureHost(c.folder, c.withCommand);
                // Checked before the next run, which may change the rows the check reads.
                wrong = command.ok && c.wrong ? c.wrong(command.out) : QString();
            } else
                floor = c.floor();
        }
        if (!alone.ok || !command.ok || !floor.ok || !wrong.isEmpty()) {
            const Footprint& failed = !alone.ok ? alone : !floor.ok ? floor : command;
            std::printf("%d items: %s:\n%s\n", items, wrong.isEmpty() ? "a run failed" : qPrintable(wrong),
                        qPrintable(failed.out.right(3000)));
            return f;
        }
        f.add(alone, command, floor);
    }
    if (qEnvironmentVariableIsSet("VELKA_BENCH_PROFILE")) {
        if (c.reset)
            c.reset();
        // Named by the command's first line, so that a benchmark timing two commands at one size
        // keeps the profile of each.
        const QString name = c.withCommand.value(c.setUp.size(), QStringLiteral("command")).section(QLatin1Char(' '), 0, 0);
        recordHost(c.folder, c.withCommand,
                   QDir(qEnvironmentVariable("VELKA_BENCH_PROFILE")).filePath(QStringLiteral("%1-%2.data").arg(name).arg(items)));
    }
    f.ok = true;
    return f;
}

// The table of a command's sizes beside its floor, then the growth an item between sizes.
inline void printBesideFloor(const char* command, const char* floor, const char* items, const std::vector<SizeFigures>& all)
{
    std::printf("\n%s through the host beside %s (median of %zu rounds; wall and processor seconds)\n", command, floor,
                all.empty() ? std::size_t(0) : all.front().command.size());
    std::printf("%9s %9s %9s %8s %9s %9s %8s %9s %9s %10s %6s\n", items, "host_s", "floor_s", "wall_x", "host_cpu",
                "floor_cpu", "cpu_x", "peak+_MB", "host_MB", "KB_an_item", "load");
    for (const SizeFigures& f : all) {
        const double host = median(f.command), low = median(f.floor), cpu = median(f.commandCpu),
                     lowCpu = median(f.floorCpu), added = median(f.addedMb);
        std::printf("%9d %9.3f %9.3f %8.2f %9.3f %9.3f %8.2f %9.1f %9.1f %10.3f %6.1f\n", f.items, host, low,
                    low > 0 ? host / low : 0.0, cpu, lowCpu, lowCpu > 0 ? cpu / lowCpu : 0.0, added, median(f.peakMb),
                    added * 1024 / f.items, median(f.load));
    }
    for (std::size_t i = 1; i < all.size(); ++i) {
        const double times = double(all[i].items) / all[i - 1].items;
        const auto growth = [&](const std::vector<double> SizeFigures::*v) {
            const double before = median(all[i - 1].*v);
            return before > 0 ? median(all[i].*v) / before / times : 0.0;
        };
        std::printf("growth an item %d -> %d %s: host %.2f, floor %.2f (wall); host %.2f, floor %.2f (processor)\n",
                    all[i - 1].items, all[i].items, items, growth(&SizeFigures::command), growth(&SizeFigures::floor),
                    growth(&SizeFigures::commandCpu), growth(&SizeFigures::floorCpu));
    }
    std::fflush(stdout);
}

// The sizes measured by `measure` and printed; 1 when a size failed.
template <class Measure>
int runBesideFloor(const std::vector<int>& sizes, const char* command, const char* floor, const char* items,
                   Measure measure)
{
    const std::vector<SizeFigures> all = measureSizes(sizes, measure);
    if (all.empty())
        return 1;
    printBesideFloor(command, floor, items, all);
    return 0;
}

// psql's arguments for the test database, quiet, stopping at the first error; statements (-c) or a
// file (-f) follow. Its password is put into this process's environment, which the programs it starts
// inherit.
inline QStringList psqlArguments(const TestDatabase& db)
{
    qputenv("PGPASSWORD", db.srv().password.toUtf8());
    return {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-A"), QStringLiteral("-t"),
            QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-h"), db.srv().host,
            QStringLiteral("-p"), db.srv().port, QStringLiteral("-U"), db.srv().user, QStringLiteral("-d"), db.name()};
}

// psql sending `statements` (one -c each) to the test database, its rows thrown away, timed.
inline Footprint measurePsql(const TestDatabase& db, const QString& folder, const QStringList& statements)
{
    QStringList arguments = psqlArguments(db) << QStringLiteral("-o") << QStringLiteral("/dev/null");
    for (const QString& s : statements)
        arguments << QStringLiteral("-c") << s;
    return measureOtherProgram(folder, QStringLiteral("psql"), arguments);
}

// psql sending `statements` to the test database with its rows gzip-compressed at `level` into
// `file`, timed: the floor of a command whose file format is gzip, which any program writing that
// format pays for. bash runs the pipeline, failing when either program fails.
inline Footprint measurePsqlGzip(const TestDatabase& db, const QString& folder, const QStringList& statements,
                                 const QString& file, int level)
{
    QStringList arguments{QStringLiteral("-c"),
                          QStringLiteral("set -o pipefail; out=$1; shift; \"$@\" | gzip -%1 > \"$out\"").arg(level),
                          QStringLiteral("bash"), file, QStringLiteral("psql")};
    arguments << psqlArguments(db);
    for (const QString& s : statements)
        arguments << QStringLiteral("-c") << s;
    return measureOtherProgram(folder, QStringLiteral("bash"), arguments);
}

// The main of a benchmark that measures a command through the host and keeps its in-process parts for
// profiling: with no argument the parts, then the command at `sizes`; with numbers the command at
// those sizes alone; with google benchmark's --benchmark_... options the parts alone.
inline int partsThenCommand(int argc, char** argv, const std::vector<int>& sizes,
                            const std::function<int(const std::vector<int>&)>& command)
{
    const Asked asked = askedOf(argc, argv, sizes);
    if (asked.parts) {
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
    }
    return asked.sizes.empty() ? 0 : command(asked.sizes);
}

// The whole main of a benchmark of one command: the host's memory settings and an offscreen
// application, as the module runs inside the host; then partsThenCommand, the command's rounds
// (roundsAsked) at each size measured by measure(size, rounds) and printed beside the floor.
template <class Measure>
int commandMain(int argc, char** argv, const std::vector<int>& sizes, const char* command, const char* floor,
                const char* items, Measure measure)
{
    useLargeMemorySteps(argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return partsThenCommand(argc, argv, sizes, [&](const std::vector<int>& asked) {
        const int rounds = roundsAsked();
        return runBesideFloor(asked, command, floor, items, [&](int n) { return measure(n, rounds); });
    });
}

} // namespace hostruns
