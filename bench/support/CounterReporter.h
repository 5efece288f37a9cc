// Console reporter that also keeps one counter of every benchmark, by name (function name with
// arguments), so that main can print a measurement beside its baseline once the runs are over.
// The value kept is the median of the benchmark's repetitions (see MedianReporter).
#pragma once

#include "bench/support/MedianReporter.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

class CounterReporter : public MedianReporter {
public:
    CounterReporter(std::string counter, std::map<std::string, double>& values)
        : m_counter(std::move(counter)), m_values(values) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        MedianReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.counters.count(m_counter))
                m_values[run.run_name.str()] = Counter(run.run_name.str(), m_counter);
    }

private:
    std::string m_counter;
    std::map<std::string, double>& m_values;
};
