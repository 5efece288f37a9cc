#pragma once
// Handling time per packet type, logged once a period; and lost-ping counting over ten seconds.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>

namespace log4cpp {
class Category;
}

class PerformanceReporter {
public:
    // Milliseconds of a monotonic clock; injectable so periods can be tested without waiting.
    using Clock = std::function<int64_t()>;
    static Clock SteadyClock();

    explicit PerformanceReporter(std::string name, int reportIntervalMs = 60000, Clock clock = SteadyClock());
    ~PerformanceReporter();
    PerformanceReporter(const PerformanceReporter&) = delete;
    PerformanceReporter& operator=(const PerformanceReporter&) = delete;

    void StartLap();
    void EndLap(int packetType);
    void ReportIfDue();

    static log4cpp::Category& s_log;

private:
    struct TypeTiming {
        uint64_t count = 0;
        uint32_t min = 9999999;
        uint32_t max = 0;
        uint64_t sum = 0;
    };

    std::map<int, TypeTiming> m_timings;
    Clock m_clock;
    bool m_lapRunning = false;
    int64_t m_lapStart = 0;
    int64_t m_reportStart = 0;
    std::string m_name;
    int m_reportInterval;
};

class PacketLossMonitor {
public:
    // Calendar seconds; injectable for tests.
    using Clock = std::function<int64_t()>;
    static Clock CalendarClock();

    explicit PacketLossMonitor(Clock clock = CalendarClock()) : m_clock(std::move(clock)) {}

    // Packets lost within the last ten seconds, or 0 when counting (re)starts.
    int Update(uint32_t sequenceNumber);

    static log4cpp::Category& s_log;

private:
    Clock m_clock;
    uint32_t m_last = 0;
    std::deque<int64_t> m_lost;
};
