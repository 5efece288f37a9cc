/*
 * Plays a recorded session through a one-frame cache: each step of _PlayFile sends the cached
 * frame, reads its successor and sets a single-shot timer for the moment that one is due. Due
 * times are measured from a fixed pair, a frame's time stamp and the clock reading taken with it,
 * so the time spent on a step does not add up as drift. A stop invalidates the pair, which is why
 * seeks and speed changes during playback go through stop and start. The session signals its end
 * from inside a read, so _CacheFrame compares an end counter around its reads.
 */
#include "machines/RecordedImageProducer.h"

#include "Engine/StateManager.h"
#include "RecordedSession/RecordedSession.h"
#include "model/BathyPoints.h"
#include "navigation/records/IPosData.h"
#include "model/SonarScan.h"
#include "model/SystemState.h"

#include <QTimer>

#include <log4cpp/Category.hh>

#include <algorithm>
#include <exception>

namespace {
log4cpp::Category& ProducerLog() { return log4cpp::Category::getInstance("RecordedImageProducer"); }

// Positions belonging to a frame reach this far past its ping time.
constexpr double kPositionWindowTail = 0.045;
constexpr int32_t kMaxBeams = 4096;
constexpr int32_t kMaxSamplesPerBeam = 4096;

std::chrono::steady_clock::time_point SteadyNow() { return std::chrono::steady_clock::now(); }
}  // namespace

// An empty clock is replaced here because _Elapsed and _PlayFile call m_clock without testing it.
RecordedImageProducer::RecordedImageProducer(Clock clock)
    : m_clock(clock ? std::move(clock) : Clock(SteadyNow)), m_timer(new QTimer(this)) {
    // Each step computes its own delay, so a repeating timer would fire again at a stale interval.
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &RecordedImageProducer::_PlayFile);
}

RecordedImageProducer::~RecordedImageProducer() = default;

// Null detaches the producer. The old session is disconnected first, or its end would still rewind
// and stop playback of the new one.
void RecordedImageProducer::SetSession(RecordedSession* session) {
    if (m_session) {
        disconnect(m_session, &RecordedSession::endOfStream, this, &RecordedImageProducer::_OnSessionFinished);
        disconnect(m_session, &RecordedSession::SonarSetupChanged, this,
                   &RecordedImageProducer::_OnSonarSetupChanged);
    }
    m_session = session;
    if (m_session) {
        connect(m_session, &RecordedSession::endOfStream, this, &RecordedImageProducer::_OnSessionFinished);
        connect(m_session, &RecordedSession::SonarSetupChanged, this, &RecordedImageProducer::_OnSonarSetupChanged);
    }
}

void RecordedImageProducer::SetStateManager(StateManager* stateManager) {
    if (m_stateManager)
        disconnect(m_stateManager, &StateManager::SystemStateChanged, this,
                   &RecordedImageProducer::_OnSystemStateChanged);
    m_stateManager = stateManager;
    if (m_stateManager)
        connect(m_stateManager, &StateManager::SystemStateChanged, this,
                &RecordedImageProducer::_OnSystemStateChanged);
}

void RecordedImageProducer::_ProcessScan(const SCAN_PACKET&) {}

void RecordedImageProducer::_ProcessSonarSetup(const SETUP_PACKET&) {}

// Bathymetry wins when both records are cached. Requires _HasCachedFrame(), since with neither
// record the scan pointer is null.
double RecordedImageProducer::_CachedTimeStamp() const {
    return m_cachedBathy ? m_cachedBathy->GetTimeStamp() : m_cachedScan->GetTimeStamp();
}

double RecordedImageProducer::_Elapsed() const {
    return std::chrono::duration<double, std::milli>(m_clock() - m_clockStart).count();
}

void RecordedImageProducer::_CacheFrame(bool advance) {
    const bool wasStopped = m_stopped;
    // The counter, not m_stopped, reveals an end: with repeat on, playback is running again by the
    // time the read returns.
    const unsigned endsBefore = m_sessionEnds;
    // The end of the recording arrives inside these reads (endOfStream runs the end steps at once).
    std::shared_ptr<BathyPoints> bathy = m_session->GetNextBathy(advance);
    // After an end the record just read is dropped, because the end steps have already put their
    // own frame into the cache.
    if (m_sessionEnds == endsBefore) {
        m_cachedBathy = std::move(bathy);
        std::shared_ptr<SonarScan> scan = m_session->GetNextScan(advance);
        if (m_sessionEnds == endsBefore)
            m_cachedScan = std::move(scan);
    }
    // Repeat has already restarted playback from the first frame and cached its successor.
    if (m_sessionEnds != endsBefore && !m_stopped)
        return;
    // Playback ended inside the reads. The empty cache tells _PlayFile to set no timer; a read
    // made while already stopped keeps its frame.
    if (!wasStopped && m_stopped) {
        m_cachedScan.reset();
        m_cachedBathy.reset();
        return;
    }

    double windowEnd = m_cachedScan ? m_cachedScan->GetTime() : 0.0;
    if (m_cachedBathy)
        windowEnd = std::max(windowEnd, m_cachedBathy->GetTimeSpan().last);
    windowEnd += kPositionWindowTail;
    // The window continues where the previous one ended. A scan at 100.0 with bathymetry lasting
    // until 100.2 reads positions up to 100.245.
    m_cachedPositions = m_session->ReadPositionData(m_positionsReadTo, windowEnd);
    m_positionsReadTo = windowEnd;
}

void RecordedImageProducer::_SendCachedFrame() {
    std::vector<std::shared_ptr<IPosData>> positions;
    // Swapping empties the cache, so positions go out once even if the frame is sent again, and a
    // slot that refills the cache cannot disturb the loop.
    positions.swap(m_cachedPositions);
    for (const std::shared_ptr<IPosData>& position : positions)
        SendToOutputs(std::make_shared<PosDataPacket>(position));
    // Hold the records: an output may change the cache (a seek from a slot) while they travel.
    const std::shared_ptr<SonarScan> scan = m_cachedScan;
    const std::shared_ptr<BathyPoints> bathy = m_cachedBathy;
    if (scan)
        SendToOutputs(std::make_shared<SonarScanPacket>(scan));
    if (bathy)
        SendToOutputs(std::make_shared<BathyPointsPacket>(bathy));
}

void RecordedImageProducer::_ReadNextSonarScanToCache() {
    if (!m_session) {
        ProducerLog().error("RecordedImageProducer::_ReadNextSonarScanToCache: Session missing");
        return;
    }
    _CacheFrame(true);
    if (m_cachedScan) {
        const PingHeader& ping = m_cachedScan->GetHeader().ping;
        const bool beamsOk = ping.beam_count >= 1 && ping.beam_count <= kMaxBeams;
        const bool samplesOk = ping.sample_count >= 1 && ping.sample_count <= kMaxSamplesPerBeam;
        // Still released: heads may send more samples than this, and the nodes check their own sizes.
        if (!beamsOk || !samplesOk)
            ProducerLog().error("WARNING:: Corrupted Frame");
    }
    if (!_HasCachedFrame())
        ProducerLog().error("RecordedImageProducer::_ReadNextSonarScanToCache: No cached data");
}

// Gives milliseconds from the reference to the cached frame, scaled by speed: reference 100.0,
// frame 100.5 and speed 2 give 500 / 2 = 250. Failures and frames older than the reference give 0,
// which releases the frame at once.
double RecordedImageProducer::_GetTimeToCachedSonarScan() {
    if (!_HasCachedFrame() || m_referenceTime == 0.0 || m_speed <= 0.0) {
        ProducerLog().error("RecordedImageProducer::_GetTimeToCachedSonarScan: Getting time to next frame failed");
        return 0.0;
    }
    const double d = (_CachedTimeStamp() - m_referenceTime) * 1000.0;
    if (d < 0.0) {
        ProducerLog().info("RecordedImageProducer::_GetTimeToCachedSonarScan: Time to next frame negative");
        return 0.0;
    }
    return d / m_speed;
}

void RecordedImageProducer::_PlayFile() {
    if (m_stopped)
        return;
    m_holdTimer = false;
    try {
        if (!m_clockValid) {
            if (_HasCachedFrame())
                m_referenceTime = _CachedTimeStamp();
            // Taken before the frame is sent, so the time the outputs need counts as elapsed and
            // shortens the next delay.
            m_clockStart = m_clock();
            m_clockValid = true;
        }
        if (_HasCachedFrame())
            _SendCachedFrame();
        _ReadNextSonarScanToCache();
        if (m_holdTimer || !_HasCachedFrame())
            return;  // a pause before the next repeat is set
        // A frame due at 250 ms with 30 ms elapsed waits 220 ms. A late frame gets 0, which still
        // returns to the event loop between frames.
        const double delay = _GetTimeToCachedSonarScan() - _Elapsed();
        m_timer->start(delay > 0.0 ? int(delay) : 0);
    } catch (const std::exception& e) {
        // The loop is not set going again after a failed step; playback rests until the next
        // start, seek or speed change.
        ProducerLog().error(std::string("Error in ") + "RecordedImageProducer::_PlayFile" + "():" + e.what());
        emit PlayBackError(QString("Error in _ProcessNextImage():") + QString::fromStdString(e.what()));
    }
}

// The first step runs inside this call, so outputs can receive a frame before it returns.
void RecordedImageProducer::StartPlayback() {
    ProducerLog().info("RecordedImageProducer::StartPlayback");
    if (!m_session) {
        emit PlaybackFinished();
        return;
    }
    m_stopped = false;
    _PlayFile();
}

// The cache is kept, so a later start goes on with the frame that was waiting.
void RecordedImageProducer::StopPlayback() {
    ProducerLog().info("RecordedImageProducer::StopPlayback");
    m_stopped = true;
    m_clockValid = false;
    m_timer->stop();
}

void RecordedImageProducer::SeekToFramenumber(int index) {
    ProducerLog().info("RecordedImageProducer::SeekToFramenumber");
    if (!m_session)
        return;
    const bool wasPlaying = !m_stopped;
    if (wasPlaying)
        StopPlayback();
    m_session->SetCurrentFrame(index);
    // The old mark may lie beyond the new frame's window; from 0.0 the window cannot begin after
    // its end.
    m_positionsReadTo = 0.0;
    _CacheFrame(false);
    _SendCachedFrame();
    if (wasPlaying)
        StartPlayback();
}

void RecordedImageProducer::RefreshCurrentImage() {
    if (!m_session)
        return;
    _CacheFrame(false);
    // The setup goes ahead of the frame so that the nodes handle the frame with it.
    SendToOutputs(std::make_shared<SonarSetupPacket>(m_session->GetSonarSetup(), SonarSetupPacket::kAllChanged));
    _SendCachedFrame();
}

void RecordedImageProducer::SetPlayBackSpeed(double playBackSpeed) {
    if (m_stopped) {
        m_speed = playBackSpeed;
        return;
    }
    // Without a new timeline the new speed would rescale time already played: 10 s in, a switch to
    // speed 2 would make the next frame due at 5 s and rush everything after it.
    StopPlayback();
    m_speed = playBackSpeed;
    StartPlayback();
}

void RecordedImageProducer::SetRepeatPlay(bool repeatOn) { m_repeat = repeatOn; }

void RecordedImageProducer::_OnSessionFinished() {
    ProducerLog().info("RecordedImageProducer::_OnSessionFinished");
    if (!m_session)
        return;
    // Counted before the refresh below, so the nested _CacheFrame starts from the new count while
    // the interrupted one sees a difference.
    ++m_sessionEnds;
    if (m_session->GetNumberOfFrames() != 0) {
        m_session->SetCurrentFrame(0);
        RefreshCurrentImage();
    }
    StopPlayback();
    if (!m_repeat) {
        emit PlaybackFinished();
        return;
    }
    if (m_restarting) {
        // The restart reached the end again at once (a recording of one frame): the next round
        // comes from the frame timer after a pause, not from a deeper call.
        m_stopped = false;
        m_holdTimer = true;
        m_timer->start(kRepeatPauseMs);
        return;
    }
    // StartPlayback reads ahead synchronously, so an end reached during the restart re-enters this
    // method while the flag is set.
    m_restarting = true;
    StartPlayback();
    m_restarting = false;
}

void RecordedImageProducer::_OnSonarSetupChanged(std::shared_ptr<ISonarSetup> sonarSetup, uint64_t hint) {
    SendToOutputs(std::make_shared<SonarSetupPacket>(std::move(sonarSetup), hint));
}

void RecordedImageProducer::_OnSystemStateChanged(std::shared_ptr<SystemState> state, uint64_t hint) {
    ProducerLog().info("Sending system state from producer");
    SendToOutputs(std::make_shared<SystemStatePacket>(std::move(state), hint));
}

#include "moc_RecordedImageProducer.cpp"
