#pragma once
// The NovAtel receiver of a live bathymetric sonar. NovAtel navigation is configured through the
// INS link; this record carries only what the receiver reported to be present.

#include "facade/api/IVeduruSignals.h"

namespace zelk_gui_facade {

struct NovatelInfo {
    bool present = false;  // left as constructed: nothing fills it yet
};

class INovatelVeduru : public VeduruSignals {
public:
    explicit INovatelVeduru(IVeduruSignals* emitter) : VeduruSignals(emitter) {}
    ~INovatelVeduru() override = default;

    virtual NovatelInfo GetNovatelInfo() = 0;
};

}  // namespace zelk_gui_facade
