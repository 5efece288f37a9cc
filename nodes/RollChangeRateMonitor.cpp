/*
 * Derives values from passing packets and reports them by Qt signals or UDP. The roll monitor
 * takes its limits and window from state packets, turns successive attitudes into rates, and
 * signals when the preset chosen from their root mean square changes. The nadir node keeps only
 * the newest depth and lets a timer announce it, so the signal rate does not follow the ping rate.
 * The rotator node sends one datagram for each position packet that has a pan angle.
 */
#include "nodes/RollChangeRateMonitor.h"

#include "model/BathyPoints.h"
#include "model/SystemState.h"
#include "navigation/records/IPosData.h"

#include <QHostAddress>
#include <QString>
#include <QTimer>
#include <QUdpSocket>

#include <log4cpp/Category.hh>

#include <cmath>
#include <cstdio>

log4cpp::Category& RollChangeRateMonitor::s_log = log4cpp::Category::getInstance("RollChangeRateMonitor");
log4cpp::Category& RotatorDataOutputForQinsyNode::s_log =
    log4cpp::Category::getInstance("RotatorDataOutputForQinsyNode");

namespace {
constexpr uint64_t kAutoAdaptiveGatesBit = 0x0001000000000000ull;
constexpr double kRollMonitorPi = 3.14159265358979323846;
}  // namespace

// ---------------------------------------------------------------- roll change-rate monitor

RollChangeRateMonitor::RollChangeRateMonitor() = default;

// The order of the names is the numbering of the presets; a number outside 0 to 3 gives an empty
// string.
const char* RollChangeRateMonitor::PresetName(int preset) {
    static const char* const names[] = {"Off", "Wide", "Normal", "Narrow"};
    return preset >= 0 && preset < 4 ? names[preset] : "";
}

// The list and its sum of squares have to be cleared together. The NaN roll marks that there is no
// previous attitude, so the next one only sets the starting point. Limits, window and the enabled
// state stay as they were.
void RollChangeRateMonitor::_Reset() {
    m_rates.clear();
    m_sumOfSquares = 0.0;
    m_previousRoll = std::numeric_limits<double>::quiet_NaN();
    m_previousTime = 0.0;
    m_currentPreset = 0;
}

void RollChangeRateMonitor::_ProcessSystemState(const STATE_PACKET& packet) {
    if (packet && packet->GetData() && (packet->GetHint() & kAutoAdaptiveGatesBit)) {
        const SystemState& state = *packet->GetData();
        const auto& gates = state.GetAutoAdaptiveGates();
        // The gate limits arrive in degrees and are kept in radians, the unit they are compared in
        // with the roll rate: 2 degrees becomes about 0.0349.
        m_upperLimit = gates.upper_limit * kRollMonitorPi / 180.0;
        m_lowerLimit = gates.lower_limit * kRollMonitorPi / 180.0;
        m_window = double(gates.avg_duration);
        if (state.GetAutoAdaptiveGatesEnabled()) {
            m_enabled = true;
            // No computed preset is 0, so the next result is signalled even if it equals the one
            // chosen before.
            m_currentPreset = 0;
        } else {
            m_enabled = false;
        }
    }
    SendToOutputs(packet);
}

void RollChangeRateMonitor::_ProcessPosData(const POSDATA_PACKET& packet) {
    const auto attitude = packet && packet->GetData() ? packet->GetData()->GetAttitude() : nullptr;
    if (!attitude) {
        SendToOutputs(packet);
        return;
    }
    const double r = attitude->GetRoll();
    const double t = attitude->GetTime();
    if (!std::isnan(m_previousRoll)) {
        // Time running backwards would give a rate with a false sign and spoil the window, so the
        // history is dropped. This attitude is not kept either; the next one starts afresh.
        if (t < m_previousTime) {
            s_log.info("New timestamp is older than previous, resetting node.");
            _Reset();
            SendToOutputs(packet);
            return;
        }
        // An attitude with the time of the previous one gives no rate: its infinite or NaN
        // value would stay in the sum of squares for good.
        if (t == m_previousTime) {
            SendToOutputs(packet);
            return;
        }
        const double rate = (r - m_previousRoll) / (t - m_previousTime);
        m_sumOfSquares += rate * rate;
        m_rates.emplace_back(t, rate);
    }
    m_previousRoll = r;
    m_previousTime = t;
    if (!m_rates.empty() && m_rates.back().first - m_rates.front().first >= m_window) {
        // Taken before the oldest rate is dropped, so it covers the whole window. With a window of
        // 2 and rates 0.03, 0.04 and 0.05 at times 1, 2 and 3, the sum is 0.005 and the result
        // about 0.041; then 0.03 leaves and the sum falls to 0.0041.
        const double rms = std::sqrt(m_sumOfSquares / double(m_rates.size()));
        m_sumOfSquares -= m_rates.front().second * m_rates.front().second;
        m_rates.pop_front();
        if (m_rates.empty()) m_sumOfSquares = 0.0;  // no rounding residue once the list is empty
        // A value equal to a limit falls to the narrower side. With limits of 0.0349 and 0.0175,
        // 0.041 gives 1, 0.02 gives 2 and 0.01 gives 3.
        const int preset = rms > m_upperLimit ? 1 : rms > m_lowerLimit ? 2 : 3;
        m_lastRms = rms;
        m_lastPreset = preset;
        // The last result is recorded even while the gates are off; only the current preset and
        // the signal depend on the enabled state.
        if (m_enabled && preset != m_currentPreset) {
            s_log.infoStream() << "Changing auto_gate_preset to " << PresetName(preset);
            m_currentPreset = preset;
            emit AutomaticGatePresetChange(preset);
        }
    }
    SendToOutputs(packet);
}

// ---------------------------------------------------------------- nadir depth

NadirDepthNode::NadirDepthNode(int periodMs) : m_timer(new QTimer) {
    connect(m_timer.get(), &QTimer::timeout, this, &NadirDepthNode::_OnTimer);
    m_timer->start(periodMs);
}

NadirDepthNode::~NadirDepthNode() = default;

void NadirDepthNode::_ProcessBathy(const BATHY_PACKET& packet) {
    if (packet && packet->GetData()) {
        const BathyPoints& b = *packet->GetData();
        double c = b.header.sound_velocity;
        if (c == 0.0 || std::isnan(c)) c = 1500.0;
        const double fs = b.header.sample_rate;
        // The count of samples covers the way down and back, hence the 2: 2000 samples at 30000
        // per second and 1500 m/s give 50 m. A sample rate that is zero, negative or NaN gives 0,
        // which is announced as well.
        const double depth = fs > 0.0 ? double(b.GetNadirDepth()) * c / (2.0 * fs) : 0.0;
        // The depth is stored before the flag is raised, so a timer call that sees the flag reads
        // this depth or a newer one.
        m_nadirDepth.store(depth);
        m_newValue.store(true);
    }
    SendToOutputs(packet);
}

void NadirDepthNode::_OnTimer() {
    // Clearing the flag before reading the depth means that a record arriving in between raises it
    // again and is announced at the next tick.
    if (m_newValue.exchange(false)) emit NadirDepth(m_nadirDepth.load());
}

// ---------------------------------------------------------------- rotator sentence

RotatorDataOutputForQinsyNode::RotatorDataOutputForQinsyNode(uint16_t port) : m_port(port) {}

// Defined here, where QUdpSocket is a complete type, as the unique_ptr needs in order to delete
// it.
RotatorDataOutputForQinsyNode::~RotatorDataOutputForQinsyNode() = default;

std::string RotatorDataOutputForQinsyNode::Sentence(double angle) {
    char text[64];
    // The sign is always written and the number padded to at least six characters: 5.5 becomes "
    // +5.50".
    const int n = std::snprintf(text, sizeof text, "$KVD,%+6.2f\n", angle);
    // snprintf returns the length the full text would have had, so it is capped at what the buffer
    // holds; an error, being negative, gives an empty string.
    return std::string(text, n > 0 ? std::min<size_t>(size_t(n), sizeof text - 1) : 0);
}

bool RotatorDataOutputForQinsyNode::SendAngle(double angle) {
    if (!m_socket) m_socket.reset(new QUdpSocket);
    const QByteArray text = QString::fromStdString(Sentence(angle)).toLocal8Bit();
    const qint64 sent = m_socket->writeDatagram(text, QHostAddress::Broadcast, m_port);
    if (sent != text.size()) {
        s_log.errorStream() << "Could not send the rotator angle to port " << m_port << ": "
                            << m_socket->errorString().toStdString();
        return false;
    }
    return true;
}

void RotatorDataOutputForQinsyNode::_ProcessPosData(const POSDATA_PACKET& packet) {
    if (packet && packet->GetData())
        if (const auto pan = packet->GetData()->GetPanTilt()) SendAngle(pan->GetPanAngle());
}

#include "moc_RollChangeRateMonitor.cpp"
