#pragma once
// Watches a falling error value (the heading RMS during a heading alignment): progress toward a
// threshold, convergence (at or below the threshold and no longer dropping by the tolerance over
// the window) and a rising moving average.

#include "model/MovingAverage.h"

#include <cstdint>
#include <functional>
#include <vector>

class ConvergenceMonitor {
public:
    // Seconds since 1970; the system clock unless another is given.
    using Clock = std::function<double()>;

    ConvergenceMonitor(double threshold, double tolerance, double window, Clock clock = {});

    // Adds the value at the current time and returns the progress in percent.
    int32_t AddSample(double value);
    // The newest sample's value; not-a-number before the first.
    double GetLatest() const;
    bool IsConverged() const;
    // 100 when converged, otherwise up to 99; negative when the value rose above the first one.
    int32_t GetProgress() const;
    double GetThreshold() const { return threshold; }
    bool IsIncreasing() const { return increasing; }
    bool IsAboveThreshold() const;

private:
    struct Sample {
        double time;
        double value;
    };

    double Now() const;

    Clock m_clock;
    double initialValue;
    double threshold;
    double tolerance;
    double window;
    std::vector<Sample> history;  // oldest first
    TimeBasedMovingAverageFilter<double> filter;
    double lastFiltered = -1.0;
    double increaseTolerance = 0.1;
    bool increasing = false;
};
