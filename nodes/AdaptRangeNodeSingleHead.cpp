/*
 * Each adaptive bathymetry record of head 0 is reduced to a farthest good range and a share of
 * usable points near nadir, and the histories of both decide which gate to command. Setup packets
 * supply the gates, position packets the roll that shifts the beam windows, and _Evaluate brings
 * them together. Four evaluated pings in a row may command from the range median; the fifth judges
 * the nadir history instead and then empties it.
 */
#include "nodes/AdaptRangeNodeSingleHead.h"

#include "Engine/SonarCommunication.h"
#include "model/BathyPoints.h"
#include "model/ISonarSetup.h"
#include "model/SonarSetupData.h"
#include "navigation/records/IPosData.h"
#include "nodes/NodeSupport.h"

#include <log4cpp/Category.hh>

#include <algorithm>
#include <cmath>
#include <cstring>

log4cpp::Category& AdaptRangeNodeSingleHead::s_log = log4cpp::Category::getInstance("AdaptRangeNodeSingleHead");

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr int64_t kHoldOffTicks = 20000000;  // 2 s
// Radians, equal to 20 degrees to either side of the roll-corrected vertical.
constexpr double kNadirHalfWidth = 0.3490658503988659;
constexpr uint8_t kAdaptiveFlag = 0x80;

// Reads a float at a byte offset into the header. Copying the bytes avoids alignment and aliasing
// trouble, but the offsets passed in depend on the exact layout of BathyHeader.
float HeaderFloat(const BathyHeader& h, size_t offset) {
    float v;
    std::memcpy(&v, reinterpret_cast<const uint8_t*>(&h) + offset, sizeof v);
    return v;
}
}  // namespace

AdaptRangeNodeSingleHead::AdaptRangeNodeSingleHead(TickClock clock)
    : m_clock(clock ? std::move(clock) : TickClock(SystemClockTicks)), m_holdOffUntil(m_clock()) {}

// Ticks are 100 ns, so dividing by 1e7 gives seconds, the unit _Evaluate compares in.
void AdaptRangeNodeSingleHead::MarkTxSettingsChanged() { m_lastTxSettingsChange = double(m_clock()) / 1e7; }

double AdaptRangeNodeSingleHead::SelectAdaptionRate(double quality, double utilisation) {
    return quality >= 0.95 && utilisation < 0.5 ? 1.5 : 1.1;
}

double AdaptRangeNodeSingleHead::MedianOfValues(std::vector<double> values) {
    if (values.empty()) return -1.0;
    // Sorts the by-value copy, so the caller's history keeps its order.
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

// The 80 degree cap keeps the cosine away from zero. A depth of 50 m with a 120 degree sector
// gives 50 / cos 60° = 100 m.
double AdaptRangeNodeSingleHead::EdgeRangeForDepth(double stopDepth, double sector) {
    return stopDepth / std::cos(std::min(sector / 2.0, 80.0 * kPi / 180.0));
}

void AdaptRangeNodeSingleHead::_ProcessSonarSetup(const SETUP_PACKET& packet) {
    if (packet && packet->GetData()) {
        const ISonarSetup& s = *packet->GetData();
        const uint64_t hint = packet->GetHint();
        // Each setting is taken over only when its own hint bit is set; the others keep their last
        // value.
        if (hint & 0x0400000000000000ull) m_gateMode = s.GetGuiGateMode();
        if (hint & 0x0000010000000000ull)
            m_rollMargin = s.GetSetupData().roll_compensation >= 1 ? s.GetMinAngle() * kPi / 180.0 : 0.0;
        if (hint & 0x8) m_startRange = s.GetStartRange();
        if (hint & 0x10) m_stopRange = s.GetStopRange();
        if (hint & 0x8000000) m_startDepth = s.GetStartDepth();
        if (hint & 0x10000000) m_stopDepth = s.GetStopDepth();
        if (hint & 0x40) m_viewingSector = double(s.GetViewingSector()) * kPi / 180.0;
    }
    SendToOutputs(packet);
}

void AdaptRangeNodeSingleHead::_ProcessPosData(const POSDATA_PACKET& packet) {
    if (m_adaptive && packet && packet->GetData())
        if (const auto att = packet->GetData()->GetAttitude()) _AddRollSample(att->GetTime(), att->GetRoll());
    SendToOutputs(packet);
}

void AdaptRangeNodeSingleHead::_AddRollSample(double time, double roll) {
    // A time before the newest sample means the clock jumped back, and mixing both time lines
    // would spoil the nearest-sample search.
    if (!m_rollHistory.empty() && m_rollHistory.rbegin()->first > time) m_rollHistory.clear();
    m_rollHistory.emplace(time, roll);
    // Keeps the last 10 s; a sample exactly 10 s old stays.
    m_rollHistory.erase(m_rollHistory.begin(), m_rollHistory.lower_bound(time - 10.0));
}

// Picks the sample nearest in time, the earlier one on a tie. With samples at 1.0 and 1.2, a query
// for 1.05 finds 1.2 first and then steps back to 1.0.
double AdaptRangeNodeSingleHead::_RollAt(double t) const {
    if (m_rollHistory.empty()) return 0.0;
    auto it = m_rollHistory.lower_bound(t);
    if (it == m_rollHistory.end()) {
        it = std::prev(it);
    } else if (it->first != t && it != m_rollHistory.begin()) {
        const auto before = std::prev(it);
        if (t - before->first <= it->first - t) it = before;
    }
    // A sample 0.1 s or more after t is refused and the roll taken as 0; a sample before t has no
    // age limit here.
    return it->first < t + 0.1 ? it->second : 0.0;
}

AdaptRangeNodeSingleHead::Gates AdaptRangeNodeSingleHead::_GatesAt(double angle, double roll) const {
    // Turns a depth into a slant range along the beam: without roll, a beam at 60 degrees has the
    // factor 2, so a 50 m depth gate lies at 100 m.
    const double slant = std::cos(roll) / std::cos(std::abs(angle) - std::abs(roll));
    switch (m_gateMode) {
    case 0: return {m_startRange, m_stopRange};
    case 1: return {m_startDepth * slant, m_stopDepth * slant};
    case 2: return {m_startDepth * slant, m_stopRange};
    default: return {0.0, std::max(m_stopRange, m_stopDepth)};
    }
}

void AdaptRangeNodeSingleHead::_ProcessBathy(const BATHY_PACKET& packet) {
    node_support::RunGuarded(s_log, "AdaptRangeNodeSingleHead::_ProcessBathy", [&] {
        const BathyPoints& bathy = node_support::RecordOf(packet);
        const bool adaptive = (bathy.header.flags & kAdaptiveFlag) != 0;
        // Ranges from before a mode change say nothing about the new mode, so they are dropped and
        // the median has to wait out a fresh hold-off.
        if (adaptive != m_adaptive) {
            m_rangeHistory.clear();
            m_holdOffUntil = m_clock() + kHoldOffTicks;
            m_adaptive = adaptive;
        }
        if (adaptive && bathy.GetHeadIndex() == 0) _Evaluate(bathy);
    });
    SendToOutputs(packet);
}

void AdaptRangeNodeSingleHead::_Evaluate(const BathyPoints& bathy) {
    const double rho = _RollAt(bathy.GetTime());
    double c = bathy.header.sound_velocity;
    if (c == 0.0 || std::isnan(c)) c = 1500.0;
    const double fs = bathy.header.sample_rate;
    // Thrown before any history is touched, so such a record leaves the state unchanged.
    if (!(fs > 0.0)) throw std::invalid_argument("bathymetry record without a sample rate");
    const double m = c / (2.0 * fs);
    const double C = HeaderFloat(bathy.header, 76), W = HeaderFloat(bathy.header, 80);
    const double swathLo = C - W / 2 + rho + m_rollMargin, swathHi = C + W / 2 + rho - m_rollMargin;
    const double nadirLo = rho - kNadirHalfWidth, nadirHi = rho + kNadirHalfWidth;

    size_t inGate = 0, good = 0, nadirCount = 0, nadirOk = 0;
    double upperMax = -1.0, farthest = -1.0;
    double minAngle = std::numeric_limits<double>::infinity(), maxAngle = -std::numeric_limits<double>::infinity();
    for (const BathyPoint& p : bathy.points[0]) {
        const double r = double(p.sample) * m, a = p.angle;
        if (a >= swathLo && a <= swathHi) {
            const Gates g = _GatesAt(a, rho);
            if (r >= g.first && r <= g.second) {
                ++inGate;
                // The largest upper gate among the beams with points in gate; it caps the
                // commanded range below.
                upperMax = std::max(upperMax, g.second);
                // Only quality 3 counts as good here, while the nadir test below accepts anything
                // above 1.
                if (p.quality == 3) {
                    ++good;
                    farthest = std::max(farthest, r);
                    minAngle = std::min(minAngle, a);
                    maxAngle = std::max(maxAngle, a);
                }
            }
        }
        if (a >= nadirLo && a <= nadirHi) {
            ++nadirCount;
            if (p.quality > 1) ++nadirOk;
        }
    }
    if (farthest > 0) m_rangeHistory.push_back(farthest);
    // Share of the swath's across-track width that good points span, measured in tangents. A 120
    // degree swath without margin and good points from -45 to 45 degrees give 2 / (2 · 1.732) =
    // 0.58.
    const double U =
        good ? (std::tan(maxAngle) - std::tan(minAngle)) / (2.0 * std::tan((W - m_rollMargin) / 2.0)) : 0.0;
    // With nothing in gate Q is 1 and U is 0, which selects the faster rate of 1.5.
    const double Q = inGate ? double(good) / double(inGate) : 1.0;
    const double rate = SelectAdaptionRate(Q, U);
    if (rate != m_adaptionRate) {
        s_log.infoStream() << "Changing adaption rate to: " << rate << " Ping number: " << bathy.GetPingNumber()
                           << " Swath Quality: " << Q << " Swath Utilization: " << U;
        m_adaptionRate = rate;
    }
    // A ping without any points near nadir scores 0, so it counts towards a lost bottom.
    m_nadirHistory.push_back(nadirCount ? double(nadirOk) / double(nadirCount) : 0.0);

    const int64_t now = m_clock();
    double L;
    if (m_nadirHistory.size() < 5) {
        if (now < m_holdOffUntil) return;
        // A median of 40 m at rate 1.1 gives 44 m. An empty history (-1) or no point in gate
        // (upperMax of -1) makes L negative, which the check at the end turns into no command.
        L = std::min(MedianOfValues(m_rangeHistory) * m_adaptionRate, upperMax);
    } else {
        // One ping in five with half of its nadir points usable is enough to regard the bottom as
        // held. The hold-off is not consulted on this path.
        if (*std::max_element(m_nadirHistory.begin(), m_nadirHistory.end()) < 0.5) {
            s_log.info("We have lost the bottom, trying recovery procedure");
            // In mode 1 the edge range is at least the stop depth, so the clipping in _ApplyRange
            // brings it back to the full stop depth.
            L = m_gateMode == 1 ? EdgeRangeForDepth(m_stopDepth, m_viewingSector) : m_stopRange;
        } else {
            L = -1.0;
        }
        m_nadirHistory.clear();
    }
    if (L > 0 && double(now) / 1e7 - m_lastTxSettingsChange > 10.0) {
        _ApplyRange(L);
        m_holdOffUntil = now + kHoldOffTicks;
        // The collected ranges were measured under the old gate, so the next median starts afresh.
        m_rangeHistory.clear();
    }
}

// In gate mode 1 the value acts as a stop depth, otherwise as a stop range. Only local copies are
// clipped, so the limits from the setup stay in force and a later call can widen the gate again.
void AdaptRangeNodeSingleHead::_ApplyRange(double range) {
    double startRange = m_startRange, stopRange = m_stopRange, startDepth = m_startDepth, stopDepth = m_stopDepth;
    if (m_gateMode == 1)
        stopDepth = std::min(range, stopDepth);
    else
        stopRange = std::min(range, stopRange);
    if (m_communicator) {
        m_communicator->SetRange(startRange, stopRange, startDepth, stopDepth);
        return;
    }
    s_log.infoStream() << "No sonar communicator available. " << " Start Range: " << startRange
                       << " Stop Range: " << stopRange << " Star Depth: " << startDepth << " Stop Depth: " << stopDepth;
}
