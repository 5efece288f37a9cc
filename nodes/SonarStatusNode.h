#pragma once
// Live status of one head's data flow: the state of each data stream, the bottom-detection
// status near nadir, the POS data state and the POS configuration link reported upstream,
// published as a status packet whenever something changes. Also watches the sound velocity of
// the bathymetry and warns the operator when it drifts.

#include "model/ProcessPacketNodeBase.h"
#include "model/SonarStatus.h"

#include <QObject>

#include <atomic>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>

class BathyPoints;
#include <QTimer>

namespace log4cpp {
class Category;
}

class SonarStatusNode : public QObject, public ProcessPacketNodeNoChange {
    Q_OBJECT
public:
    // Recent sound velocities of the bathymetry, shared with the warning dialog.
    struct SoundVelocity {
        const double unset = std::numeric_limits<double>::infinity();
        double threshold = -1.0;  // m/s; -1: off
        double reference = std::numeric_limits<double>::infinity();
        std::map<double, double> samples;  // record time (s) -> m/s
        int warningState = 0;              // 0 armed, 1 warn again, 2 warned
        std::mutex mutex;

        // Drops the samples older than the newest one that lies 30 s or more before the newest
        // sample; false (and nothing changed) when no sample is that old. Caller holds the mutex.
        bool PruneOld();
        // Mean of the samples, the unset marker when there are none. Caller holds the mutex.
        double Mean() const;
    };

    // Shows the warning; answer(true) is "RESET", answer(false) Cancel. May be called on any thread
    // after the presenter returned.
    using Answer = std::function<void(bool reset)>;
    using WarningPresenter = std::function<void(Answer answer)>;

    // Told every status the node publishes, with its hint, on the node's thread.
    using StatusCallback = std::function<void(const SonarStatus& status, uint64_t hint)>;

    static constexpr int kStreamTimeoutMs = 10000;
    static constexpr int kPosTimeoutMs = 5000;
    static constexpr int kRewarnMs = 5000;

    // The GUI's warning dialog ("Sound Velocity Warning" with "RESET" and Cancel), run on the GUI
    // thread; installed once by the program. Without one the warning is logged.
    static void SetGuiWarningPresenter(WarningPresenter presenter);

    // threshold: the sound-velocity warning threshold (m/s, -1 off); NaN reads it from the settings.
    // presenter: called on the node's thread; empty posts the warning to the GUI thread.
    explicit SonarStatusNode(double svThreshold = std::numeric_limits<double>::quiet_NaN(),
                             WarningPresenter presenter = WarningPresenter(), int streamTimeoutMs = kStreamTimeoutMs,
                             int posTimeoutMs = kPosTimeoutMs, int rewarnMs = kRewarnMs);
    ~SonarStatusNode() override;

    const SonarStatus& GetStatus() const { return m_status; }
    // Empty removes the callback. May be called from any thread.
    void SetStatusCallback(StatusCallback callback);
    double GetSmoothedFraction() const { return m_smoothed; }
    std::shared_ptr<SoundVelocity> GetSoundVelocity() const { return m_soundVelocity; }

    static const char* StreamStateName(int state);
    static const char* SocketStateName(int state);

    static log4cpp::Category& s_log;

protected:
    void _ProcessScan(const SCAN_PACKET& packet) override;
    void _ProcessSideScan(const SIDESCAN_PACKET& packet) override;
    void _ProcessSnippet(const SNIPPET_PACKET& packet) override;
    void _ProcessBathy(const BATHY_PACKET& packet) override;
    void _ProcessPosData(const POSDATA_PACKET& packet) override;
    void _ProcessSonarSetup(const SETUP_PACKET& packet) override;
    void _ProcessSystemState(const STATE_PACKET& packet) override;
    void _ProcessSonarStatus(const SONAR_STATUS_PACKET& packet) override;

private:
    struct Stream {
        Stream(int i, uint64_t h) : index(i), hint(h) {}
        int index;
        uint64_t hint;
        std::atomic<bool> expected{false};
        std::unique_ptr<QTimer> timer;
        bool disconnectPhase = false;
    };

    void _SendStatus(uint64_t hint);
    void _OnStreamData(Stream& s);
    void _StartStreamTimeout(Stream& s);
    void _StartDisconnectTimeout(Stream& s);
    void _OnStreamTimer(Stream& s);
    void _SetStreamIdle(Stream& s);
    void _ArmStreamTimer(Stream& s);
    void _DropTimer(std::unique_ptr<QTimer>& timer);
    void _SetSideScanExpected(bool on);
    void _UpdateBathyPointStatus(const BathyPoints& bathy);
    void _OnPosData();
    bool _PosActive() const;
    void _UpdatePosStatus();
    void _UpdatePosTimer();
    void _StartPosTimer();
    void _OnSoundVelocity(const BathyPoints& bathy);
    void _CheckSoundVelocity();
    void _ShowSoundVelocityWarning();

    SonarStatus m_status;
    double m_smoothed = 0.0;
    std::shared_ptr<BathyPoints> m_lastBathy;
    std::atomic<bool> m_pointStatusActive{false};
    Stream m_waterColumn{SonarStatus::WaterColumnStream, 8};
    Stream m_sideScan{SonarStatus::SideScanStream, 4};
    Stream m_bathy{SonarStatus::BathyStream, 2};
    Stream m_snippets{SonarStatus::SnippetStream, 32};
    std::atomic<bool> m_reporting{false};
    uint8_t m_upstreamPos = 0;
    std::unique_ptr<QTimer> m_posTimer;
    double m_viewingSector = 160.0;
    double m_direction = 0.0;
    int m_posTimeout;
    int m_streamTimeout;
    int m_rewarnMs;
    WarningPresenter m_presenter;
    std::shared_ptr<SoundVelocity> m_soundVelocity;
    std::mutex m_callbackLock;
    StatusCallback m_statusCallback;
};
