#pragma once
// What the side panel's item factory does for the key "tx_pulse_settings": the transmit pulse
// panel of the page's list, made without a parent and bound to the facade's transmit interface.
// The factory wraps the result into the page item titled "Tx Pulse Settings".

#include "services/ConfigurationFiles.h"

#include <memory>

namespace zelk_gui_facade {

class ITXVeduru;
class TxPulseView;

inline constexpr char txPulsePanelKey[] = "tx_pulse_settings";
inline constexpr char txPulsePanelTitle[] = "Tx Pulse Settings";

std::unique_ptr<TxPulseView> CreateTxPulseView(PanelItemGroup group, const std::shared_ptr<ITXVeduru>& tx);

}  // namespace zelk_gui_facade
