#pragma once
// Sliding-window averages: over numbers or time-stamped values with a window given by a count,
// and over time-stamped values with a window given by an age in seconds.

#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

template <typename T>
struct ValueAtTime
{
    double time = 0.0;  // seconds since 1970-01-01 UTC
    T value{};
};

// Clock in 100-nanosecond ticks since 1970; the system clock unless another is injected.
using TickClock = std::function<int64_t()>;
inline int64_t SystemClockTicks()
{
    const auto t = std::chrono::system_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::duration<int64_t, std::ratio<1, 10000000>>>(t).count();
}

template <typename S>
class MovingAverageFilter;

// Count window over numbers. Trimming runs before the new sample is appended, so a window of N
// averages up to N + 1 samples.
template <>
class MovingAverageFilter<double>
{
public:
    explicit MovingAverageFilter(uint32_t windowSize) : m_windowSize(windowSize) {}
    virtual ~MovingAverageFilter() = default;

    virtual double Add(double sample)
    {
        Trim();
        m_samples.push_back(sample);
        if (m_samples.size() == 1)
            return m_samples.front();
        double sum = 0.0;
        for (double s : m_samples)
            sum += s;
        return sum / static_cast<double>(m_samples.size());
    }
    virtual void Trim()
    {
        std::size_t drop = 0;
        while (m_samples.size() - drop > m_windowSize && ShouldDrop(m_samples[drop]))
            ++drop;
        m_samples.erase(m_samples.begin(), m_samples.begin() + static_cast<std::ptrdiff_t>(drop));
    }
    virtual bool ShouldDrop(const double&) const { return true; }

    const std::vector<double>& Samples() const { return m_samples; }

protected:
    uint32_t m_windowSize;
    std::vector<double> m_samples;  // oldest first
};

// Count window over time-stamped values; the average carries the newest sample's time.
template <>
class MovingAverageFilter<ValueAtTime<double>>
{
public:
    explicit MovingAverageFilter(uint32_t windowSize, TickClock clock = SystemClockTicks)
        : m_windowSize(windowSize), m_clock(std::move(clock))
    {
    }
    virtual ~MovingAverageFilter() = default;

    virtual ValueAtTime<double> Add(const ValueAtTime<double>& sample)
    {
        Trim();
        m_samples.push_back(sample);
        if (m_samples.size() == 1)
            return m_samples.front();
        double sum = 0.0;
        for (const auto& s : m_samples)
            sum += s.value;
        return ValueAtTime<double>{m_samples.back().time, sum / static_cast<double>(m_samples.size())};
    }
    virtual void Trim()
    {
        std::size_t drop = 0;
        while (m_samples.size() - drop > m_windowSize && ShouldDrop(m_samples[drop]))
            ++drop;
        m_samples.erase(m_samples.begin(), m_samples.begin() + static_cast<std::ptrdiff_t>(drop));
    }
    virtual bool ShouldDrop(const ValueAtTime<double>&) const { return true; }

    // Adds {now, value} and returns the value part of the average.
    double AddNow(double value)
    {
        return Add(ValueAtTime<double>{static_cast<double>(m_clock()) / 10000000.0, value}).value;
    }

    const std::vector<ValueAtTime<double>>& Samples() const { return m_samples; }

protected:
    uint32_t m_windowSize;
    TickClock m_clock;
    std::vector<ValueAtTime<double>> m_samples;  // oldest first
};

template <typename T>
class TimeBasedMovingAverageFilter;

// Age window: samples older than the window (seconds) are dropped before the next one is added;
// the newest sample always stays.
template <>
class TimeBasedMovingAverageFilter<double> : public MovingAverageFilter<ValueAtTime<double>>
{
public:
    explicit TimeBasedMovingAverageFilter(double windowSeconds, TickClock clock = SystemClockTicks)
        : MovingAverageFilter<ValueAtTime<double>>(0, std::move(clock)), m_window(windowSeconds)
    {
    }

    bool ShouldDrop(const ValueAtTime<double>& oldest) const override
    {
        const double now = static_cast<double>(m_clock());
        return now - oldest.time * 10000000.0 > m_window * 10000000.0;
    }

private:
    double m_window;
};
