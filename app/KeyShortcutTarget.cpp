#include "app/KeyShortcutTarget.h"

#include "facade/BathyVeduru.h"

namespace zelk_gui_facade {

BathyKeyTarget::BathyKeyTarget(std::shared_ptr<BathyVeduru> bathy) : m_bathy(std::move(bathy)) {}
BathyKeyTarget::~BathyKeyTarget() = default;

bool BathyKeyTarget::IsRecording() { return m_bathy->GetBathyState().recording; }
void BathyKeyTarget::SetPlaying(bool playing) { m_bathy->SetPlaying(playing); }
void BathyKeyTarget::SetRecording(bool on) { m_bathy->SetRecording(on, RecordingInfo()); }
double BathyKeyTarget::GetUpperFilter() { return m_bathy->GetBathyState().gateStart; }
void BathyKeyTarget::ChangeUpperFilter(double value) { m_bathy->ChangeUpperFilter(value); }
double BathyKeyTarget::GetLowerFilter() { return m_bathy->GetBathyState().gateStop; }
void BathyKeyTarget::ChangeLowerFilter(double value) { m_bathy->ChangeLowerFilter(value); }
double BathyKeyTarget::GetOpeningAngle() { return m_bathy->GetBathyState().openingAngle; }
void BathyKeyTarget::ChangeOpeningAngle(double degrees) { m_bathy->ChangeOpeningAngle(degrees); }
double BathyKeyTarget::GetBrightness() { return m_bathy->GetBathyState().brightness; }
double BathyKeyTarget::GetContrast() { return m_bathy->GetBathyState().contrast; }
void BathyKeyTarget::SetBrightnessContrast(double brightness, double contrast)
{
    m_bathy->SetBrightnessContrast(brightness, contrast);
}
void BathyKeyTarget::SetShowSettings(bool show) { m_bathy->SetDisplayOption(show); }
double BathyKeyTarget::GetGamma() { return m_bathy->GetOptions().gamma; }
void BathyKeyTarget::SetGammaCorrection(double gamma) { m_bathy->SetGamma(gamma); }
void BathyKeyTarget::SetColorMap(const QString& name) { m_bathy->SetColorMap(name); }
double BathyKeyTarget::GetTvgGain() { return m_bathy->GetTVGSettings().gain; }
void BathyKeyTarget::SetTvgGain(double gain) { m_bathy->SetGain(gain); }
void BathyKeyTarget::EnableTimeTrace(bool on) { m_bathy->EnableTimeTrace(on); }

KeyShortcutTarget::Pulse BathyKeyTarget::GetTxPulseParameters()
{
    const TXState tx = m_bathy->GetTXState();
    Pulse pulse;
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
void BathyKeyTarget::ApplyPredefined(const QString& name) { m_bathy->ApplyPredefined(name); }
QStringList BathyKeyTarget::GetQuickButtons() { return m_bathy->GetPredefined().visibleButtons; }
void BathyKeyTarget::RequestLoadDialog() { m_bathy->RequestPredefinedDialog(); }

}  // namespace zelk_gui_facade
