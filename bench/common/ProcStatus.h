#pragma once

// The process's own memory figures from /proc/self, for the benchmarks that
// report what a step keeps or needs at its peak.

#include <QByteArray>
#include <QFile>

#include <benchmark/benchmark.h>

#include <ctime>
#include <functional>

// Kilobytes of a line of /proc/self/status ("VmRSS", "VmHWM"); -1 when unreadable.
inline long procStatusKb(const char* field)
{
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray& line : file.readAll().split('\n'))
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Starts VmHWM again from the current resident size.
inline void resetPeakResident()
{
    QFile file(QStringLiteral("/proc/self/clear_refs"));
    if (file.open(QIODevice::WriteOnly))
        file.write("5");
}

// The processor time the process has used, in seconds.
inline double processCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + t.tv_nsec * 1e-9;
}

// What a step cost the process: its processor seconds, and in kB the peak
// growth of the resident memory while it ran and the growth it kept.
struct StepFootprint
{
    double cpuSeconds = 0;
    long peakKb = 0;
    long keptKb = 0;
};

inline StepFootprint footprintOf(const std::function<void()>& step)
{
    resetPeakResident();
    const long before = procStatusKb("VmRSS");
    const double cpu0 = processCpuSeconds();
    step();
    const double cpu = processCpuSeconds() - cpu0;
    const long peak = procStatusKb("VmHWM") - before;
    return {cpu, peak, procStatusKb("VmRSS") - before};
}

// The footprint of reading a file into a preview, per line or row read:
// "read_cpu_us_per_line", "kept_bytes_per_row" and "peak_bytes_per_row".
inline void reportReadFootprint(benchmark::State& state, const StepFootprint& footprint, int rows)
{
    state.counters["read_cpu_us_per_line"] = footprint.cpuSeconds * 1e6 / rows;
    state.counters["kept_bytes_per_row"] = footprint.keptKb * 1024.0 / rows;
    state.counters["peak_bytes_per_row"] = footprint.peakKb * 1024.0 / rows;
}
