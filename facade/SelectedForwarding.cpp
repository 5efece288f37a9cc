/*
 * Builds the placeholder that stands in while no sub-facade is selected, as a new object per call,
 * so callers never share one.
 */
#include "facade/SelectedForwarding.h"

#include "facade/api/GUIProtege.h"

namespace zelk_gui_facade {

std::shared_ptr<GUIProtege> MakeUnboundProtege()
{
    auto unbound = std::make_shared<GUIProtege>();
    unbound->id = -1;
    unbound->showSettingsDock = true;
    unbound->showTimeTraceDock = false;
    unbound->systemStateFlag = false;
    unbound->poppedOut = false;
    unbound->mode = Bathy;
    return unbound;
}

}  // namespace zelk_gui_facade
