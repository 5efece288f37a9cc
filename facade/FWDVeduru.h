#pragma once
// The sub-facade of one live forward-looking sonar head: it creates the head's machine with its
// start-up actions and wedge relay, keeps the records the panels and views read, translates every
// setting onto the machine and announces every change on its own signals.
//
// Lives on the GUI thread; the machine's signals reach it queued.

#include "RecordedSession/TagInfo.h"
#include "facade/api/DetectionVeduru.h"
#include "facade/api/DeveloperVeduru.h"
#include "facade/api/DisplaySettings.h"
#include "facade/api/IFWD.h"
#include "facade/api/IVeduruSignals.h"
#include "facade/api/OptionsVeduru.h"
#include "facade/api/PredefinedVeduru.h"
#include "facade/api/SideLobeVeduru.h"
#include "facade/api/TVGVeduru.h"
#include "facade/api/TXVeduru.h"
#include "facade/api/TimeTraceVeduru.h"
#include "facade/api/VeduruCommon.h"

#include "Engine/StateManager.h"

#include <QImage>
#include <QString>

#include <cstdint>
#include <functional>
#include <list>
#include <memory>

class ConnectionRequest;
class ConnectionStatus;
class ISonarSetup;
class RecordedSession;
class RecordingInfo;
class SonarDataMachine;
class SonarInfo;
class SonarStateManager;
class SystemState;
struct ProcessedWaterColData;

namespace zelk_gui_facade {

class RecordingPlace;

class WedgeVeduru;

class FWDVeduru : public IVeduruSignals,
                  public VeduruCommonBase,
                  public IFWDHeadGain,
                  public ITagRecorder,
                  public TVGVeduru,
                  public TXVeduru,
                  public SideLobeVeduru,
                  public DetectionVeduru,
                  public DeveloperVeduru,
                  public PredefinedVeduru,
                  public TimeTraceVeduru,
                  public OptionsVeduru {
    Q_OBJECT
public:
    using StartUpAction = std::function<void(SonarDataMachine*)>;

    explicit FWDVeduru(std::shared_ptr<GUIProtege> protege);
    ~FWDVeduru() override;

    // Creates the machine of a request that holds exactly one sonar and starts its connection;
    // any other request creates nothing.
    virtual void _CreateMachine(const std::shared_ptr<ConnectionRequest>& request);
    void Connect(const std::shared_ptr<ConnectionRequest>& request) { _CreateMachine(request); }
    // Called on the GUI thread when a head's welcome names another model than its record (nothing
    // was sent to the head): the record, the part number and the serial the welcome gives. Set
    // before Connect.
    using OtherModelHandler = std::function<void(std::shared_ptr<SonarInfo>, QString, QString)>;
    void SetOtherModelHandler(OtherModelHandler handler) { m_otherModelHandler = std::move(handler); }


    // Emits DetectionChanged(4), then cleans the machine up (on its own thread).
    void Disconnect();
    void FinishConnection(const SonarInfo& sonar);
    // Finishes the start-up that stopped at incompatible firmware, on the machine.
    void ConnectAnyway(const std::shared_ptr<SonarInfo>& sonar);
    // The head's relay when the id equals the machine's sonar id exactly; otherwise empty.
    std::shared_ptr<WedgeVeduru> GetWedgeVeduru(const QString& sonarId) const;
    // The one wedge part, whatever its sonar.
    std::shared_ptr<WedgeVeduru> GetWedge() const { return m_wedge; }
    void SetCursorInfo(CursorInfo cursor);
    void SetProtegeFlag(bool poppedOut);
    void RetrieveLogs();
    void StopPlaying();
    // The time notification's pending flag (the notice's dismiss button clears it).
    void SetNotificationFlag(bool pending);

    std::shared_ptr<SonarDataMachine> GetMachine() const { return m_machine; }
    // The steady clock (nanoseconds) the recording guard reads; the system's by default.
    void SetSteadyClock(std::function<int64_t()> steadyNs);

    // The head's start-up actions, run in this order on its first initialisation: the ping and
    // trigger mode by the head's role, playing, and the 7k server on the given port.
    static std::list<StartUpAction> StartUpActions(int privilege, size_t unlinkedCount, uint16_t s7kPort);
    // The newest water-column record's values into the display record (head index 0).
    static void ApplyWaterColumn(WedgeImageInfo& info, const ProcessedWaterColData& record);

    // ---- IVeduruCommon and DetectionVeduru share the id
    int GetProtegeId() override { return VeduruCommonBase::GetProtegeId(); }

    // ---- IFWD
    FWDState GetFWDState() override { return m_fwdState; }
    DisplaySettings GetDisplaySettings() override { return m_displaySettings; }
    // The record itself, for the GUI thread's refreshes that take one part of it.
    const DisplaySettings& CurrentDisplaySettings() const { return m_displaySettings; }
    void ChangeLowerFilter(double range) override;
    void ChangeUpperFilter(double offset) override;
    void ChangeOpeningAngle(double degrees) override;
    void ChangeDirection(double degrees) override;
    void ChangeFocusDistance(double distance) override;
    void ChangePingRate(double rate) override;
    void ChangeSoundVelocity(double soundVelocity) override;
    void SetOrientationAngle(double degrees) override;
    void SetAutoPingRate(unsigned) override {}
    void SetResolution(Resolution resolution) override;
    void SetShowGridMode(int mode) override;
    void SetFlipImage(bool flip) override;
    void SetAutoGain(bool on) override;
    void SetDisplayOption(int option) override;
    void NotifySystemStateChange(int ignored) override;
    void EnableAcousticZoom(bool enable) override;
    void EnableGraphicalZoom(bool enable) override;
    bool SetRecording(bool start) override;
    void SetPlaying(bool playing) override;
    void SetBrightnessContrast(double brightness, double contrast) override;
    void SetMedianFilterMaskSize(double size) override;
    void SetTemporalMedian(bool on) override;
    void SetSectorParameters(double start, double stop, double direction, double open) override;
    void RestoreSectorParameters(double start, double stop, double direction, double open) override;

    // ---- ITagRecorder
    void TagScan(TAG_INFO tag) override;
    void ModifyTag(TAG_INFO tag) override;
    bool DeleteTag(TAG_INFO tag) override;
    ZELK_PING_TIME GetCurrentPingTime() override;
    TagInfoSet GetAllTags() override;

    // ---- TVGVeduru
    void ApplyTVG(bool display, bool data, double spreading, double absorption, double gain) override;
    // ---- TXVeduru (the ping rate is IFWD's)
    void SetPingMode(PingMode mode) override;
    void SetPingRate(double rate) override { ChangePingRate(rate); }
    void EnableAutomaticBandwidth(bool enable) override;
    void SetMsbMode(int mode) override;
    void SetFrequency(double frequency) override;
    void SetMatchFilter(bool on) override;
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
    // ---- SideLobeVeduru: the machine's switch; the state's flag is reported
    SideLobeSettings GetSideLobeSettings() override { return SideLobeSettings{true, m_sideLobeActive}; }
    void EnableSideLobeSuppression(bool enable) override;
    // ---- DetectionVeduru
    void EnableMotionDetection(bool enable) override;
    void EnableSubWedge(bool enable) override;
    void SetSubWedgeParams(SubWedgeParams params) override;
    void EnableLeakageDetection(bool enable) override;
    void ShowLeakageHeatMap(bool show) override;
    void SetLeakageDetectionPars(LeakageDetectionParameters parameters) override;
    void EnableSerialMessenger(bool enable) override;
    void SetSerialParams(std::string port, int baudRate) override;
    void EnableEthernetMessenger(bool enable) override;
    void SetEthernetParams(uint32_t address, int port) override;
    void StartCommandService(bool start) override;
    void SetCommandServiceParams(int commandPort, int imagePort) override;
    // ---- DeveloperVeduru: nothing acts on them here
    void SetDataFlow(bool) override {}
    void SetWedgeFlow(bool) override {}
    void SetPitchStabilization(bool) override {}
    void SetDeveloperFlag(bool) override {}
    void SetPositionProviderAddress(uint32_t) override {}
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
    // ---- OptionsVeduru
    void SetSonarTiming(int source, QString server) override;
    void SetTriggerEdge(TriggerEdge edge) override;
    void SetBottomPointSize(int size) override;
    void SetDisplayTextSize(int size) override;
    void SetWedgeDisplayPreference(WedgeDisplayPreference preference) override;
    void SetImageQuality(int quality) override;
    void SetUnitSystem(UnitSystem units) override;
    void SetBathyPointColors(BathyPresetColors preset, BathyPointsColor colors) override;
    void SetColorMap(QString name) override;
    void SetGamma(double gamma) override;

signals:
    void ShowNotification();

protected:
    // The machine of the head; tests give one that notes its calls.
    virtual std::shared_ptr<SonarDataMachine> _NewMachine(const std::shared_ptr<SonarInfo>& sonar);
    void SetHeadGain(double gain) override;

    // The handlers of the machine's signals, on the GUI thread.
    void _OnWCReady();
    void _OnHeatMapReady(const QImage& heatMap, const QString& text);
    void _OnSonarSetupChanged(const std::shared_ptr<ISonarSetup>& setup, SonarSetupHint::EnumType hint);
    void _OnSystemStateChanged(const std::shared_ptr<SystemState>& state, uint64_t hint);
    void _OnDisplaySetupChanged(const std::shared_ptr<ISonarSetup>& setup, SonarSetupHint::EnumType hint);
    void _OnRecordingStarted(const std::shared_ptr<RecordedSession>& session);
    void _OnRecordingStopped();
    void _OnConnectionStatusChanged(const std::shared_ptr<ConnectionStatus>& status);

    // The stop range of the setup the last setup change carried; 0 before any.
    double _LastStopRange() const;
    // Whether a setup of the head has arrived (the stop range is known).
    bool _HasSetupCopy() const { return m_lastSetup != nullptr; }
    // Runs an operation of the machine; nothing without one. Exceptions are logged.
    void _Machine(const char* name, const std::function<void(SonarDataMachine&)>& call);
    void _Guard(const char* name, const std::function<void()>& body);

    FWDState m_fwdState;
    DisplaySettings m_displaySettings;
    std::shared_ptr<WedgeVeduru> m_wedge;
    int64_t m_lastRecordingStart = 0;
    std::shared_ptr<SonarDataMachine> m_machine;
    // The GUI thread's copy of the head's description, with the firmware it reported.
    std::shared_ptr<SonarInfo> m_headInfo;

private:
    OtherModelHandler m_otherModelHandler;
    // Runs a write into the machine's state manager on the machine's thread.
    void _WriteState(std::function<void(SonarStateManager&)> write);
    void _FillRecordingInfo(RecordingInfo& info) const;

    std::shared_ptr<ISonarSetup> m_lastSetup;
    std::function<int64_t()> m_steadyNs;
    bool m_sideLobeActive = false;  // the processing state's suppression switch
    std::unique_ptr<RecordingPlace> m_recordingPlace;
};

}  // namespace zelk_gui_facade
