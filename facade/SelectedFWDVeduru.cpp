#include "facade/SelectedFWDVeduru.h"

#include "facade/FWDVeduru.h"
#include "facade/SelectedForwarding.h"
#include "facade/api/GUIProtege.h"

namespace zelk_gui_facade {

SelectedFWDVeduru::SelectedFWDVeduru()
    : IVeduruSignals(nullptr), SelectedTVGGain(this), TXVeduru(this), SideLobeVeduru(this), DetectionVeduru(this),
      DeveloperVeduru(this), PredefinedVeduru(this), TimeTraceVeduru(this), OptionsVeduru(this)
{
}

SelectedFWDVeduru::~SelectedFWDVeduru() = default;

void SelectedFWDVeduru::SetVeduru(const std::shared_ptr<FWDVeduru>& veduru)
{
    PointAt(veduru);
    Announce();
}

void SelectedFWDVeduru::PointAt(const std::shared_ptr<FWDVeduru>& veduru)
{
    m_veduru = veduru;
    for (const auto& c : m_relays)
        disconnect(c);
    m_relays.clear();
    if (veduru) {
        IVeduruSignals* v = veduru.get();
        m_relays.push_back(connect(v, &IVeduruSignals::FWDChanged, this, &IVeduruSignals::FWDChanged));
        m_relays.push_back(connect(v, &IVeduruSignals::TVGChanged, this, &IVeduruSignals::TVGChanged));
        m_relays.push_back(connect(v, &IVeduruSignals::TXChanged, this, &IVeduruSignals::TXChanged));
        m_relays.push_back(connect(v, &IVeduruSignals::OptionsChanged, this, &IVeduruSignals::OptionsChanged));
        m_relays.push_back(connect(v, &IVeduruSignals::SideLobeChanged, this, &IVeduruSignals::SideLobeChanged));
        m_relays.push_back(connect(v, &IVeduruSignals::DetectionChanged, this, &IVeduruSignals::DetectionChanged));
        m_relays.push_back(connect(v, &IVeduruSignals::PredefinedChanged, this, &IVeduruSignals::PredefinedChanged));
        m_relays.push_back(connect(v, &IVeduruSignals::TimeTraceChanged, this, &IVeduruSignals::TimeTraceChanged));
        m_relays.push_back(connect(v, &IVeduruSignals::TimeTraceReady, this, &IVeduruSignals::TimeTraceReady));
    }
}

void SelectedFWDVeduru::Announce()
{
    emit FWDChanged(FWDHint(FWDHint::AllChanged));
    emit TVGChanged(TVGHint(TVGHint::AllChanged));
    emit TXChanged(TXHint(TXHint::AllChanged));
    emit SideLobeChanged(SideLobeHint(SideLobeHint::AllChanged));
    emit DetectionChanged(DetectionHint(DetectionHint::AllChanged));
    emit DeveloperChanged(DeveloperHint(DeveloperHint::AllChanged));
    emit PredefinedChanged(PredefinedHint(PredefinedHint::AllChanged));
    emit TimeTraceChanged(TimeTraceHint(TimeTraceHint::AllChanged));
    emit OptionsChanged(OptionsHint(OptionsHint::AllChanged));
}

std::shared_ptr<const GUIProtege> SelectedFWDVeduru::GetProtege() const
{
    return ForwardToSelected(
        m_veduru, [](FWDVeduru& v) -> std::shared_ptr<const GUIProtege> { return v.GetProtege(); },
        std::shared_ptr<const GUIProtege>(MakeUnboundProtege()));
}

bool SelectedFWDVeduru::SetRecording(bool start)
{
    return ForwardToSelected(
        m_veduru, [&](FWDVeduru& v) { return static_cast<IFWD&>(v).SetRecording(start); }, false);
}

ZELK_PING_TIME SelectedFWDVeduru::GetCurrentPingTime()
{
    return ForwardToSelected(
        m_veduru, [](FWDVeduru& v) { return static_cast<ITagRecorder&>(v).GetCurrentPingTime(); },
        ZELK_PING_TIME(0.0, ~uint64_t(0)));
}

int SelectedFWDVeduru::GetProtegeId()
{
    return ForwardToSelected(
        m_veduru, [](FWDVeduru& v) { return static_cast<IVeduruCommon&>(v).GetProtegeId(); }, 0);
}

void SelectedFWDVeduru::SetHeadGain(double gain)
{
    ForwardToSelected(m_veduru, [&](FWDVeduru& v) { static_cast<IFWD&>(v).SetGain(gain); });
}

void SelectedFWDVeduru::SetTVGGain(double gain)
{
    ForwardToSelected(m_veduru, [&](FWDVeduru& v) { static_cast<TVGVeduru&>(v).SetGain(gain); });
}

FWDState SelectedFWDVeduru::GetFWDState()
{
    return ForwardToSelected(
        m_veduru, [&](FWDVeduru& v) { return static_cast<IFWD&>(v).GetFWDState(); }, FWDState());
}

DisplaySettings SelectedFWDVeduru::GetDisplaySettings()
{
    return ForwardToSelected(
        m_veduru, [&](FWDVeduru& v) { return static_cast<IFWD&>(v).GetDisplaySettings(); }, DisplaySettings());
}

bool SelectedFWDVeduru::DeleteTag(TAG_INFO tag)
{
    return ForwardToSelected(
        m_veduru, [&](FWDVeduru& v) { return static_cast<ITagRecorder&>(v).DeleteTag(tag); }, false);
}

TagInfoSet SelectedFWDVeduru::GetAllTags()
{
    return ForwardToSelected(
        m_veduru, [&](FWDVeduru& v) { return static_cast<ITagRecorder&>(v).GetAllTags(); }, TagInfoSet());
}

TVGSettings SelectedFWDVeduru::GetTVGSettings()
{
    return ForwardToSelected(
        m_veduru, [&](FWDVeduru& v) { return static_cast<TVGVeduru&>(v).GetTVGSettings(); }, TVGSettings());
}

TXState SelectedFWDVeduru::GetTXState()
{
    return ForwardToSelected(
        m_veduru, [&](FWDVeduru& v) { return static_cast<TXVeduru&>(v).GetTXState(); }, TXState());
}

SideLobeSettings SelectedFWDVeduru::GetSideLobeSettings()
{
    return ForwardToSelected(
        m_veduru, [&](FWDVeduru& v) { return static_cast<SideLobeVeduru&>(v).GetSideLobeSettings(); },
        SideLobeSettings());
}

DetectionSettings SelectedFWDVeduru::GetDetectionSettings()
{
    return ForwardToSelected(
        m_veduru, [&](FWDVeduru& v) { return static_cast<DetectionVeduru&>(v).GetDetectionSettings(); },
        DetectionSettings());
}

DeveloperSettings SelectedFWDVeduru::GetDeveloperSettings()
{
    return ForwardToSelected(
        m_veduru, [&](FWDVeduru& v) { return static_cast<DeveloperVeduru&>(v).GetDeveloperSettings(); },
        DeveloperSettings());
}

PredefinedSettings SelectedFWDVeduru::GetPredefined()
{
    return ForwardToSelected(
        m_veduru, [&](FWDVeduru& v) { return static_cast<PredefinedVeduru&>(v).GetPredefined(); },
        PredefinedSettings());
}

PredefinedSave SelectedFWDVeduru::GetLastSave()
{
    return ForwardToSelected(
        m_veduru, [&](FWDVeduru& v) { return static_cast<PredefinedVeduru&>(v).GetLastSave(); }, m_lastSave);
}

TimeTraceSettings SelectedFWDVeduru::GetTimeTraceSettings()
{
    return ForwardToSelected(
        m_veduru, [&](FWDVeduru& v) { return static_cast<TimeTraceVeduru&>(v).GetTimeTraceSettings(); },
        TimeTraceSettings());
}

OptionsSettings SelectedFWDVeduru::GetOptions()
{
    return ForwardToSelected(
        m_veduru, [&](FWDVeduru& v) { return static_cast<OptionsVeduru&>(v).GetOptions(); }, OptionsSettings());
}

void SelectedFWDVeduru::ChangeLowerFilter(double range)
{
    ForwardToSelected(m_veduru, [&](FWDVeduru& v) { static_cast<IFWD&>(v).ChangeLowerFilter(range); });
}

void SelectedFWDVeduru::ChangeUpperFilter(double offset)
{
    ForwardToSelected(m_veduru, [&](FWDVeduru& v) { static_cast<IFWD&>(v).ChangeUpperFilter(offset); });
}

void SelectedFWDVeduru::ChangeOpeningAngle(double degrees)
{
    ForwardToSelected(m_veduru, [&](FWDVeduru& v) { static_cast<IFWD&>(v).ChangeOpeningAngle(degrees); });
}

void SelectedFWDVeduru::ChangeDirection(double degrees)
{
    ForwardToSelected(m_veduru, [&](FWDVeduru& v) { static_cast<IFWD&>(v).ChangeDirection(degrees); });
}

void SelectedFWDVeduru::ChangeFocusDistance(double distance)
{
    ForwardToSelected(m_veduru, [&](FWDVeduru& v) { static_cast<IFWD&>(v).ChangeFocusDistance(distance); });
}

void SelectedFWDVeduru::ChangePingRate(double rate)
{
    ForwardToSelected(m_veduru, [&](FWDVeduru& v) { static_cast<IFWD&>(v).ChangePingRate(rate); });
}

void SelectedFWDVeduru::ChangeSoundVelocity(double soundVelocity)
{
    ForwardToSelected(m_veduru, [&](FWDVeduru& v) { static_cast<IFWD&>(v).ChangeSoundVelocity(soundVelocity); });
}

void SelectedFWDVeduru::SetOrientationAngle(double degrees)
{
    ForwardToSelected(m_veduru, [&](FWDVeduru& v) { static_cast<IFWD&>(v).SetOrientationAngle(degrees); });
}

void SelectedFWDVeduru::SetAutoPingRate(unsigned on)
{
    ForwardToSelected(m_veduru, [&](FWDVeduru& v) { static_cast<IFWD&>(v).SetAutoPingRate(on); });
}

void SelectedFWDVeduru::SetResolution(Resolution resolution)
{
    ForwardToSelected(m_veduru, [&](FWDVeduru& v) { static_cast<IFWD&>(v).SetResolution(resolution); });
}

void SelectedFWDVeduru::SetShowGridMode(int mode)
{
    ForwardToSelected(m_veduru, [&](FWDVeduru& v) { static_cast<IFWD&>(v).SetShowGridMode(mode); });
}

void SelectedFWDVeduru::SetFlipImage(bool flip)
{
    ForwardToSelected(m_veduru, [&](FWDVeduru& v) { static_cast<IFWD&>(v).SetFlipImage(flip); });
}

void SelectedFWDVeduru::SetAutoGain(bool on)
{
    ForwardToSelected(m_veduru, [&](FWDVeduru& v) { static_cast<IFWD&>(v).SetAutoGain(on); });
}

void SelectedFWDVeduru::SetDisplayOption(int option)
{
    ForwardToSelected(m_veduru, [&](FWDVeduru& v) { static_cast<IFWD&>(v).SetDisplayOption(option); });
}

void SelectedFWDVeduru::NotifySystemStateChange(int value)
{
    ForwardToSelected(m_veduru, [&](FWDVeduru& v) { static_cast<IFWD&>(v).NotifySystemStateChange(value); });
}

void SelectedFWDVeduru::EnableAcousticZoom(bool enable)
{
    ForwardToSelected(m_veduru, [&](FWDVeduru& v) { static_cast<IFWD&>(v).EnableAcousticZoom(enable); });
}

void SelectedFWDVeduru::EnableGraphicalZoom(bool enable)
{
    ForwardToSelected(m_veduru, [&](FWDVeduru& v) { static_cast<IFWD&>(v).EnableGraphicalZoom(enable); });
}

void SelectedFWDVeduru::SetPlaying(bool playing)
{
    ForwardToSelected(m_veduru, [&](FWDVeduru& v) { static_cast<IFWD&>(v).SetPlaying(playing); });
}

void SelectedFWDVeduru::SetBrightnessContrast(double brightness, double contrast)
{
    ForwardToSelected(m_veduru,
                      [&](FWDVeduru& v) { static_cast<IFWD&>(v).SetBrightnessContrast(brightness, contrast); });
}

void SelectedFWDVeduru::SetMedianFilterMaskSize(double size)
{
    ForwardToSelected(m_veduru, [&](FWDVeduru& v) { static_cast<IFWD&>(v).SetMedianFilterMaskSize(size); });
}

void SelectedFWDVeduru::SetTemporalMedian(bool on)
{
    ForwardToSelected(m_veduru, [&](FWDVeduru& v) { static_cast<IFWD&>(v).SetTemporalMedian(on); });
}

void SelectedFWDVeduru::SetSectorParameters(double start, double stop, double direction, double open)
{
    ForwardToSelected(m_veduru,
                      [&](FWDVeduru& v) { static_cast<IFWD&>(v).SetSectorParameters(start, stop, direction, open); });
}

void SelectedFWDVeduru::RestoreSectorParameters(double start, double stop, double direction, double open)
{
    ForwardToSelected(
        m_veduru, [&](FWDVeduru& v) { static_cast<IFWD&>(v).RestoreSectorParameters(start, stop, direction, open); });
}

void SelectedFWDVeduru::TagScan(TAG_INFO tag)
{
    ForwardToSelected(m_veduru, [&](FWDVeduru& v) { static_cast<ITagRecorder&>(v).TagScan(tag); });
}

void SelectedFWDVeduru::ModifyTag(TAG_INFO tag)
{
    ForwardToSelected(m_veduru, [&](FWDVeduru& v) { static_cast<ITagRecorder&>(v).ModifyTag(tag); });
}

void SelectedFWDVeduru::SetTVG(bool display, bool data, double spreading, double absorption)
{
    ForwardToSelected(m_veduru,
                      [&](FWDVeduru& v) { static_cast<TVGVeduru&>(v).SetTVG(display, data, spreading, absorption); });
}

void SelectedFWDVeduru::SetPingMode(PingMode mode)
{
    ForwardToSelected(m_veduru, [&](FWDVeduru& v) { static_cast<TXVeduru&>(v).SetPingMode(mode); });
}

void SelectedFWDVeduru::EnableAutomaticBandwidth(bool enable)
{
    ForwardToSelected(m_veduru, [&](FWDVeduru& v) { static_cast<TXVeduru&>(v).EnableAutomaticBandwidth(enable); });
}

void SelectedFWDVeduru::SetMsbMode(int mode)
{
    ForwardToSelected(m_veduru, [&](FWDVeduru& v) { static_cast<TXVeduru&>(v).SetMsbMode(mode); });
}

void SelectedFWDVeduru::SetFrequency(double frequency)
{
    ForwardToSelected(m_veduru, [&](FWDVeduru& v) { static_cast<TXVeduru&>(v).SetFrequency(frequency); });
}

void SelectedFWDVeduru::SetMatchFilter(bool on)
{
    ForwardToSelected(m_veduru, [&](FWDVeduru& v) { static_cast<TXVeduru&>(v).SetMatchFilter(on); });
}

void SelectedFWDVeduru::SetSweepTime(double sweepTime)
{
    ForwardToSelected(m_veduru, [&](FWDVeduru& v) { static_cast<TXVeduru&>(v).SetSweepTime(sweepTime); });
}

void SelectedFWDVeduru::SetBandwidth(double bandwidth)
{
    ForwardToSelected(m_veduru, [&](FWDVeduru& v) { static_cast<TXVeduru&>(v).SetBandwidth(bandwidth); });
}

void SelectedFWDVeduru::SetBandMode(BandMode mode)
{
    ForwardToSelected(m_veduru, [&](FWDVeduru& v) { static_cast<TXVeduru&>(v).SetBandMode(mode); });
}

void SelectedFWDVeduru::SetPulseAmplitude(int amplitude)
{
    ForwardToSelected(m_veduru, [&](FWDVeduru& v) { static_cast<TXVeduru&>(v).SetPulseAmplitude(amplitude); });
}

void SelectedFWDVeduru::StopVexaScanning()
{
    ForwardToSelected(m_veduru, [&](FWDVeduru& v) { static_cast<TXVeduru&>(v).StopVexaScanning(); });
}

void SelectedFWDVeduru::SetVexaBeamNumber(int number)
{
    ForwardToSelected(m_veduru, [&](FWDVeduru& v) { static_cast<TXVeduru&>(v).SetVexaBeamNumber(number); });
}

void SelectedFWDVeduru::SetVexaDirection(double degrees)
{
    ForwardToSelected(m_veduru, [&](FWDVeduru& v) { static_cast<TXVeduru&>(v).SetVexaDirection(degrees); });
}

void SelectedFWDVeduru::SetVexaOpeningAngle(double degrees)
{
    ForwardToSelected(m_veduru, [&](FWDVeduru& v) { static_cast<TXVeduru&>(v).SetVexaOpeningAngle(degrees); });
}

void SelectedFWDVeduru::SetVexaDisplayAllAngles(bool all)
{
    ForwardToSelected(m_veduru, [&](FWDVeduru& v) { static_cast<TXVeduru&>(v).SetVexaDisplayAllAngles(all); });
}

void SelectedFWDVeduru::SetVexaDisplayAngle(double degrees)
{
    ForwardToSelected(m_veduru, [&](FWDVeduru& v) { static_cast<TXVeduru&>(v).SetVexaDisplayAngle(degrees); });
}

void SelectedFWDVeduru::SetTxAperture(ApertureWidth width)
{
    ForwardToSelected(m_veduru, [&](FWDVeduru& v) { static_cast<TXVeduru&>(v).SetTxAperture(width); });
}

void SelectedFWDVeduru::EnableSideLobeSuppression(bool enable)
{
    ForwardToSelected(m_veduru,
                      [&](FWDVeduru& v) { static_cast<SideLobeVeduru&>(v).EnableSideLobeSuppression(enable); });
}

void SelectedFWDVeduru::EnableMotionDetection(bool enable)
{
    ForwardToSelected(m_veduru, [&](FWDVeduru& v) { static_cast<DetectionVeduru&>(v).EnableMotionDetection(enable); });
}

void SelectedFWDVeduru::EnableSubWedge(bool enable)
{
    ForwardToSelected(m_veduru, [&](FWDVeduru& v) { static_cast<DetectionVeduru&>(v).EnableSubWedge(enable); });
}

void SelectedFWDVeduru::SetSubWedgeParams(SubWedgeParams params)
{
    ForwardToSelected(m_veduru, [&](FWDVeduru& v) { static_cast<DetectionVeduru&>(v).SetSubWedgeParams(params); });
}

void SelectedFWDVeduru::EnableLeakageDetection(bool enable)
{
    ForwardToSelected(m_veduru, [&](FWDVeduru& v) { static_cast<DetectionVeduru&>(v).EnableLeakageDetection(enable); });
}

void SelectedFWDVeduru::ShowLeakageHeatMap(bool show)
{
    ForwardToSelected(m_veduru, [&](FWDVeduru& v) { static_cast<DetectionVeduru&>(v).ShowLeakageHeatMap(show); });
}

void SelectedFWDVeduru::SetLeakageDetectionPars(LeakageDetectionParameters parameters)
{
    ForwardToSelected(m_veduru,
                      [&](FWDVeduru& v) { static_cast<DetectionVeduru&>(v).SetLeakageDetectionPars(parameters); });
}

void SelectedFWDVeduru::EnableSerialMessenger(bool enable)
{
    ForwardToSelected(m_veduru, [&](FWDVeduru& v) { static_cast<DetectionVeduru&>(v).EnableSerialMessenger(enable); });
}

void SelectedFWDVeduru::SetSerialParams(std::string port, int baudRate)
{
    ForwardToSelected(m_veduru,
                      [&](FWDVeduru& v) { static_cast<DetectionVeduru&>(v).SetSerialParams(port, baudRate); });
}

void SelectedFWDVeduru::EnableEthernetMessenger(bool enable)
{
    ForwardToSelected(m_veduru,
                      [&](FWDVeduru& v) { static_cast<DetectionVeduru&>(v).EnableEthernetMessenger(enable); });
}

void SelectedFWDVeduru::SetEthernetParams(uint32_t address, int port)
{
    ForwardToSelected(m_veduru,
                      [&](FWDVeduru& v) { static_cast<DetectionVeduru&>(v).SetEthernetParams(address, port); });
}

void SelectedFWDVeduru::StartCommandService(bool start)
{
    ForwardToSelected(m_veduru, [&](FWDVeduru& v) { static_cast<DetectionVeduru&>(v).StartCommandService(start); });
}

void SelectedFWDVeduru::SetCommandServiceParams(int commandPort, int imagePort)
{
    ForwardToSelected(m_veduru, [&](FWDVeduru& v) {
        static_cast<DetectionVeduru&>(v).SetCommandServiceParams(commandPort, imagePort);
    });
}

void SelectedFWDVeduru::SetDataFlow(bool on)
{
    ForwardToSelected(m_veduru, [&](FWDVeduru& v) { static_cast<DeveloperVeduru&>(v).SetDataFlow(on); });
}

void SelectedFWDVeduru::SetWedgeFlow(bool on)
{
    ForwardToSelected(m_veduru, [&](FWDVeduru& v) { static_cast<DeveloperVeduru&>(v).SetWedgeFlow(on); });
}

void SelectedFWDVeduru::SetPitchStabilization(bool on)
{
    ForwardToSelected(m_veduru, [&](FWDVeduru& v) { static_cast<DeveloperVeduru&>(v).SetPitchStabilization(on); });
}

void SelectedFWDVeduru::SetDeveloperFlag(bool flag)
{
    ForwardToSelected(m_veduru, [&](FWDVeduru& v) { static_cast<DeveloperVeduru&>(v).SetDeveloperFlag(flag); });
}

void SelectedFWDVeduru::SetPositionProviderAddress(uint32_t address)
{
    ForwardToSelected(m_veduru,
                      [&](FWDVeduru& v) { static_cast<DeveloperVeduru&>(v).SetPositionProviderAddress(address); });
}

void SelectedFWDVeduru::CreatePredefined(QString name)
{
    if (auto v = m_veduru.lock())
        static_cast<PredefinedVeduru&>(*v).CreatePredefined(name);
    else
        EndSave(name, false, QStringLiteral("no sonar is connected"));
}

void SelectedFWDVeduru::RemovePredefined(QString name)
{
    ForwardToSelected(m_veduru, [&](FWDVeduru& v) { static_cast<PredefinedVeduru&>(v).RemovePredefined(name); });
}

void SelectedFWDVeduru::ApplyFactory()
{
    ForwardToSelected(m_veduru, [&](FWDVeduru& v) { static_cast<PredefinedVeduru&>(v).ApplyFactory(); });
}

void SelectedFWDVeduru::ApplyPredefined(QString name)
{
    ForwardToSelected(m_veduru, [&](FWDVeduru& v) { static_cast<PredefinedVeduru&>(v).ApplyPredefined(name); });
}

void SelectedFWDVeduru::ApplyPredefinedWithTimeSource(QString name)
{
    ForwardToSelected(m_veduru,
                      [&](FWDVeduru& v) { static_cast<PredefinedVeduru&>(v).ApplyPredefinedWithTimeSource(name); });
}

int SelectedFWDVeduru::GetPresetTimeSource(QString name)
{
    return ForwardToSelected(
        m_veduru, [&](FWDVeduru& v) { return static_cast<PredefinedVeduru&>(v).GetPresetTimeSource(name); }, -1);
}

int SelectedFWDVeduru::GetHeldTimeSource()
{
    return ForwardToSelected(
        m_veduru, [&](FWDVeduru& v) { return static_cast<PredefinedVeduru&>(v).GetHeldTimeSource(); }, -1);
}

void SelectedFWDVeduru::SetVisibleButtons(QStringList names)
{
    ForwardToSelected(m_veduru, [&](FWDVeduru& v) { static_cast<PredefinedVeduru&>(v).SetVisibleButtons(names); });
}

void SelectedFWDVeduru::EnableTimeTrace(bool enable)
{
    ForwardToSelected(m_veduru, [&](FWDVeduru& v) { static_cast<TimeTraceVeduru&>(v).EnableTimeTrace(enable); });
}

void SelectedFWDVeduru::SetSelectedChannel(int channel)
{
    ForwardToSelected(m_veduru, [&](FWDVeduru& v) { static_cast<TimeTraceVeduru&>(v).SetSelectedChannel(channel); });
}

void SelectedFWDVeduru::SetSonarTiming(int source, QString server)
{
    ForwardToSelected(m_veduru, [&](FWDVeduru& v) { static_cast<OptionsVeduru&>(v).SetSonarTiming(source, server); });
}

void SelectedFWDVeduru::SetTriggerEdge(TriggerEdge edge)
{
    ForwardToSelected(m_veduru, [&](FWDVeduru& v) { static_cast<OptionsVeduru&>(v).SetTriggerEdge(edge); });
}

void SelectedFWDVeduru::SetBottomPointSize(int size)
{
    ForwardToSelected(m_veduru, [&](FWDVeduru& v) { static_cast<OptionsVeduru&>(v).SetBottomPointSize(size); });
}

void SelectedFWDVeduru::SetDisplayTextSize(int size)
{
    ForwardToSelected(m_veduru, [&](FWDVeduru& v) { static_cast<OptionsVeduru&>(v).SetDisplayTextSize(size); });
}

void SelectedFWDVeduru::SetWedgeDisplayPreference(WedgeDisplayPreference preference)
{
    ForwardToSelected(m_veduru,
                      [&](FWDVeduru& v) { static_cast<OptionsVeduru&>(v).SetWedgeDisplayPreference(preference); });
}

void SelectedFWDVeduru::SetImageQuality(int quality)
{
    ForwardToSelected(m_veduru, [&](FWDVeduru& v) { static_cast<OptionsVeduru&>(v).SetImageQuality(quality); });
}

void SelectedFWDVeduru::SetUnitSystem(UnitSystem units)
{
    ForwardToSelected(m_veduru, [&](FWDVeduru& v) { static_cast<OptionsVeduru&>(v).SetUnitSystem(units); });
}

void SelectedFWDVeduru::SetBathyPointColors(BathyPresetColors preset, BathyPointsColor colors)
{
    ForwardToSelected(m_veduru,
                      [&](FWDVeduru& v) { static_cast<OptionsVeduru&>(v).SetBathyPointColors(preset, colors); });
}

void SelectedFWDVeduru::SetColorMap(QString name)
{
    ForwardToSelected(m_veduru, [&](FWDVeduru& v) { static_cast<OptionsVeduru&>(v).SetColorMap(name); });
}

void SelectedFWDVeduru::SetGamma(double gamma)
{
    ForwardToSelected(m_veduru, [&](FWDVeduru& v) { static_cast<OptionsVeduru&>(v).SetGamma(gamma); });
}

} // namespace zelk_gui_facade

#include "moc_SelectedFWDVeduru.cpp"
