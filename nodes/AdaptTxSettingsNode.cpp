/*
 * Each bathymetry record seen while the toggle is on contributes at most one range; when the
 * period has run out, the largest is sent downstream and collecting starts over. The announcement
 * leaves before the record that triggered it.
 */
#include "nodes/AdaptTxSettingsNode.h"

#include "model/BathyPoints.h"
#include "model/ISonarSetup.h"
#include "model/SonarSetupData.h"
#include "model/SystemState.h"

#include <algorithm>
#include <cmath>

AdaptTxSettingsNode::AdaptTxSettingsNode(TickClock clock)
    : m_clock(clock ? std::move(clock) : TickClock(SystemClockTicks)), m_nextEmission(m_clock()) {}

double AdaptTxSettingsNode::FarthestAcceptableRange(const BathyPoints& bathy) {
    double c = bathy.header.sound_velocity;
    if (c == 0.0 || std::isnan(c)) c = 1500.0;
    const double fs = bathy.header.sample_rate;
    // Without a sample rate no range can be computed, so the record counts as having none.
    if (!(fs > 0.0)) return -1.0;
    const double metresPerSample = c / (2.0 * fs);
    double best = -1.0;
    for (const BathyPoint& p : bathy.points[0])
        if (p.quality > 1) best = std::max(best, double(p.sample) * metresPerSample);
    return best;
}

void AdaptTxSettingsNode::_ProcessSonarSetup(const SETUP_PACKET& packet) {
    if (packet && packet->GetData() && (packet->GetHint() & 0x10000)) {
        const bool on = packet->GetData()->GetSetupData().toggle_auto_bandwidth != 0;
        // A repeated toggle value leaves the running collection alone; only a real change empties
        // it and restarts the period.
        if (on != m_enabled) {
            m_ranges.clear();
            m_nextEmission = m_clock();
            m_enabled = on;
        }
    }
    SendToOutputs(packet);
}

void AdaptTxSettingsNode::_ProcessBathy(const BATHY_PACKET& packet) {
    if (m_enabled && packet && packet->GetData()) {
        _CollectRange(*packet->GetData());
        const int64_t now = m_clock();
        if (now > m_nextEmission) {
            m_nextEmission = now + kPeriodTicks;
            _EmitAdaptTxRange();
        }
    }
    SendToOutputs(packet);
}

void AdaptTxSettingsNode::_CollectRange(const BathyPoints& bathy) {
    const double r = FarthestAcceptableRange(bathy);
    if (r == -1.0) return;
    m_ranges.push_back(r);
    // Drops the oldest entries: with 201 collected, the first goes and the newest 200 stay.
    if (m_ranges.size() > kMaxRanges) m_ranges.erase(m_ranges.begin(), m_ranges.end() - kMaxRanges);
}

void AdaptTxSettingsNode::_EmitAdaptTxRange() {
    if (!m_ranges.empty()) {
        const double largest = *std::max_element(m_ranges.begin(), m_ranges.end());
        auto state = std::make_shared<SystemState>();
        state->SetAdaptTxRange(largest);
        SendToOutputs(std::make_shared<SystemStatePacket>(state, kAdaptTxRangeBit));
    }
    // Each announcement thus covers one period only, and a period without ranges announces
    // nothing.
    m_ranges.clear();
}
