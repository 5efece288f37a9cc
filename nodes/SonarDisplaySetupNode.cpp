/*
 * Keeps a working copy of the latest sonar setup and corrects it from what incoming scans actually
 * cover. Scans first get missing beam angles from that setup; then, if adapting is allowed, their
 * sector and range gate may alter it, and the altered setup goes out ahead of the scan. Until a
 * setup has arrived, scans pass through untouched. Switching the water column display off sends a
 * blank scan down the same path. A separate node here scales bathymetry sample numbers by a
 * randomly wandering factor.
 */
#include "nodes/SonarDisplaySetupNode.h"

#include "model/BathyPoints.h"
#include "model/SonarScan.h"
#include "model/SonarSetup.h"
#include "model/SystemState.h"
#include "model/Units.h"
#include "services/SettingsKeys.h"

#include <log4cpp/Category.hh>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>

log4cpp::Category& SonarDisplaySetupNode::s_log = log4cpp::Category::getInstance("SonarDisplaySetupNode");

namespace {
constexpr double kDisplaySetupPi = 3.141592653589793;
constexpr uint64_t kDisplayWaterColumnBit = 1ull << 37;

// Beam angles are radians about the sector's centre, setup angles are degrees with 90 at the
// centre: 0 becomes 90 and -pi/4 becomes 45. _FillBeamAngles does the reverse.
double SectorDegrees(float radians) { return double(radians) * 57.29578 + 90.0; }
}  // namespace

SonarDisplaySetupNode::SonarDisplaySetupNode() : SonarDisplaySetupNode(ReadAllowAdaptiveWedge()) {}

SonarDisplaySetupNode::SonarDisplaySetupNode(bool allowAdaptiveWedge) : m_allowAdaptiveWedge(allowAdaptiveWedge) {}

// Degrees a scan's edge beams may differ from the setup before it counts as a mismatch; counts not
// listed, such as 100 or 256, get 1 degree.
double SonarDisplaySetupNode::AngleTolerance(int beams) {
    switch (beams) {
    case 16: return 12.0;
    case 32: return 6.0;
    case 64: return 3.0;
    case 128: return 2.0;
    default: return 1.0;
    }
}

void SonarDisplaySetupNode::_ProcessSonarSetup(const SETUP_PACKET& packet) {
    if (!packet || !packet->GetData()) {
        SendToOutputs(packet);
        return;
    }
    // An independent copy: the record and the old start and stop scans above 0.
    m_setup = std::make_shared<SonarSetup>(packet->GetData());
    SendToOutputs(std::make_shared<SonarSetupPacket>(m_setup, packet->GetHint()));
}

void SonarDisplaySetupNode::_ProcessScan(const SCAN_PACKET& packet) {
    if (!packet || !packet->GetData() || !m_setup) {
        SendToOutputs(packet);
        return;
    }
    SonarScan& scan = *packet->GetData();
    // Remembered so that a blank scan can carry the next ping number.
    m_pingCounter = scan.header.ping.ping_number;
    // Must come before _AdaptSetup, which reads the angles filled in here.
    _FillBeamAngles(scan);
    if (m_allowAdaptiveWedge) _AdaptSetup(scan);
    SendToOutputs(packet);
}

void SonarDisplaySetupNode::_FillBeamAngles(SonarScan& scan) const {
    std::vector<float>& angles = scan.beam_angles;
    bool flat = true;
    // Angles that are all equal, a single one included, count as missing and are replaced just
    // like an empty list.
    for (size_t i = 1; i < angles.size() && flat; ++i) flat = angles[i] == angles[i - 1];
    if (!angles.empty() && !flat) return;
    const int n = scan.header.ping.beam_count;
    if (n <= 0) return;
    const SonarSetupData& data = m_setup->GetSetupData();
    const double left = data.end_angle, right = data.start_angle;
    angles.assign(size_t(n), 0.0f);
    for (int i = 0; i < n; ++i) {
        // A single beam lies on the sector's centre.
        const double deg = n > 1 ? right + i * (left - right) / (n - 1) : (left + right) / 2.0;
        angles[size_t(i)] = float(deg * kDisplaySetupPi / 180.0 - kDisplaySetupPi / 2.0);
    }
}

void SonarDisplaySetupNode::_AdaptSetup(const SonarScan& scan) {
    SonarSetupData& data = m_setup->GetSetupData();
    bool changed = false;

    const std::vector<float>& angles = scan.beam_angles;
    if (!angles.empty()) {
        const int count = int(angles.size());
        // An index of -1 stands for the outermost beam on that side; any other index outside the
        // list skips the angle check.
        const int firstIndex = scan.beam_range.first == -1 ? 0 : scan.beam_range.first;
        const int lastIndex = scan.beam_range.second == -1 ? count - 1 : scan.beam_range.second;
        if (firstIndex >= 0 && firstIndex < count && lastIndex >= 0 && lastIndex < count) {
            const double first = SectorDegrees(angles[size_t(firstIndex)]);
            const double last = SectorDegrees(angles[size_t(lastIndex)]);
            const double tolerance = AngleTolerance(scan.header.ping.beam_count);
            const double left = data.end_angle, right = data.start_angle;
            if (std::fabs(last - left) > tolerance || std::fabs(first - right) > tolerance) {
                ++m_mismatchCount;
                s_log.debugStream() << "Want to change angles:\n"
                                    << "\tLeft:  " << left << " --- > " << last << "\n"
                                    << "\tRight: " << right << " --- > " << first;
                // The eleventh mismatch without a matching scan in between changes the setup, so a
                // few odd scans cannot move the sector; one scan within tolerance starts the count
                // again.
                if (m_mismatchCount > 10) {
                    s_log.debug("Did it!");
                    data.end_angle = float(last);
                    data.start_angle = float(first);
                    m_mismatchCount = 0;
                    changed = true;
                } else {
                    s_log.debug("Skipped it!");
                }
            } else {
                m_mismatchCount = 0;
            }
        }
    }

    const PingHeader& h = scan.header.ping;
    // Range covered by one sample. A zero sample rate gives infinity or NaN here, and the range
    // gate is then left alone.
    const double dr = ping_math::SoundVelocity(h.sound_velocity) / (ping_math::RangeDivisor(h.test_point) * h.sample_rate);
    if (std::isfinite(dr)) {
        const double scanStart = double(h.t0) * dr;
        const double scanStop = scanStart + double(uint32_t(h.sample_count)) * dr;

        if (std::fabs(scanStart - data.start_scan) > 0.05) {
            double old = data.start_scan;
            // A stored old start that already differs is kept, so repeated adaptations preserve
            // the value from before the first: going 2, 5, 8 leaves 2 as the old start.
            if (std::fabs(m_setup->GetOldStartScan() - data.start_scan) > 0.00001) {
                s_log.debugStream() << "Old start scan changed from: " << data.start_scan
                                    << " to: " << m_setup->GetOldStartScan();
                old = m_setup->GetOldStartScan();
            }
            data.start_scan = scanStart;
            s_log.debugStream() << "Start scan changed from: " << old << " to: " << scanStart;
            m_setup->SetOldStartScan(old);
            changed = true;
        }

        const int gateMode = m_setup->GetGuiGateMode();
        const double stopRange = m_setup->GetStopRange();
        // The limits are lopsided: a scan may end up to 2 short of the stop range but only 0.05
        // beyond it. For a stop range of 50, ends at 47.9 and 50.1 cause a change, 48.5 does not.
        if (m_setup->GetTriggerMode() < 3 && !data.primary_of_pair && gateMode != 2 &&
            (scanStop - stopRange > 0.05 || stopRange - scanStop > 2.0)) {
            double old = data.stop_scan;
            const double stored = gateMode != 0 ? m_setup->GetOldStopDepth() : m_setup->GetOldStopRange();
            if (std::fabs(stored - data.stop_scan) > 0.00001) {
                s_log.debugStream() << "Old stop scan changed from: " << data.stop_scan << " to: " << stored;
                old = stored;
            }
            double value = scanStop;
            // Outside gate mode 0 stop_scan holds a depth, so the scan's end range is converted
            // using both sector edges with the tilt added.
            if (gateMode != 0) {
                const double tilt = m_setup->GetTiltAngle();
                value = DepthFromRangeFloored(scanStop, tilt + data.start_angle, tilt + data.end_angle, data.mode);
            }
            data.stop_scan = value;
            s_log.debugStream() << "Stop scan changed from: " << old << " to: " << value;
            m_setup->SetOldStopScan(old);
            changed = true;
        }
    }

    // One packet covers whichever of the angles, start and stop changed.
    if (changed) SendToOutputs(std::make_shared<SonarSetupPacket>(m_setup, SonarSetupPacket::kAllChanged));
}

void SonarDisplaySetupNode::_ProcessSystemState(const STATE_PACKET& packet) {
    if (packet && packet->GetData() && (packet->GetHint() & kDisplayWaterColumnBit) &&
        !packet->GetData()->GetDisplayWaterColumn() && m_setup) {
        // Going through _ProcessScan gives the blank scan its beam angles, and it leaves before
        // the state packet does.
        if (auto blank = _MakeBlankScan()) _ProcessScan(std::make_shared<SonarScanPacket>(blank));
    }
    SendToOutputs(packet);
}

std::shared_ptr<SonarScan> SonarDisplaySetupNode::_MakeBlankScan() {
    const double start = m_setup->GetSetupData().start_scan;
    const double stop = m_setup->GetStopRange();
    const double span = stop - start;
    // Written as a negation so that a NaN span is refused too.
    if (!(span > 0.0) || !std::isfinite(span)) {
        s_log.debugStream() << "No blank scan for an empty range gate (" << start << " to " << stop << ")";
        return nullptr;
    }
    auto scan = std::make_shared<SonarScan>();
    PingHeader& h = scan->header.ping;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    h.beam_count = 100;
    h.sample_count = 100;
    h.sample_format = 0;
    h.sound_velocity = nan;
    // Chosen so that 100 samples span the gate at a sound velocity of 1500 and a range divisor of
    // 2. A gate from 10 to 60 gives a rate of 1500 and a t0 of 20: each sample covers 0.5, from 10
    // to 60.
    h.sample_rate = float(150000.0 / (2.0 * span));
    h.t0 = int32_t(std::lround(100.0 * start / span));
    h.direction = float(m_setup->GetDirection());
    h.opening_angle = float(m_setup->GetViewingSector() * kDisplaySetupPi / 180.0);
    h.ping_number = ++m_pingCounter;
    h.gain = 1.0f;
    h.tx_frequency = nan;
    h.bandwidth = nan;
    h.pulse_length = nan;
    scan->header.receive_time =
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    scan->samples.assign(100 * 100, 0);
    // Equal angles make _FillBeamAngles spread the beams over the setup's sector.
    scan->beam_angles.assign(100, 0.0f);
    return scan;
}

BathyScalerNode::BathyScalerNode() { std::srand(unsigned(std::time(nullptr))); }

void BathyScalerNode::_ProcessBathy(const BATHY_PACKET& packet) {
    if (packet && packet->GetData()) {
        const double r = double(std::rand() % 32768);
        // Each packet multiplies the factor by 0.9775 to 1.0275, and the steps accumulate from
        // packet to packet. All points of one packet share the result, and scaled sample numbers
        // lose their fraction: 1000 at 1.0275 becomes 1027.
        m_factor *= 1.0 + 0.05 * (r / 32767.0 - 0.45);
        for (BathyPoint& p : packet->GetData()->points[0]) p.sample = uint32_t(double(p.sample) * m_factor);
    }
    SendToOutputs(packet);
}
