/*
 * Removes the vessel's roll from sonar data by matching each ping with roll samples taken from
 * attitude records. Attitude fills a time-keyed history; bathymetry pings wait in a queue until
 * that history spans them or the wait runs out, then have their detections rotated, resampled onto
 * fixed target angles and sent as new packets. Water column and snippet records are not queued and
 * take the roll known on arrival, while sidescan packets can be held until the bathymetry ping of
 * the same number supplies their range. Histories, queue, geometry and status share one recursive
 * mutex, because the methods that hold it call each other. Time comes from Now(), which follows
 * either a clock or the recording being played.
 */
#include "navigation/PositionCompensationNode.h"

#include "model/BathyPoints.h"
#include "model/ISonarSetup.h"
#include "model/NodePackets.h"
#include "model/SideScan.h"
#include "model/SonarScan.h"
#include "model/SonarSetupData.h"
#include "model/SonarTypeInfo.h"
#include "navigation/records/IPosData.h"
#include "nodes/BathyHeaderFields.h"
#include "nodes/NodeSupport.h"
#include "services/FeatureConstants.h"

#include <log4cpp/Category.hh>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <sstream>

using node_support::RecordOf;

log4cpp::Category& PositionCompensationNode::s_log = log4cpp::Category::getInstance("PositionCompensationNode");

namespace {
constexpr double kDegToRad = M_PI / 180.0;
constexpr double kRadToDeg = 180.0 / M_PI;
constexpr double kExtrapolation = 0.1;  // s past the newest roll sample
constexpr double kQueueWait = 0.1;      // s a queued ping waits for attitude
constexpr double kPendingAge = 5.0;     // s a pending sidescan entry lives
constexpr std::size_t kPendingReady = 12;
constexpr uint64_t kStatusPositionBit = SonarStatus::kNavigationDataBit;
constexpr uint64_t kSectorLimitsChanged = 0x600;
constexpr uint64_t kSidescanModeChanged = uint64_t(0x8000) << 32;

double CompensationWallClock()
{
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

void SortByAngle(std::vector<BathyPoint>& v)
{
    // The stable sort keeps detections of equal angle in their earlier order.
    std::stable_sort(v.begin(), v.end(), [](const BathyPoint& a, const BathyPoint& b) { return a.angle < b.angle; });
}

// Index of the first angle >= value, or size when none.
int FirstAtLeast(const std::vector<float>& a, double value)
{
    // For angles -0.2, 0, 0.2 and value 0.1 the result is 2. The size returned for no match is not
    // a valid index, so callers clamp it.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] >= value)
            return int(i);
    return int(a.size());
}

// Index of the last angle <= value, or 0 when none.
int LastAtMost(const std::vector<float>& a, double value)
{
    for (std::size_t i = a.size(); i-- > 0;)
        if (a[i] <= value)
            return int(i);
    return 0;
}
}  // namespace

PositionCompensationNode::PositionCompensationNode(Clock clock)
    : m_clock(clock ? std::move(clock) : Clock(CompensationWallClock)) {}

PositionCompensationNode::~PositionCompensationNode() = default;

void PositionCompensationNode::FollowRecordingTime() { m_onRecording = true; }

// On a recording, time moves only as packets arrive, so queue waits and deadlines follow playback
// whatever its speed.
double PositionCompensationNode::Now() const { return m_onRecording ? m_recordingTime.load() : m_clock(); }

void PositionCompensationNode::AdvanceRecordingTime(double receiveTime, bool ping)
{
    if (!m_onRecording || !std::isfinite(receiveTime))
        return;
    double now = m_recordingTime.load();
    // A ping far behind the ping before it: a seek back in the recording, whose time starts
    // there again. (Attitude times may lie in another time base: they only move the time on.)
    const double lastPing = ping ? m_lastPingTime.exchange(receiveTime) : 0.0;
    if (ping && lastPing > 0.0 && receiveTime < lastPing - m_historyLength) {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        m_recordingTime = receiveTime;
        // A negative mark means that no attitude is known to be read ahead, so DrainQueue goes
        // back to waiting for coverage or age.
        m_recordingReadTo = -1.0;
        // A deadline set before the seek could lie far ahead of the new time and hold the roll
        // limit state for that whole stretch; it is pulled in to one history length from here.
        if (m_rollLimitDeadline >= 0.0)
            m_rollLimitDeadline = std::min(m_rollLimitDeadline, receiveTime + m_historyLength);
        return;
    }
    // A failed exchange reloads now, so the loop ends as soon as this or another thread has stored
    // a time at least as late. Time never moves back here.
    while (receiveTime > now && !m_recordingTime.compare_exchange_weak(now, receiveTime)) {
    }
}

void PositionCompensationNode::RecordingReadTo(double pingTime)
{
    node_support::RunGuarded(s_log, "PositionCompensationNode::RecordingReadTo", [&] {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        // The mark only rises; raising it can release queued pings that no attitude will cover any
        // more, hence the drain.
        if (pingTime > m_recordingReadTo)
            m_recordingReadTo = pingTime;
        DrainQueue();
    });
}

std::string PositionCompensationNode::UncompensatedText(int pings)
{
    if (pings <= 0)
        return std::string();
    return std::to_string(pings) + (pings == 1 ? " ping" : " pings") + " without attitude, not roll-compensated";
}

void PositionCompensationNode::ProcessPacket(const std::shared_ptr<ZELKPacket>& packet)
{
    // The roll limit state has no timer: it ends with the first packet that arrives after the
    // deadline.
    CheckRollLimitDeadline();
    ProcessPacketNodeNoChange::ProcessPacket(packet);
    // On a recording the packet may have moved the clock past the deadline.
    if (m_onRecording)
        CheckRollLimitDeadline();
}

int PositionCompensationNode::GetCompensationState() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return int(m_status.GetValue32(SonarStatus::NavigationValue));
}

void PositionCompensationNode::RollCompensate(bool compensate)
{
    // -1000 marks the pitch as unknown; GetPitchDegrees tests for it with its -999 bound until the
    // next attitude record arrives.
    m_latestPitch = -1000.0;
    m_compensate = compensate;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_targetAngles.clear();
    if (!compensate)
        m_rollLimitDeadline = -1.0;
}

bool PositionCompensationNode::GetPitchDegrees(double& pitchDegrees) const
{
    const double pitch = m_latestPitch;
    if (!m_pitchStabilization || pitch < -999.0)
        return false;
    pitchDegrees = pitch * kRadToDeg * (m_reversePitch ? -1.0 : 1.0);
    return true;
}

// Extrapolates from the two newest samples of m_latestRoll, for times from the newest sample up to
// 0.5 s after it. Samples of 0.02 rad at 10.0 s and 0.03 rad at 10.1 s give 0.04 rad at 10.2 s,
// returned as about 2.29 degrees. On false, rollDegrees is left untouched.
bool PositionCompensationNode::GetRollDegreesAt(double time, double& rollDegrees)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!m_compensate || m_latestRoll.empty())
        return false;
    const double d = time - m_latestRoll.rbegin()->first;
    PruneLatestRoll();
    if (d > 0.5) {
        if (s_log.isPriorityEnabled(log4cpp::Priority::WARN)) {
            std::ostringstream text;
            text << "Too old POS data (" << d * 1000.0 << "ms) : Can't calculate roll for this time, returning zero";
            s_log.warn(text.str());
        }
        return false;
    }
    // Pruning may have emptied the map since the first check, so it is tested again before the
    // newest sample is read.
    if (d < 0.0 || m_latestRoll.empty())
        return false;
    const auto newest = m_latestRoll.rbegin();
    double roll = newest->second;
    if (m_latestRoll.size() > 1) {
        // The iterator runs in reverse, so next() steps to the earlier sample.
        const auto before = std::next(newest);
        if (newest->first != before->first)
            roll = before->second +
                   (newest->second - before->second) * (time - before->first) / (newest->first - before->first);
    }
    rollDegrees = roll * kRadToDeg;
    return true;
}

// Keeps at most the two newest samples, enough for a straight line, and then drops those older
// than the history length, which can leave none.
void PositionCompensationNode::PruneLatestRoll()
{
    while (m_latestRoll.size() > 2)
        m_latestRoll.erase(m_latestRoll.begin());
    const double bound = Now() - m_historyLength;
    while (!m_latestRoll.empty() && m_latestRoll.begin()->first < bound)
        m_latestRoll.erase(m_latestRoll.begin());
}

// Roll in radians at time t, linear between neighbouring samples. late counts times after the
// newest sample and soon those before the oldest; callers turn the tallies into a status or
// discard them. Samples of 0.010 at 1.00 s and 0.014 at 1.02 s give 0.020 at 1.05 s, which still
// counts as late although it could be extrapolated.
double PositionCompensationNode::RollAt(double t, int& late, int& soon) const
{
    if (m_rollHistory.empty()) {
        ++late;
        return 0.0;
    }
    const auto newest = m_rollHistory.rbegin();
    if (t > newest->first) {
        ++late;
        // Beyond the extrapolation limit the roll is taken as zero, as it is before the oldest
        // sample.
        if (t - newest->first > kExtrapolation)
            return 0.0;
        if (m_rollHistory.size() == 1)
            return newest->second;
        const auto before = std::next(newest);
        if (before->first == newest->first)
            return newest->second;
        return newest->second + (newest->second - before->second) * (t - newest->first) / (newest->first - before->first);
    }
    if (t < m_rollHistory.begin()->first) {
        ++soon;
        return 0.0;
    }
    // With t between the oldest and newest sample, lower_bound finds an entry, and one that is not
    // an exact match has a predecessor to interpolate from.
    const auto after = m_rollHistory.lower_bound(t);
    if (after->first == t)
        return after->second;
    const auto before = std::prev(after);
    return before->second + (after->second - before->second) * (t - before->first) / (after->first - before->first);
}

// Files the same roll under two times: the record's first time keys the history used for pings,
// its second keys the latest samples behind GetRollDegreesAt and drives the recording clock. A
// return inside the guarded block leaves only that block, so a record without attitude is still
// passed on.
void PositionCompensationNode::_ProcessPosData(const POSDATA_PACKET& packet)
{
    node_support::RunGuarded(s_log, "PositionCompensationNode::_ProcessPosData", [&] {
        const auto attitude = RecordOf(packet).GetAttitude();
        if (!attitude)
            return;
        const double t1 = attitude->GetTime();
        const double roll = attitude->GetNegatedRoll();
        const double t2 = attitude->GetTime2();
        AdvanceRecordingTime(t2, false);
        m_latestPitch = attitude->GetPitch();
        // The margin is in degrees and the roll in radians. This runs before the lock is taken, so
        // the status packet it may send does not go out under the mutex.
        if (std::abs(roll) > m_sectorMargin * kDegToRad)
            RollExceeded();
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        m_latestRoll.emplace(t2, roll);
        PruneLatestRoll();
        m_rollHistory.emplace(t1, roll);
        if (m_lastBathy) {
            // The bound follows the last ping rather than the current time, so pings still waiting
            // keep the attitude around them. Before the first ping only the sample cap limits the
            // history.
            const double bound = m_lastBathy->GetTime() - m_historyLength;
            while (!m_rollHistory.empty() && m_rollHistory.begin()->first < bound)
                m_rollHistory.erase(m_rollHistory.begin());
        }
        while (m_rollHistory.size() > kMaxRollSamples)
            m_rollHistory.erase(m_rollHistory.begin());
        DrainQueue();
    });
    SendToOutputs(packet);
}

void PositionCompensationNode::_ProcessBathy(const BATHY_PACKET& packet)
{
    // Stays true on paths that neither send nor queue the ping, so that the original packet is
    // forwarded at the end.
    bool forward = true;
    node_support::RunGuarded(s_log, "PositionCompensationNode::_ProcessBathy", [&] {
        const std::shared_ptr<BathyPoints> ping = packet ? packet->GetData() : nullptr;
        RecordOf(packet);
        AdvanceRecordingTime(ping->GetTimeStamp(), true);
        if (!m_compensate) {
            // The incoming record may be held elsewhere: the pitch goes into a copy.
            auto copy = std::make_shared<BathyPoints>(*ping);
            copy->compensation_value = m_latestPitch;
            SendToOutputs(std::make_shared<BathyPointsPacket>(copy));
            forward = false;
            return;
        }
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        const BathyHeader& h = ping->header;
        const SonarTypeInfo type(bathy_header::TypeCode(h), bathy_header::Subtype(h), bathy_header::MsbFlag(h));
        SectorGeometry geometry;
        geometry.beamCount = type.GetNumberOfBeams();
        geometry.spacingCode = type.GetDataWidthCode();
        // Each swath edge is pulled in by the margin: centre 0, opening 2.0 rad and margin 0.1
        // give edges of -0.9 and 0.9. While the roll stays within the margin, the rolled swath
        // still covers this fixed sector; _ProcessPosData reports larger rolls.
        const float margin = float(m_sectorMargin * M_PI / 180.0);
        const float centre = bathy_header::SwathDirection(h), width = bathy_header::SwathOpening(h);
        geometry.upperEdge = centre + width / 2 - margin;
        geometry.lowerEdge = centre - width / 2 + margin;
        geometry.negatedTilt = -bathy_header::Tilt(h);
        // Target angles are kept while the geometry is unchanged, so successive pings share the
        // same beam grid.
        if (geometry != m_geometry) {
            m_geometry = geometry;
            m_targetAngles.clear();
        }
        if (m_targetAngles.empty())
            m_targetAngles = ComputeTargetBeamAngles(m_geometry);
        m_lastBathy = ping;
        // Pings with too few detections are not resampled; they leave as they came.
        if (ping->points[0].size() < kMinCompensatedDetections)
            return;
        forward = false;
        m_queue.push_back(ping);
        DrainQueue();
    });
    if (forward)
        SendToOutputs(packet);
}

bool PositionCompensationNode::HistoryCovers(const BathyPoints& ping) const
{
    const TimeSpan span = ping.GetTimeSpan();
    // Needs a sample on both sides of the ping's span, so that no detection has to be
    // extrapolated.
    return span.IsValid() && !m_rollHistory.empty() && m_rollHistory.begin()->first <= span.first &&
           span.last <= m_rollHistory.rbegin()->first;
}

// Releases pings strictly in arrival order and stops at the first that must wait. A ping leaves
// once the history covers it, once it is older than kQueueWait, or once the recording is read past
// it. With a time stamp of 50.00 and a current time of 50.15, it leaves even without coverage,
// since 50.00 is below 50.05.
void PositionCompensationNode::DrainQueue()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    while (!m_queue.empty()) {
        const auto ping = m_queue.front();
        // On a recording whose attitude is read past the ping, no later attitude will cover it.
        const TimeSpan span = ping->GetTimeSpan();
        const bool readPast = m_onRecording && m_recordingReadTo >= 0.0 &&
                              (!span.IsValid() || span.last <= m_recordingReadTo);
        if (ping->GetTimeStamp() >= Now() - kQueueWait && !HistoryCovers(*ping) && !readPast)
            break;
        // Removed before compensation, so a ping whose processing throws is not tried again on the
        // next drain.
        m_queue.pop_front();
        Compensate(ping);
    }
}

void PositionCompensationNode::Flush()
{
    node_support::RunGuarded(s_log, "PositionCompensationNode::Flush", [&] {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        // Waits for nothing: what is left is compensated with the attitude at hand.
        while (!m_queue.empty()) {
            const auto ping = m_queue.front();
            m_queue.pop_front();
            Compensate(ping);
        }
    });
}

// True only when the whole span misses the history; a partly covered ping does not count. With the
// newest sample at 20.00, a span starting at 20.05 is within the extrapolation limit, while one
// starting at 20.15 is without attitude.
bool PositionCompensationNode::WithoutAttitude(const BathyPoints& ping) const
{
    const TimeSpan span = ping.GetTimeSpan();
    if (m_rollHistory.empty() || !span.IsValid())
        return true;
    return span.last < m_rollHistory.begin()->first || span.first > m_rollHistory.rbegin()->first + kExtrapolation;
}

void PositionCompensationNode::Compensate(const std::shared_ptr<BathyPoints>& source)
{
    if (WithoutAttitude(*source))
        ++m_uncompensated;
    // Each compensated ping leaves as a new record in a new packet: the incoming record and
    // packets still waiting in queues further down stay as they are.
    auto ping = std::make_shared<BathyPoints>(*source);
    // RollCompensate may have cleared the targets while this ping was queued; it then leaves as an
    // unrotated copy.
    if (m_targetAngles.empty()) {
        SendToOutputs(std::make_shared<BathyPointsPacket>(ping));
        return;
    }
    const float f = ping->header.sample_rate;
    const double t0 = ping->GetTime();
    // Each detection gets its own time, as the roll changes while echoes arrive: sample 3000 at
    // 30000 Hz lies 0.1 s after the ping time.
    auto detectionTime = [&](const BathyPoint& p) { return float(p.sample) / f + t0; };

    BathyPoints::PointLists rotated = ping->points;
    int late = 0, soon = 0, total = 0;
    for (int kind : {0, 2, 1}) {
        for (BathyPoint& p : rotated[kind])
            p.angle = float(p.angle + RollAt(detectionTime(p), late, soon));
        // Detections rotated by different rolls can change places, so the angle order is restored
        // before the middle one is picked and the list is resampled.
        SortByAngle(rotated[kind]);
        total += int(rotated[kind].size());
    }
    UpdateState(soon, late, total);

    double midRoll = 0.0;
    if (!rotated[0].empty()) {
        // Separate counters keep this lookup out of the tallies already reported.
        int l = 0, s = 0;
        midRoll = RollAt(detectionTime(rotated[0][rotated[0].size() / 2]), l, s);
    }

    // processed_points receives the roll-corrected angles, and points receives the same detections
    // turned back into the sonar's frame. A detection at 0.50 with roll 0.03 becomes 0.53; a
    // resampled beam at 0.52 with that roll goes into points as 0.49. Only list 0 is resampled.
    BathyPoints::PointLists compensated = ping->processed_points;
    BathyPoints::PointLists primary = ping->points;
    compensated[0] = ResampleDetections(ping->header, rotated[0], m_targetAngles, feature_constants::Resampling());
    compensated[1] = rotated[1];
    compensated[2] = rotated[2];
    for (int kind : {0, 2, 1}) {
        primary[kind] = compensated[kind];
        int l = 0, s = 0;
        for (BathyPoint& p : primary[kind])
            p.angle = float(p.angle - RollAt(detectionTime(p), l, s));
        SortByAngle(primary[kind]);
    }
    ping->points = std::move(primary);
    ping->processed_points = std::move(compensated);
    if (m_sidescanAssociation)
        RegisterRangeTime(*ping);
    ping->angle_offset = midRoll;
    ping->compensation_value = m_latestPitch;
    SendToOutputs(std::make_shared<BathyPointsPacket>(ping));
}

void PositionCompensationNode::UpdateState(int soon, int late, int total)
{
    // The roll limit state outranks attitude timing and stays until its deadline. An empty ping
    // says nothing about timing and would divide by zero.
    if (total <= 0 || GetCompensationState() == RollExceedsLimits)
        return;
    const double s = double(soon) / total, l = double(late) / total;
    // Of 256 detections, 30 before the history make 0.117 and give AlmostTooSoon; TooSoon takes
    // 244. Early detections are tested first and win over late ones.
    int state = Normal;
    if (s > 0.95)
        state = TooSoon;
    else if (s > 0.1)
        state = AlmostTooSoon;
    else if (l > 0.95)
        state = TooLate;
    else if (l > 0.1)
        state = AlmostTooLate;
    SetState(state);
}

void PositionCompensationNode::SetState(int state)
{
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        // An unchanged state sends nothing, so outputs see transitions only.
        if (int(m_status.GetValue32(SonarStatus::NavigationValue)) == state)
            return;
        m_status.SetValue32(SonarStatus::NavigationValue, uint32_t(state));
    }
    SendStatus();
}

void PositionCompensationNode::SendStatus()
{
    std::shared_ptr<SonarStatus> copy;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        // Outputs get a snapshot, which later changes to m_status cannot alter.
        copy = std::make_shared<SonarStatus>(m_status);
    }
    SendToOutputs(std::make_shared<SonarStatusPacket>(copy, kStatusPositionBit));
}

void PositionCompensationNode::RollExceeded()
{
    if (GetCompensationState() != RollExceedsLimits)
        SetState(RollExceedsLimits);
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // Every excessive sample moves the deadline, so the state lasts one history length past the
    // last of them.
    m_rollLimitDeadline = Now() + m_historyLength;
}

void PositionCompensationNode::CheckRollLimitDeadline()
{
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        if (m_rollLimitDeadline < 0.0 || Now() < m_rollLimitDeadline)
            return;
        // Cleared under the lock, so of several threads finding the deadline passed only one
        // resets the state.
        m_rollLimitDeadline = -1.0;
    }
    SetState(Normal);
}

// Works on the record in place and applies one roll to the whole scan, taken at its middle: with
// t0 = 0, 3000 samples at 30000 Hz put that 0.05 s after the scan time. Scans do not wait for
// attitude, so the roll may be extrapolated or zero.
void PositionCompensationNode::_ProcessScan(const SCAN_PACKET& packet)
{
    node_support::RunGuarded(s_log, "PositionCompensationNode::_ProcessScan", [&] {
        if (!m_compensate)
            return;
        SonarScan& scan = RecordOf(packet);
        AdvanceRecordingTime(scan.GetTimeStamp(), true);
        PingHeader& p = scan.header.ping;
        if (p.sample_rate <= 0.0f || p.beam_count <= 0)
            return;
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        int l = 0, s = 0;
        const double roll = RollAt(scan.GetTime() + 0.5 * (p.t0 + p.sample_count) / p.sample_rate, l, s);
        const std::vector<float>& angles = scan.GetBeamAngles();
        const int b = p.beam_count;
        if (int(angles.size()) >= b && b > 0) {
            const double lower = m_geometry.lowerEdge, upper = m_geometry.upperEdge;
            // The range reaches one beam beyond each edge, clamped to the array. Angles -0.4,
            // -0.2, 0, 0.2, 0.4 with edges at -0.3 and 0.3 give beams 0 to 4.
            const int first = std::max(0, FirstAtLeast(angles, lower) - 1);
            const int last = std::min(b - 1, LastAtMost(angles, upper) + 1);
            scan.SetBeamRange({first, last});
            if ((p.sample_format == 2 || p.sample_format == 3) && scan.StoredBytesPerSample() == 2) {
                // h is a third of the mean beam spacing. The sector is fixed in the corrected
                // frame, so subtracting the roll moves its edges into the sonar's frame. In the
                // example above with roll 0.1, h is 0.053, lo is 1 and hi is 3, so columns 0, 3
                // and 4 are cleared.
                const double h = (angles[std::size_t(b - 1)] - angles[0]) / (3.0 * b);
                const int lo = std::min(b - 1, FirstAtLeast(angles, lower + h - roll));
                const int hi = std::min(b - 1, LastAtMost(angles, upper - h - roll) + 1);
                // Bounded by the bytes actually held, so a short buffer is not written past its
                // end.
                const std::size_t rows = std::min<std::size_t>(std::size_t(std::max(p.sample_count, 0)),
                                                               scan.samples.size() / (std::size_t(b) * 2));
                for (std::size_t r = 0; r < rows; ++r) {
                    uint8_t* row = scan.samples.data() + r * std::size_t(b) * 2;
                    std::memset(row, 0, std::size_t(lo) * 2);
                    std::memset(row + std::size_t(hi) * 2, 0, std::size_t(b - hi) * 2);
                }
            }
        }
        scan.SetAngleOffset(roll);
        if (m_stopRange > 0.0) {
            const double k = p.test_point == 37 ? 8.0 : 2.0;
            const double c = (p.sound_velocity == 0.0f || std::isnan(p.sound_velocity)) ? 1500.0 : p.sound_velocity;
            // Range per sample: 1500 m/s at 30000 Hz with k = 2 gives 0.025 m, so a stop range of
            // 50 m with t0 = 0 keeps about 2000 samples. At least one is kept, and the count never
            // grows.
            const double step = c / (k * p.sample_rate);
            const int n = std::min(p.sample_count, std::max(1, int((m_stopRange - step * p.t0) / step)));
            if (n < p.sample_count) {
                scan.SetSampleCount(n);
                scan.samples.resize(std::min(scan.samples.size(), scan.SampleBufferBytes()));
            }
        }
    });
    SendToOutputs(packet);
}

void PositionCompensationNode::_ProcessSnippet(const SNIPPET_PACKET& packet)
{
    node_support::RunGuarded(s_log, "PositionCompensationNode::_ProcessSnippet", [&] {
        if (!m_compensate)
            return;
        SnippetScan& snippet = RecordOf(packet);
        const PingHeader& p = snippet.header.ping;
        // Without a usable sample rate the duration is zero, and the roll is taken at the
        // snippet's start time.
        const double duration = p.sample_rate > 0.0f ? p.sample_count / double(p.sample_rate) : 0.0;
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        int l = 0, s = 0;
        snippet.SetAngleOffset(RollAt(snippet.GetTime() + 0.5 * duration, l, s));
    });
    SendToOutputs(packet);
}

// Finds or creates the entry in which a sidescan packet and its bathymetry range meet, whichever
// comes first. Its age counts from the first arrival. Callers hold the mutex while they use the
// reference.
PositionCompensationNode::PendingSidescan& PositionCompensationNode::PendingEntry(int pingNumber)
{
    auto it = m_pending.find(pingNumber);
    if (it == m_pending.end()) {
        PendingSidescan entry;
        entry.created = Now();
        it = m_pending.emplace(pingNumber, std::move(entry)).first;
    }
    return it->second;
}

void PositionCompensationNode::RegisterRangeTime(const BathyPoints& ping)
{
    // The deepest corrected detection sets the range as a time: sample 2400 at 30000 Hz gives 0.08
    // s.
    uint32_t maxSample = 0;
    for (const BathyPoint& p : ping.processed_points[0])
        maxSample = std::max(maxSample, p.sample);
    PendingEntry(ping.GetPingNumber()).rangeTime = float(maxSample) / ping.header.sample_rate;
    Associate();
}

// Takes entries from the front while any entry is complete or more than kPendingReady are held, so
// those ahead of a complete one leave too. An entry without its own range borrows the last known
// one; if there is none, the sidescan keeps its full length.
void PositionCompensationNode::Associate()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    auto ready = [this] {
        if (m_pending.size() > kPendingReady)
            return true;
        for (const auto& e : m_pending)
            if (e.second.rangeTime >= 0.0 && e.second.packet)
                return true;
        return false;
    };
    while (!m_pending.empty() && ready()) {
        const auto it = m_pending.begin();
        double range = it->second.rangeTime;
        if (range < 0.0) {
            if (s_log.isPriorityEnabled(log4cpp::Priority::DEBUG))
                s_log.debug("SS ping " + std::to_string(it->first) + " not associated with bathy ping");
            range = m_lastRangeTime;
        } else {
            m_lastRangeTime = range;
        }
        SIDESCAN_PACKET sidescan = std::move(it->second.packet);
        m_pending.erase(it);
        if (sidescan && sidescan->GetData()) {
            SideScan& ss = *sidescan->GetData();
            const PingHeader& p = ss.header.ping;
            if (range >= 0.0)
                ss.SetNumberOfSamples(std::min(p.sample_count, std::max(1, int(p.sample_rate * range - p.t0))));
            SendToOutputs(sidescan);
        }
    }
    // Entries still waiting after kPendingAge are erased without output.
    const double bound = Now() - kPendingAge;
    for (auto it = m_pending.begin(); it != m_pending.end();)
        it = it->second.created < bound ? m_pending.erase(it) : std::next(it);
}

void PositionCompensationNode::_ProcessSideScan(const SIDESCAN_PACKET& packet)
{
    if (m_compensate && m_sidescanAssociation && packet && packet->GetData()) {
        AdvanceRecordingTime(packet->GetData()->GetTimeStamp(), true);
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        PendingEntry(packet->GetData()->GetPingNumber()).packet = packet;
        Associate();
        return;
    }
    SendToOutputs(packet);
}

void PositionCompensationNode::_ProcessSonarSetup(const SETUP_PACKET& packet)
{
    node_support::RunGuarded(s_log, "PositionCompensationNode::_ProcessSonarSetup", [&] {
        const ISonarSetup& setup = RecordOf(packet);
        const SonarSetupData& data = setup.GetSetupData();
        RollCompensate(data.roll_compensation > 0);
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        const uint64_t hint = packet->GetHint();
        if (hint & kSidescanModeChanged) {
            const bool association = data.sidescan_mode == 9;
            if (association != m_sidescanAssociation) {
                // Entries and range gathered under the previous mode must not be paired with data
                // of the new one.
                m_pending.clear();
                m_lastRangeTime = -1.0;
            }
            m_sidescanAssociation = association;
        }
        if (hint & kSectorLimitsChanged) {
            // A start angle of 150 degrees gives 1.047 rad. No margin is taken off here; these
            // edges serve scans until the next ping brings its own geometry.
            m_geometry.upperEdge = (data.start_angle - 90.0f) * 0.017453292f;
            m_geometry.lowerEdge = (data.end_angle - 90.0f) * 0.017453292f;
            m_targetAngles.clear();
        }
        if (m_compensate) {
            // A negative stop range turns off the cut in _ProcessScan.
            m_stopRange = setup.GetGuiGateMode() != 0 ? setup.GetStopRange() : -1.0;
        } else {
            // Roll from before the switch-off must not be applied when compensation returns.
            m_rollHistory.clear();
            m_latestRoll.clear();
        }
        m_sectorMargin = setup.GetMinAngle();
    });
    SendToOutputs(packet);
}

void PositionCompensationNode::_ProcessSonarStatus(const SONAR_STATUS_PACKET& packet)
{
    if (packet && packet->GetData() && (packet->GetHint() & kStatusPositionBit)) {
        const SonarStatus& incoming = *packet->GetData();
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        // The incoming status replaces the position group, so a pending return to Normal is
        // cancelled rather than allowed to overwrite it. The codes are copied because SendStatus
        // later sends the whole m_status under the same hint bit.
        m_rollLimitDeadline = -1.0;
        static constexpr int kPositionGroup[] = {SonarStatus::NavigationData, SonarStatus::NavigationDataSeen, 8, 9,
                                                 10, 11, SonarStatus::NavigationConfigWarning,
                                                 SonarStatus::NavigationConfigStatus};
        for (int i : kPositionGroup)
            m_status.codes[i] = incoming.codes[i];
    }
    SendToOutputs(packet);
}
