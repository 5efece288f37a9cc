#pragma once
// Stand-ins for the forward-looking and TVG panels. RecordingFWD is the unbound forward-looking
// forwarder with the setters the panels use recorded as text in the shared CallLog (the head's
// gain as "SetHeadGain", the TVG's as "SetTVGGain"), and scripted state and option records
// announced with bit value 1. RecordingTVG is the real TVG part (pivot rule included) whose
// ApplyTVG records the values and answers with them as the next state.

#include "PanelFacade.h"

#include "facade/SelectedFWDVeduru.h"
#include "facade/api/TVGVeduru.h"
#include "facade/api/VeduruInterfaces.h"

#include <memory>

namespace panel_doubles {

class RecordingFWD : public SelectedFWDVeduru {
public:
    explicit RecordingFWD(CallLog& log) : log(log) {}

    void Announce(const FWDState& s)
    {
        state = s;
        emit FWDChanged(FWDHint(FWDHint::AllChanged));
    }
    void AnnounceOptions(bool metric)
    {
        options.metric = metric;
        emit OptionsChanged(OptionsHint(OptionsHint::AllChanged));
    }

    FWDState GetFWDState() override { return state; }
    OptionsSettings GetOptions() override { return options; }

    void ChangeLowerFilter(double v) override { log.Add("ChangeLowerFilter", {v}); }
    void ChangeUpperFilter(double v) override { log.Add("ChangeUpperFilter", {v}); }
    void ChangeOpeningAngle(double v) override { log.Add("ChangeOpeningAngle", {v}); }
    void ChangeDirection(double v) override { log.Add("ChangeDirection", {v}); }
    void ChangeFocusDistance(double v) override { log.Add("ChangeFocusDistance", {v}); }
    void ChangeSoundVelocity(double v) override
    {
        soundVelocity = v;
        log.Add("ChangeSoundVelocity", {v});
    }
    void SetOrientationAngle(double v) override { log.Add("SetOrientationAngle", {v}); }
    void SetResolution(Resolution r) override { log.Add("SetResolution", {double(r.GetLevel())}); }
    void SetShowGridMode(int mode) override { log.Add("SetShowGridMode", {double(mode)}); }
    void SetFlipImage(bool on) override { log.Add("SetFlipImage", {double(on)}); }
    void SetAutoGain(bool on) override { log.Add("SetAutoGain", {double(on)}); }
    void SetTemporalMedian(bool on) override { log.Add("SetTemporalMedian", {double(on)}); }

    FWDState state;
    OptionsSettings options;
    double soundVelocity = 0.0;  // the last one sent, at full precision

protected:
    void SetHeadGain(double gain) override { log.Add("SetHeadGain", {gain}); }
    void SetTVGGain(double gain) override { log.Add("SetTVGGain", {gain}); }

private:
    CallLog& log;
};

class FWDPanelFacade : public IFWDVeduru {
public:
    FWDPanelFacade() : IFWDVeduru(nullptr), fwd(std::make_shared<RecordingFWD>(log)) { signalEmitter = fwd.get(); }
    std::shared_ptr<SelectedFWDVeduru> GetFWD() override { return fwd; }

    CallLog log;
    std::shared_ptr<RecordingFWD> fwd;
};

class RecordingTVG : public TVGVeduru {
public:
    RecordingTVG(IVeduruSignals* emitter, CallLog& log) : TVGVeduru(emitter), log(log) {}

    void Announce(const TVGSettings& s)
    {
        m_settings = s;
        emit signalEmitter->TVGChanged(TVGHint(TVGHint::AllChanged));
    }
    TVGSettings& Settings() { return m_settings; }

    void ApplyTVG(bool display, bool data, double spreading, double absorption, double gain) override
    {
        log.Add("ApplyTVG", {double(display), double(data), spreading, absorption, gain});
        lastAbsorption = absorption;
        TVGSettings next = m_settings;
        next.display = display;
        next.data = data;
        next.spreading = spreading;
        next.absorption = absorption;
        next.gain = gain;
        Announce(next);
    }

    double lastAbsorption = 0.0;  // at full precision

private:
    CallLog& log;
};

class TVGPanelFacade : public IVeduruSignals, public ITVGVeduru {
public:
    TVGPanelFacade() : ITVGVeduru(this), tvg(std::make_shared<RecordingTVG>(this, log)) {}
    std::shared_ptr<TVGVeduru> GetTVG() override { return tvg; }

    CallLog log;
    std::shared_ptr<RecordingTVG> tvg;
};

}  // namespace panel_doubles
