#pragma once
// The sub-facade of one live bathymetric sonar: a single head, or a primary with a secondary
// (and further unlinked heads) worked as one unit through a head-pair machine. It creates the
// machines and their wedge relays, keeps the records the panels read, translates every setting
// onto the control handle and announces every change on its own signals.
//
// Lives on the GUI thread; the machines' signals reach it queued.

#include "facade/api/BathyRecords.h"
#include "facade/api/DeveloperVeduru.h"
#include "facade/api/DisplaySettings.h"
#include "facade/api/IApplanixStatusVeduru.h"
#include "facade/api/IApplanixVeduru.h"
#include "facade/api/IBathy.h"
#include "facade/api/IINSVeduru.h"
#include "facade/api/INovatelVeduru.h"
#include "facade/api/IVeduruSignals.h"
#include "facade/api/LiveVeduruEntry.h"
#include "facade/api/OptionsVeduru.h"
#include "facade/api/PredefinedVeduru.h"
#include "facade/api/TVGVeduru.h"
#include "facade/api/TXVeduru.h"
#include "facade/api/TimeTraceVeduru.h"
#include "facade/api/VeduruCommon.h"

#include "Engine/StateManager.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class ConnectionRequest;
class ConnectionStatus;
class IBranchProvider;
class IProcessPacketNode;
class INSSetup;
class ISonarControls;
class ISonarSetup;
class RecordedSession;
class RotatorDataProvider;
class SonarDataMachine;
class SonarInfo;
class SystemState;
struct ProcessedBathyData;
struct ProcessedSideScanData;
struct SonarStatus;

namespace zelk_gui_facade {

class RecordingPlace;

class ApplanixStatusVeduru;
class ApplanixVeduru;
class INSVeduru;
class MultiMachine;
class NTRIPVeduru;
class NovatelVeduru;
class WedgeVeduru;

class BathyVeduru : public IVeduruSignals,
                    public IBathy,
                    public TVGVeduru,
                    public TXVeduru,
                    public DeveloperVeduru,
                    public PredefinedVeduru,
                    public IINSVeduru,
                    public IApplanixVeduru,
                    public IApplanixStatusVeduru,
                    public INovatelVeduru,
                    public TimeTraceVeduru,
                    public OptionsVeduru,
                    public VeduruCommonBase,
                    public std::enable_shared_from_this<BathyVeduru> {
    Q_OBJECT
public:
    struct Head {
        std::shared_ptr<SonarDataMachine> machine;
        std::shared_ptr<WedgeVeduru> wedge;
        // The GUI thread's copy of the head's description, with the firmware it reported.
        std::shared_ptr<SonarInfo> info;
    };
    // The clocks the recording guard and the time checks read; the defaults are the system's.
    struct Clocks {
        std::function<int64_t()> steadyNs;  // steady clock, nanoseconds
        std::function<double()> utcSeconds; // seconds since 1970, UTC
    };
    // Where the sound velocity measured by a head is fed back (the sound-velocity source setting).
    enum SoundVelocitySource : int { NormalSource = 0, PrimarySource = 1, SecondarySource = 2 };

    BathyVeduru(std::shared_ptr<GUIProtege> protege, IBranchProvider* provider);
    ~BathyVeduru() override;

    // Creates and connects the machines of the request; nothing for an empty request.
    void Connect(std::shared_ptr<ConnectionRequest> request);
    // Called on the GUI thread when a head's welcome names another model than its record (nothing
    // was sent to the head): the record, the part number and the serial the welcome gives. Set
    // before Connect.
    using OtherModelHandler = std::function<void(std::shared_ptr<SonarInfo>, QString, QString)>;
    void SetOtherModelHandler(OtherModelHandler handler) { m_otherModelHandler = std::move(handler); }

    // The relay of the head whose sonar id equals the id exactly; empty when none does.
    std::shared_ptr<WedgeVeduru> GetWedgeVeduru(const QString& sonarId) const;
    // Cleans every head's machine up, in head order (each on its own thread).
    void Disconnect();
    void RetrieveLogs();
    std::shared_ptr<ProcessedSideScanData> GetSS();
    void RequestNotification();
    void SetNotificationFlag(bool pending);
    void SetCursorInfo(CursorInfo cursor);
    void FinishConnection(const SonarInfo& sonar);
    // Finishes the start-up that stopped at incompatible firmware, on the machine of that sonar.
    void ConnectAnyway(const std::shared_ptr<SonarInfo>& sonar);
    void StopPlaying(const SonarInfo& sonar);

    const std::vector<Head>& GetHeads() const { return m_heads; }
    std::shared_ptr<ISonarControls> GetControl() const { return m_control; }
    std::shared_ptr<MultiMachine> GetMultiMachine() const { return m_multi; }
    void SetClocks(Clocks clocks);
    // The read-only entry the remote services hold for this sub-facade (weak references).
    LiveVeduruEntry GetLiveEntry();


    // The owned position sub-facades (alive as long as this object). The NTRIP interface is the
    // INS sub-facade's own: this class does not carry it, because its Connect and Disconnect
    // would take the place of the sonar's (SelectedBathyVeduru carries it and forwards here).
    INSVeduru* GetINSVeduru() const { return m_ins.get(); }
    ApplanixVeduru* GetApplanixVeduru() const { return m_applanix.get(); }
    ApplanixStatusVeduru* GetApplanixStatusVeduru() const { return m_applanixStatus.get(); }
    NovatelVeduru* GetNovatelVeduru() const { return m_novatel.get(); }
    NTRIPVeduru* GetNtrip() const;

    // ---- IBathy
    BathyState GetBathyState() override { return m_bathyState; }
    DisplaySettings GetDisplaySettings() override { return m_displaySettings; }
    // The record itself, for the GUI thread's refreshes that take one part of it.
    const DisplaySettings& CurrentDisplaySettings() const { return m_displaySettings; }
    SonarStatusInfo GetSonarStatusInfo() override { return m_statusInfo; }
    S7kInfo GetS7kInfo() override { return m_s7kInfo; }
    double GetRecordingTimeRemaining() override;
    void SetBathyAmpPhase(int32_t value) override;
    void SetAutoGateMode(int32_t mode) override;
    void SetDisplayWaterColumn(bool display) override;
    void SetDisplaySideScan(bool display) override;
    void SetStreamingMode(StreamingMode mode) override;
    void ChangeBeamDistribution(BeamDistribution distribution) override;
    void SetMsbDisplayedData(MsbDisplayedFrequency displayed) override;
    void RollCompensate(bool on) override;
    void SetFollowBDA(bool follow) override;
    void ChangeOperation(int32_t mode) override;
    void SetMultiDetectSensitivity(double sensitivity) override;
    void SetResolution(Resolution resolution) override;
    void SetGateTilt(double tilt) override;
    void SetMatchFilter(bool on) override;
    void ChangeSoundVelocity(double soundVelocity) override;
    void ChangeAutoSoundVelocity(bool automatic) override;
    void ChangeGateMode(int32_t mode) override;
    void ChangeUpperFilter(double value) override;
    void ChangeLowerFilter(double value) override;
    void ChangeOpeningAngle(double degrees) override;
    void ChangeDirection(double degrees) override;
    void ChangeFollowingBottom(bool following) override;
    void ChangeStatThreshold(int32_t groupSize, int32_t colinearityLimit, int32_t intensityLimit) override;
    void S7kServerOn(bool on) override;
    void S7kServerSetPort(uint16_t port) override;
    void S7kServerSetAutoStart(bool autoStart) override;
    void S7kServerSetForcePush(bool forcePush) override;
    void S7kServerSetMultiDetectPoints(bool upper, bool lower) override;
    void SetS7kRealTimeExport(bool on) override;
    void SetPositionProviderAddress(uint32_t address) override;
    void ReservedOperationA(bool) override {}
    void SetDisplayOption(bool option) override;
    void SetStateFlag683(bool flag) override;
    void SetProtegeFlag(bool poppedOut) override;
    void ReservedOperationB(bool) override {}
    void EnableGraphicalZoom(bool enable) override;
    bool SetRecording(bool on, RecordingInfo info) override;
    void SetPlaying(bool playing) override;
    void ReservedOperationC(bool) override {}
    void SetSideScanLength(double length) override;
    void SetBrightnessContrast(double brightness, double contrast) override;
    void SetSonarTiming(int source, QString server) override;
    void SetTriggerEdge(TriggerEdge edge) override;
    void ChangeBottomPointSize(int32_t size) override;
    void ChangeDisplayTextSize(int32_t size) override;
    void ChangeWedgeDisplayPreference(WedgeDisplayPreference preference) override;
    void SetImageQuality(int quality) override;
    void ChangeUnitSystem(UnitSystem units) override;
    void ChangeBathyPointColor(BathyPresetColors preset, BathyPointsColor colors) override;
    void StartGridGeneration(GridGeneratorParams params) override;
    void SetSonarDataPacketsToProcess(SonarDataPacketsToProcess switches) override;
    // The INS sub-facade's POS data: true prepares the POS server, false stops the POS data.
    // Nothing happens without a POS link.
    void SetPosConnected(bool connected) override;

    // ---- TVGVeduru
    void ApplyTVG(bool display, bool data, double spreading, double absorption, double gain) override;
    // ---- TXVeduru
    void SetPingMode(PingMode mode) override;
    void SetPingRate(double rate) override;
    void EnableAutomaticBandwidth(bool enable) override;
    void SetMsbMode(int mode) override;
    void SetFrequency(double frequency) override;
    void SetSweepTime(double sweepTime) override;
    void SetBandwidth(double bandwidth) override;
    void SetBandMode(BandMode mode) override;
    void SetPulseAmplitude(int amplitude) override;
    void StopVexaScanning() override;
    void SetVexaBeamNumber(int number) override;
    void SetVexaDirection(double degrees) override;
    void SetVexaOpeningAngle(double degrees) override;
    void SetVexaDisplayAllAngles(bool all) override;
    void SetVexaDisplayAngle(double degrees) override;
    void SetTxAperture(ApertureWidth width) override;
    // ---- DeveloperVeduru
    void SetDataFlow(bool) override {}
    void SetWedgeFlow(bool) override {}
    void SetPitchStabilization(bool on) override;
    void SetDeveloperFlag(bool) override {}
    // ---- IINSVeduru (the INS sub-facade's; the TSS1 choice is also stored)
    void StartTss1(int port, int baudRate) override;
    void StopTss1() override;
    void ClearChanges() override;
    uint64_t GetChanges() override;
    INSConnectionInfo GetConnectionInfo() override;
    INSStatusInfo GetStatusInfo() override;
    void StartLogging() override;
    void StopLogging() override;
    void PreparePOSServer() override;
    void StopPOSData() override;
    std::shared_ptr<INSSetup> GetINSSetup() override;
    DeviceOperationProgress* Load(QByteArray a, QByteArray b) override;
    DeviceOperationProgress* Update(const INSSetup& setup) override;
    DeviceOperationProgress* RestoreFactorySettings() override;
    DeviceOperationProgress* PersistCurrentSettings() override;
    DeviceOperationProgress* ConfigureDefaultNmeaSettings() override;
    DeviceOperationProgress* ConfigureDefaultPPSOutputSettings() override;
    bool ConnectAlignment(AliCaliMan* manager) override;
    // ---- IApplanixVeduru, IApplanixStatusVeduru, INovatelVeduru
    ApplanixGUI GetApplanixGUI() override;
    ApplanixStatusInfo GetApplanixStatus() override;
    NovatelInfo GetNovatelInfo() override;
    // ---- PredefinedVeduru
    void CreatePredefined(QString name) override;
    void RemovePredefined(QString name) override;
    void ApplyFactory() override;
    void ApplyPredefined(QString name) override;
    void ApplyPredefinedWithTimeSource(QString name) override;
    int GetPresetTimeSource(QString name) override;
    int GetHeldTimeSource() override;
    void SetVisibleButtons(QStringList names) override;
    // ---- TimeTraceVeduru
    void EnableTimeTrace(bool enable) override;
    void SetSelectedChannel(int channel) override;
    // ---- OptionsVeduru (the shared ones go through IBathy)
    void SetBottomPointSize(int size) override { ChangeBottomPointSize(size); }
    void SetDisplayTextSize(int size) override { ChangeDisplayTextSize(size); }
    void SetWedgeDisplayPreference(WedgeDisplayPreference p) override { ChangeWedgeDisplayPreference(p); }
    void SetUnitSystem(UnitSystem units) override { ChangeUnitSystem(units); }
    void SetBathyPointColors(BathyPresetColors preset, BathyPointsColor colors) override
    {
        ChangeBathyPointColor(preset, colors);
    }
    void SetColorMap(QString name) override;
    void SetGamma(double gamma) override;

    // The sector the panels show: a single head's own, or one sector over all heads of a pair.
    struct Geometry {
        double openingAngle = 0.0;
        double direction = 0.0;
        double tilt = 0.0;
    };
    static Geometry SectorGeometry(double viewingSector, double wedgeOverlap, double direction, double tilt,
                                   size_t headCount);
    // The largest opening angle the record allows (degrees).
    static double MaxOpeningAngle(const BathyState& state);
    // Auto gate mode of the setup field "adaptive_gate", and the preset a mode sends.
    static int32_t AutoGateModeForSetup(int32_t adaptiveGate);
    static int32_t AutoGatePresetForMode(int32_t mode);

signals:
    void SSReady();
    void ShowNotification();
    void S7kMessage(QString message);

public slots:
    void _OnMasterBathyData();
    void _OnSonarStatusChanged(std::shared_ptr<SonarStatus> status, uint64_t hint);
    void _OnPosDataParserReady(IProcessPacketNode* parser);
    void _OnPosConfigStatus(uint8_t status);

protected:
    // Follows whether the POS answers: one that stops takes the roll compensation off until it
    // answers again.
    void _FollowPosAnswer();
    // Takes a head's roll compensation off while no POS answers (a connection, Default Config or a
    // preset turned it on); it goes on again once a POS answers.
    void _HoldRollWithoutPos();
    // Roll compensation off on every head, held for the POS, with a notice saying why.
    void _HoldRollForPos(const QString& why);
    // Sends the roll compensation to every head (and narrows an opening too wide for it), a POS
    // answering or not.
    void _SendRollCompensate(bool on);
    // The state handlers, on the GUI thread.
    void _OnSonarSetupChanged(const std::shared_ptr<ISonarSetup>& setup, SonarSetupHint::EnumType hint);
    void _OnSystemStateChanged(const std::shared_ptr<SystemState>& state, uint64_t hint);
    void _OnDisplaySetupChanged(const std::shared_ptr<ISonarSetup>& setup);
    void _UpdateBathyInfo(int headIndex, const ProcessedBathyData& bathy);
    void _OnS7kStateChanged(const SystemState& state);
    void _UpdateS7kInfo(const SystemState& state);
    void _OnConnectionStatusChanged(const SonarInfo& sonar, const std::shared_ptr<ConnectionStatus>& status);
    void _OnRecordingStarted(const std::shared_ptr<RecordedSession>& session);
    void _OnRecordingStopped();
    // Feeds a head's measured sound velocity back to the heads.
    virtual void _FeedSoundVelocity(float soundVelocity);

    BathyState m_bathyState;
    DisplaySettings m_displaySettings;
    SonarStatusInfo m_statusInfo;
    S7kInfo m_s7kInfo;
    bool m_s7kRelayed = false;  // S7kChanged went out once: later ones only on a change
    int m_soundVelocitySource = NormalSource;
    // The parser node the INS sub-facade handed out last (alive until it hands out null).
    IProcessPacketNode* m_posParser = nullptr;

private:
    OtherModelHandler m_otherModelHandler;
    std::vector<Head> _CreateMachines(const std::vector<std::shared_ptr<SonarInfo>>& sonars);
    void _UseSingleMachine();
    void _CreateMultiMachine();
    void _WirePrimary(SonarDataMachine* machine);
    void _WireHead(Head& head);
    void _SetBranchFactories(ConnectionRequest& request);
    void _ApplySonarInfo(const SonarInfo& info, bool first);
    void _ConnectPositionSource();
    // The position provider's address from the settings into the records, then ConnectINS
    // (none for address 0).
    void _ConnectPositionProvider();
    // Takes the current position parser out of the heads' graphs (it outlives them otherwise).
    void _DetachPositionParser();
    void _FillRecordingInfo(RecordingInfo& info) const;
    // The head whose machine serves the same sonar; logs and gives null when none does.
    SonarDataMachine* _FindHead(const SonarInfo& sonar) const;
    // Runs a write into the primary state manager on the primary machine's thread.
    void _WritePrimaryState(std::function<void(StateManager&)> write);
    // Runs an operation of the control handle; nothing before Connect. Exceptions are logged.
    void _Control(const char* name, const std::function<void(ISonarControls&)>& call);
    void _Guard(const char* name, const std::function<void()>& body);

    std::vector<Head> m_heads;
    std::shared_ptr<ISonarControls> m_control;
    std::shared_ptr<MultiMachine> m_multi;
    std::unique_ptr<RotatorDataProvider> m_rotatorProvider;
    std::unique_ptr<RecordingPlace> m_recordingPlace;
    IBranchProvider* m_branchProvider = nullptr;
    int64_t m_lastRecordingStart = 0;
    Clocks m_clocks;
    // Per head index, the latest roll compensation setting and pitch stabilisation the head's
    // change signals carried (the machines' own records belong to their threads).
    std::map<int, int32_t> m_headRollSetting;
    bool m_posAnswering = false;   // as last followed
    bool m_rollHeldForPos = false; // roll compensation is off for want of a POS; on again once one answers
    bool m_rollOffPending = false; // the switch-off is sent; the head has not shown roll off yet
    std::map<int, bool> m_headPitchStabilization;
    // The position sub-facades, made in the constructor, deleted first (INS first).
    std::unique_ptr<ApplanixVeduru> m_applanix;
    std::unique_ptr<ApplanixStatusVeduru> m_applanixStatus;
    std::unique_ptr<NovatelVeduru> m_novatel;
    std::unique_ptr<INSVeduru> m_ins;
};

}  // namespace zelk_gui_facade
