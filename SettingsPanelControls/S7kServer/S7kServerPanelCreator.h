#pragma once
// What the side panel's item factory does for the key "s7k_server_controls": the panel, made
// without a parent, bound to the bathymetric facade, with the factory's connection button as
// its last row. The factory wraps the result into the page item titled "Connection".

#include <QWidget>

#include <memory>

namespace zelk_gui_facade {

class IBathy;
class S7kServerPanel;

inline constexpr char s7kServerPanelKey[] = "s7k_server_controls";
inline constexpr char s7kServerPanelTitle[] = "Connection";

// The panel takes the button (Qt ownership); a null button adds nothing.
std::unique_ptr<S7kServerPanel> CreateS7kServerPanel(const std::shared_ptr<IBathy>& bathy, QWidget* connectionButton);

}  // namespace zelk_gui_facade
