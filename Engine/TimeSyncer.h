#pragma once
// The head time of the latest bathymetry ping with the local time of its arrival. Written by
// the data parser's thread, read by any thread; valid for 3.0 s after the last update.

#include <atomic>
#include <functional>
#include <memory>
#include <utility>

class TimeSyncer {
public:
    // Local calendar time in seconds since 1970-01-01 UTC; injectable for tests.
    using Clock = std::function<double()>;
    static Clock SystemClock();
    static constexpr double kValidity = 3.0;

    explicit TimeSyncer(Clock clock = SystemClock());

    // Stores the local time now, then the head time.
    void Update(double headTime);
    // (head time of the last update, true) while no more than 3.0 s have passed since it;
    // (0.0, false) afterwards and before the first update.
    std::pair<double, bool> GetOffset() const;

private:
    Clock m_clock;
    std::atomic<double> m_localTime;
    std::atomic<double> m_headTime;
    std::atomic<bool> m_updated{false};
};

// A node that stamps its records with the head time takes the parser's syncer through this.
class ITimeSyncerConsumer {
public:
    virtual ~ITimeSyncerConsumer() = default;
    virtual void SetTimeSyncer(std::shared_ptr<TimeSyncer> syncer) = 0;
};
