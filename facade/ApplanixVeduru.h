#pragma once
// Keeps the ApplanixGUI record of one live sonar's POS MV up to date from the set-up notices of
// its position data parser.

#include "facade/PositionVeduruBase.h"
#include "facade/api/IApplanixVeduru.h"

#include <cstdint>

namespace zelk_gui_facade {

class ApplanixVeduru : public PositionVeduruBase, public IApplanixVeduru {
public:
    explicit ApplanixVeduru(IVeduruSignals* emitter);
    ~ApplanixVeduru() override;

    void OnINSSetupChanged(std::shared_ptr<INSSetup> setup, uint64_t flags) override;
    void OnINSSystemChanged() override {}
    ApplanixGUI GetApplanixGUI() override { return m_gui; }

protected:
    void _BeforeParserChange() override;

private:
    void _Emit();

    uint16_t m_com3InputType = 0;
    uint16_t m_com3OutputType = 0;
    ApplanixGUI m_gui;
};

}  // namespace zelk_gui_facade
