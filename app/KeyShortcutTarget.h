#pragma once
// What the keyboard shortcuts drive: the sub-facade of the sonar or recording in focus, seen
// through the operations the key tables use. Values are in the sub-facade's own units: live
// brightness is a linear factor and contrast a fraction, playback brightness is in decibels and
// contrast in percent. BathyKeyTarget, FWDKeyTarget and PlaybackKeyTarget serve the three kinds of
// sub-facade; a recording has no head, so the playback target ignores the live operations.
// GUI thread only.

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace zelk_gui_facade {

class BathyVeduru;
class FWDVeduru;
class PlaybackVeduru;

class KeyShortcutTarget {
public:
    struct Pulse {
        double frequency = 0.0;  // current transmit frequency
        double bandwidth = 0.0;
        double sweepTime = 0.0;
        int amplitude = 0;
        std::vector<int> frequencies;  // the selectable transmit frequencies
    };

    virtual ~KeyShortcutTarget() = default;

    // Pinging, recording, gates and sector (live).
    virtual bool IsRecording() = 0;
    virtual void SetPlaying(bool playing) = 0;
    virtual void SetRecording(bool on) = 0;
    virtual double GetUpperFilter() = 0;
    virtual void ChangeUpperFilter(double value) = 0;
    virtual double GetLowerFilter() = 0;
    virtual void ChangeLowerFilter(double value) = 0;
    virtual double GetOpeningAngle() = 0;
    virtual void ChangeOpeningAngle(double degrees) = 0;
    // Gain of a forward-looking sonar.
    virtual double GetGain() = 0;
    virtual void SetGain(double gain) = 0;
    virtual void SetAutoGain(bool on) = 0;

    // Display (every mode).
    virtual double GetBrightness() = 0;
    virtual double GetContrast() = 0;
    virtual void SetBrightnessContrast(double brightness, double contrast) = 0;
    virtual void SetShowSettings(bool show) = 0;
    virtual double GetGamma() = 0;
    virtual void SetGammaCorrection(double gamma) = 0;
    virtual void SetColorMap(const QString& name) = 0;
    virtual double GetTvgGain() = 0;
    virtual void SetTvgGain(double gain) = 0;
    virtual void EnableTimeTrace(bool on) = 0;

    // Transmitter (live).
    virtual Pulse GetTxPulseParameters() = 0;
    virtual void SetFrequency(double frequency) = 0;
    virtual void SetBandwidth(double bandwidth) = 0;
    virtual void SetSweepTime(double sweepTime) = 0;
    virtual void SetPulseAmplitude(int amplitude) = 0;

    // Named configurations (live).
    virtual void ApplyFactory() = 0;
    virtual void ApplyPredefined(const QString& name) = 0;
    virtual QStringList GetQuickButtons() = 0;
    virtual void RequestLoadDialog() = 0;
};

// A live bathymetric sub-facade as a key target; holds it for its own lifetime only.
class BathyKeyTarget : public KeyShortcutTarget {
public:
    explicit BathyKeyTarget(std::shared_ptr<BathyVeduru> bathy);
    ~BathyKeyTarget() override;

    bool IsRecording() override;
    void SetPlaying(bool playing) override;
    void SetRecording(bool on) override;
    double GetUpperFilter() override;
    void ChangeUpperFilter(double value) override;
    double GetLowerFilter() override;
    void ChangeLowerFilter(double value) override;
    double GetOpeningAngle() override;
    void ChangeOpeningAngle(double degrees) override;
    double GetGain() override { return 0.0; }
    void SetGain(double) override {}
    void SetAutoGain(bool) override {}
    double GetBrightness() override;
    double GetContrast() override;
    void SetBrightnessContrast(double brightness, double contrast) override;
    void SetShowSettings(bool show) override;
    double GetGamma() override;
    void SetGammaCorrection(double gamma) override;
    void SetColorMap(const QString& name) override;
    double GetTvgGain() override;
    void SetTvgGain(double gain) override;
    void EnableTimeTrace(bool on) override;
    Pulse GetTxPulseParameters() override;
    void SetFrequency(double frequency) override;
    void SetBandwidth(double bandwidth) override;
    void SetSweepTime(double sweepTime) override;
    void SetPulseAmplitude(int amplitude) override;
    void ApplyFactory() override;
    void ApplyPredefined(const QString& name) override;
    QStringList GetQuickButtons() override;
    void RequestLoadDialog() override;

private:
    std::shared_ptr<BathyVeduru> m_bathy;
};

// A live forward-looking sub-facade as a key target; holds it for its own lifetime only.
class FWDKeyTarget : public KeyShortcutTarget {
public:
    explicit FWDKeyTarget(std::shared_ptr<FWDVeduru> fwd);
    ~FWDKeyTarget() override;

    bool IsRecording() override;
    void SetPlaying(bool playing) override;
    void SetRecording(bool on) override;
    double GetUpperFilter() override;
    void ChangeUpperFilter(double value) override;
    double GetLowerFilter() override;
    void ChangeLowerFilter(double value) override;
    double GetOpeningAngle() override;
    void ChangeOpeningAngle(double degrees) override;
    double GetGain() override;
    void SetGain(double gain) override;
    void SetAutoGain(bool on) override;
    double GetBrightness() override;
    double GetContrast() override;
    void SetBrightnessContrast(double brightness, double contrast) override;
    void SetShowSettings(bool show) override;
    double GetGamma() override;
    void SetGammaCorrection(double gamma) override;
    void SetColorMap(const QString& name) override;
    double GetTvgGain() override;
    void SetTvgGain(double gain) override;
    void EnableTimeTrace(bool on) override;
    Pulse GetTxPulseParameters() override;
    void SetFrequency(double frequency) override;
    void SetBandwidth(double bandwidth) override;
    void SetSweepTime(double sweepTime) override;
    void SetPulseAmplitude(int amplitude) override;
    void ApplyFactory() override;
    void ApplyPredefined(const QString& name) override;
    QStringList GetQuickButtons() override;
    void RequestLoadDialog() override;

private:
    std::shared_ptr<FWDVeduru> m_fwd;
};

// An opened recording as a key target: the display rows only.
class PlaybackKeyTarget : public KeyShortcutTarget {
public:
    explicit PlaybackKeyTarget(std::shared_ptr<PlaybackVeduru> playback);
    ~PlaybackKeyTarget() override;

    bool IsRecording() override { return false; }
    void SetPlaying(bool) override {}
    void SetRecording(bool) override {}
    double GetUpperFilter() override { return 0.0; }
    void ChangeUpperFilter(double) override {}
    double GetLowerFilter() override { return 0.0; }
    void ChangeLowerFilter(double) override {}
    double GetOpeningAngle() override { return 0.0; }
    void ChangeOpeningAngle(double) override {}
    double GetGain() override { return 0.0; }
    void SetGain(double) override {}
    void SetAutoGain(bool) override {}
    double GetBrightness() override;
    double GetContrast() override;
    void SetBrightnessContrast(double brightness, double contrast) override;
    void SetShowSettings(bool show) override;
    double GetGamma() override;
    void SetGammaCorrection(double gamma) override;
    void SetColorMap(const QString& name) override;
    double GetTvgGain() override;
    void SetTvgGain(double gain) override;
    void EnableTimeTrace(bool on) override;
    Pulse GetTxPulseParameters() override { return {}; }
    void SetFrequency(double) override {}
    void SetBandwidth(double) override {}
    void SetSweepTime(double) override {}
    void SetPulseAmplitude(int) override {}
    void ApplyFactory() override {}
    void ApplyPredefined(const QString&) override {}
    QStringList GetQuickButtons() override { return {}; }
    void RequestLoadDialog() override {}

private:
    std::shared_ptr<PlaybackVeduru> m_playback;
};

}  // namespace zelk_gui_facade
