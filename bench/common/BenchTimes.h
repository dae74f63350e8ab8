#pragma once

// The console report of a benchmark run that also keeps each run's CPU time per iteration (by the
// run's name, e.g. "BM_Cgal/0/10000"), so that a benchmark can print ratios between its runs at
// the end of the same run.

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

class BenchTimes : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                m_seconds[run.benchmark_name()] = run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
        ConsoleReporter::ReportRuns(runs);
    }
    // The CPU seconds of one iteration of the named run; 0 when it did not run.
    double seconds(const std::string& name) const
    {
        const auto it = m_seconds.find(name);
        return it == m_seconds.end() ? 0 : it->second;
    }

private:
    std::map<std::string, double> m_seconds;
};
