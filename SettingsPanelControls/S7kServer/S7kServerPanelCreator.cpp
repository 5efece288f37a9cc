#include "SettingsPanelControls/S7kServer/S7kServerPanelCreator.h"

#include "SettingsPanelControls/S7kServer/S7kServerPanel.h"

namespace zelk_gui_facade {

std::unique_ptr<S7kServerPanel> CreateS7kServerPanel(const std::shared_ptr<IBathy>& bathy, QWidget* connectionButton)
{
    auto panel = std::make_unique<S7kServerPanel>();
    panel->SetVeduru(bathy);
    panel->AddWidget(connectionButton);
    return panel;
}

}  // namespace zelk_gui_facade
