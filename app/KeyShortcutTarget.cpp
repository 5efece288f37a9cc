/*
 * Forwards the keyboard's reads and writes to the sub-facade of one sonar or recording, hiding
 * that each kind names and stores its values differently. Getters ask the sub-facade again on each
 * call and nothing is cached, so a read followed by a write steps from the value held at that
 * moment. The pointers are dereferenced unchecked: KeyShortcutHandler builds a target only after
 * testing for null. Each target shares ownership, which keeps its sub-facade alive while a key
 * action runs.
 */
#include "app/KeyShortcutTarget.h"

#include "Dialogs/PresetTimeSource.h"
#include "facade/BathyVeduru.h"
#include "facade/FWDVeduru.h"
#include "facade/PlaybackVeduru.h"

#include <QApplication>

namespace zelk_gui_facade {

BathyKeyTarget::BathyKeyTarget(std::shared_ptr<BathyVeduru> bathy) : m_bathy(std::move(bathy)) {}
BathyKeyTarget::~BathyKeyTarget() = default;

bool BathyKeyTarget::IsRecording() { return m_bathy->GetBathyState().recording; }
void BathyKeyTarget::SetPlaying(bool playing) { m_bathy->SetPlaying(playing); }
// The bathymetric call takes a RecordingInfo as well; a key press has no details to give, so a
// default-constructed one goes along for both start and stop.
void BathyKeyTarget::SetRecording(bool on) { m_bathy->SetRecording(on, RecordingInfo()); }
// The upper filter is the start of the gate and the lower filter its stop, so E, which adds 1,
// moves a start of 5 to 6.
double BathyKeyTarget::GetUpperFilter() { return m_bathy->GetBathyState().gateStart; }
void BathyKeyTarget::ChangeUpperFilter(double value) { m_bathy->ChangeUpperFilter(value); }
double BathyKeyTarget::GetLowerFilter() { return m_bathy->GetBathyState().gateStop; }
void BathyKeyTarget::ChangeLowerFilter(double value) { m_bathy->ChangeLowerFilter(value); }
double BathyKeyTarget::GetOpeningAngle() { return m_bathy->GetBathyState().openingAngle; }
void BathyKeyTarget::ChangeOpeningAngle(double degrees) { m_bathy->ChangeOpeningAngle(degrees); }
double BathyKeyTarget::GetBrightness() { return m_bathy->GetBathyState().brightness; }
double BathyKeyTarget::GetContrast() { return m_bathy->GetBathyState().contrast; }
// Both values travel in one call, so a caller stepping the brightness has to pass the present
// contrast back, or the contrast would change too.
void BathyKeyTarget::SetBrightnessContrast(double brightness, double contrast)
{
    m_bathy->SetBrightnessContrast(brightness, contrast);
}
void BathyKeyTarget::SetShowSettings(bool show) { m_bathy->SetDisplayOption(show); }
double BathyKeyTarget::GetGamma() { return m_bathy->GetOptions().gamma; }
void BathyKeyTarget::SetGammaCorrection(double gamma) { m_bathy->SetGamma(gamma); }
void BathyKeyTarget::SetColorMap(const QString& name) { m_bathy->SetColorMap(name); }
double BathyKeyTarget::GetTvgGain() { return m_bathy->GetTVGSettings().gain; }
// Plain SetGain is the counterpart of the TVG settings read above; this target offers no head gain
// and answers GetGain with 0.
void BathyKeyTarget::SetTvgGain(double gain) { m_bathy->SetGain(gain); }
void BathyKeyTarget::EnableTimeTrace(bool on) { m_bathy->EnableTimeTrace(on); }

KeyShortcutTarget::Pulse BathyKeyTarget::GetTxPulseParameters()
{
    // One copy of the state fills the whole pulse, so its fields come from the same read.
    const TXState tx = m_bathy->GetTXState();
    Pulse pulse;
    // NextFrequency compares this with the presets for exact equality; a value slightly off its
    // preset would count as unlisted and send Z to the first.
    pulse.frequency = tx.requestedFrequency;
    pulse.bandwidth = tx.bandwidth;
    pulse.sweepTime = tx.sweepTime;
    pulse.amplitude = tx.pulseAmplitude;
    pulse.frequencies = tx.frequencyPresets;
    return pulse;
}
void BathyKeyTarget::SetFrequency(double frequency) { m_bathy->SetFrequency(frequency); }
void BathyKeyTarget::SetBandwidth(double bandwidth) { m_bathy->SetBandwidth(bandwidth); }
void BathyKeyTarget::SetSweepTime(double sweepTime) { m_bathy->SetSweepTime(sweepTime); }
void BathyKeyTarget::SetPulseAmplitude(int amplitude) { m_bathy->SetPulseAmplitude(amplitude); }
void BathyKeyTarget::ApplyFactory() { m_bathy->ApplyFactory(); }
void BathyKeyTarget::ApplyPredefined(const QString& name)
{
    // The target holds no widget, so the active window is passed along; Qt returns null when none
    // of the application's windows is active.
    ApplyPresetAsking(QApplication::activeWindow(), *m_bathy, name);
}
// The order of this list is the key assignment: its first five names answer to Alt+1 to Alt+5.
QStringList BathyKeyTarget::GetQuickButtons() { return m_bathy->GetPredefined().visibleButtons; }
void BathyKeyTarget::RequestLoadDialog() { m_bathy->RequestPredefinedDialog(); }

FWDKeyTarget::FWDKeyTarget(std::shared_ptr<FWDVeduru> fwd) : m_fwd(std::move(fwd)) {}
FWDKeyTarget::~FWDKeyTarget() = default;

bool FWDKeyTarget::IsRecording() { return m_fwd->GetFWDState().recording; }
void FWDKeyTarget::SetPlaying(bool playing) { m_fwd->SetPlaying(playing); }
void FWDKeyTarget::SetRecording(bool on) { m_fwd->SetRecording(on); }
// The filter keys move a range here: R, which adds 20 to the lower filter, turns a stopRange of
// 100 into 120.
double FWDKeyTarget::GetUpperFilter() { return m_fwd->GetFWDState().startRange; }
void FWDKeyTarget::ChangeUpperFilter(double value) { m_fwd->ChangeUpperFilter(value); }
double FWDKeyTarget::GetLowerFilter() { return m_fwd->GetFWDState().stopRange; }
void FWDKeyTarget::ChangeLowerFilter(double value) { m_fwd->ChangeLowerFilter(value); }
double FWDKeyTarget::GetOpeningAngle() { return m_fwd->GetFWDState().viewingSector; }
void FWDKeyTarget::ChangeOpeningAngle(double degrees) { m_fwd->ChangeOpeningAngle(degrees); }
double FWDKeyTarget::GetGain() { return m_fwd->GetFWDState().gain; }
// The head's gain, not the TVG gain of the same name.
void FWDKeyTarget::SetGain(double gain) { static_cast<IFWD&>(*m_fwd).SetGain(gain); }
void FWDKeyTarget::SetAutoGain(bool on) { m_fwd->SetAutoGain(on); }
double FWDKeyTarget::GetBrightness() { return m_fwd->GetFWDState().brightness; }
double FWDKeyTarget::GetContrast() { return m_fwd->GetFWDState().contrast; }
void FWDKeyTarget::SetBrightnessContrast(double brightness, double contrast)
{
    m_fwd->SetBrightnessContrast(brightness, contrast);
}
// This sub-facade is given the display option as 1 or 0, where the other two take the bool as it
// is.
void FWDKeyTarget::SetShowSettings(bool show) { m_fwd->SetDisplayOption(show ? 1 : 0); }
double FWDKeyTarget::GetGamma() { return m_fwd->GetOptions().gamma; }
void FWDKeyTarget::SetGammaCorrection(double gamma) { m_fwd->SetGamma(gamma); }
void FWDKeyTarget::SetColorMap(const QString& name) { m_fwd->SetColorMap(name); }
double FWDKeyTarget::GetTvgGain() { return m_fwd->GetTVGSettings().gain; }
// The cast picks the TVG base's SetGain. It has to stay paired with GetTvgGain, or Shift+T and
// Shift+G would step one gain from the other's value.
void FWDKeyTarget::SetTvgGain(double gain) { static_cast<TVGVeduru&>(*m_fwd).SetGain(gain); }
void FWDKeyTarget::EnableTimeTrace(bool on) { m_fwd->EnableTimeTrace(on); }

// Same mapping as in BathyKeyTarget: a field added to Pulse has to be filled in both, or it keeps
// its default.
KeyShortcutTarget::Pulse FWDKeyTarget::GetTxPulseParameters()
{
    const TXState tx = m_fwd->GetTXState();
    Pulse pulse;
    pulse.frequency = tx.requestedFrequency;
    pulse.bandwidth = tx.bandwidth;
    pulse.sweepTime = tx.sweepTime;
    pulse.amplitude = tx.pulseAmplitude;
    pulse.frequencies = tx.frequencyPresets;
    return pulse;
}
void FWDKeyTarget::SetFrequency(double frequency) { m_fwd->SetFrequency(frequency); }
void FWDKeyTarget::SetBandwidth(double bandwidth) { m_fwd->SetBandwidth(bandwidth); }
void FWDKeyTarget::SetSweepTime(double sweepTime) { m_fwd->SetSweepTime(sweepTime); }
void FWDKeyTarget::SetPulseAmplitude(int amplitude) { m_fwd->SetPulseAmplitude(amplitude); }
void FWDKeyTarget::ApplyFactory() { m_fwd->ApplyFactory(); }
void FWDKeyTarget::ApplyPredefined(const QString& name)
{
    ApplyPresetAsking(QApplication::activeWindow(), *m_fwd, name);
}
QStringList FWDKeyTarget::GetQuickButtons() { return m_fwd->GetPredefined().visibleButtons; }
void FWDKeyTarget::RequestLoadDialog() { m_fwd->RequestPredefinedDialog(); }

PlaybackKeyTarget::PlaybackKeyTarget(std::shared_ptr<PlaybackVeduru> playback) : m_playback(std::move(playback)) {}
PlaybackKeyTarget::~PlaybackKeyTarget() = default;

// Decibels here, where the live targets return a linear factor; the playback table therefore adds
// 1 per step, while the live table would multiply the decibels.
double PlaybackKeyTarget::GetBrightness() { return m_playback->GetPlaybackInfo().brightnessDb; }
double PlaybackKeyTarget::GetContrast() { return m_playback->GetPlaybackInfo().contrastPercent; }
void PlaybackKeyTarget::SetBrightnessContrast(double brightness, double contrast)
{
    m_playback->SetBrightnessContrast(brightness, contrast);
}
void PlaybackKeyTarget::SetShowSettings(bool show) { m_playback->SetDisplayOption(show); }
double PlaybackKeyTarget::GetGamma() { return m_playback->GetOptions().gamma; }
void PlaybackKeyTarget::SetGammaCorrection(double gamma) { m_playback->SetGamma(gamma); }
void PlaybackKeyTarget::SetColorMap(const QString& name) { m_playback->SetColorMap(name); }
double PlaybackKeyTarget::GetTvgGain() { return m_playback->GetTVGSettings().gain; }
// The TVG gain can be stepped in playback too: Shift+T turns 12 into 13 and Shift+G turns it into
// 11.
void PlaybackKeyTarget::SetTvgGain(double gain) { m_playback->SetGain(gain); }
void PlaybackKeyTarget::EnableTimeTrace(bool on) { m_playback->EnableTimeTrace(on); }

}  // namespace zelk_gui_facade
