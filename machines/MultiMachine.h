#pragma once
// A head pair behind one head-control interface: a primary and one or more secondaries, each
// served by its own SonarDataMachine. Every control reaches the heads in the form the pair
// needs (split geometry and transmit bands, rate and maximum rate, refused multi-sector
// settings); once every head is connected the secondaries are put in step with the primary.
// The pair graph merges, records and presents both heads. Lives on the thread that made it.

#include "machines/SonarDataMachine.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class ISonarSetup;
class MultiSonarBuilder;
class SonarStateManager;
class QTimer;
class RecordedSession;
class SessionInfo;
class SystemState;
struct ProcessedSideScanData;
struct TimeTraceData;

namespace zelk_gui_facade {

class MultiTimeTrace;

class MultiMachine : public QObject, public ISonarControls {
    Q_OBJECT
public:
    // secondaries must not be empty (std::invalid_argument).
    // soundVelocityRelayMs: the tick of the automatic sound-velocity relay between the heads.
    MultiMachine(std::shared_ptr<SonarDataMachine> primary,
                 const std::vector<std::shared_ptr<SonarDataMachine>>& secondaries, int soundVelocityRelayMs = 1000);
    ~MultiMachine() override;

    // Stops the data flow of every head, then the pair's own threads. The heads' graphs and the pair
    // graph feed each other, so this comes before any head is cleaned up or the pair is dropped.
    void StopDataFlow();

    MultiSonarBuilder* GetPairBuilder() const { return m_builder.get(); }
    MultiTimeTrace* GetTimeTraceMerger() const { return m_timeTrace.get(); }
    double GetTotalOpeningAngle() const { return m_totalOpeningAngle; }
    double GetPairDirection() const { return m_pairDirection; }
    double GetDualTilt() const { return m_dualTilt; }
    bool IsSoundVelocityRelayRunning() const { return !m_soundVelocityRelay.isNull(); }

    // Data controls
    void SetMedianFilterMaskSize(int pixels) override;
    void SetTemporalMedian(bool enable) override;
    void SetBrightnessContrast(float brightness, float contrast) override;
    void SetColorMap(const QString& map) override;
    void SetGammaCorrection(double gamma) override;
    void SetSideScanLength(double length) override;
    void ClearSideScan() override;
    void EnableMotionDetection(bool enable) override;
    void SetMotionDetectionParameters(MotionParameters parameters) override;
    void StopLearning(bool stop) override;
    void EnableSubWedge(bool enable) override;
    void SetSubWedgeParams(SubWedgeParams params) override;
    void EnableLeakageDetection(bool enable) override;
    void ShowLeakageHeatMap(bool show) override;
    void SetLeakageDetectionPars(LeakageDetectionParameters val) override;
    void EnableSerialMessenger(bool connect) override;
    void SetSerialParams(LeakageSerialMessengerParameters parameters) override;
    void SetSerialParams(std::string port, int baudRate) override;
    void EnableEthernetMessenger(bool connect) override;
    void SetEthernetParams(LeakageEthernetMessengerParameters parameters) override;
    void SetEthernetParams(uint32_t ip, int port) override;
    void EnableSLS(bool enable) override;
    void SetSLSParameters(SLSParameters parameters) override;
    void SetGraphicsPreferences(GraphicsParameters parameters) override;
    void SetImageQuality(int quality) override;
    void EnableTimeTrace(bool enable) override;
    void SetSelectedChannel(int channel) override;
    void SetTVG(bool dispTVG, bool dataTVG, float spreading, float absorption, float gain) override;
    void RollCompensate(bool compensate) override;
    void SetPitchStabilization(bool enable) override;
    void KeepRollForSaving(bool keep) override;
    void SetTotalRange(double totalRange) override;
    void SetStreamingMode(StreamingMode sm) override;
    void SetDisplayWaterColumn(bool display) override;
    void SetDisplaySideScan(bool display) override;
    void SetMsbDisplayedData(MsbDisplayedFrequency displayed) override;
    void StopDataFlowToWedge(bool stop) override;
    void StopWedgeFlow(bool stop) override;
    std::shared_ptr<ProcessedSideScanData> GetSS() override;

    // Recording and tags
    void TagScan(TAG_INFO tag) override;
    void ModifyTag(TAG_INFO tag) override;
    bool DeleteTag(TAG_INFO tag) override;
    ZELK_PING_TIME GetCurrentPingTime() override;
    TagInfoSet GetAllTags() override;
    void StartRecording(RecordingInfo info) override;
    void StopRecording() override;
    double GetRecordingTimeRemaining() override;
    void UpdateCurrentSessionInfo(std::shared_ptr<SessionInfo> pSessionInfo) override;
    void StartGridGeneration(GridGeneratorParams params) override;
    void SetSonarDataPacketsToProcess(SonarDataPacketsToProcess switches) override;
    void SetSectorParameters(double start, double stop, double direction, double open) override;
    void RestoreSectorParameters(double start, double stop, double direction, double open) override;

    // Head controls
    void ChangeBottomPointSize(int pointSize) override;
    void ChangeDisplayTextSize(int textSize) override;
    void ChangeWedgeDisplayPreference(WedgeDisplayPreference rotation) override;
    void ChangeUnitSystem(UnitSystem units) override;
    void ChangeBathyPointColor(BathyPresetColors colorcombo, BathyPointsColor colors) override;
    void SetSonarOrientation(double roll, double pitch, double yaw) override;
    void ChangeTxSettings(TxPulseSettings tx) override;
    void ChangeMsbSettings(MsbSettings msb) override;
    void ChangeTxAperture(ApertureWidth width) override;
    void EnableAutomaticBandwidth(bool enable) override;
    void ChangeMsbSpecificSettings(bool msbOn) override;
    void ChangeOpeningAngle(double open) override;
    void ChangeDirection(double direction) override;
    void ChangeFocusDistance(double distance) override;
    void SetResolution(Resolution res) override;
    void SetGateTilt(double orientation) override;
    void SetPadding(double padding) override;
    void ChangeUpperFilter(double start) override;
    void ChangeLowerFilter(double start) override;
    void StopVexaScanning() override;
    void ChangeVexaDirection(float angleDeg) override;
    void ChangeVexaOpeningAngle(float angleDeg) override;
    void ChangeVexaBeamNumber(int number) override;
    void ChangeVexaDisplayAllAngles(bool showAll) override;
    void ChangeVexaDisplayAngle(double angleDeg) override;
    void ChangeVga(double start, double ramp) override;
    void ChangeStatThreshold(int groupSize, int colinearity, int intensity) override;
    void SetAutoGatePreset(int presetEnum) override;
    void SetAutoAdaptiveGates(bool enable) override;
    void ChangeTestPoint(int tp) override;
    void ChangeBeamDistribution(BeamDistribution beamDistribution) override;
    void ChangeGateMode(int enumGM) override;
    void ChangeOperation(int mode) override;
    void SetMultiDetectSensitivity(double sensitivity) override;
    void SetBathyAmpPhase(int value) override;
    void ChangeFollowingBottom(bool following) override;
    void SetFollowBDA(bool followBDA) override;
    void ChangePingRate(float frequency) override;
    void ChangeMaxPingRate(float maxPing) override;
    void SetPingAndTriggerMode(PingMode pmode, TriggerMode::Mode tmode) override;
    void SetTriggerEdge(TriggerEdge edge) override;
    void ChangeGains(double adc, int bf, int mf, int vf) override;
    void SetGain(double gain) override;
    void SetAutoGain(int ag) override;
    void ChangeSoundVelocity(float soundVel) override;
    void ChangeAutoSoundVelocity(bool enable) override;
    void UpdateLastSoundVelocity(float soundVel) override;
    void ApplyPredefined(QString settingsName) override;
    void ApplyPredefinedWithTimeSource(QString settingsName) override;
    void CreatePredefined(QString settingsName) override;
    void AutoStartPlaying() override;
    void StartPlaying() override;
    void StopPlaying() override;
    void RetrieveLogs() override;
    void SendCommand(QString command) override;
    void S7kServerOn(bool on) override;
    void S7kServerSetPort(uint16_t port) override;
    void S7kServerSetAutoStart(bool autoStart) override;
    void S7kServerSetForcePush(bool forcePush) override;
    void S7kServerSetMultiDetectPoints(bool upper, bool lower) override;
    void SetS7kRealTimeExport(bool exp) override;
    void SetSonarTiming(int timeSource, QString NTPServer) override;
    void EnableAcousticZoom(bool enable) override;
    void EnableGraphicalZoom(bool enable) override;
    void AddExternalNode(std::unique_ptr<IProcessPacketNode> node, std::string name) override;
    void AddNode(IProcessPacketNode* node, std::string name) override;

signals:
    void SSReady();
    void RecordingError(QString description, QString host);
    void RecordingStarted(std::shared_ptr<RecordedSession> session, QString host);
    void RecordingStopped(std::shared_ptr<RecordedSession> session, QString host);
    void SessionInfoChanged(std::shared_ptr<SessionInfo> pSessionInfo);
    void TimeTraceReady(std::shared_ptr<TimeTraceData>);

private slots:
    void _OnRequestedFrequencyChanged(double freq);

private:
    using Head = std::shared_ptr<SonarDataMachine>;

    void _ConnectPrimary(const Head& m);
    void _ConnectSecondary(const Head& m);
    void _OnPrimaryConnected();
    void _OnSecondaryConnected();
    bool _AllSecondariesConnected() const;
    void _InitializeMultiSonar();
    void _OnAdaptTxRangeChanged(std::shared_ptr<SystemState> state, uint64_t hint);
    void _OnPrimarySetupChanged(std::shared_ptr<ISonarSetup> setup, SonarSetupHint::EnumType hint);

    double _HeadTilt(int index) const;
    void _ApplyHeadDirection(const Head& head, int index, double ov);
    int _HeadCount() const { return int(m_heads.size()); }
    double _Overlap(const Head& primary) const;

    void _StartSoundVelocityRelay(int mode);
    void _StopSoundVelocityRelay();

    Head _Primary() const;
    // A head's setup and state as its last change signals carried them (index in m_heads): the
    // pair reads these copies on its own thread, never a head's records.
    SonarStateManager* _HeadView(size_t index);
    SonarStateManager* _PrimaryView() { return _HeadView(0); }
    // Takes the first copies of a head and follows its change signals.
    void _FollowHeadRecords(size_t index, const Head& m);
    // The secondaries that exist, in list order.
    std::vector<Head> _Secondaries() const;
    void _EveryHead(const std::function<void(SonarDataMachine&)>& call) const;
    void _EverySecondary(const std::function<void(SonarDataMachine&)>& call) const;
    // Runs a write into a head's state on the head's own thread, after the calls already queued to it.
    void _WriteHeadState(const Head& head, std::function<void(SonarStateManager&)> write) const;

    // The copies of one head's records and a manager that reads them.
    struct HeadCopy {
        std::shared_ptr<ISonarSetup> setup;
        std::shared_ptr<SystemState> state;
        std::unique_ptr<SonarStateManager> view;
    };

    std::vector<std::weak_ptr<SonarDataMachine>> m_heads;
    std::vector<HeadCopy> m_copies;
    std::unique_ptr<MultiSonarBuilder> m_builder;
    std::unique_ptr<MultiTimeTrace> m_timeTrace;
    double m_totalOpeningAngle = 310.0;
    double m_pairDirection = 0.0;
    double m_dualTilt = -37.5;
    QString m_primaryPartNumber;
    float m_lastSoundVelocity = 1500.0f;
    int m_soundVelocityRelayMs = 1000;
    QPointer<QTimer> m_soundVelocityRelay;
};

}  // namespace zelk_gui_facade
