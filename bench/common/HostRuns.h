#pragma once

// Runs of the real host program timed as a user waits for them: each under /usr/bin/time (Debian:
// time), which gives its wall and processor seconds and its peak resident memory. A command's time
// is that of a host run with it less that of a run of the same set-up alone.

#include "support/HostProgramRun.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace hostruns {

inline const char* timeProgram() { return "/usr/bin/time"; }
constexpr int kHostTimeoutMs = 60 * 60 * 1000;

// What one run took: wall seconds, processor seconds (user and system, every thread) and its peak
// resident memory in kB.
struct Footprint
{
    bool ok = false;
    double seconds = 0;
    double cpuSeconds = 0;
    long peakKb = 0;
    QString out;
};

// The figures /usr/bin/time wrote for a process started with timeLauncher(figures).
inline Footprint measureProgram(const std::unique_ptr<QProcess>& process, const QString& figures)
{
    Footprint f;
    if (!process)
        return f;
    const HostRun run = finishHostRun(*process, kHostTimeoutMs);
    f.out = run.out;
    QFile file(figures);
    if (run.exitCode != 0 || !file.open(QIODevice::ReadOnly))
        return f;
    // GNU time writes a line about a failed status before its figures.
    const QList<QByteArray> words = file.readAll().trimmed().split('\n').last().split(' ');
    f.seconds = words.value(0).toDouble();
    f.peakKb = words.value(1).toLong();
    f.cpuSeconds = words.value(2).toDouble() + words.value(3).toDouble();
    f.ok = words.size() == 4;
    return f;
}

// /usr/bin/time and its arguments, writing into `figures`: a program and its arguments follow.
inline QStringList timeLauncher(const QString& figures)
{
    QFile::remove(figures);
    return {QString::fromLatin1(timeProgram()), QStringLiteral("-f"), QStringLiteral("%e %M %U %S"),
            QStringLiteral("-o"), figures};
}

// The host with the module running the lines in `folder`, given the host's extra arguments.
inline Footprint measureHost(const QString& folder, const QStringList& lines, const QStringList& extraArguments = {})
{
    const QString figures = QDir(folder).filePath(QStringLiteral("time.txt"));
    return measureProgram(startHostScript(folder, lines, extraArguments, timeLauncher(figures)), figures);
}

// Any other program, its standard output and error in `out`.
inline Footprint measureOtherProgram(const QString& folder, const QString& program, const QStringList& arguments)
{
    const QString figures = QDir(folder).filePath(QStringLiteral("time.txt"));
    QStringList launcher = timeLauncher(figures);
    const QString time = launcher.takeFirst();
    auto process = std::make_unique<QProcess>();
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->start(time, launcher + QStringList{program} + arguments);
    return measureProgram(process, figures);
}

// One more run of the host with the lines, recorded by perf (Debian: linux-perf) into `data` for
// where its time goes (`perf report -i DATA`); with VELKA_BENCH_PROFILE_EVENT set (page-faults: where
// the memory grows), that event is sampled instead of the processor's time. False, with the end of
// the host's output on standard error, when it failed.
inline bool recordHost(const QString& folder, const QStringList& lines, const QString& data,
                       const QStringList& extraArguments = {})
{
    std::fprintf(stderr, "a run under perf into %s...\n", qPrintable(data));
    const QString event = qEnvironmentVariable("VELKA_BENCH_PROFILE_EVENT");
    // With heaptrack (Debian: heaptrack) as the event, what holds the heap and where, at its peak and
    // over the run (`heaptrack_print DATA.zst`).
    const QStringList profiler = event == QLatin1String("heaptrack") ? QStringList{QStringLiteral("heaptrack"), QStringLiteral("-o"), data} :
        QStringList{QStringLiteral("perf"), QStringLiteral("record")} +
        (event.isEmpty() ? QStringList{QStringLiteral("-F"), QStringLiteral("499")} : QStringList{QStringLiteral("-e"), event}) +
        QStringList{QStringLiteral("--call-graph"), QStringLiteral("dwarf"), QStringLiteral("-o"), data, QStringLiteral("--")};
    // Under heaptrack the host runs as started (CADHOST_PLAIN_MEMORY), since a host started again with
    // its own memory settings leaves heaptrack's sight; the runs timed keep their settings.
    const bool plain = event == QLatin1String("heaptrack") && !qEnvironmentVariableIsSet("CADHOST_PLAIN_MEMORY");
    if (plain)
        qputenv("CADHOST_PLAIN_MEMORY", "1");
    const std::unique_ptr<QProcess> profiled = startHostScript(folder, lines, extraArguments, profiler);
    const HostRun run = profiled ? finishHostRun(*profiled, kHostTimeoutMs) : HostRun{-1, QString()};
    if (plain)
        qunsetenv("CADHOST_PLAIN_MEMORY");
    const bool ok = run.exitCode == 0 && (QFile::exists(data) || QFile::exists(data + QStringLiteral(".zst"))
                                          || QFile::exists(data + QStringLiteral(".gz")));
    if (!ok)
        std::fprintf(stderr, "the run under perf failed:\n%s\n", qPrintable(run.out.right(3000)));
    return ok;
}

// The rounds VELKA_BENCH_ROUNDS asks for, else `otherwise`.
inline int roundsAsked(int otherwise = 3)
{
    return qEnvironmentVariableIsSet("VELKA_BENCH_ROUNDS") ? std::max(1, qEnvironmentVariableIntValue("VELKA_BENCH_ROUNDS"))
                                                           : otherwise;
}

// The figures of each size measured by `measure` (a result with an `ok`), in the sizes' order;
// empty when a size's run failed (which it has printed), since later sizes would not be compared.
template <class Measure>
auto measureSizes(const std::vector<int>& sizes, Measure measure) -> std::vector<decltype(measure(0))>
{
    std::vector<decltype(measure(0))> all;
    for (int n : sizes) {
        all.push_back(measure(n));
        if (!all.back().ok)
            return {};
    }
    return all;
}

// The machine's load over the last minute, printed beside a figure taken under it; -1 when unknown.
inline double loadNow()
{
    double load[1] = {-1};
    return getloadavg(load, 1) == 1 ? load[0] : -1;
}

// The rounds of a command run through the host beside its floor, one entry a round each: the
// command's wall and processor seconds beyond those of its set-up alone, the floor's seconds, what
// the command adds to the host's peak resident memory and the host's whole peak (MB), and the
// machine's load; the floor's processor seconds where its whole run was given.
struct BesideFloor
{
    std::vector<double> command, commandCpu, floor, floorCpu, addedMb, peakMb, load;

    void add(const Footprint& alone, const Footprint& withCommand, double floorSeconds)
    {
        command.push_back(std::max(0.0, withCommand.seconds - alone.seconds));
        commandCpu.push_back(std::max(0.0, withCommand.cpuSeconds - alone.cpuSeconds));
        floor.push_back(floorSeconds);
        addedMb.push_back((withCommand.peakKb - alone.peakKb) / 1024.0);
        peakMb.push_back(withCommand.peakKb / 1024.0);
        load.push_back(loadNow());
    }

    void add(const Footprint& alone, const Footprint& withCommand, const Footprint& floorRun)
    {
        add(alone, withCommand, floorRun.seconds);
        floorCpu.push_back(floorRun.cpuSeconds);
    }
};

// What a benchmark that also runs its command through the host is asked for: its parts (with no
// argument, or with google benchmark's --benchmark_... options) and the sizes of the command through
// the host (the numbers given; `otherwise` with no argument at all).
struct Asked
{
    bool parts = false;
    std::vector<int> sizes;
};

inline Asked askedOf(int argc, char** argv, const std::vector<int>& otherwise)
{
    Asked asked;
    asked.parts = argc == 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--benchmark", 11) == 0)
            asked.parts = true;
        else if (std::atoi(argv[i]) > 0)
            asked.sizes.push_back(std::atoi(argv[i]));
    }
    if (argc == 1)
        asked.sizes = otherwise;
    return asked;
}

inline const char* verdict(bool met) { return met ? "met" : "NOT MET"; }

inline double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

} // namespace hostruns
