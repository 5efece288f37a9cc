/*
 * Leaves reading and switching to the implementation; the base merely passes the emitter on, and a
 * fresh record has both flags off until an implementation fills it.
 */
#pragma once
// Side-lobe suppression of one sonar.

#include "facade/api/IVeduruSignals.h"

namespace zelk_gui_facade {

struct SideLobeSettings {
    bool enabled = false;
    bool active = false;  // suppression on
};

class SideLobeVeduru : public VeduruSignals {
public:
    explicit SideLobeVeduru(IVeduruSignals* emitter) : VeduruSignals(emitter) {}
    ~SideLobeVeduru() override = default;

    virtual SideLobeSettings GetSideLobeSettings() = 0;
    virtual void EnableSideLobeSuppression(bool enable) = 0;
};

}  // namespace zelk_gui_facade
