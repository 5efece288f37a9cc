// Console reporter that keeps, for every benchmark, the median of its repetitions, so that a
// program's closing line reads the same figure whatever --benchmark_repetitions and
// --benchmark_report_aggregates_only say. The "median" aggregate row is taken where the library
// reports one; otherwise the median of the repetitions' own rows (one row without repetitions).
// Mean, standard-deviation and cv rows are never read.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

class MedianReporter : public benchmark::ConsoleReporter {
public:
    using ConsoleReporter::ConsoleReporter;

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.error_occurred || run.iterations <= 0)
                continue;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type == Run::RT_Aggregate && !median)
                continue;
            Entry& e = m_entries[run.run_name.str()];
            if (e.order < 0)
                e.order = int(m_entries.size());
            Sample s;
            s.real = run.real_accumulated_time / double(run.iterations);
            s.cpu = run.cpu_accumulated_time / double(run.iterations);
            for (const auto& c : run.counters)
                s.counters[c.first] = c.second.value;
            if (median) {
                e.median = s;
                e.hasMedian = true;
            } else {
                e.samples.push_back(s);
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Benchmark names (function name with arguments, no aggregate suffix), in the order run.
    std::vector<std::string> Names() const
    {
        std::vector<std::pair<int, std::string>> ordered;
        for (const auto& e : m_entries)
            ordered.emplace_back(e.second.order, e.first);
        std::sort(ordered.begin(), ordered.end());
        std::vector<std::string> names;
        for (const auto& o : ordered)
            names.push_back(o.second);
        return names;
    }

    // The first benchmark, in the order run, whose name is `name` or starts with `name` followed
    // by '/' (its arguments); "" when none ran.
    std::string Find(const std::string& name) const
    {
        for (const std::string& n : Names())
            if (n == name || (n.size() > name.size() && n.compare(0, name.size(), name) == 0 && n[name.size()] == '/'))
                return n;
        return {};
    }

    bool Has(const std::string& name) const { return !Find(name).empty(); }

    // Median real and CPU time of one iteration, in seconds; 0 when the benchmark did not run.
    double RealSeconds(const std::string& name) const { return Value(name, [](const Sample& s) { return s.real; }); }
    double CpuSeconds(const std::string& name) const { return Value(name, [](const Sample& s) { return s.cpu; }); }

    // Median of a user counter (as reported, rates already per second); 0 when absent.
    double Counter(const std::string& name, const std::string& counter) const
    {
        return Value(name, [&counter](const Sample& s) {
            const auto it = s.counters.find(counter);
            return it == s.counters.end() ? 0.0 : it->second;
        });
    }

    // Median of a user counter of the first benchmark, in the order run, that reported it.
    double Counter(const std::string& counter) const
    {
        for (const std::string& n : Names()) {
            const Entry& e = m_entries.at(n);
            const bool has = (e.hasMedian && e.median.counters.count(counter)) ||
                             (!e.samples.empty() && e.samples.front().counters.count(counter));
            if (has)
                return Counter(n, counter);
        }
        return 0.0;
    }

private:
    struct Sample {
        double real = 0, cpu = 0;
        std::map<std::string, double> counters;
    };
    struct Entry {
        int order = -1;
        bool hasMedian = false;
        Sample median;
        std::vector<Sample> samples;
    };

    template <typename Get>
    double Value(const std::string& name, Get get) const
    {
        const auto it = m_entries.find(Find(name));
        if (it == m_entries.end())
            return 0.0;
        const Entry& e = it->second;
        if (e.hasMedian)
            return get(e.median);
        std::vector<double> v;
        for (const Sample& s : e.samples)
            v.push_back(get(s));
        if (v.empty())
            return 0.0;
        std::sort(v.begin(), v.end());
        const size_t n = v.size();
        return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
    }

    std::map<std::string, Entry> m_entries;
};
