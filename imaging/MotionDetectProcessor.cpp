/*
 * Turns sonar scans into 8-bit foreground masks, using one background detector per pitch interval.
 * A scan enters at ProcessScanEntry, which fills the node's own record; _ProcessScan then picks
 * the detector by angle, brings the samples to 8 bits, runs the detector on the whole image or on
 * a sub-wedge, and sends the own record on. Scans that cannot be analysed go on blanked, while
 * scans whose angle has no detector are dropped. Control calls and analysis share m_mutex, which
 * guards the detector map, the parameters and the resume time.
 */
#include "imaging/MotionDetectProcessor.h"

#include "model/GaussMotionDetector.h"
#include "model/SonarScan.h"
#include "nodes/NodeSupport.h"
#include "services/SettingsKeys.h"

#include <log4cpp/Category.hh>
#include <opencv2/core.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>

log4cpp::Category& MotionDetectProcessor::s_log = log4cpp::Category::getInstance("MotionDetectProcessor");

namespace {

constexpr int64_t kTicksPerMs = 10000;
// 3.6e16 ticks, about 114 years. Added to the present time it still fits int64_t, and it stands
// for "no automatic resume".
constexpr int64_t kFarFuture = int64_t(1000000) * 3600 * 1000 * kTicksPerMs;  // 1,000,000 hours

std::string Num(double v) {
    std::ostringstream s;
    s << v;
    return s.str();
}

int64_t SystemTicks() {
    using namespace std::chrono;
    return duration_cast<duration<int64_t, std::ratio<1, 10000000>>>(system_clock::now().time_since_epoch()).count();
}

// Clamps a double row or column bound into the int range (NaN was refused before).
int ClampToInt(double v) {
    // Converting a double outside the int range is undefined in C++, so both ends are cut first:
    // 1e12 gives 2147483647.
    if (v <= double(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    if (v >= double(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    return int(v);
}

}  // namespace

MotionDetectProcessor::MotionDetectProcessor(Clock clock) : m_clock(std::move(clock)) {
    // Detection starts switched off; the far resume time keeps _ProcessScan from switching it on
    // by itself.
    m_resumeTime = _Now() + kFarFuture;
    SetPitchIntervals(ReadLeakagePitchIntervals());
}

// Defined here because destroying the map needs the complete GaussMotionDetector type, which the
// header only declares.
MotionDetectProcessor::~MotionDetectProcessor() = default;

int64_t MotionDetectProcessor::_Now() const { return m_clock ? m_clock() : SystemTicks(); }

std::unique_ptr<GaussMotionDetector> MotionDetectProcessor::_NewDetector() const {
    const BackgroundModelParameters& b = m_parameters.background;
    return std::make_unique<GaussMotionDetector>(b.num_frames, b.max_num_mixtures, b.priorback, b.updateback);
}

// Switching off drops what the detectors have learned and asks for one more blank scan, so the
// outputs do not keep showing the last mask. Switching on resets nothing.
void MotionDetectProcessor::EnableMotionDetection(bool on) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_enabled = on;
    if (!on) {
        m_blankPending = true;
        for (auto& entry : m_detectors)
            if (entry.second) entry.second->Reset();
    }
}

void MotionDetectProcessor::SetMotionDetectionParameters(MotionParameters parameters) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Equal parameters leave the detectors untouched. Changed ones go to the existing detectors
    // and, through m_parameters, to those built later.
    if (parameters == m_parameters) return;
    m_parameters = parameters;
    const BackgroundModelParameters& b = m_parameters.background;
    for (auto& entry : m_detectors)
        if (entry.second) entry.second->SetParameters(b.num_frames, b.max_num_mixtures, b.priorback, b.updateback);
}

// Each key is the lower end of an interval that reaches up to the next key. The values are checked
// before the map is cleared, so a refused list changes nothing; a NaN key would also break the
// map's ordering. Example: -10, 0, 10 gives -180 (null), -10, 0 and 10 (null), so two detectors
// serve the angles above -10 up to 10.
bool MotionDetectProcessor::SetPitchIntervals(std::vector<double> pitches) {
    for (double p : pitches)
        if (!std::isfinite(p)) {
            s_log.error("Refusing pitch intervals with a non-finite value " + Num(p) + "; the intervals stay as they were");
            return false;
        }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_detectors.clear();
    std::sort(pitches.begin(), pitches.end());
    s_log.info("Setting up " + std::to_string(pitches.size()) + " pitch intervals for detection");
    for (double p : pitches) {
        s_log.info("Creating motion detector for interval from " + Num(p) + " [deg] to the next detector.");
        m_detectors[p] = _NewDetector();
    }
    if (m_detectors.size() != pitches.size())
        s_log.warn("Number of created detectors did not match the reported number if pitches! (Check if the size "
                   "variable in Leakage.ini is correct.)");
    // The last key stays in the map without a detector, so _Lookup returns null for angles above
    // it. A single pitch is not closed and serves all angles above itself.
    if (pitches.size() >= 2) {
        s_log.info("Deleting detector from " + Num(pitches.back()) + " [deg] to close the last interval");
        m_detectors[pitches.back()].reset();
    }
    // Gives angles between -180 and the first pitch an entry without a detector.
    m_detectors[-180.0].reset();
    return true;
}

std::vector<double> MotionDetectProcessor::GetPitchIntervals() {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<double> keys;
    keys.reserve(m_detectors.size());
    for (const auto& entry : m_detectors) keys.push_back(entry.first);
    return keys;
}

// Unlike EnableMotionDetection(false), this keeps the learned backgrounds. 500 ms sets the resume
// time 5,000,000 ticks ahead.
void MotionDetectProcessor::PauseDetection(int64_t milliseconds) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_enabled = false;
    m_blankPending = true;
    m_resumeTime = _Now() + milliseconds * kTicksPerMs;
}

// The caller must hold m_mutex for as long as it uses the returned pointer, since
// SetPitchIntervals destroys the detectors. An angle equal to a key belongs to the interval below:
// with keys -10 and 0, angle 0 finds -10.
GaussMotionDetector* MotionDetectProcessor::_Lookup(float angle, DetectorMap::const_iterator* where) {
    // The entry with the largest key strictly below the angle (NaN finds none).
    auto it = m_detectors.lower_bound(double(angle));
    if (std::isnan(angle) || it == m_detectors.begin()) return nullptr;
    --it;
    if (where) *where = it;
    return it->second.get();
}

double MotionDetectProcessor::IntervalFor(float angle) {
    std::lock_guard<std::mutex> lock(m_mutex);
    DetectorMap::const_iterator it;
    return _Lookup(angle, &it) ? it->first : std::numeric_limits<double>::quiet_NaN();
}

// A new setup makes the learned backgrounds obsolete. The lock is released before the packet goes
// on, so the outputs do not run under it.
void MotionDetectProcessor::_ProcessSonarSetup(const SETUP_PACKET& packet) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto& entry : m_detectors)
            if (entry.second) entry.second->Reset();
    }
    SendToOutputs(packet);
}

void MotionDetectProcessor::ProcessScanEntry(const SCAN_PACKET& scan) {
    if (!scan || !scan->GetData()) return;
    const SonarScan& in = *scan->GetData();
    SonarScan& own = *_GetOwnScan()->GetData();
    // The header must be copied before _ProcessScan runs, which takes the beam and sample counts
    // from the own record.
    own.header = in.header;
    own.beam_angles = in.beam_angles;
    own.CopyRangesFrom(in);
    _ProcessScan(scan);
}

void MotionDetectProcessor::_Blank(SonarScan& scan, uint64_t bytes, size_t available) {
    // Never more than the record holds: a header that claims more gets an empty image.
    if (bytes > available) bytes = 0;
    std::vector<uint8_t> samples = scan.TakeSamples();
    samples.assign(size_t(bytes), 0);
    scan.SetSamples(std::move(samples));
    scan.SetBitDepth(8);
}

void MotionDetectProcessor::_ProcessScan(const SCAN_PACKET& packet) {
    if (!packet || !packet->GetData()) return;
    const SonarScan& in = *packet->GetData();
    const SCAN_PACKET& own = _GetOwnScan();
    SonarScan& scan = *own->GetData();
    const PingHeader& h = scan.header.ping;
    {
        // Held through the whole analysis, so a control call can neither reset nor delete the
        // detector in mid-ping.
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!m_enabled) {
            // The ping that finds the pause over only switches detection on; it is still blanked
            // or dropped, and the next one is analysed. Moving the resume time far ahead keeps a
            // later switch-off from ending at once.
            if (m_resumeTime < _Now()) {
                m_enabled = true;
                m_resumeTime = _Now() + kFarFuture;
            }
            if (!m_blankPending) return;
            m_blankPending = false;
            // Negative counts become 0, and the product is formed in 64 bits because two int
            // counts can exceed 32.
            const uint64_t beams = uint64_t(std::max(0, h.beam_count)), count = uint64_t(std::max(0, h.sample_count));
            _Blank(scan, uint64_t(scan.BytesPerSample()) * beams * count, in.samples.size());
        } else {
            // Radians to degrees plus the pitch: 0.1 rad with a pitch of 2 gives about 7.73.
            const float angle = float(h.tx_steering_angle * float(180.0 / 3.141592653589793)) + scan.header.sonar_orientation[1];
            GaussMotionDetector* detector = _Lookup(angle);
            if (!detector) return;
            if (!_Detect(in, scan, *detector)) {
                const uint64_t beams = uint64_t(std::max(0, h.beam_count)), count = uint64_t(std::max(0, h.sample_count));
                _Blank(scan, beams * count, in.samples.size());
            }
        }
    }
    SendToOutputs(own);
}

// Rows are samples, columns are beams. An 8-bit scan is wrapped without a copy, so the image is
// valid only as long as the scan; a 16-bit one is converted into m_conversionImage, which the next
// conversion overwrites.
bool MotionDetectProcessor::_Make8Bit(const SonarScan& scan, cv::Mat& image) {
    const PingHeader& h = scan.header.ping;
    const int width = scan.BytesPerSample();
    if (width != 1 && width != 2) {
        s_log.debug("Scan with " + std::to_string(width) + " bytes per sample is not analysed");
        return false;
    }
    try {
        // The counts are checked before a cv::Mat is laid over the bytes, as the Mat does no such
        // check itself.
        node_support::CheckedSampleCount(h.beam_count, h.sample_count, size_t(width), scan.samples.size(), "motion scan");
    } catch (const std::exception& e) {
        s_log.warn(std::string("Scan not analysed: ") + e.what());
        return false;
    }
    if (h.beam_count == 0 || h.sample_count == 0) return false;
    if (width == 1) {
        // Only read.
        image = cv::Mat(h.sample_count, h.beam_count, CV_8U, const_cast<uint8_t*>(scan.samples.data()));
    } else {
        const cv::Mat wide(h.sample_count, h.beam_count, CV_16U, const_cast<uint8_t*>(scan.samples.data()));
        // 257 maps the full range exactly: 65535 becomes 255, and 1000 becomes 4 after rounding.
        wide.convertTo(m_conversionImage, CV_8U, 1.0 / 257.0, 0.0);
        image = m_conversionImage;
    }
    return true;
}

bool MotionDetectProcessor::_Detect(const SonarScan& in, SonarScan& scan, GaussMotionDetector& detector) {
    cv::Mat image;
    if (!_Make8Bit(in, image)) return false;
    const SubWedgeParams& w = m_parameters.sub_wedge;
    // A NaN counts as non-zero here; it is refused by the sub-wedge step.
    const bool whole = !w.enabled || (w.end_angle == 0.0f && w.start_angle == 0.0f && w.range_start == 0.0f &&
                                      w.range_end == 0.0f);
    if (whole) {
        _DetectWhole(scan, detector, image);
        return true;
    }
    return _DetectSubWedge(scan, detector, image);
}

void MotionDetectProcessor::_DetectWhole(SonarScan& scan, GaussMotionDetector& detector, const cv::Mat& image) {
    const int beams = scan.header.ping.beam_count, count = scan.header.ping.sample_count;
    scan.SetBitDepth(8);
    // The image lies on the incoming record or on m_conversionImage, so taking the own record's
    // buffer does not disturb it.
    std::vector<uint8_t> buffer = scan.TakeSamples();
    buffer.resize(size_t(beams) * size_t(count));
    detector.Detect(image.data, buffer.data(), beams, count);
    scan.SetSamples(std::move(buffer));
}

bool MotionDetectProcessor::_DetectSubWedge(SonarScan& scan, GaussMotionDetector& detector, const cv::Mat& image) {
    const SubWedgeParams& w = m_parameters.sub_wedge;
    if (!std::isfinite(w.end_angle) || !std::isfinite(w.start_angle) || !std::isfinite(w.range_start) ||
        !std::isfinite(w.range_end)) {
        s_log.warn("Sub-wedge with a non-finite limit; scan not analysed");
        return false;
    }
    const PingHeader& h = scan.header.ping;
    const int beams = h.beam_count, count = h.sample_count;
    const std::vector<float>& angles = scan.beam_angles;
    if (angles.size() < size_t(beams)) {
        s_log.warn("Scan with fewer beam angles than beams; sub-wedge not analysed");
        return false;
    }
    // Beam angles are expected to ascend, with end_angle as the lower limit and start_angle as the
    // upper. Angles -0.4, -0.2, 0, 0.2, 0.4 with limits -0.25 and 0.25 give first 1 and end 4. The
    // negated comparisons also step over NaN angles at either edge.
    int first = 0;
    while (first < beams && !(angles[size_t(first)] >= w.end_angle)) ++first;
    int end = beams;
    while (end > 0 && !(angles[size_t(end - 1)] <= w.start_angle)) --end;
    const double c = ping_math::SoundVelocity(h.sound_velocity), fs = h.sample_rate;
    // Range to row by two-way travel time, less the offset t0. Rounding up near and down far keeps
    // only rows inside the limits: 10.01 m at 1500 m/s, 30000 samples/s and t0 100 lies at 300.4,
    // so 301 is the first row or 300 the last.
    const double nearD = std::ceil(2.0 * w.range_start / c * fs) - h.t0;
    const double farD = std::floor(2.0 * w.range_end / c * fs) - h.t0;
    if (!std::isfinite(nearD) || !std::isfinite(farD)) {
        s_log.warn("Sub-wedge rows cannot be computed from the scan's sample rate; scan not analysed");
        return false;
    }
    const int nearRow = std::max(0, ClampToInt(nearD)), farRow = std::min(count - 1, ClampToInt(farD));
    if (first >= end || nearRow > farRow) {
        s_log.debug("Sub-wedge selects no sample of the scan");
        return false;
    }
    cv::Mat region = image(cv::Range(nearRow, farRow + 1), cv::Range(first, end));
    // The detector gets a bare pointer without a row stride, so a region narrower than the image
    // must be packed first.
    if (!region.isContinuous()) {
        region.copyTo(m_subWedgeImage);
        region = m_subWedgeImage;
    }
    m_mask.resize(size_t(region.rows) * size_t(region.cols));
    detector.Detect(region.data, m_mask.data(), region.cols, region.rows);
    scan.SetBitDepth(8);
    std::vector<uint8_t> buffer = scan.TakeSamples();
    buffer.assign(size_t(beams) * size_t(count), 0);
    // A view on buffer: the mask is copied through it into the zeroed full-size image, so
    // everything outside the sub-wedge stays 0.
    cv::Mat out(count, beams, CV_8U, buffer.data());
    cv::Mat(region.rows, region.cols, CV_8U, m_mask.data())
        .copyTo(out(cv::Range(nearRow, farRow + 1), cv::Range(first, end)));
    scan.SetSamples(std::move(buffer));
    return true;
}
