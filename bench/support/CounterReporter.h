// Console reporter that also keeps one counter of every run, by benchmark name, so that main can
// print a measurement beside its baseline once the runs are over.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

class CounterReporter : public benchmark::ConsoleReporter {
public:
    CounterReporter(std::string counter, std::map<std::string, double>& values)
        : m_counter(std::move(counter)), m_values(values) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            auto it = run.counters.find(m_counter);
            if (it != run.counters.end()) m_values[run.benchmark_name()] = it->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }

private:
    std::string m_counter;
    std::map<std::string, double>& m_values;
};
