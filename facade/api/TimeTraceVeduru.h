#pragma once
// The time trace of one sonar: on or off, and the beam it follows.

#include "facade/api/IVeduruSignals.h"

namespace zelk_gui_facade {

struct TimeTraceSettings {
    bool enabled = false;
    int selectedChannel = 0;
    bool metric = false;
    // A beam was set (by the user or the panel); until then the panel takes the centre beam.
    bool channelChosen = false;
};

class TimeTraceVeduru : public VeduruSignals {
public:
    explicit TimeTraceVeduru(IVeduruSignals* emitter) : VeduruSignals(emitter) {}
    ~TimeTraceVeduru() override = default;

    virtual TimeTraceSettings GetTimeTraceSettings() { return m_timeTrace; }
    virtual void EnableTimeTrace(bool enable) = 0;
    virtual void SetSelectedChannel(int channel) = 0;

protected:
    TimeTraceSettings m_timeTrace;
};

}  // namespace zelk_gui_facade
