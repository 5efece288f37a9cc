#pragma once
// Source node of the playback graph: reads a recorded session one frame ahead and releases
// each frame (its positions, then its scan, then its bathymetry) at the pace at which it was
// recorded, scaled by the playback speed. Also passes the session's setups and the state
// manager's system state into the graph. Lives and is driven on one thread.

#include "machines/RecordingPlayer.h"
#include "model/ProcessPacketNodeBase.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class BathyPoints;
class IPosData;
class ISonarSetup;
class QTimer;
class RecordedSession;
class SonarScan;
class StateManager;
class SystemState;

class RecordedImageProducer : public QObject, public ProcessPacketNodeNoChange, public RecordingPlayer {
    Q_OBJECT
public:
    // Steady time of the playback clock; the steady clock unless another is injected.
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    explicit RecordedImageProducer(Clock clock = Clock());
    ~RecordedImageProducer() override;

    // Neither is owned; the cache, the stopped flag and the timeline are left as they are.
    void SetSession(RecordedSession* session);
    void SetStateManager(StateManager* stateManager);
    RecordedSession* GetSession() const { return m_session; }

    // RecordingPlayer
    void StartPlayback() override;
    void StopPlayback() override;
    void RefreshCurrentImage() override;
    void SeekToFramenumber(int index) override;
    void SetPlayBackSpeed(double playBackSpeed) override;
    void SetRepeatPlay(bool repeatOn) override;

    bool IsStopped() const { return m_stopped; }
    double GetPlayBackSpeed() const { return m_speed; }
    bool GetRepeatPlay() const { return m_repeat; }
    // The pause before a repeat that would start again at once (a recording of one frame).
    static constexpr int kRepeatPauseMs = 1000;
    // The single-shot frame timer (its interval is the delay asked for the cached frame).
    const QTimer* GetFrameTimer() const { return m_timer; }

signals:
    void PlaybackFinished();
    void PlayBackError(QString what);

private slots:
    void _PlayFile();
    void _OnSessionFinished();
    void _OnSonarSetupChanged(std::shared_ptr<ISonarSetup> sonarSetup, uint64_t hint);
    void _OnSystemStateChanged(std::shared_ptr<SystemState> state, uint64_t hint);

protected:
    // Packets handed to the source are dropped.
    void _ProcessScan(const SCAN_PACKET& packet) override;
    void _ProcessSonarSetup(const SETUP_PACKET& packet) override;

private:
    void _CacheFrame(bool advance);
    void _SendCachedFrame();
    void _ReadNextSonarScanToCache();
    double _GetTimeToCachedSonarScan();
    bool _HasCachedFrame() const { return m_cachedScan || m_cachedBathy; }
    double _CachedTimeStamp() const;
    // Milliseconds since the timeline started.
    double _Elapsed() const;

    Clock m_clock;
    StateManager* m_stateManager = nullptr;
    RecordedSession* m_session = nullptr;
    bool m_stopped = true;
    double m_speed = 1.0;
    bool m_repeat = false;
    QTimer* m_timer = nullptr;
    // The playback clock: invalid until the first step after a start.
    bool m_clockValid = false;
    std::chrono::steady_clock::time_point m_clockStart;
    double m_referenceTime = 0.0;
    std::shared_ptr<SonarScan> m_cachedScan;
    std::shared_ptr<BathyPoints> m_cachedBathy;
    std::vector<std::shared_ptr<IPosData>> m_cachedPositions;
    double m_positionsReadTo = 0.0;
    // Counts the ends of the recording, so that a read can tell that the end steps ran inside it.
    unsigned m_sessionEnds = 0;
    bool m_restarting = false;  // a repeat's restart runs
    bool m_holdTimer = false;   // the frame timer waits for the next repeat
};
