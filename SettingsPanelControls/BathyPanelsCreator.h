#pragma once
// What the side panel's item factory does for the bathymetric sonar's keys "view_field",
// "bathy_algorithm" and "research": the panel, made without a parent and bound to the facade's
// bathymetric interface. The factory wraps the result into the page item of the title.

#include <memory>

namespace zelk_gui_facade {

class AlgorithmView;
class IBathyVeduru;
class ResearchView;
class ViewField;

inline constexpr char viewFieldPanelKey[] = "view_field";
inline constexpr char viewFieldPanelTitle[] = "View";
inline constexpr char algorithmPanelKey[] = "bathy_algorithm";
inline constexpr char algorithmPanelTitle[] = "Advanced";
inline constexpr char researchPanelKey[] = "research";
inline constexpr char researchPanelTitle[] = "Research";

std::unique_ptr<ViewField> CreateViewField(const std::shared_ptr<IBathyVeduru>& bathy);
std::unique_ptr<AlgorithmView> CreateAlgorithmView(const std::shared_ptr<IBathyVeduru>& bathy);
std::unique_ptr<ResearchView> CreateResearchView(const std::shared_ptr<IBathyVeduru>& bathy);

}  // namespace zelk_gui_facade
