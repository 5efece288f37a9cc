// The short run: with ZELK_BENCH_SMOKE set (ctest's one pass over every benchmark) a benchmark
// runs the smallest workload that still goes through every path it measures; without it, the
// full workload. Values are read once, so they may size static registrations.
#pragma once

#include <cstdlib>
#include <cstring>

inline bool BenchSmoke()
{
    static const bool on = [] {
        const char* v = std::getenv("ZELK_BENCH_SMOKE");
        return v && *v && std::strcmp(v, "0") != 0;
    }();
    return on;
}

// The full value, or the short run's.
template <class T>
inline T SmokeOr(T full, T smoke)
{
    return BenchSmoke() ? smoke : full;
}
