/*
 * Builds the bathymetric side panels through one shared template, so that each is bound to its
 * facade before the caller receives ownership.
 */
#include "SettingsPanelControls/BathyPanelsCreator.h"

#include "SettingsPanelControls/AlgorithmView.h"
#include "SettingsPanelControls/ResearchView.h"
#include "SettingsPanelControls/ViewField.h"

namespace zelk_gui_facade {

namespace {

// Panel needs a default constructor and a SetVeduru taking this pointer. Holding the panel in a
// unique_ptr frees it if the binding throws.
template <class Panel>
std::unique_ptr<Panel> Create(const std::shared_ptr<IBathyVeduru>& bathy)
{
    auto panel = std::make_unique<Panel>();
    panel->SetVeduru(bathy);
    return panel;
}

}  // namespace

std::unique_ptr<ViewField> CreateViewField(const std::shared_ptr<IBathyVeduru>& bathy)
{
    return Create<ViewField>(bathy);
}

std::unique_ptr<AlgorithmView> CreateAlgorithmView(const std::shared_ptr<IBathyVeduru>& bathy)
{
    return Create<AlgorithmView>(bathy);
}

std::unique_ptr<ResearchView> CreateResearchView(const std::shared_ptr<IBathyVeduru>& bathy)
{
    return Create<ResearchView>(bathy);
}

}  // namespace zelk_gui_facade
