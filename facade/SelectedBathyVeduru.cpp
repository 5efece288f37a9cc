/*
 * Stands in for whichever BathyVeduru is selected, so that panels can connect once and keep their
 * connections while the selection changes. SetVeduru stores the sub-facade, moves the signal
 * relays to it and then announces fresh state. From there commands and queries go down to it, and
 * its change signals come back up through the relays. The shared state is one weak reference,
 * which each forwarding call locks anew. With nothing selected, or once the sub-facade is
 * destroyed, queries give a fallback and commands do nothing, except that a predefined save ends
 * here as failed. Settings are not carried over between selections.
 */
#include "facade/SelectedBathyVeduru.h"

#include "facade/BathyVeduru.h"
#include "facade/SelectedForwarding.h"
#include "facade/api/NTRIPVeduru.h"
#include "navigation/INSSetup.h"
#include "facade/api/GUIProtege.h"

namespace zelk_gui_facade {

// The object passes itself to each interface base and starts with no sub-facade. Until SetVeduru
// is called, queries therefore give their fallbacks and no signal is relayed.
SelectedBathyVeduru::SelectedBathyVeduru()
    : IVeduruSignals(nullptr),
      TVGVeduru(this),
      TXVeduru(this),
      DeveloperVeduru(this),
      PredefinedVeduru(this),
      OptionsVeduru(this),
      IINSVeduru(this),
      IApplanixVeduru(this),
      IApplanixStatusVeduru(this),
      INovatelVeduru(this),
      TimeTraceVeduru(this),
      NTRIPVeduru(this)
{
}

// The relays need no clearing here: Qt removes the connections of a QObject when it is destroyed,
// whether it is the sender or the receiver.
SelectedBathyVeduru::~SelectedBathyVeduru() = default;

// Selects the sub-facade, or none when veduru is null. The order matters: a panel that reacts to
// an announcement by calling a getter must already reach the new sub-facade, or it would show the
// values of the old one. Null is announced as well, so that panels fall back to the defaults.
void SelectedBathyVeduru::SetVeduru(const std::shared_ptr<BathyVeduru>& veduru)
{
    PointAt(veduru);
    Announce();
}

// Changes the target and the relays without telling the panels; SetVeduru adds the announcement.
// The reference and the relay list have no lock, so this must not run while another thread is
// inside a forwarding call.
void SelectedBathyVeduru::PointAt(const std::shared_ptr<BathyVeduru>& veduru)
{
    // Only a weak reference is kept, so being selected does not keep a sub-facade alive. Its owner
    // may drop it at any time, and the next call here then takes the fallback path.
    m_veduru = veduru;
    // The old connections go first. Otherwise a deselected sub-facade would still report its
    // changes as if they came from the new one, and selecting the same one twice would deliver
    // each signal twice.
    for (const auto& c : m_relays)
        disconnect(c);
    m_relays.clear();
    if (veduru) {
        // A raw pointer is enough for the connections: Qt drops them when the sender is destroyed,
        // and capturing the shared pointer would prolong the sub-facade's life.
        BathyVeduru* v = veduru.get();
        // Each relay joins a signal directly to a signal of this object, so the hint passes on
        // unchanged and listeners cannot tell a relayed change from one announced here. A signal
        // added to the sub-facade needs its own line in this list to reach the panels.
        m_relays.push_back(connect(v, &IVeduruSignals::BathyChanged, this, &IVeduruSignals::BathyChanged));
        m_relays.push_back(connect(v, &IVeduruSignals::TVGChanged, this, &IVeduruSignals::TVGChanged));
        m_relays.push_back(connect(v, &IVeduruSignals::TXChanged, this, &IVeduruSignals::TXChanged));
        m_relays.push_back(connect(v, &IVeduruSignals::OptionsChanged, this, &IVeduruSignals::OptionsChanged));
        // This signal is taken from BathyVeduru itself, not from the common signal interface. It
        // is relayed only as it occurs; Announce has no counterpart for it, so messages sent
        // before the selection are not repeated.
        m_relays.push_back(connect(v, &BathyVeduru::S7kMessage, this, &SelectedBathyVeduru::S7kMessage));
        m_relays.push_back(connect(v, &IVeduruSignals::INSChanged, this, &IVeduruSignals::INSChanged));
        m_relays.push_back(connect(v, &IVeduruSignals::DeveloperChanged, this, &IVeduruSignals::DeveloperChanged));
        m_relays.push_back(connect(v, &IVeduruSignals::PredefinedChanged, this, &IVeduruSignals::PredefinedChanged));
        m_relays.push_back(connect(v, &IVeduruSignals::ApplanixChanged, this, &IVeduruSignals::ApplanixChanged));
        m_relays.push_back(connect(v, &IVeduruSignals::TimeTraceChanged, this, &IVeduruSignals::TimeTraceChanged));
        // Also relayed without a counterpart in Announce: a panel that joins a new selection
        // receives its first trace when that sub-facade next signals one.
        m_relays.push_back(connect(v, &IVeduruSignals::TimeTraceReady, this, &IVeduruSignals::TimeTraceReady));
        // The relay listens to the sub-facade itself, although the NTRIP calls further down go to
        // the object from GetNtrip. A change in that object arrives here only if the sub-facade
        // emits it.
        m_relays.push_back(connect(v, &IVeduruSignals::NTRIPChanged, this, &IVeduruSignals::NTRIPChanged));
    }
}

// Makes listeners read everything again after a change of selection. The hints carry no values, so
// a listener has to call the getters, which by now answer for the new sub-facade.
void SelectedBathyVeduru::Announce()
{
    emit BathyChanged(BathyHint(BathyHint::AllChanged));
    // The S7k part has its own hint, so BathyChanged is emitted twice for one change of selection.
    // A listener must cope with being called twice in a row.
    emit BathyChanged(BathyHint(BathyHint::S7kChanged));
    emit TVGChanged(TVGHint(TVGHint::AllChanged));
    emit TXChanged(TXHint(TXHint::AllChanged));
    emit DeveloperChanged(DeveloperHint(DeveloperHint::AllChanged));
    emit PredefinedChanged(PredefinedHint(PredefinedHint::AllChanged));
    emit INSChanged(INSHint(INSHint::AllChanged));
    emit ApplanixChanged(ApplanixHint(ApplanixHint::AllChanged));
    emit TimeTraceChanged(TimeTraceHint(TimeTraceHint::AllChanged));
    emit OptionsChanged(OptionsHint(OptionsHint::AllChanged));
    // Here the hint is SettingsStored instead of AllChanged, so listeners that test the NTRIP hint
    // must handle this value to notice a new selection.
    emit NTRIPChanged(NTRIPHint(NTRIPHint::SettingsStored));
}

// Without a sub-facade the answer comes from MakeUnboundProtege on each call. Nothing is stored
// here, so callers should not keep the result as the identity of a later selection.
std::shared_ptr<const GUIProtege> SelectedBathyVeduru::GetProtege() const
{
    // The locked pointer lives until the call returns, so the sub-facade cannot be destroyed
    // halfway through even if its owner lets go of it meanwhile. Testing for expiry and locking
    // afterwards would leave a gap between the two steps.
    if (auto v = m_veduru.lock())
        return v->GetProtege();
    return MakeUnboundProtege();
}

// The return value is the sub-facade's own answer. False is also given when nothing is selected,
// so it does not by itself tell a caller why recording did not change.
bool SelectedBathyVeduru::SetRecording(bool on, RecordingInfo info)
{
    if (auto v = m_veduru.lock())
        return v->SetRecording(on, std::move(info));
    return false;
}

// The fallback is a default-made record, as in most of the getters that follow. Two successive
// getters lock separately, so their answers belong together only if the selection did not change
// in between.
BathyState SelectedBathyVeduru::GetBathyState()
{
    if (auto v = m_veduru.lock())
        return v->GetBathyState();
    return BathyState();
}

DisplaySettings SelectedBathyVeduru::GetDisplaySettings()
{
    if (auto v = m_veduru.lock())
        return v->GetDisplaySettings();
    return DisplaySettings();
}

SonarStatusInfo SelectedBathyVeduru::GetSonarStatusInfo()
{
    if (auto v = m_veduru.lock())
        return v->GetSonarStatusInfo();
    return SonarStatusInfo();
}

S7kInfo SelectedBathyVeduru::GetS7kInfo()
{
    if (auto v = m_veduru.lock())
        return v->GetS7kInfo();
    return S7kInfo();
}

// Zero is also the answer with nothing selected, so a caller that warns about little time left
// should first know that a sub-facade is there.
double SelectedBathyVeduru::GetRecordingTimeRemaining()
{
    if (auto v = m_veduru.lock())
        return v->GetRecordingTimeRemaining();
    return 0.0;
}

TVGSettings SelectedBathyVeduru::GetTVGSettings()
{
    if (auto v = m_veduru.lock())
        return v->GetTVGSettings();
    return TVGSettings();
}

TXState SelectedBathyVeduru::GetTXState()
{
    if (auto v = m_veduru.lock())
        return v->GetTXState();
    return TXState();
}

DeveloperSettings SelectedBathyVeduru::GetDeveloperSettings()
{
    if (auto v = m_veduru.lock())
        return v->GetDeveloperSettings();
    return DeveloperSettings();
}

PredefinedSettings SelectedBathyVeduru::GetPredefined()
{
    if (auto v = m_veduru.lock())
        return v->GetPredefined();
    return PredefinedSettings();
}

// The fallback is this object's own save record, not a default-made one. The outcome of a save
// made through a sub-facade is read from that sub-facade and is no longer visible here once it is
// gone.
PredefinedSave SelectedBathyVeduru::GetLastSave()
{
    if (auto v = m_veduru.lock())
        return v->GetLastSave();
    return m_lastSave;
}

OptionsSettings SelectedBathyVeduru::GetOptions()
{
    if (auto v = m_veduru.lock())
        return v->GetOptions();
    return OptionsSettings();
}

TimeTraceSettings SelectedBathyVeduru::GetTimeTraceSettings()
{
    if (auto v = m_veduru.lock())
        return v->GetTimeTraceSettings();
    return TimeTraceSettings();
}

// This command and the ones after it are dropped without a log entry when nothing is selected.
// They are not queued either: a value set before a selection has to be set again after it.
void SelectedBathyVeduru::SetBathyAmpPhase(int32_t value)
{
    if (auto v = m_veduru.lock())
        v->SetBathyAmpPhase(value);
}

void SelectedBathyVeduru::SetAutoGateMode(int32_t mode)
{
    if (auto v = m_veduru.lock())
        v->SetAutoGateMode(mode);
}

void SelectedBathyVeduru::SetDisplayWaterColumn(bool display)
{
    if (auto v = m_veduru.lock())
        v->SetDisplayWaterColumn(display);
}

void SelectedBathyVeduru::SetDisplaySideScan(bool display)
{
    if (auto v = m_veduru.lock())
        v->SetDisplaySideScan(display);
}

void SelectedBathyVeduru::SetStreamingMode(StreamingMode mode)
{
    if (auto v = m_veduru.lock())
        v->SetStreamingMode(mode);
}

void SelectedBathyVeduru::ChangeBeamDistribution(BeamDistribution distribution)
{
    if (auto v = m_veduru.lock())
        v->ChangeBeamDistribution(distribution);
}

void SelectedBathyVeduru::SetMsbDisplayedData(MsbDisplayedFrequency displayed)
{
    if (auto v = m_veduru.lock())
        v->SetMsbDisplayedData(displayed);
}

void SelectedBathyVeduru::RollCompensate(bool on)
{
    if (auto v = m_veduru.lock())
        v->RollCompensate(on);
}

void SelectedBathyVeduru::SetFollowBDA(bool follow)
{
    if (auto v = m_veduru.lock())
        v->SetFollowBDA(follow);
}

void SelectedBathyVeduru::ChangeOperation(int32_t mode)
{
    if (auto v = m_veduru.lock())
        v->ChangeOperation(mode);
}

// The value is forwarded as given. No setter here clamps, rounds or converts its argument, so
// limits and units are those of the selected sub-facade.
void SelectedBathyVeduru::SetMultiDetectSensitivity(double sensitivity)
{
    if (auto v = m_veduru.lock())
        v->SetMultiDetectSensitivity(sensitivity);
}

void SelectedBathyVeduru::SetResolution(Resolution resolution)
{
    if (auto v = m_veduru.lock())
        v->SetResolution(resolution);
}

void SelectedBathyVeduru::SetGateTilt(double tilt)
{
    if (auto v = m_veduru.lock())
        v->SetGateTilt(tilt);
}

void SelectedBathyVeduru::SetMatchFilter(bool on)
{
    if (auto v = m_veduru.lock())
        v->SetMatchFilter(on);
}

void SelectedBathyVeduru::ChangeSoundVelocity(double soundVelocity)
{
    if (auto v = m_veduru.lock())
        v->ChangeSoundVelocity(soundVelocity);
}

void SelectedBathyVeduru::ChangeAutoSoundVelocity(bool automatic)
{
    if (auto v = m_veduru.lock())
        v->ChangeAutoSoundVelocity(automatic);
}

void SelectedBathyVeduru::ChangeGateMode(int32_t mode)
{
    if (auto v = m_veduru.lock())
        v->ChangeGateMode(mode);
}

void SelectedBathyVeduru::ChangeUpperFilter(double value)
{
    if (auto v = m_veduru.lock())
        v->ChangeUpperFilter(value);
}

void SelectedBathyVeduru::ChangeLowerFilter(double value)
{
    if (auto v = m_veduru.lock())
        v->ChangeLowerFilter(value);
}

void SelectedBathyVeduru::ChangeOpeningAngle(double degrees)
{
    if (auto v = m_veduru.lock())
        v->ChangeOpeningAngle(degrees);
}

void SelectedBathyVeduru::ChangeDirection(double degrees)
{
    if (auto v = m_veduru.lock())
        v->ChangeDirection(degrees);
}

void SelectedBathyVeduru::ChangeFollowingBottom(bool following)
{
    if (auto v = m_veduru.lock())
        v->ChangeFollowingBottom(following);
}

// The three limits travel in one call, so the sub-facade receives them as a set and no mixture of
// old and new limits is passed on from here.
void SelectedBathyVeduru::ChangeStatThreshold(int32_t groupSize, int32_t colinearityLimit, int32_t intensityLimit)
{
    if (auto v = m_veduru.lock())
        v->ChangeStatThreshold(groupSize, colinearityLimit, intensityLimit);
}

void SelectedBathyVeduru::S7kServerOn(bool on)
{
    if (auto v = m_veduru.lock())
        v->S7kServerOn(on);
}

void SelectedBathyVeduru::S7kServerSetPort(uint16_t port)
{
    if (auto v = m_veduru.lock())
        v->S7kServerSetPort(port);
}

void SelectedBathyVeduru::S7kServerSetAutoStart(bool autoStart)
{
    if (auto v = m_veduru.lock())
        v->S7kServerSetAutoStart(autoStart);
}

void SelectedBathyVeduru::S7kServerSetForcePush(bool forcePush)
{
    if (auto v = m_veduru.lock())
        v->S7kServerSetForcePush(forcePush);
}

// Both switches are sent each time; to change one, the caller must pass the current value of the
// other along with it.
void SelectedBathyVeduru::S7kServerSetMultiDetectPoints(bool upper, bool lower)
{
    if (auto v = m_veduru.lock())
        v->S7kServerSetMultiDetectPoints(upper, lower);
}

void SelectedBathyVeduru::SetS7kRealTimeExport(bool on)
{
    if (auto v = m_veduru.lock())
        v->SetS7kRealTimeExport(on);
}

// The address is passed on as the plain 32-bit number, with no change of byte order here.
void SelectedBathyVeduru::SetPositionProviderAddress(uint32_t address)
{
    if (auto v = m_veduru.lock())
        v->SetPositionProviderAddress(address);
}

void SelectedBathyVeduru::ReservedOperationA(bool value)
{
    if (auto v = m_veduru.lock())
        v->ReservedOperationA(value);
}

void SelectedBathyVeduru::SetDisplayOption(bool option)
{
    if (auto v = m_veduru.lock())
        v->SetDisplayOption(option);
}

void SelectedBathyVeduru::SetStateFlag683(bool flag)
{
    if (auto v = m_veduru.lock())
        v->SetStateFlag683(flag);
}

void SelectedBathyVeduru::SetProtegeFlag(bool poppedOut)
{
    if (auto v = m_veduru.lock())
        v->SetProtegeFlag(poppedOut);
}

void SelectedBathyVeduru::ReservedOperationB(bool value)
{
    if (auto v = m_veduru.lock())
        v->ReservedOperationB(value);
}

void SelectedBathyVeduru::EnableGraphicalZoom(bool enable)
{
    if (auto v = m_veduru.lock())
        v->EnableGraphicalZoom(enable);
}

// This acts on the selected sub-facade alone. Choosing another one does not stop what the previous
// one was playing, because PointAt only moves the relays.
void SelectedBathyVeduru::SetPlaying(bool playing)
{
    if (auto v = m_veduru.lock())
        v->SetPlaying(playing);
}

void SelectedBathyVeduru::ReservedOperationC(bool value)
{
    if (auto v = m_veduru.lock())
        v->ReservedOperationC(value);
}

void SelectedBathyVeduru::SetSideScanLength(double length)
{
    if (auto v = m_veduru.lock())
        v->SetSideScanLength(length);
}

void SelectedBathyVeduru::SetBrightnessContrast(double brightness, double contrast)
{
    if (auto v = m_veduru.lock())
        v->SetBrightnessContrast(brightness, contrast);
}

void SelectedBathyVeduru::SetSonarTiming(int source, QString server)
{
    if (auto v = m_veduru.lock())
        v->SetSonarTiming(source, server);
}

void SelectedBathyVeduru::SetTriggerEdge(TriggerEdge edge)
{
    if (auto v = m_veduru.lock())
        v->SetTriggerEdge(edge);
}

void SelectedBathyVeduru::ChangeBottomPointSize(int32_t size)
{
    if (auto v = m_veduru.lock())
        v->ChangeBottomPointSize(size);
}

void SelectedBathyVeduru::ChangeDisplayTextSize(int32_t size)
{
    if (auto v = m_veduru.lock())
        v->ChangeDisplayTextSize(size);
}

void SelectedBathyVeduru::ChangeWedgeDisplayPreference(WedgeDisplayPreference preference)
{
    if (auto v = m_veduru.lock())
        v->ChangeWedgeDisplayPreference(preference);
}

void SelectedBathyVeduru::SetImageQuality(int quality)
{
    if (auto v = m_veduru.lock())
        v->SetImageQuality(quality);
}

void SelectedBathyVeduru::ChangeUnitSystem(UnitSystem units)
{
    if (auto v = m_veduru.lock())
        v->ChangeUnitSystem(units);
}

void SelectedBathyVeduru::ChangeBathyPointColor(BathyPresetColors preset, BathyPointsColor colors)
{
    if (auto v = m_veduru.lock())
        v->ChangeBathyPointColor(preset, colors);
}

void SelectedBathyVeduru::StartGridGeneration(GridGeneratorParams params)
{
    if (auto v = m_veduru.lock())
        v->StartGridGeneration(params);
}

void SelectedBathyVeduru::SetSonarDataPacketsToProcess(SonarDataPacketsToProcess switches)
{
    if (auto v = m_veduru.lock())
        v->SetSonarDataPacketsToProcess(switches);
}

void SelectedBathyVeduru::SetGain(double gain)
{
    if (auto v = m_veduru.lock())
        v->SetGain(gain);
}

// Gain is not among these values but goes through SetGain, so a panel that changes both makes two
// calls, and a change of selection between them would split the pair.
void SelectedBathyVeduru::SetTVG(bool display, bool data, double spreading, double absorption)
{
    if (auto v = m_veduru.lock())
        v->SetTVG(display, data, spreading, absorption);
}

void SelectedBathyVeduru::SetPingMode(PingMode mode)
{
    if (auto v = m_veduru.lock())
        v->SetPingMode(mode);
}

void SelectedBathyVeduru::SetPingRate(double rate)
{
    if (auto v = m_veduru.lock())
        v->SetPingRate(rate);
}

void SelectedBathyVeduru::EnableAutomaticBandwidth(bool enable)
{
    if (auto v = m_veduru.lock())
        v->EnableAutomaticBandwidth(enable);
}

void SelectedBathyVeduru::SetMsbMode(int mode)
{
    if (auto v = m_veduru.lock())
        v->SetMsbMode(mode);
}

void SelectedBathyVeduru::SetFrequency(double frequency)
{
    if (auto v = m_veduru.lock())
        v->SetFrequency(frequency);
}

void SelectedBathyVeduru::SetSweepTime(double sweepTime)
{
    if (auto v = m_veduru.lock())
        v->SetSweepTime(sweepTime);
}

void SelectedBathyVeduru::SetBandwidth(double bandwidth)
{
    if (auto v = m_veduru.lock())
        v->SetBandwidth(bandwidth);
}

void SelectedBathyVeduru::SetBandMode(BandMode mode)
{
    if (auto v = m_veduru.lock())
        v->SetBandMode(mode);
}

void SelectedBathyVeduru::SetPulseAmplitude(int amplitude)
{
    if (auto v = m_veduru.lock())
        v->SetPulseAmplitude(amplitude);
}

void SelectedBathyVeduru::StopVexaScanning()
{
    if (auto v = m_veduru.lock())
        v->StopVexaScanning();
}

void SelectedBathyVeduru::SetVexaBeamNumber(int number)
{
    if (auto v = m_veduru.lock())
        v->SetVexaBeamNumber(number);
}

void SelectedBathyVeduru::SetVexaDirection(double degrees)
{
    if (auto v = m_veduru.lock())
        v->SetVexaDirection(degrees);
}

void SelectedBathyVeduru::SetVexaOpeningAngle(double degrees)
{
    if (auto v = m_veduru.lock())
        v->SetVexaOpeningAngle(degrees);
}

void SelectedBathyVeduru::SetVexaDisplayAllAngles(bool all)
{
    if (auto v = m_veduru.lock())
        v->SetVexaDisplayAllAngles(all);
}

void SelectedBathyVeduru::SetVexaDisplayAngle(double degrees)
{
    if (auto v = m_veduru.lock())
        v->SetVexaDisplayAngle(degrees);
}

void SelectedBathyVeduru::SetTxAperture(ApertureWidth width)
{
    if (auto v = m_veduru.lock())
        v->SetTxAperture(width);
}

void SelectedBathyVeduru::SetDataFlow(bool on)
{
    if (auto v = m_veduru.lock())
        v->SetDataFlow(on);
}

void SelectedBathyVeduru::SetWedgeFlow(bool on)
{
    if (auto v = m_veduru.lock())
        v->SetWedgeFlow(on);
}

void SelectedBathyVeduru::SetPitchStabilization(bool on)
{
    if (auto v = m_veduru.lock())
        v->SetPitchStabilization(on);
}

void SelectedBathyVeduru::SetDeveloperFlag(bool flag)
{
    if (auto v = m_veduru.lock())
        v->SetDeveloperFlag(flag);
}

// The one command that reports the absence of a sub-facade. The save is ended on this object with
// false and a reason, so a dialog waiting for the outcome is not left without one; with a
// sub-facade, the outcome is left to it.
void SelectedBathyVeduru::CreatePredefined(QString name)
{
    if (auto v = m_veduru.lock())
        v->CreatePredefined(name);
    else
        EndSave(name, false, QStringLiteral("no sonar is connected"));
}

// Unlike the creation of a preset, a removal without a sub-facade ends silently, so the caller
// gets no failure to show.
void SelectedBathyVeduru::RemovePredefined(QString name)
{
    if (auto v = m_veduru.lock())
        v->RemovePredefined(name);
}

void SelectedBathyVeduru::ApplyFactory()
{
    if (auto v = m_veduru.lock())
        v->ApplyFactory();
}

void SelectedBathyVeduru::ApplyPredefined(QString name)
{
    if (auto v = m_veduru.lock())
        v->ApplyPredefined(name);
}

void SelectedBathyVeduru::ApplyPredefinedWithTimeSource(QString name)
{
    if (auto v = m_veduru.lock())
        v->ApplyPredefinedWithTimeSource(name);
}

// Gives -1 when nothing is selected. GetHeldTimeSource does the same, so comparing the two then
// finds -1 equal to -1, which must not be read as a preset that matches the sonar.
int SelectedBathyVeduru::GetPresetTimeSource(QString name)
{
    const auto v = m_veduru.lock();
    return v ? v->GetPresetTimeSource(name) : -1;
}

int SelectedBathyVeduru::GetHeldTimeSource()
{
    const auto v = m_veduru.lock();
    return v ? v->GetHeldTimeSource() : -1;
}

void SelectedBathyVeduru::SetVisibleButtons(QStringList names)
{
    if (auto v = m_veduru.lock())
        v->SetVisibleButtons(names);
}

void SelectedBathyVeduru::SetColorMap(QString name)
{
    if (auto v = m_veduru.lock())
        v->SetColorMap(name);
}

void SelectedBathyVeduru::SetGamma(double gamma)
{
    if (auto v = m_veduru.lock())
        v->SetGamma(gamma);
}

// The switch belongs to the selected sub-facade: a new selection neither turns the trace off on
// the old one nor turns it on for the new one, though traces from the old one stop arriving here.
void SelectedBathyVeduru::EnableTimeTrace(bool enable)
{
    if (auto v = m_veduru.lock())
        v->EnableTimeTrace(enable);
}

void SelectedBathyVeduru::SetSelectedChannel(int channel)
{
    if (auto v = m_veduru.lock())
        v->SetSelectedChannel(channel);
}

void SelectedBathyVeduru::SetPosConnected(bool connected)
{
    if (auto v = m_veduru.lock())
        v->SetPosConnected(connected);
}

// ---- position interfaces

void SelectedBathyVeduru::StartTss1(int port, int baudRate)
{
    if (auto v = m_veduru.lock())
        v->StartTss1(port, baudRate);
}

void SelectedBathyVeduru::StopTss1()
{
    if (auto v = m_veduru.lock())
        v->StopTss1();
}

// Clears the marks of the sub-facade selected now. If the selection changes after GetChanges was
// read, this clears the marks of the new one before anybody has seen them.
void SelectedBathyVeduru::ClearChanges()
{
    if (auto v = m_veduru.lock())
        v->ClearChanges();
}

uint64_t SelectedBathyVeduru::GetChanges()
{
    if (auto v = m_veduru.lock())
        return v->GetChanges();
    // No bit set, so with nothing selected a caller that tests the mask finds no changes.
    return 0;
}

INSConnectionInfo SelectedBathyVeduru::GetConnectionInfo()
{
    if (auto v = m_veduru.lock())
        return v->GetConnectionInfo();
    return INSConnectionInfo();
}

INSStatusInfo SelectedBathyVeduru::GetStatusInfo()
{
    if (auto v = m_veduru.lock())
        return v->GetStatusInfo();
    return INSStatusInfo();
}

void SelectedBathyVeduru::StartLogging()
{
    if (auto v = m_veduru.lock())
        v->StartLogging();
}

// Reaches the current selection, which need not be the one that StartLogging went to. To end the
// logging of a particular sub-facade, call this before selecting another.
void SelectedBathyVeduru::StopLogging()
{
    if (auto v = m_veduru.lock())
        v->StopLogging();
}

void SelectedBathyVeduru::PreparePOSServer()
{
    if (auto v = m_veduru.lock())
        v->PreparePOSServer();
}

void SelectedBathyVeduru::StopPOSData()
{
    if (auto v = m_veduru.lock())
        v->StopPOSData();
}

// Null when nothing is selected, so test the result before use. The caller shares ownership of a
// returned set-up, which therefore stays valid even if the sub-facade goes away.
std::shared_ptr<INSSetup> SelectedBathyVeduru::GetINSSetup()
{
    if (auto v = m_veduru.lock())
        return v->GetINSSetup();
    return nullptr;
}

// The device operations from here on return the sub-facade's progress object, or null when nothing
// is selected. Null then means that no request went out, so a caller must test for it before
// connecting to the progress.
DeviceOperationProgress* SelectedBathyVeduru::Load(QByteArray a, QByteArray b)
{
    if (auto v = m_veduru.lock())
        return v->Load(a, b);
    return nullptr;
}

// The set-up is handed on by reference and no copy is made here, so the caller must keep it
// unchanged until this returns.
DeviceOperationProgress* SelectedBathyVeduru::Update(const INSSetup& setup)
{
    if (auto v = m_veduru.lock())
        return v->Update(setup);
    return nullptr;
}

DeviceOperationProgress* SelectedBathyVeduru::RestoreFactorySettings()
{
    if (auto v = m_veduru.lock())
        return v->RestoreFactorySettings();
    return nullptr;
}

DeviceOperationProgress* SelectedBathyVeduru::PersistCurrentSettings()
{
    if (auto v = m_veduru.lock())
        return v->PersistCurrentSettings();
    return nullptr;
}

DeviceOperationProgress* SelectedBathyVeduru::ConfigureDefaultNmeaSettings()
{
    if (auto v = m_veduru.lock())
        return v->ConfigureDefaultNmeaSettings();
    return nullptr;
}

DeviceOperationProgress* SelectedBathyVeduru::ConfigureDefaultPPSOutputSettings()
{
    if (auto v = m_veduru.lock())
        return v->ConfigureDefaultPPSOutputSettings();
    return nullptr;
}

// With nothing selected the manager is not touched and the answer is false.
bool SelectedBathyVeduru::ConnectAlignment(AliCaliMan* manager)
{
    if (auto v = m_veduru.lock())
        return v->ConnectAlignment(manager);
    return false;
}

ApplanixGUI SelectedBathyVeduru::GetApplanixGUI()
{
    if (auto v = m_veduru.lock())
        return v->GetApplanixGUI();
    return ApplanixGUI();
}

ApplanixStatusInfo SelectedBathyVeduru::GetApplanixStatus()
{
    if (auto v = m_veduru.lock())
        return v->GetApplanixStatus();
    return ApplanixStatusInfo();
}

NovatelInfo SelectedBathyVeduru::GetNovatelInfo()
{
    if (auto v = m_veduru.lock())
        return v->GetNovatelInfo();
    return NovatelInfo();
}

NtripSettings SelectedBathyVeduru::GetNtripSettings()
{
    // NTRIP calls take one step more than the others, through the object that GetNtrip returns. It
    // is used without a test, so a selected sub-facade has to provide one whenever these methods
    // may be called.
    if (auto v = m_veduru.lock())
        return v->GetNtrip()->GetNtripSettings();
    return NtripSettings();
}

void SelectedBathyVeduru::SetNtripSettings(const NtripSettings& settings)
{
    if (auto v = m_veduru.lock())
        v->GetNtrip()->SetNtripSettings(settings);
}

void SelectedBathyVeduru::ResetNtripClient()
{
    if (auto v = m_veduru.lock())
        v->GetNtrip()->ResetNtripClient();
}

void SelectedBathyVeduru::FetchSources()
{
    if (auto v = m_veduru.lock())
        v->GetNtrip()->FetchSources();
}

// Differs only in case from the QObject connect that PointAt uses for the relays. This one
// concerns the NTRIP client and leaves the signal connections alone.
void SelectedBathyVeduru::Connect()
{
    if (auto v = m_veduru.lock())
        v->GetNtrip()->Connect();
}

void SelectedBathyVeduru::QuickConnect()
{
    if (auto v = m_veduru.lock())
        v->GetNtrip()->QuickConnect();
}

// Likewise not the QObject disconnect: the relays stay in place, so later NTRIP changes of the
// sub-facade still reach the panels.
void SelectedBathyVeduru::Disconnect()
{
    if (auto v = m_veduru.lock())
        v->GetNtrip()->Disconnect();
}

// Follows the rule of the device operations above, with null for no selection, but the request
// goes to the NTRIP object instead of the sub-facade itself.
DeviceOperationProgress* SelectedBathyVeduru::EnsureRtkViaEthernet()
{
    if (auto v = m_veduru.lock())
        return v->GetNtrip()->EnsureRtkViaEthernet();
    return nullptr;
}

}  // namespace zelk_gui_facade

#include "moc_SelectedBathyVeduru.cpp"
