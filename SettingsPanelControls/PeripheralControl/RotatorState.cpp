#include "SettingsPanelControls/PeripheralControl/RotatorState.h"

#include <vector>

namespace Rotator {

State ObservedState::Get() const
{
    std::lock_guard<std::recursive_mutex> lock(m_core->mutex);
    return m_core->state;
}

std::function<void()> ObservedState::AddCallback(StateFunction f)
{
    auto entry = std::make_shared<Entry>();
    entry->function = std::move(f);
    std::lock_guard<std::recursive_mutex> lock(m_core->mutex);
    m_core->callbacks.push_front(entry);
    std::weak_ptr<Core> weakCore = m_core;
    std::weak_ptr<Entry> weakEntry = entry;
    return [weakCore, weakEntry] {
        auto core = weakCore.lock();
        auto e = weakEntry.lock();
        if (!core || !e) return;
        std::lock_guard<std::recursive_mutex> l(core->mutex);
        e->alive = false;
        core->callbacks.remove(e);
    };
}

void ObservedState::ApplyPan(double degrees)
{
    const std::shared_ptr<Core> core = m_core;
    std::lock_guard<std::recursive_mutex> lock(core->mutex);
    if (core->state.pan_moving && core->state.pan == degrees)
        SetPanMoving(false);
    else
        SetPan(degrees);
}

void ObservedState::_Notify(Core& core)
{
    // Under the lock (held by the setter). An entry removed during the walk is skipped.
    const std::vector<std::shared_ptr<Entry>> entries(core.callbacks.begin(), core.callbacks.end());
    for (const auto& e : entries)
        if (e->alive) e->function(core.state);
}

}  // namespace Rotator
