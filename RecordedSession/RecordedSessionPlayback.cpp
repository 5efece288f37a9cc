// Playback reading of a recorded session: the cursor through the frames, the setup of each
// segment, pings of every kind by frame, completion of scans from older files, empty pings
// for frames without water-column data, and navigation windows.
#include "RecordedSession/RecordedSession.h"

#include "model/SystemState.h"
#include "services/ConfigurationFiles.h"
#include "services/SettingsStore.h"

#include <QDateTime>
#include <QFileInfo>

#include <log4cpp/Category.hh>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace {
log4cpp::Category& s_recordedSessionPlaybackLog = log4cpp::Category::getInstance("RecordedSession");

// Keeps the low 29 bits of a ping key, so key 0x20000005 gives ping number 5.
constexpr std::uint32_t kPlaybackPingNumberMask = 0x1FFFFFFFu;
// A scan recorded this many pings or more after a bathymetry ping is not that ping's scan.
constexpr std::uint32_t kScanPingWindow = 8;
// Beam angles are made for at most this many beams of a scan that lacks them.
constexpr std::int32_t kMaxFilledBeams = 65536;
constexpr double kPi = 3.14159265358979323846;
constexpr SonarSetupHint::EnumType kAnyChange = SonarSetupHint::EnumType(-1);

// Builds the exception without throwing it, so that the throw stays visible in the callers.
std::runtime_error NoFileForFrame(unsigned frame)
{
    return std::runtime_error("No zelk file exists for absolute frame " + std::to_string(frame));
}

double SetupDegreesToRadians(float angle) { return (double(angle) - 90.0) * kPi / 180.0; }
}  // namespace

// Both ends of a segment belong to it, and the first match wins. Frames count scans or bathymetry
// records depending on m_scanIndexed, so the bounds compared must be of the same kind. A frame in
// a gap between segments gives -1, just like one past the end.
int RecordedSession::SegmentOfFrame(int frame) const
{
    for (std::size_t i = 0; i < m_segments.size(); ++i) {
        const SegmentInfo& seg = m_segments[i];
        const std::int32_t start = m_scanIndexed ? seg.absoluteStartScan : seg.absoluteStartBathy;
        const std::int32_t stop = m_scanIndexed ? seg.absoluteStopScan : seg.absoluteStopBathy;
        if (frame >= start && frame <= stop) return int(i);
    }
    return -1;
}

// Chooses the segment by m_frameInRun and the ini path by m_segmentIndex, so callers set both
// before the call. The result is never null: a setup that cannot be read is replaced by a default
// one.
std::shared_ptr<ISonarSetup> RecordedSession::_ReadCurrentSetup()
{
    const bool secondary = _IsSecondary();
    if (m_file && m_file->IsOpen() && m_file->GetSegmentCount(secondary) > 0) {
        const std::vector<SegmentInfo> segments = m_file->ReadSegments(secondary);
        // A segment without bathymetry has a negative bathymetry stop; its last scan then marks
        // its end.
        const auto stopOf = [](const SegmentInfo& seg) {
            return seg.absoluteStopBathy < 0 ? seg.absoluteStopScan : seg.absoluteStopBathy;
        };
        // Finds the first segment whose stop is at or above the cursor, which needs stops in
        // ascending order. With stops 99, 199, 299 and cursor 150, mid 1 sets hi to 1, mid 0 sets
        // lo to 1, and segment 1 is taken.
        std::size_t lo = 0, hi = segments.size();
        while (lo < hi) {
            const std::size_t mid = lo + (hi - lo) / 2;
            if (stopOf(segments[mid]) >= m_frameInRun) hi = mid;
            else lo = mid + 1;
        }
        // Past the last segment the last setup still describes the recording.
        if (lo == segments.size() && !segments.empty()) lo = segments.size() - 1;
        if (lo < segments.size()) {
            std::unique_ptr<SonarSetup> setup = m_file->ReadSonarSetup(unsigned(lo), secondary);
            if (setup) return std::shared_ptr<ISonarSetup>(std::move(setup));
            s_recordedSessionPlaybackLog.warn("No setup for segment " + std::to_string(lo) + " of " + m_openFilePath.toStdString());
        }
        return std::make_shared<SonarSetup>();
    }

    auto setup = std::make_shared<SonarSetup>();
    const QString ini = QString("%1/%2/sonarSettings.ini").arg(m_folderPath).arg(m_segmentIndex);
    if (QFileInfo::exists(ini)) {
        SettingsPtr store = OpenIniFile(ini);
        if (store) {
            SystemState state;
            ConfigurationFiles::_ReadSettings(store.get(), setup.get(), &state, false);
        }
        // Cleared even if the ini did not open, so both fields are 0 in each setup that comes from
        // a run folder with an ini file.
        SonarSetupData& data = setup->GetSetupData();
        data.version = 0;
        data.reserved_134 = 0;
    }
    return setup;
}

// The setup is read once and then shared by pointer until a segment change replaces it, so a
// caller that alters it alters it for everyone. The override is written on each call, because a
// cached setup may be older than the override. Infinity stands for no override and leaves the tilt
// angle alone.
std::shared_ptr<ISonarSetup> RecordedSession::GetSonarSetup()
{
    if (!m_currentSetup) m_currentSetup = _ReadCurrentSetup();
    // Read once into a local: the member is atomic, and the test and the use must see the same
    // value.
    const float override = m_orientationOverride;
    if (override != std::numeric_limits<float>::infinity()) m_currentSetup->SetTiltAngle(override);
    return m_currentSetup;
}

void RecordedSession::SetOrientationAngleOverride(float angle)
{
    // Must be stored before the signal, since GetSonarSetup, called for its argument, is what puts
    // the angle into the setup.
    m_orientationOverride = angle;
    emit SonarSetupChanged(GetSonarSetup(), kAnyChange);
}

// Needs an open file. When the file holds no such information, the caller's values stay as they
// were and the same reference comes back.
SystemComponentsInfo& RecordedSession::ReadSystemComponentsInfo(SystemComponentsInfo& info)
{
    std::unique_ptr<SystemComponentsInfo> read = m_file->ReadSystemComponentsInfo();
    if (read) info = *read;
    return info;
}

void RecordedSession::SetCurrentFrame(int frame)
{
    // A frame out of range rewinds the cursor to the start and reports the end of the stream,
    // without announcing a setup.
    if (frame < 0 || unsigned(frame) > m_frameCount) {
        m_frameInRun = 0;
        m_segmentIndex = 0;
        emit endOfStream();
        return;
    }
    m_frameInRun = frame;
    const int s = SegmentOfFrame(frame);
    // The setup is read again and announced only when the segment differs; moves within a segment
    // are silent.
    if (s != m_segmentIndex) {
        m_segmentIndex = s;
        m_currentSetup = _ReadCurrentSetup();
        emit SonarSetupChanged(GetSonarSetup(), kAnyChange);
    }
}

bool RecordedSession::_ChangeSegment(int s)
{
    // Dropped first, so that the GetSonarSetup calls in the signals below read the new segment's
    // setup instead of returning the old one.
    m_currentSetup.reset();
    const bool secondary = _IsSecondary();
    // Segment positions count through the whole recording, while the file counts its own. If this
    // run starts at segment 3 and its file holds 2, segment 4 is still inside (4 - 3 = 1), but
    // segment 5 needs the next run.
    const int firstOfRun = m_runIndex < int(m_runFirstSegment.size()) ? m_runFirstSegment[std::size_t(m_runIndex)] : 0;
    if (m_file->IsOpen() && s >= firstOfRun && s - firstOfRun < m_file->GetSegmentCount(secondary)) {
        m_segmentIndex = s;
        emit SonarSetupChanged(GetSonarSetup(), kAnyChange);
        return true;
    }
    // Counted before _OpenRun replaces the file. Added to the offset, it keeps absolute numbers
    // continuous: after a run of 500 frames, frame 0 of the next run is absolute frame 500.
    const std::int64_t runFrames =
        m_file->IsOpen() ? (m_scanIndexed ? m_file->GetScanCount(secondary) : m_file->GetBathyCount(secondary)) : 0;
    m_segmentIndex = s;
    m_frameInRun = 0;
    m_runFrameOffset += int(runFrames);
    if (!_OpenRun(m_runIndex + 1)) {
        ++m_runIndex;
        emit endOfStream();
        return false;
    }
    emit SonarSetupChanged(GetSonarSetup(), kAnyChange);
    return true;
}

// A frame in the current segment leaves the cursor alone, so reading by frame there does not
// disturb playback. Crossing into another segment moves it and emits SonarSetupChanged.
bool RecordedSession::_CheckFrame(int frame)
{
    const int s = SegmentOfFrame(frame);
    if (s < 0) return false;
    if (s != m_segmentIndex) SetCurrentFrame(frame);
    return true;
}

// The current ping time changes only after a successful read; a failed one keeps the time of the
// ping before.
std::unique_ptr<BathyPoints> RecordedSession::_ReadBathy(int index)
{
    std::unique_ptr<BathyPoints> bathy = m_file->ReadBathy(index, _IsSecondary());
    if (bathy) m_currentPingTime = bathy->GetTimeStamp();
    return bathy;
}

std::unique_ptr<SonarScan> RecordedSession::_ReadScan(int index)
{
    std::unique_ptr<SonarScan> scan = m_file->ReadScan(index, _IsSecondary());
    if (!scan) return scan;
    _CompleteScan(*scan);
    m_currentPingTime = scan->GetTimeStamp();
    return scan;
}

// Fills in what a scan lacks from the current setup, so the cursor's segment decides the values.
// Velocity and sample rate are replaced only when both are missing; if one is present, the header
// is left as recorded. Beam angles are judged separately.
void RecordedSession::_CompleteScan(SonarScan& scan)
{
    PingHeader& h = scan.GetHeader().ping;
    // Any velocity strictly between -1 and 1 truncates to zero and counts as missing, as does NaN.
    const bool noVelocity = std::isnan(h.sound_velocity) || std::trunc(h.sound_velocity) == 0.0f;
    // Written as a negated comparison so that NaN, which fails every ordering test, also counts as
    // missing.
    const bool noRate = !(std::fabs(h.sample_rate) >= 1.0f);
    const bool noAngles = scan.GetBeamAngles().empty();
    if (!(noVelocity && noRate) && !noAngles) return;

    const std::shared_ptr<ISonarSetup> setup = GetSonarSetup();
    if (noVelocity && noRate) {
        const float velocity = setup->GetSoundVelocity();
        const float span = setup->GetRangeSpan();
        h.sound_velocity = velocity;
        // A setup without a range window or velocity cannot place the samples.
        if (span > 0.0f && velocity > 0.0f) {
            // The samples cover the range span out and back: 1000 samples at 1500 m/s over 50 m
            // give 15000 per second. t0 is the range start in samples at that rate, so a start of
            // 10 m gives 200; the rate must therefore be stored first.
            h.sample_rate = float(double(h.sample_count) * velocity / (2.0 * span));
            h.t0 = std::int32_t(double(setup->GetRangeStart()) * 2.0 * h.sample_rate / velocity);
        } else {
            s_recordedSessionPlaybackLog.warn("Setup has no range window; scan " + std::to_string(h.ping_number) + " keeps sample rate 0");
        }
    }
    // The beam count comes from the file, so it is bounded before it sets the size of an
    // allocation.
    if (noAngles && h.beam_count > 0 && h.beam_count <= kMaxFilledBeams) {
        const SonarSetupData& data = setup->GetSetupData();
        const double a = SetupDegreesToRadians(data.start_angle);
        const double b = SetupDegreesToRadians(data.end_angle);
        const int n = h.beam_count;
        // Angles are spaced evenly with both ends included: 30 to 150 degrees over 5 beams gives
        // -60, -30, 0, 30 and 60 degrees, in radians. A single beam gets the start angle, and the
        // test avoids dividing by zero.
        const double step = n > 1 ? (b - a) / double(n - 1) : 0.0;
        std::vector<float> angles(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) angles[std::size_t(i)] = float(a + step * i);
        scan.SetBeamAngles(angles);
    }
}

// Stands in for a scan that was not recorded: all samples and beam angles are zero, while the
// geometry comes from the current setup. It does not touch m_currentPingTime.
std::unique_ptr<SonarScan> RecordedSession::_MakeEmptyPing(std::uint32_t pingKey)
{
    const std::shared_ptr<ISonarSetup> setup = GetSonarSetup();
    if (!setup) return nullptr;
    constexpr int kBeams = 100, kSamples = 100;
    SonarScanHeader header;
    std::memset(&header, 0, sizeof(header));
    PingHeader& h = header.ping;
    // A float with all bits set is a NaN, so the velocity reads as unknown.
    const std::int32_t allBits = -1;
    std::memcpy(&h.sound_velocity, &allBits, sizeof(allBits));
    const double start = setup->GetSetupData().start_scan;
    const double stop = setup->GetStopRange();
    const double window = stop - start;
    // A window of 50 starting at 10 gives a rate of 1500 and a t0 of 20. Without a positive window
    // both keep the 0 from memset, which avoids a division by zero.
    if (window > 0.0) {
        h.sample_rate = float(150000.0 / (2.0 * window));
        h.t0 = std::int32_t(std::lround(100.0 * start / window));
    }
    h.beam_count = kBeams;
    h.sample_count = kSamples;
    h.gain = 1.0f;
    h.direction = float(setup->GetDirection());
    h.opening_angle = float(double(setup->GetViewingSector()) * kPi / 180.0);
    h.tx_frequency = std::numeric_limits<float>::quiet_NaN();
    h.bandwidth = std::numeric_limits<float>::quiet_NaN();
    h.pulse_length = std::numeric_limits<float>::quiet_NaN();
    h.ping_number = std::int32_t(pingKey & kPlaybackPingNumberMask);
    // This is the clock time of the call in seconds, not a time from the recording.
    header.receive_time = double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
    return std::make_unique<SonarScan>(header, std::vector<std::uint8_t>(kBeams * kSamples, 0),
                                       std::vector<float>(kBeams, 0.0f));
}

std::unique_ptr<BathyPoints> RecordedSession::GetNextBathy(bool advance)
{
    if (m_scanIndexed) return nullptr;
    // The cursor moves before the lookup and stays past the end once it gets there, so further
    // calls emit endOfStream again.
    if (advance) ++m_frameInRun;
    const int s = SegmentOfFrame(GetCurrentFramenumber());
    if (s < 0) {
        emit endOfStream();
        return nullptr;
    }
    if (s != m_segmentIndex && !_ChangeSegment(s)) return nullptr;
    // Read after _ChangeSegment, which sets m_frameInRun to 0 when it opens the next run.
    return _ReadBathy(m_frameInRun);
}

std::unique_ptr<SonarScan> RecordedSession::GetNextScan(bool advance)
{
    if (m_scanIndexed) {
        if (advance) ++m_frameInRun;
        const int s = SegmentOfFrame(GetCurrentFramenumber());
        if (s < 0) {
            emit endOfStream();
            return nullptr;
        }
        if (s != m_segmentIndex && !_ChangeSegment(s)) return nullptr;
        return _ReadScan(m_frameInRun);
    }
    // Here the cursor belongs to GetNextBathy, and advance has no effect.
    const std::uint32_t p = AbsalouteFrame2UniquePing(GetCurrentFramenumber());
    const auto it = m_scanPingMap.lower_bound(p);
    // lower_bound never returns a key below p, so the unsigned difference cannot wrap. For ping
    // 100, a scan of ping 107 is accepted and one of ping 108 gives an empty ping.
    if (it != m_scanPingMap.end() && it->first - p < kScanPingWindow) return _ReadScan(it->second);
    return _MakeEmptyPing(p);
}

std::unique_ptr<BathyPoints> RecordedSession::GetBathyAtAbsoluteFrame(unsigned frame)
{
    if (m_scanIndexed) return nullptr;
    if (!_CheckFrame(int(frame))) throw NoFileForFrame(frame);
    // m_frameMap turns the absolute frame into the record index within its run file. A frame
    // inside a segment but absent from the map gives null, not an exception.
    const auto it = m_frameMap.find(int(frame));
    if (it == m_frameMap.end()) return nullptr;
    return _ReadBathy(it->second);
}

std::unique_ptr<SonarScan> RecordedSession::GetScanAtAbsoluteFrame(unsigned frame)
{
    if (m_scanIndexed) {
        if (!_CheckFrame(int(frame))) throw NoFileForFrame(frame);
        const auto it = m_frameMap.find(int(frame));
        if (it == m_frameMap.end()) return nullptr;
        return _ReadScan(it->second);
    }
    // Uses the same ping window as GetNextScan, but takes the frame as an argument and leaves the
    // cursor where it is.
    const std::uint32_t p = AbsalouteFrame2UniquePing(int(frame));
    const auto it = m_scanPingMap.lower_bound(p);
    if (it == m_scanPingMap.end() || it->first - p >= kScanPingWindow) return _MakeEmptyPing(p);
    return _ReadScan(it->second);
}

std::unique_ptr<SonarScan> RecordedSession::GetRecordedScanAtAbsoluteFrame(unsigned frame)
{
    // In a scan-indexed session the frame is itself a recorded scan, so the ordinary lookup is
    // already exact.
    if (m_scanIndexed) return GetScanAtAbsoluteFrame(frame);
    const auto it = m_scanPingMap.find(AbsalouteFrame2UniquePing(int(frame)));
    return it == m_scanPingMap.end() ? nullptr : _ReadScan(it->second);
}

// Only a snippet with exactly the frame's ping key counts; there is no window of later pings as
// for scans.
std::unique_ptr<SnippetScan> RecordedSession::GetSnippetAtAbsoluteFrame(unsigned frame)
{
    if (m_scanIndexed) return nullptr;
    const auto it = m_snippetPingMap.find(AbsalouteFrame2UniquePing(int(frame)));
    if (it == m_snippetPingMap.end()) return nullptr;
    std::unique_ptr<SnippetScan> snippet = m_file->ReadSnippet(it->second, _IsSecondary());
    if (snippet) m_currentPingTime = snippet->GetTimeStamp();
    return snippet;
}

std::unique_ptr<SideScan> RecordedSession::GetSideScanAtAbsoluteFrame(unsigned frame)
{
    if (m_scanIndexed) return nullptr;
    const auto it = m_sideScanPingMap.find(AbsalouteFrame2UniquePing(int(frame)));
    if (it == m_sideScanPingMap.end()) return nullptr;
    std::unique_ptr<SideScan> side = m_file->ReadSideScan(it->second, _IsSecondary());
    if (side) m_currentPingTime = side->GetTimeStamp();
    return side;
}

std::vector<std::shared_ptr<IPosData>> RecordedSession::ReadPositionData(double from, double to)
{
    // From 100 to 130 reads 120 to 130, while from 125 to 130 is read whole.
    return m_file->ReadPositionData(std::max(to - 10.0, from), to);
}

std::vector<std::shared_ptr<IZelkFile::PrimaryGNSS_Status>> RecordedSession::ReadGNSSStatus(double from, double to)
{
    // Unlike the positions, the status and accuracy queries pass the whole interval on
    // unshortened.
    return m_file->ReadGNSSStatus(from, to);
}

std::vector<std::shared_ptr<IZelkFile::ApplanixGroup10>> RecordedSession::ReadGeneralStatus(double from, double to)
{
    return m_file->ReadGeneralStatus(from, to);
}

std::vector<std::shared_ptr<IZelkFile::NavigationAccuracy>> RecordedSession::ReadNavigationAccuracy(double from,
                                                                                                  double to)
{
    return m_file->ReadNavigationAccuracy(from, to);
}

double RecordedSession::GetNavigationStartTime() { return m_file->GetNavigationStartTime(); }

double RecordedSession::GetNavigationEndTime() { return m_file->GetNavigationEndTime(); }

std::unique_ptr<ZqmFile::SoundVelocityProfile> RecordedSession::ReadSoundVelocityProfile()
{
    return m_file->ReadSoundVelocityProfile();
}
