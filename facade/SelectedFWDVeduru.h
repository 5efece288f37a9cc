#pragma once
// The one object through which the GUI talks to the selected forward-looking sonar: it carries
// every interface of the forward-looking sub-facade and forwards each operation to the sub-facade
// (a single head or one head of a pair) it is pointed at, whose change signals it relays as its
// own. It never keeps a sub-facade alive: once the selected one is gone, it answers with default
// values and changes nothing.

#include "RecordedSession/TagInfo.h"
#include "facade/api/DetectionVeduru.h"
#include "facade/api/DeveloperVeduru.h"
#include "facade/api/IFWD.h"
#include "facade/api/IVeduruSignals.h"
#include "facade/api/OptionsVeduru.h"
#include "facade/api/PredefinedVeduru.h"
#include "facade/api/SideLobeVeduru.h"
#include "facade/api/TVGVeduru.h"
#include "facade/api/TXVeduru.h"
#include "facade/api/TimeTraceVeduru.h"

#include <QMetaObject>

#include <memory>
#include <vector>

namespace zelk_gui_facade {

class FWDVeduru;
struct GUIProtege;

// TVGVeduru's SetGain under a name of its own, so that it and IFWD's SetGain forward apart.
class SelectedTVGGain : public TVGVeduru {
public:
    using TVGVeduru::TVGVeduru;
    void SetGain(double gain) final { SetTVGGain(gain); }

protected:
    virtual void SetTVGGain(double gain) = 0;
};

class SelectedFWDVeduru : public IVeduruSignals,
                          public IFWDHeadGain,
                          public ITagRecorder,
                          public SelectedTVGGain,
                          public TXVeduru,
                          public SideLobeVeduru,
                          public DetectionVeduru,
                          public DeveloperVeduru,
                          public PredefinedVeduru,
                          public TimeTraceVeduru,
                          public OptionsVeduru {
    Q_OBJECT
public:
    SelectedFWDVeduru();
    ~SelectedFWDVeduru() override;

    // Points the forwarder at the sub-facade, relays its signals and announces the switch with a
    // burst of change signals (also when it is the one already selected).
    void SetVeduru(const std::shared_ptr<FWDVeduru>& veduru);
    // The two halves of SetVeduru: point and relay without a word, then the burst. The top
    // facade announces a new selection between them, so that what it makes or binds in
    // answer already hears the burst.
    void PointAt(const std::shared_ptr<FWDVeduru>& veduru);
    void Announce();
    // The selected sub-facade's protege; without one a fresh unbound protege (id -1, mode Bathy).
    std::shared_ptr<const GUIProtege> GetProtege() const;

    // ---- IFWD
    FWDState GetFWDState() override;
    DisplaySettings GetDisplaySettings() override;
    void ChangeLowerFilter(double range) override;
    void ChangeUpperFilter(double offset) override;
    void ChangeOpeningAngle(double degrees) override;
    void ChangeDirection(double degrees) override;
    void ChangeFocusDistance(double distance) override;
    void ChangePingRate(double rate) override;
    void ChangeSoundVelocity(double soundVelocity) override;
    void SetOrientationAngle(double degrees) override;
    void SetAutoPingRate(unsigned on) override;
    void SetResolution(Resolution resolution) override;
    void SetShowGridMode(int mode) override;
    void SetFlipImage(bool flip) override;
    void SetAutoGain(bool on) override;
    void SetDisplayOption(int option) override;
    void NotifySystemStateChange(int value) override;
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
    // ---- TVGVeduru (the selected sub-facade applies its own curve)
    TVGSettings GetTVGSettings() override;
    void SetTVG(bool display, bool data, double spreading, double absorption) override;
    void ApplyTVG(bool, bool, double, double, double) override {}
    // ---- TXVeduru (the ping rate goes through IFWD)
    TXState GetTXState() override;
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
    // ---- SideLobeVeduru
    SideLobeSettings GetSideLobeSettings() override;
    void EnableSideLobeSuppression(bool enable) override;
    // ---- DetectionVeduru
    int GetProtegeId() override;
    DetectionSettings GetDetectionSettings() override;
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
    // ---- DeveloperVeduru
    DeveloperSettings GetDeveloperSettings() override;
    void SetDataFlow(bool on) override;
    void SetWedgeFlow(bool on) override;
    void SetPitchStabilization(bool on) override;
    void SetDeveloperFlag(bool flag) override;
    void SetPositionProviderAddress(uint32_t address) override;
    // ---- PredefinedVeduru (the dialog request is the forwarder's own)
    PredefinedSettings GetPredefined() override;
    PredefinedSave GetLastSave() override;
    void CreatePredefined(QString name) override;
    void RemovePredefined(QString name) override;
    void ApplyFactory() override;
    void ApplyPredefined(QString name) override;
    void ApplyPredefinedWithTimeSource(QString name) override;
    int GetPresetTimeSource(QString name) override;
    int GetHeldTimeSource() override;
    void SetVisibleButtons(QStringList names) override;
    // ---- TimeTraceVeduru
    TimeTraceSettings GetTimeTraceSettings() override;
    void EnableTimeTrace(bool enable) override;
    void SetSelectedChannel(int channel) override;
    // ---- OptionsVeduru
    OptionsSettings GetOptions() override;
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

protected:
    void SetHeadGain(double gain) override;
    void SetTVGGain(double gain) override;

private:
    std::weak_ptr<FWDVeduru> m_veduru;
    std::vector<QMetaObject::Connection> m_relays;
};

}  // namespace zelk_gui_facade
