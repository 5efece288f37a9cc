/*
 * Setup and state packets adjust the converter and the remapper and may raise m_recompute; the
 * next scan that passes the m_wanted test applies the pending geometry, brings the remapper's maps
 * up to date and remaps into m_image. Setup and state packets are sent on after they have been
 * applied, even when they carry no data, while an empty or unwanted scan ends here.
 * SetImageQuality shares the image height with the scan path, so both take m_lock for it. The
 * total range is applied once a setup packet and a state have both arrived, in either order.
 */
#include "imaging/ImageProcessor.h"

#include "imaging/CoordinateConverter.h"
#include "model/SonarScan.h"
#include "model/SonarSetup.h"
#include "model/SystemState.h"


#include <log4cpp/Category.hh>

#include <cmath>
#include <stdexcept>

log4cpp::Category& ImageProcessor::s_log = log4cpp::Category::getInstance("ImageProcessor");

namespace {
// Tested in the hint of setup packets; the four bits below are tested in the hint of state
// packets.
constexpr uint64_t kRollCompensationBit = 1ull << 40;
constexpr uint64_t kWedgePreferenceBit = 1ull << 16;
constexpr uint64_t kTotalRangeBit = 1ull << 19;
constexpr uint64_t kFollowingBottomBit = 1ull << 20;
constexpr uint64_t kOrientationOverrideBit = 1ull << 24;
constexpr double kProcessorRadToDeg = 57.29577951308232;

bool RollCompensationOn(const ISonarSetup& setup) { return setup.GetSetupData().roll_compensation != 0; }
}  // namespace

ImageProcessor::ImageProcessor()
    : m_converter(std::make_shared<CoordinateConverter>()),
      m_remapper(std::make_unique<ImageRemapper>(m_converter)),
      m_setup(std::make_shared<SonarSetup>()),
      m_image(std::make_shared<SonarScanPacket>(std::make_shared<SonarScan>())) {
    m_parameters.height = HeightForQuality(1);
}

ImageProcessor::~ImageProcessor() = default;

int ImageProcessor::HeightForQuality(int quality) {
    return quality == 2 ? 1024 : quality == 1 ? 768 : 384;
}

void ImageProcessor::SetGraphicsPreferences(GraphicsParameters) {}

void ImageProcessor::SetImageQuality(int quality) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_parameters.height = HeightForQuality(quality);
    m_recompute.store(true);
}

void ImageProcessor::SetWanted(std::function<bool(const SonarScan&)> wanted) { m_wanted = std::move(wanted); }

void ImageProcessor::_ProcessScan(const SCAN_PACKET& packet) {
    if (!packet || !packet->GetData()) return;
    _MakeImageAndPush(*packet->GetData());
}

void ImageProcessor::_MakeImageAndPush(const SonarScan& scan) {
    // Asked before any state changes: a refused scan leaves m_recompute raised for the next
    // accepted one.
    if (m_wanted && !m_wanted(scan)) return;
    // Fewer than two angles span no sector, so the last usable ones stay in force.
    if (scan.beam_angles.size() >= 2) m_parameters.beam_angles = scan.beam_angles;
    // The offset comes with the scan, so while roll compensation is on each accepted scan
    // recomputes the geometry.
    if (RollCompensationOn(*m_setup)) {
        m_converter->SetRotationOffset(scan.angle_offset * kProcessorRadToDeg);
        m_converter->SetFromSonarSetup(*m_setup);
        m_recompute.store(true);
    }
    bool changed = false;
    if (m_recompute.load()) {
        // SetImageQuality raises the flag under this same lock, so a new height is either read
        // here or leaves the flag up for the next scan.
        std::lock_guard<std::mutex> lock(m_lock);
        m_converter->SetImageSize(m_parameters.height);
        m_parameters.width = m_converter->GetImageWidth();
        m_parameters.height = m_converter->GetImageSize();
        m_recompute.store(false);
        changed = true;
    }
    const PingHeader& h = scan.header.ping;
    m_parameters.samples = h.sample_count;
    m_parameters.beams = h.beam_count;
    // Metres per sample: a velocity of 1500 with divisor 2 and rate 30000 gives 0.025, so t0 = 40
    // and 1000 samples cover 1 m to 26 m.
    const double dr = ping_math::SoundVelocity(h.sound_velocity) / (ping_math::RangeDivisor(h.test_point) * h.sample_rate);
    m_parameters.start_range = double(h.t0) * dr;
    m_parameters.stop_range = m_parameters.start_range + double(h.sample_count) * dr;

    SonarScan& image = *m_image->GetData();
    try {
        // Must precede RemapROI, which reads the maps left here. The window path compares
        // parameters itself; changed forces a rebuild only in the whole-image fallback.
        m_remapper->UpdateROI(m_parameters, changed);
        m_remapper->RemapROI(scan, image);
    } catch (const std::exception& e) {
        s_log.error("ImageProcessor::_MakeImageAndPush %s", e.what());
    }
    image.beam_range = scan.beam_range;
    image.beam_angles = scan.beam_angles;
    SendToOutputs(m_image);
}

void ImageProcessor::_ProcessSonarSetup(const SETUP_PACKET& packet) {
    if (!packet || !packet->GetData()) {
        SendToOutputs(packet);
        return;
    }
    auto setup = std::make_shared<SonarSetup>(packet->GetData());
    const SonarSetupData& next = setup->GetSetupData();
    // Refers into the old setup, so m_setup may be replaced only after the comparison and the log.
    const SonarSetupData& prev = m_setup->GetSetupData();
    if (m_haveSetupPacket && (next.end_angle != prev.end_angle || next.start_angle != prev.start_angle)) {
        if (s_log.isInfoEnabled())
            s_log.infoStream() << "ImageProcessor::_ProcessSonarSetup" << ":: angle changes: \n"
                               << "\tLeft: " << prev.end_angle << " --> " << next.end_angle << "\n"
                               << "\tRight: " << prev.start_angle << " --> " << next.start_angle << "\n"
                               << "\tOpening: " << m_setup->GetViewingSector() << " --> "
                               << setup->GetViewingSector();
        // Angles of the old sector must not shape the new one; the list stays empty until a scan
        // brings at least two.
        m_parameters.beam_angles.clear();
    }
    m_setup = setup;
    m_haveSetupPacket = true;
    if (packet->GetHint() & kRollCompensationBit) {
        int mode = 0;
        double margin = 10.0;
        if (RollCompensationOn(*m_setup)) {
            mode = m_state ? m_state->GetWedgeDisplayPreference() : 1;
            margin = m_state ? m_setup->GetMinAngle() : 10.0;
        } else {
            // Scans set the offset only while compensation is on, so the last one would otherwise
            // stay.
            m_converter->SetRotationOffset(0.0);
        }
        m_remapper->SetDisplayMode(mode, margin);
    }
    m_converter->SetFromSonarSetup(*m_setup);
    // Needs the new m_setup and m_haveSetupPacket, both set above.
    _CheckTotalRange();
    m_recompute.store(true);
    SendToOutputs(packet);
}

void ImageProcessor::_ProcessSystemState(const STATE_PACKET& packet) {
    if (packet && packet->GetData()) {
        m_state = packet->GetData();
        const uint64_t hint = packet->GetHint();
        if (hint & kFollowingBottomBit) {
            m_followingBottom = m_state->GetFollowingBottom();
            _CheckTotalRange();
        }
        if (hint & kTotalRangeBit) _CheckTotalRange();
        if (hint & kOrientationOverrideBit) {
            m_converter->SetViewFlip(m_state->GetOrientationOverride());
            m_recompute.store(true);
        }
        if (hint & kWedgePreferenceBit) {
            const int mode = RollCompensationOn(*m_setup) ? m_state->GetWedgeDisplayPreference() : 0;
            m_remapper->SetDisplayMode(mode, m_setup->GetMinAngle());
        }
    }
    SendToOutputs(packet);
}

void ImageProcessor::_CheckTotalRange() {
    if (m_setup->GetSetupData().mode == 0) return;
    if (m_haveSetupPacket && m_state) {
        if (!m_followingBottom) {
            // A value that is not positive makes the remapper use the converter's own stop range.
            m_converter->SetFixedStopRange(-1.0);
            m_recompute.store(true);
        } else if (m_state->GetTotalRange() > 0.0) {
            // A total range of zero or less never gets here and leaves the earlier stop range in
            // place.
            m_converter->SetFixedStopRange(m_state->GetTotalRange());
            m_recompute.store(true);
        }
        return;
    }
    if (s_log.isInfoEnabled())
        s_log.infoStream() << "ImageProcessor::_CheckTotalRange" << ":: No Cached Sonar Config or System State";
}
