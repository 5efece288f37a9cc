#include "navigation/ConvergenceMonitor.h"

#include <chrono>
#include <cmath>
#include <limits>

namespace {

double SystemSeconds()
{
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

}  // namespace

ConvergenceMonitor::ConvergenceMonitor(double threshold_, double tolerance_, double window_, Clock clock)
    : m_clock(clock ? std::move(clock) : Clock(SystemSeconds)),
      initialValue(std::numeric_limits<double>::quiet_NaN()),
      threshold(threshold_),
      tolerance(tolerance_),
      window(window_),
      filter(30.0, [c = m_clock] { return static_cast<int64_t>(std::llround(c() * 10000000.0)); })
{
}

double ConvergenceMonitor::Now() const
{
    return m_clock();
}

int32_t ConvergenceMonitor::AddSample(double value)
{
    const double now = Now();
    while (history.size() > 1 && now - history.front().time > 1.5 * window)
        history.erase(history.begin());
    history.push_back({now, value});
    const double filtered = filter.AddNow(value);
    increasing = lastFiltered > 0.0 && filtered - lastFiltered > increaseTolerance;
    lastFiltered = filtered;
    if (std::isnan(initialValue))
        initialValue = value;
    return GetProgress();
}

double ConvergenceMonitor::GetLatest() const
{
    return history.empty() ? std::numeric_limits<double>::quiet_NaN() : history.back().value;
}

bool ConvergenceMonitor::IsConverged() const
{
    if (history.empty())
        return false;
    const double v = history.back().value;
    if (!(v <= threshold))
        return false;
    const double cutoff = Now() - window;
    for (auto it = history.rbegin(); it != history.rend(); ++it) {
        if (it->value >= v && it->time <= cutoff)
            return it->value - v < tolerance;
    }
    return false;
}

int32_t ConvergenceMonitor::GetProgress() const
{
    if (IsConverged())
        return 100;
    const double p = (initialValue - GetLatest()) / (initialValue - threshold) * 99.0;
    if (std::isnan(p) || p >= 99.0)
        return 99;
    if (p <= double(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(p);  // truncated toward zero
}

bool ConvergenceMonitor::IsAboveThreshold() const
{
    return !history.empty() && history.back().value > threshold;
}
