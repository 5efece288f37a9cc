#include "services/PerformanceReporter.h"

#include "model/ZELKPacket.h"

#include <log4cpp/Category.hh>

#include <chrono>
#include <cmath>
#include <iomanip>
#include <sstream>

log4cpp::Category& PerformanceReporter::s_log = log4cpp::Category::getInstance("PerformanceReporter");
log4cpp::Category& PacketLossMonitor::s_log = log4cpp::Category::getInstance("PacketLossMonitor");

PerformanceReporter::Clock PerformanceReporter::SteadyClock() {
    return [] {
        using namespace std::chrono;
        return int64_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
    };
}

PerformanceReporter::PerformanceReporter(std::string name, int reportIntervalMs, Clock clock)
    : m_clock(std::move(clock)), m_name(std::move(name)), m_reportInterval(reportIntervalMs) {
    m_lapStart = m_reportStart = m_clock();
    m_lapRunning = true;
}

PerformanceReporter::~PerformanceReporter() {
    m_lapRunning = false;
    m_reportInterval = -1;
    ReportIfDue();
}

void PerformanceReporter::StartLap() {
    if (m_lapRunning) m_lapStart = m_clock();
}

void PerformanceReporter::EndLap(int packetType) {
    if (!m_lapRunning) return;
    const int64_t e = m_clock() - m_lapStart;
    TypeTiming& t = m_timings[packetType];
    ++t.count;
    if (e <= int64_t(t.min)) t.min = uint32_t(e);
    if (e > int64_t(t.max)) t.max = uint32_t(e);
    t.sum += uint64_t(e);
    ReportIfDue();
}

void PerformanceReporter::ReportIfDue() {
    const int64_t p = m_clock() - m_reportStart;
    if (p <= m_reportInterval) return;
    if (s_log.isPriorityEnabled(log4cpp::Priority::INFO)) {
        for (const auto& entry : m_timings) {
            const TypeTiming& t = entry.second;
            std::ostringstream line;
            line << std::right << std::setw(20) << m_name << "\t Elapsed " << double(p) << "\t Type: " << std::left
                 << std::setw(25) << PacketTypeName(entry.first) << " Count: " << std::setw(5) << t.count
                 << " Min: " << std::setw(5) << t.min << " Max: " << std::setw(5) << t.max << " Sum: "
                 << std::setw(5) << t.sum << " Average: " << std::setw(5)
                 << std::round(double(t.sum) / double(t.count)) << " Percentage: "
                 << (p > 0 ? double(t.sum) / double(p) * 100.0 : 0.0);
            s_log.info(line.str());
        }
    }
    m_timings.clear();
    m_reportStart = m_clock();
}

PacketLossMonitor::Clock PacketLossMonitor::CalendarClock() {
    return [] {
        using namespace std::chrono;
        return int64_t(duration_cast<seconds>(system_clock::now().time_since_epoch()).count());
    };
}

int PacketLossMonitor::Update(uint32_t n) {
    if (m_last == 0) {
        m_last = n;
        return 0;
    }
    const int64_t d = std::llabs(int64_t(m_last) - int64_t(n));
    if (d > 200) {
        m_last = 0;
        return 0;
    }
    const int64_t now = m_clock();
    if (uint64_t(m_last) + 1 < n) m_lost.insert(m_lost.end(), size_t(n - m_last - 1), now);
    while (!m_lost.empty() && m_lost.front() < now - 10) m_lost.pop_front();
    m_last = n;
    return int(m_lost.size());
}
