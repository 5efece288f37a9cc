#pragma once
// The NovAtel part of a live bathymetric sonar: holds no settings of its own (NovAtel navigation
// is configured through the INS link), so its record stays as constructed.

#include "facade/api/INovatelVeduru.h"

namespace zelk_gui_facade {

class NovatelVeduru : public INovatelVeduru {
public:
    explicit NovatelVeduru(IVeduruSignals* emitter) : INovatelVeduru(emitter) {}

    NovatelInfo GetNovatelInfo() override { return m_info; }

private:
    NovatelInfo m_info;
};

}  // namespace zelk_gui_facade
