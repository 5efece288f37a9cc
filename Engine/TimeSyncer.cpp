#include "Engine/TimeSyncer.h"

#include <chrono>
#include <cstdint>

TimeSyncer::Clock TimeSyncer::SystemClock() {
    return [] {
        using namespace std::chrono;
        const auto ticks =
            duration_cast<duration<int64_t, std::ratio<1, 10000000>>>(system_clock::now().time_since_epoch());
        return double(ticks.count()) / 1e7;
    };
}

TimeSyncer::TimeSyncer(Clock clock) : m_clock(std::move(clock)), m_localTime(0.0), m_headTime(0.0) {}

void TimeSyncer::Update(double headTime) {
    m_localTime.store(m_clock(), std::memory_order_seq_cst);
    m_headTime.store(headTime, std::memory_order_seq_cst);
    m_updated.store(true, std::memory_order_seq_cst);
}

std::pair<double, bool> TimeSyncer::GetOffset() const {
    if (!m_updated.load(std::memory_order_seq_cst)) return {0.0, false};
    const double local = m_localTime.load(std::memory_order_seq_cst);
    if (m_clock() - local > kValidity) return {0.0, false};
    return {m_headTime.load(std::memory_order_seq_cst), true};
}
