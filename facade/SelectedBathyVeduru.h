#pragma once
// The one object through which the GUI talks to the selected bathymetric sonar: it carries every
// interface of the bathymetric sub-facade and forwards each operation to the sub-facade it is
// pointed at, whose change signals it relays as its own. It never keeps a sub-facade alive:
// once the selected one is gone, it answers with default values and changes nothing.

#include "facade/api/BathyRecords.h"
#include "facade/api/DeveloperVeduru.h"
#include "facade/api/IApplanixStatusVeduru.h"
#include "facade/api/IApplanixVeduru.h"
#include "facade/api/IBathy.h"
#include "facade/api/IINSVeduru.h"
#include "facade/api/INovatelVeduru.h"
#include "facade/api/IVeduruSignals.h"
#include "facade/api/OptionsVeduru.h"
#include "facade/api/PredefinedVeduru.h"
#include "facade/api/TVGVeduru.h"
#include "facade/api/TXVeduru.h"
#include "facade/api/NTRIPVeduru.h"
#include "facade/api/TimeTraceVeduru.h"

#include <QMetaObject>
#include <QString>

#include <memory>
#include <vector>

namespace zelk_gui_facade {

class BathyVeduru;
struct GUIProtege;

class SelectedBathyVeduru : public IVeduruSignals,
                            public IBathy,
                            public TVGVeduru,
                            public TXVeduru,
                            public DeveloperVeduru,
                            public PredefinedVeduru,
                            public OptionsVeduru,
                            public IINSVeduru,
                            public IApplanixVeduru,
                            public IApplanixStatusVeduru,
                            public INovatelVeduru,
                            public TimeTraceVeduru,
                            public NTRIPVeduru {
    Q_OBJECT
public:
    SelectedBathyVeduru();
    ~SelectedBathyVeduru() override;

    // Points the forwarder at the sub-facade, relays its signals and announces the switch with
    // a burst of change signals (also when it is the one already selected).
    void SetVeduru(const std::shared_ptr<BathyVeduru>& veduru);
    // The two halves of SetVeduru: point and relay without a word, then the burst. The top
    // facade announces a new selection between them, so that what it makes or binds in
    // answer already hears the burst.
    void PointAt(const std::shared_ptr<BathyVeduru>& veduru);
    void Announce();
    // The selected sub-facade's protege; without one a fresh unbound protege (id -1).
    std::shared_ptr<const GUIProtege> GetProtege() const;

    BathyState GetBathyState() override;
    DisplaySettings GetDisplaySettings() override;
    SonarStatusInfo GetSonarStatusInfo() override;
    S7kInfo GetS7kInfo() override;
    double GetRecordingTimeRemaining() override;
    TVGSettings GetTVGSettings() override;
    TXState GetTXState() override;
    DeveloperSettings GetDeveloperSettings() override;
    PredefinedSettings GetPredefined() override;
    PredefinedSave GetLastSave() override;
    OptionsSettings GetOptions() override;
    TimeTraceSettings GetTimeTraceSettings() override;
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
    void ReservedOperationA(bool value) override;
    void SetDisplayOption(bool option) override;
    void SetStateFlag683(bool flag) override;
    void SetProtegeFlag(bool poppedOut) override;
    void ReservedOperationB(bool value) override;
    void EnableGraphicalZoom(bool enable) override;
    void SetPlaying(bool playing) override;
    void ReservedOperationC(bool value) override;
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
    void SetPosConnected(bool connected) override;
    void SetGain(double gain) override;
    void SetTVG(bool display, bool data, double spreading, double absorption) override;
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
    void SetDataFlow(bool on) override;
    void SetWedgeFlow(bool on) override;
    void SetPitchStabilization(bool on) override;
    void SetDeveloperFlag(bool flag) override;
    void CreatePredefined(QString name) override;
    void RemovePredefined(QString name) override;
    void ApplyFactory() override;
    void ApplyPredefined(QString name) override;
    void ApplyPredefinedWithTimeSource(QString name) override;
    int GetPresetTimeSource(QString name) override;
    int GetHeldTimeSource() override;
    void SetVisibleButtons(QStringList names) override;
    void SetColorMap(QString name) override;
    void SetGamma(double gamma) override;
    void EnableTimeTrace(bool enable) override;
    void SetSelectedChannel(int channel) override;
    bool SetRecording(bool on, RecordingInfo info) override;
    // Empty here: the selected sub-facade applies its own curve.
    void ApplyTVG(bool, bool, double, double, double) override {}
    void SetBottomPointSize(int size) override { ChangeBottomPointSize(size); }
    void SetDisplayTextSize(int size) override { ChangeDisplayTextSize(size); }
    void SetWedgeDisplayPreference(WedgeDisplayPreference p) override { ChangeWedgeDisplayPreference(p); }
    void SetUnitSystem(UnitSystem units) override { ChangeUnitSystem(units); }
    void SetBathyPointColors(BathyPresetColors preset, BathyPointsColor colors) override
    {
        ChangeBathyPointColor(preset, colors);
    }

    // The position interfaces: the selected sub-facade's INS, Applanix, NovAtel and NTRIP parts.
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
    ApplanixGUI GetApplanixGUI() override;
    ApplanixStatusInfo GetApplanixStatus() override;
    NovatelInfo GetNovatelInfo() override;
    NtripSettings GetNtripSettings() override;
    void SetNtripSettings(const NtripSettings& settings) override;
    void ResetNtripClient() override;
    void FetchSources() override;
    void Connect() override;
    void QuickConnect() override;
    void Disconnect() override;
    DeviceOperationProgress* EnsureRtkViaEthernet() override;

signals:
    void S7kMessage(QString message);

private:
    std::weak_ptr<BathyVeduru> m_veduru;
    std::vector<QMetaObject::Connection> m_relays;
};

}  // namespace zelk_gui_facade
