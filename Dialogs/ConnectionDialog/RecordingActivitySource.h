#pragma once
// The recording activity the connection confirmations warn about, read from every live
// protege of the facade.

#include "Dialogs/ConnectionDialog/ConnectionManagementView.h"

#include <functional>
#include <memory>

namespace zelk_gui_facade {
class IBathyVeduru;
}

// A source for ConnectionManagementView::SetRecordingActivitySource. It holds the facade weakly:
// once the facade is gone it reports no activity.
std::function<ConnectionManagementView::RecordingActivity()> RecordingActivityOf(
    std::weak_ptr<zelk_gui_facade::IBathyVeduru> facade);
