/*
 * Follows the seabed by comparing bottom estimates from bathymetry with a band around the last
 * accepted one. _ProcessBathy calls _Refresh, which returns early until the refresh interval has
 * passed, and an estimate outside the band goes to _ResetBand, which stores the new band and sends
 * a state packet. Following is switched by SetEnabled, either directly or through a system state
 * whose hint carries the matching bit. Incoming packets are forwarded after any announcement they
 * cause.
 */
#include "nodes/BottomFollowerNode.h"

#include "model/BathyPoints.h"
#include "model/PingHeader.h"
#include "model/SystemState.h"

#include <log4cpp/Category.hh>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <vector>

log4cpp::Category& BottomFollowerNode::s_log = log4cpp::Category::getInstance("BottomFollowerNode");

namespace {
// This bit is read from the hints of incoming state packets; kTotalRangeBit is set on the packets
// this node sends.
constexpr uint64_t kFollowingBottomBit = 1ull << 20;
constexpr uint64_t kTotalRangeBit = 1ull << 19;
constexpr int64_t kRefreshSeconds = 5;
}  // namespace

BottomFollowerNode::BottomFollowerNode(Clock clock) : m_clock(std::move(clock)) {
    if (!m_clock)
        m_clock = [] {
            return int64_t(std::chrono::duration_cast<std::chrono::seconds>(
                               std::chrono::system_clock::now().time_since_epoch())
                               .count());
        };
}

void BottomFollowerNode::SetEnabled(bool on) {
    m_enabled.store(on);
    // A target of -1 gives min -0.6 and max -1.25, a band no value can lie in, so the first
    // estimate after switching on again always sets a new one. Switching off also announces -1.25
    // as the total range.
    if (!on) _ResetBand(-1.0);
    // This must follow _ResetBand, which sets the time to now; zero lets the next bathymetry
    // record be evaluated without waiting.
    m_lastRefresh = 0;
}

double BottomFollowerNode::EstimateBottom(const BathyPoints& bathy) {
    const std::vector<BathyPoint>& points = bathy.GetSupplementaryOrMainPoints();
    if (points.empty()) throw std::out_of_range("invalid vector subscript");
    const double c = ping_math::SoundVelocity(bathy.header.sound_velocity);
    const double fs = bathy.header.sample_rate;
    // Written as a negation so that NaN is refused too; the exception type is the one
    // _ProcessBathy catches.
    if (!(fs > 0.0)) throw std::out_of_range("sample rate not positive");
    std::vector<double> ranges;
    ranges.reserve(points.size());
    // Halved because the sound travels out and back: at 1500 m/s and 30000 samples per second a
    // sample is 0.025 m, so sample 2000 lies at 50 m.
    for (const BathyPoint& p : points) ranges.push_back(c / (2.0 * fs) * double(p.sample));
    std::sort(ranges.begin(), ranges.end());
    // The index is truncated and stays below the size: 30 ranges give 28.5, hence index 28, and a
    // single range gives index 0.
    return ranges[size_t(double(ranges.size()) * 0.95)];
}

void BottomFollowerNode::_ProcessSonarSetup(const SETUP_PACKET& packet) {
    if (packet) m_setup = packet->GetData();
    SendToOutputs(packet);
}

void BottomFollowerNode::_ProcessSystemState(const STATE_PACKET& packet) {
    if (packet && packet->GetData()) {
        // Stored before SetEnabled, so that an announcement made by switching off is a copy of
        // this newest state.
        m_state = packet->GetData();
        if (packet->GetHint() & kFollowingBottomBit) SetEnabled(m_state->GetFollowingBottom());
    }
    SendToOutputs(packet);
}

void BottomFollowerNode::_ProcessBathy(const BATHY_PACKET& packet) {
    if (m_enabled.load() && packet && packet->GetData()) {
        try {
            _Refresh(*packet->GetData());
        } catch (const std::out_of_range& e) {
            // A record without points gives no estimate; the band stays as it is.
            s_log.warnStream() << "No bottom estimate: " << e.what();
        }
    }
    SendToOutputs(packet);
}

void BottomFollowerNode::_Refresh(const BathyPoints& bathy) {
    const int64_t now = m_clock();
    if (now - m_lastRefresh < kRefreshSeconds) return;
    if (s_log.isDebugEnabled()) {
        s_log.debug("");
        s_log.debug("Bottom Follower Last Refresh Expired");
        s_log.debugStream() << "Old Filter Time: " << m_lastRefresh;
        s_log.debugStream() << "Old Min: " << m_min;
        s_log.debugStream() << "Old Target: " << m_target;
        s_log.debugStream() << "Old Max: " << m_max;
    }
    // If this throws, m_lastRefresh is still the old time and the next record tries again at once.
    const double t = EstimateBottom(bathy);
    s_log.debugStream() << "New Target: " << t;
    // An accepted 50 m gives a band from 30 to 62.5 m: 60 m only renews the time, whereas 65 m
    // moves the band to 39 to 81.25 m. Both limits start at 0, so the first estimate always sets a
    // band.
    if (m_min < t && t < m_max) {
        s_log.debug("Not Using New Filter, Old still OK");
        s_log.debug("Setting New Expiration Time");
        m_lastRefresh = now;
        return;
    }
    s_log.info("");
    s_log.info("Starting To Use New Filter");
    _ResetBand(t);
    s_log.infoStream() << "New Filter Time: " << m_lastRefresh;
    s_log.infoStream() << "New Min: " << m_min;
    s_log.infoStream() << "New Target: " << m_target;
    s_log.infoStream() << "New Max: " << m_max;
}

void BottomFollowerNode::_ResetBand(double target) {
    m_lastRefresh = m_clock();
    m_target = target;
    m_max = target / 0.8;
    m_min = target * 0.6;
    if (s_log.isDebugEnabled()) {
        s_log.debug("");
        s_log.debug("Bottom Follower Resetting Filter:");
        s_log.debugStream() << "Time: " << m_lastRefresh;
        s_log.debugStream() << "Min: " << m_min;
        s_log.debugStream() << "Target: " << m_target;
        s_log.debugStream() << "Max: " << m_max;
    }
    // The received state is shared with the other chains: announce a copy.
    auto state = m_state ? std::make_shared<SystemState>(*m_state) : std::make_shared<SystemState>();
    state->SetTotalRange(m_max);
    m_state = state;
    SendToOutputs(std::make_shared<SystemStatePacket>(state, kTotalRangeBit));
}

#include "moc_BottomFollowerNode.cpp"
