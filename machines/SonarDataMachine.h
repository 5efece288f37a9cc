#pragma once
// The data machine of one live head: owns the head's command link, state, live graph and remote
// command service on a thread of its own; connects and initialises the head, re-applies its
// settings after a reconnection, fetches the head log, and runs every setting as a named command.

#include "Engine/ConnectionStatus.h"
#include "Engine/ICommandService.h"
#include "Engine/Resolution.h"
#include "Engine/SonarCommunication.h"
#include "RecordedSession/RecordingInfo.h"
#include "machines/DataMachine.h"
#include "machines/SonarControls.h"
#include "model/SystemStateRecords.h"
#include "RecordedSession/ImageRecorder.h"
#include "remote/nodes/GridGenerator.h"
#include "services/SessionInfo.h"

#include <QHostAddress>
#include <QMap>
#include <QPointer>
#include <QString>

#include <atomic>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

class Builder;
class GridGeneratorBranch;
class RotatorDataOutputBranch;
class CommandService;
class IBranchProvider;
class IProcessingBranch;
class IProcessPacketNode;
class ISonarSetup;
class QNetworkAccessManager;
class QNetworkReply;
class QTimer;
class RecordedSession;
class SessionInfo;
class SonarDataParser;
class SonarInfo;
class SonarStateManager;
class SonarStatus;
class VexaReprogrammerHack;
struct SonarSetupData;
struct S7kInstallationInfo;

// Makes the live graph's builder for a head (id number, privilege): a SonarBuilder unless a
// factory is set (tests).
using SonarBuilderFactory = std::function<std::unique_ptr<Builder>(int idNumber, int privilege)>;
void SetSonarBuilderFactory(SonarBuilderFactory factory);
std::unique_ptr<Builder> CreateSonarBuilder(int idNumber, int privilege);

class SonarDataMachine : public DataMachine,
                         public ISonarControls,
                         public ICommandService,
                         public std::enable_shared_from_this<SonarDataMachine> {
    Q_OBJECT
public:
    using BranchFactory = std::function<void(SonarDataMachine*)>;
    using BranchFactories = std::list<BranchFactory>;

    // Intervals and limits; the defaults are the machine's own.
    struct Parameters {
        int headLogDelayMs = 20000;     // after ConnectToHost: fetch by FTP unless a log came
        int ftpTimeoutMs = 60000;
        int passivePollMs = 10000;
        int tiltFollowMs = 100;
        qint64 headLogMaxBytes = 64 * 1024 * 1024;
        int vexaHoldOffMs = 5000;       // transmitter-module check: repeated status ignored
        int vexaRecoveryStepMs = 2000;  // transmitter-module reprogramming: each of its two waits
        SonarCommunication::Timing link;
    };

    SonarDataMachine(const std::shared_ptr<SonarInfo>& sonar, IBranchProvider* provider);
    SonarDataMachine(const std::shared_ptr<SonarInfo>& sonar, IBranchProvider* provider, const Parameters& parameters);
    ~SonarDataMachine() override;

    Builder* GetBuilder() override;
    // The presenter's products, read on the caller's thread under the graph lock.
    std::shared_ptr<ProcessedWaterColData> GetWC() override;
    std::shared_ptr<ProcessedBathyData> GetBathy() override;
    std::shared_ptr<ProcessedSideScanData> GetSS() override;
    bool _Initialized() override;
    SonarStateManager* GetSonarStateManager() const;
    SonarCommunication* GetSonarCommunication() const { return m_communication.get(); }
    Builder* GetSonarBuilder() const { return m_builder.get(); }
    // The head is initialised (first connection or reconnection completed, every step of its
    // set-up answered, control link up); from any thread.
    bool IsConnected() const { return m_initialised.load() && !m_setUpOwed.load(); }
    // Changes kept while the head owed a reply, to be sent once it answers (newest per command);
    // on the machine's thread.
    size_t KeptChangeCount() const { return m_kept.size(); }
    // The status as last reported (a copy: the machine thread goes on changing its own).
    std::shared_ptr<ConnectionStatus> GetConnectionStatus() const;
    // The transmitter-module check's status entry (transmitting, module check); from any thread.
    std::function<void(bool, bool)> GetTransmitStatusEntry() const;

    void SetBranchFactories(std::unique_ptr<BranchFactories> factories);
    void SetPadding(double padding) override;
    void AddExternalNode(std::unique_ptr<IProcessPacketNode> node, std::string name) override;
    void AddNode(IProcessPacketNode* node, std::string name) override;
    void UpdateLastSoundVelocity(float soundVel) override;
    // Runs on the machine's thread, so that the file holds one state of the head; then
    // PredefinedCreated.
    void CreatePredefined(QString settingsName) override;

    // ICommandService: one remote command line.
    QString ExecuteCommand(const QString& text) override;

    // Key of the head account's FTP password in the credential store.
    static QString HeadLogPasswordKey();

signals:
    void SonarStatusChanged(std::shared_ptr<SonarStatus> status, uint64_t hint);
    void SendingCommand(QString command);
    void ReceivingCommandReply(QString command);
    void RecordingStarted(std::shared_ptr<RecordedSession> session, QString host);
    void RecordingStopped(std::shared_ptr<RecordedSession> session, QString host);
    void SessionInfoChanged(std::shared_ptr<SessionInfo> pSessionInfo);
    void ConnectionStatusChanged(std::shared_ptr<ConnectionStatus> status);
    void SendS7kMessage(QString string);
    void MachineConnected(std::shared_ptr<SonarDataMachine> sdm);
    void LastSoundVelocitySet(float last);
    void RequestedFrequencyChanged(double freq);
    void PingRateSet(float ping);
    void PredefinedApplied();
    // error: why it was not written (empty when written).
    void PredefinedCreated(QString settingsName, bool written, QString error);
    // A recording (or its 7k file) that failed and ended: the text names the file and the cause.
    void RecordingFailed(QString text);
    // The head answered another operating mode than asked for; the text says which was refused.
    void OperationRefused(QString text);
    // A change the head did not take (it answered another value or refused it; a change met by a
    // reply the head owes is kept and sent again, not told): the text names the setting and, where
    // known, the value asked for and the value kept.
    void ChangeNotTaken(QString text);
    // The control link was renewed; the text names the changes the renewal carried over.
    void LinkRenewed(QString text);
    // The head's welcome names another model than the record it was connected as: nothing was
    // sent to it. partNumber and serial as the welcome gives them.
    void HeadReportsOtherModel(QString partNumber, QString serial);

public slots:
    // The data controls of every data machine are DataMachine's; these are the live head's own.
    void StopLearning(bool stop) override;
    void SetTVG(bool dispTVG, bool dataTVG, float spreading, float absorption, float gain) override;
    void RollCompensate(bool compensate) override;
    void SetDisplayWaterColumn(bool display) override;
    void SetDisplaySideScan(bool display) override;
    void StartCommandService(bool start);
    void SetCommandServiceParams(int commandPort, int imagePort);
    void SetStreamingMode(StreamingMode sm) override;
    void TagScan(TAG_INFO tag) override;
    void ModifyTag(TAG_INFO tag) override;
    ZELK_PING_TIME GetCurrentPingTime() override;
    bool DeleteTag(TAG_INFO tag) override;
    TagInfoSet GetAllTags() override;
    void StartRecording(RecordingInfo info) override;
    void StopRecording() override;
    double GetRecordingTimeRemaining() override;
    void UpdateCurrentSessionInfo(std::shared_ptr<SessionInfo> pSessionInfo) override;
    void StartGridGeneration(GridGeneratorParams params) override;
    void SetSonarDataPacketsToProcess(SonarDataPacketsToProcess switches) override;
    void SetSectorParameters(double start, double stop, double direction, double open) override;
    void RestoreSectorParameters(double start, double stop, double direction, double open) override;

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
    void ApplyPredefined(QString settingsName) override;
    void ApplyPredefinedWithTimeSource(QString settingsName) override;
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

    void BeginUpdate();
    void EndUpdate();
    void ConnectToHost();
    void FinishConnection();
    void Cleanup() override;
    // Closes the link to the head and ends the graph's threads, leaving the graph in place; returns
    // once no more data moves. A head pair stops all its heads so before any of their graphs goes.
    void StopDataFlow();
    void StartS7kRecording(RecordingInfo info, std::string filePrefix);
    void StartS7kRecording(RecordingInfo info);
    void StopS7kRecording();
    void SetPitchStabilization(bool enable) override;
    void SetReversePitch(bool enable);
    void KeepRollForSaving(bool keep) override;

protected slots:
    void _OnSystemStateChanged(std::shared_ptr<SystemState> state, uint64_t hint);
    void _StartUp();
    void _Cleanup();
    void _StopDataFlow();
    void _DisconnectFromHost();
    void _OnConnectionStatusChanged(std::shared_ptr<ConnectionStatus> status);
    void _SetSectorParameters(double start, double stop, double direction, double open, bool zoom);
    void _CorrectTXSettingsFromRange(double range);
    // With AUTO bandwidth and no bathymetry to adapt to, the pulse follows the stop range.
    void _FollowRangeWithPulse();
    void _GetRemainingRecordingTime(double& time);
    // The head-log retrieval; requestedByUser false when the machine asks itself.
    void RetrieveLogs(bool requestedByUser);

private slots:
    void _OnAsyncResult(QString result);
    // A reply the head owed is in: a set-up it cut is sent again, then the kept changes.
    void _OnLateReply(QString command, QString reply);
    void _OnHeadLogTimer();
    void _OnTiltFollowTick();
    void _PollSonarSetup();
    // A writer of the recording failed: relayed as Error; the 7k file ends with the recording.
    void _OnRecordingError(QString error);

protected:
    // Whether the graph's recorder is recording.
    virtual bool _IsRecording() const;

private:
    // The run of one named command on the machine thread (made by QUEUED). The outermost one
    // that met a command without an answer (a reply owed, the link down) is kept, with copies of
    // its arguments, and run again once the head answers.
    class ChangeScope {
    public:
        ChangeScope(SonarDataMachine* machine, const char* name, std::initializer_list<QGenericArgument> arguments);
        ~ChangeScope();
        ChangeScope(const ChangeScope&) = delete;
        ChangeScope& operator=(const ChangeScope&) = delete;

    private:
        SonarDataMachine* m_machine;
        const char* m_name;
        std::vector<QGenericArgument> m_arguments;
        bool m_active = false;
        int m_entry = 0;
    };
    struct KeptChange {
        std::string name;
        std::vector<CopiedArgument> arguments;
    };
    void _KeepChange(const char* name, const std::vector<QGenericArgument>& arguments);
    static void _DropKept(KeptChange& change);
    // Runs the kept changes in the order they were made while the link takes commands; those
    // met by a new stall stay kept.
    void _ReleaseKeptChanges();
    // "Gain (2), Swath (150)": the kept changes as the user knows them.
    QString _KeptChangesText() const;
    // A connection's set-up ran: complete once every step and kept change got its answer; then
    // "Connected" is said and MachineConnected sent.
    void _CompleteSetUp();
    // The set-up met a reply the head owes: it is sent again once the head answers. True then.
    bool _SetUpCut();
    // True when a change met a command without an answer since its scope began: no "not taken"
    // is told for it (it is kept and sent again).
    bool _ChangeIsKept() const;

    // Marks the link closing, then runs the slot on the machine's thread and waits for it.
    void _CloseOnMachineThread(void (SonarDataMachine::*slot)(), const char* name);
    // A repeating timer of the machine's thread that runs slot every ms; the machine owns it.
    QTimer* _StartRepeating(int ms, void (SonarDataMachine::*slot)());
    // Connection lifecycle
    void _OnConnected();
    void _Reconnected();
    // MachineConnected with the machine's owning pointer (none, with an ERROR, when it has none).
    void _EmitMachineConnected();
    void _BuildReconnectAction();
    bool _PassiveMode() const;

    // Firmware and head log
    void _FillFirmWare(const std::shared_ptr<ConnectionStatus>& status);
    void _FetchHeadLogByFtp();
    void _FetchHeadLogWithPassword(const std::optional<QString>& password);
    void _RunHeadCommandScript();
    void _EmitStatus();
    // Copies the status for other threads (GetConnectionStatus) and returns the copy.
    std::shared_ptr<ConnectionStatus> _KeepReportedStatus();

    // Head set-up and parameters
    // Both return whether the head answered the exchange's key commands; stopWhenSilent: nothing
    // more is sent once the first of them got no valid reply.
    // True when the head keeps the time source it runs: timing then takes the head's source and
    // nothing is sent. One place for every reason a connection leaves the clock alone.
    bool _KeepsHeadTimeSource(TimingSource& timing);
    bool _ApplySetupToSonar(SonarSetupData& record, const std::shared_ptr<ISonarSetup>& setup,
                            bool stopWhenSilent = false);
    // Loads the preset (or "FACTORY") and applies it; the time source moves only with
    // takeTimeSource and a preset that holds another one.
    void _ApplyPredefined(const QString& settingsName, bool takeTimeSource);
    bool _ReadSetupFromSonar(SonarSetupData& record, const std::shared_ptr<ISonarSetup>& setup,
                             bool stopWhenSilent = false);
    // A connection whose initial exchange got no valid replies: not connected, dropped, tried again.
    void _RejectConnection();
    // The link rejects its connection (why: the cause it reports) once the connection report
    // under way has been handled.
    void _RejectLinkLater(const QString& why);
    void _ApplySystemState(SonarSetupData& record);
    void _StartPassivePoll();
    void _StopPassivePoll();
    void _ReadRange();
    // False when the head did not take the range: the limits are then the stored ones.
    bool _SendRange(double* startRange, double* stopRange, double* startDepth, double* stopDepth);
    void _ResendRange();
    // Stores the four gate limits; reads the head's ping rate back and stores it.
    void _StoreRangeLimits(double startRange, double stopRange, double startDepth, double stopDepth);
    void _ReadBackPingRate();
    void _SetStartRangeAndDepth(double value);
    void _SetStartRange(double value);
    void _SetStopDepth(double value);
    void _SetStopRangeAndDepth(double value);
    // True when the head took the opening angle; visible: the sector the head holds (as asked
    // when taken, else as it reports or as stored).
    bool _SendOpeningAngle(double sector, double direction, bool rollCompensation, const SonarTypeInfo& type,
                           double& visible);
    SonarTypeInfo _SonarType() const;
    void _SetGateMode(int mode);
    void _SetTriggerMode(int mode);
    static int _TriggerModeForEdge(int edge);
    static int _ApertureSizeFor(int width);
    void _FixResolution(int& vertical, int horizontal);
    void _SwitchOffSecondBand();
    void _SendStatThresholdMd();
    void _SetSideScanMode(int mode);
    void _RestoreSideScanMode();
    void _EnableBathyStream(bool on);
    void _EnableWaterColumnStream(bool on);
    void _EnableSideScanStream(bool on);
    void _EnableSnippetStream(bool on);
    void _SendStreamRates();
    void _StartTiltFollow();
    void _StopTiltFollow();
    void _SendSideScanSplitForTilt(float tilt);

    // Commands, recording and 7k output
    // asked: the value the user asked for, as shown to the user (empty when not named).
    void _ReportUnconfirmed(const char* word, const QString& asked = QString());
    // asked, held: the values as shown to the user (empty when not known); setting: the name the
    // user knows the change by (empty: the word's).
    void _ReportNotTaken(const char* word, const QString& asked, const QString& held,
                         const QString& setting = QString());
    // The range limits sent (unpadded) and those held: told under the limit the user changed.
    void _ReportRangeNotTaken(const double asked[4], const double held[4]);
    // The pulse asked, the one sent before it and the one held: told under the changed settings.
    void _ReportTxNotTaken(const TxPulseSettings& asked, const TxPulseSettings& before, const TxPulseSettings& held);
    // A value the head reported beyond the model's limits (not taken): told under its setting.
    void _ReportOutsideLimits(const QString& word, const QString& value);
    static QString _OutsideLimitsText(const QString& word, const QString& value);
    // A pulse the head reports lies within the model's limits.
    bool _TxWithinLimits(double frequency, double bandwidth, int amplitude, double length) const;
    // Stores what the head confirmed, or without a confirmation what its query reports when that
    // parses; an unconfirmed word is reported. True when the command was confirmed.
    template <class Query, class Store>
    bool _Settle(const char* word, bool confirmed, Query&& query, Store&& store) {
        if (confirmed || query())
            store();
        if (!confirmed)
            _ReportUnconfirmed(word);
        return confirmed;
    }
    S7kInstallationInfo _S7kInstallationInfo() const;
    void _StopS7kFile();

    SonarDataParser* _Parser();
    ImageRecorder* _Recorder() const;
    void _RelayGraph();

    // Members, in their order of construction.
    std::unique_ptr<Builder> m_builder;
    // Guards m_builder against the recording queries that run on their callers' threads.
    mutable std::mutex m_graphLock;
    std::unique_ptr<SonarCommunication> m_communication;
    const Parameters m_parameters;
    std::shared_ptr<ConnectionStatus> m_status;
    mutable std::mutex m_reportedStatusLock;
    std::shared_ptr<ConnectionStatus> m_reportedStatus;
    std::unique_ptr<BranchFactories> m_branchFactories;
    std::atomic<bool> m_initialised{false};
    BranchFactory m_reconnectAction;
    SonarDataMachine* m_reconnectTarget = nullptr;
    S7kSettings m_lastS7kSettings;
    // The firmware the head last reported (the stored record's until it does): the machine's
    // own, since the GUI thread reads the head's description.
    QString m_firmwareDsp;
    QString m_firmwareFpga;
    // The head reports another model than its stored record and has no settings of its own: it
    // gets its kind's factory settings, its time source kept.
    bool m_factoryKeepsHeadClock = false;
    QTimer* m_tiltFollowTimer = nullptr;
    QTimer* m_passivePollTimer = nullptr;
    std::unique_ptr<CommandService> m_commandService;
    TxPulseSettings m_sentTxSettings;
    // Values beyond the model's limits reported during the running command, by word.
    QMap<QString, QString> m_outsideLimits;
    TxPulseSettings m_lastTxSettings;
    std::atomic<double> m_rangePadding{0.0};  // set by the pair machine from another thread
    IBranchProvider* m_branchProvider = nullptr;
    std::unique_ptr<GridGeneratorBranch> m_gridGeneratorBranch;
    std::unique_ptr<GridGeneratorParams> m_gridParams;
    std::unique_ptr<IProcessingBranch> m_boatPositionBranch;
    std::unique_ptr<IProcessingBranch> m_nadirDepthBranch;
    std::map<std::string, std::unique_ptr<IProcessPacketNode>> m_externalNodes;
    std::unique_ptr<RotatorDataOutputBranch> m_rotatorOutputBranch;
    bool m_skipBandwidthCache = false;
    std::unique_ptr<RecordingInfo> m_lastRecordingInfo;
    std::string m_lastS7kPrefix;
    QPointer<QNetworkReply> m_headLogReply;
    bool m_headLogPasswordReading = false;  // the credential store is asked, off this thread
    std::unique_ptr<VexaReprogrammerHack> m_vexaChecker;
    // Changes met by a reply the head owed, in the order they were made.
    std::vector<KeptChange> m_kept;
    int m_changeDepth = 0;
    int m_changeEntry = 0;   // unanswered count when the outermost change began
    int m_setUpEntry = -1;   // unanswered count when the running set-up began (-1: none runs)
    // A set-up cut by a reply the head owes: sent again once it answers.
    bool m_setUpResend = false;
    // The set-up ran but not every step or kept change has its answer yet.
    std::atomic<bool> m_setUpOwed{false};
    bool m_firstSetUpDone = false;
    bool m_renewal = false;   // the running set-up is a renewal of the link
    bool m_inStatusReport = false;
    QString m_setUpStatusText; // "Connected" or "Reconnected", said once the set-up is complete
};

Q_DECLARE_METATYPE(std::shared_ptr<SonarDataMachine>)
