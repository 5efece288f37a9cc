#pragma once
// Time-varied gain of one sonar: the record the TVG panel shows and the gain compensation that
// keeps the total gain at the pivot range when spreading or absorption change.

#include "facade/api/IVeduruSignals.h"

#include <cstdint>
#include <memory>

class SystemState;

namespace zelk_gui_facade {

struct TVGSettings {
    bool enabled = false;
    bool passive = false;
    bool metric = true;  // as the options: unit system 0
    bool display = false;  // applied to the display
    bool data = false;     // applied to the data
    double spreading = 0.0;
    double absorption = 0.0;  // dB per kilometre
    double gain = 0.0;
};

// What spreading and absorption changes are measured from.
struct TVGBaseline {
    bool initialised = false;
    double pivot = 15.0;  // metres
    double gain = 0.0;
    double spreading = 0.0;
    double absorption = 0.0;
};

class TVGVeduru : public VeduruSignals {
public:
    // Reads the pivot range ("tvg_pivot") once.
    explicit TVGVeduru(IVeduruSignals* emitter);
    ~TVGVeduru() override;

    virtual TVGSettings GetTVGSettings();
    // The gain, with the current spreading and absorption; becomes the baseline's gain.
    virtual void SetGain(double gain);
    // New spreading and absorption with the gain that keeps the TVG at the pivot range unchanged.
    virtual void SetTVG(bool display, bool data, double spreading, double absorption);
    virtual void ApplyTVG(bool display, bool data, double spreading, double absorption, double gain) = 0;

    // Copies the TVG values of the state; emits TVGChanged once when any differed.
    void UpdateFromSystemState(const SystemState& state);
    // The system-state change hint concerns the TVG.
    static bool IsTVGChange(uint64_t hint);
    static constexpr uint64_t kTVGChangeMask = 0x0000000400800000;

    // G0 - log10(R) (S - S0) - (A - A0) R 0.002, rounded half away from zero.
    static double CompensatedGain(const TVGBaseline& baseline, double spreading, double absorption);

protected:
    TVGSettings m_settings;
    std::unique_ptr<TVGBaseline> m_baseline;
};

}  // namespace zelk_gui_facade
