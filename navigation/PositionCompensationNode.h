#pragma once
// Trunk node that compensates pings for roll: bathymetry detections are rotated by the roll at
// their own time and resampled onto a fixed fan, water-column scans are blanked and cut at the
// stop range, scans and snippets carry the mid-ping roll. The node reports in the sonar status
// how well attitude covers the pings and gives the read-outs the latest roll and pitch.

#include "model/ProcessPacketNodeBase.h"
#include "model/SonarStatus.h"
#include "nodes/EquiangularToEquidistantResampling.h"

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace log4cpp {
class Category;
}

class PositionCompensationFilterConfig {
public:
    virtual ~PositionCompensationFilterConfig() = default;
    virtual void RollCompensate(bool compensate) = 0;
    virtual void SetPitchStabilization(bool enabled) = 0;
};

class PositionCompensationNode : public ProcessPacketNodeNoChange, public PositionCompensationFilterConfig {
public:
    // Wall-clock seconds since 1970; injected so that deadlines are testable.
    using Clock = std::function<double()>;
    enum CompensationState : int {
        Normal = 0,
        AlmostTooSoon = 1,
        AlmostTooLate = 2,
        TooSoon = 3,
        TooLate = 4,
        RollExceedsLimits = 5,
    };
    static constexpr std::size_t kMinCompensatedDetections = 512;
    static constexpr std::size_t kMaxRollSamples = 10000;

    explicit PositionCompensationNode(Clock clock = {});
    ~PositionCompensationNode() override;

    void ProcessPacket(const std::shared_ptr<ZELKPacket>& packet) override;
    // The end of a stream: the pings still waiting for attitude leave compensated with what the
    // history holds (no later attitude will come for them).
    void Flush();

    // On a recording (playback and exports) the node's clock is the recording's own time: the
    // newest attitude and ping reception times read, never the computer's clock.
    void FollowRecordingTime();
    // On a recording: every attitude record up to this ping time has been read; a waiting ping
    // that ends before it leaves at once, since no later attitude will cover it.
    void RecordingReadTo(double pingTime);
    // Pings passed on without attitude for any of their detections (not roll-compensated),
    // since the last reset.
    int GetUncompensatedCount() const { return m_uncompensated; }
    void ResetUncompensatedCount() { m_uncompensated = 0; }
    // "12 pings without attitude, not roll-compensated"; empty for none.
    static std::string UncompensatedText(int pings);

    void RollCompensate(bool compensate) override;
    void SetPitchStabilization(bool enabled) override { m_pitchStabilization = enabled; }
    void SetReversePitch(bool reverse) { m_reversePitch = reverse; }

    bool GetRollDegreesAt(double time, double& rollDegrees);
    bool GetPitchDegrees(double& pitchDegrees) const;

    int GetCompensationState() const;
    const SectorGeometry& GetSectorGeometry() const { return m_geometry; }

    static log4cpp::Category& s_log;

protected:
    void _ProcessPosData(const POSDATA_PACKET& packet) override;
    void _ProcessBathy(const BATHY_PACKET& packet) override;
    void _ProcessScan(const SCAN_PACKET& packet) override;
    void _ProcessSnippet(const SNIPPET_PACKET& packet) override;
    void _ProcessSideScan(const SIDESCAN_PACKET& packet) override;
    void _ProcessSonarSetup(const SETUP_PACKET& packet) override;
    void _ProcessSonarStatus(const SONAR_STATUS_PACKET& packet) override;

private:
    struct PendingSidescan {
        double rangeTime = -1.0;
        SIDESCAN_PACKET packet;
        double created = 0.0;
    };

    double Now() const;
    // ping: the reception time of a ping (else of an attitude record).
    void AdvanceRecordingTime(double receiveTime, bool ping);
    bool WithoutAttitude(const BathyPoints& ping) const;
    double RollAt(double t, int& late, int& soon) const;
    void PruneLatestRoll();
    void DrainQueue();
    bool HistoryCovers(const BathyPoints& ping) const;
    void Compensate(const std::shared_ptr<BathyPoints>& ping);
    void UpdateState(int soon, int late, int total);
    void RollExceeded();
    void CheckRollLimitDeadline();
    void SetState(int state);
    void SendStatus();
    void RegisterRangeTime(const BathyPoints& ping);
    PendingSidescan& PendingEntry(int pingNumber);
    void Associate();

    Clock m_clock;
    std::atomic<bool> m_onRecording{false};
    // Newest reception time read from the recording, and the ping time its attitude is read to.
    std::atomic<double> m_recordingTime{0.0};
    std::atomic<double> m_lastPingTime{0.0};
    double m_recordingReadTo = -1.0;
    std::atomic<int> m_uncompensated{0};
    SectorGeometry m_geometry;
    std::map<double, double> m_rollHistory;
    std::map<double, double> m_latestRoll;
    std::atomic<bool> m_compensate{false};
    std::vector<double> m_targetAngles;
    std::shared_ptr<BathyPoints> m_lastBathy;
    double m_stopRange = -1.0;
    double m_sectorMargin = 10.0;
    int m_historyLength = 10;
    // Wall-clock time at which an exceeded roll limit is lifted; negative when none runs.
    double m_rollLimitDeadline = -1.0;
    std::atomic<bool> m_sidescanAssociation{false};
    std::atomic<double> m_lastRangeTime{-1.0};
    SonarStatus m_status;
    std::map<int, PendingSidescan> m_pending;
    mutable std::recursive_mutex m_mutex;
    std::deque<std::shared_ptr<BathyPoints>> m_queue;
    std::atomic<double> m_latestPitch{-1000.0};
    std::atomic<bool> m_pitchStabilization{false};
    std::atomic<bool> m_reversePitch{true};
};
