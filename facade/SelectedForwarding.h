#pragma once
// The forwarding rule of the selected forwarders: the weak reference to the selected sub-facade
// is locked for the length of one call; with a live sub-facade the call goes to it and its result
// comes back unchanged, without one nothing happens and a result takes its unbound value.

#include <memory>
#include <type_traits>
#include <utility>

namespace zelk_gui_facade {

struct GUIProtege;

// Calls `call` with the sub-facade when it is alive. The shared reference is released on return.
template <class T, class F>
void ForwardToSelected(const std::weak_ptr<T>& selected, F&& call)
{
    if (const std::shared_ptr<T> target = selected.lock())
        std::forward<F>(call)(*target);
}

// The same for an operation with a result: `unbound` when the sub-facade is gone.
template <class T, class F, class R = std::invoke_result_t<F, T&>>
R ForwardToSelected(const std::weak_ptr<T>& selected, F&& call, R unbound)
{
    if (const std::shared_ptr<T> target = selected.lock())
        return std::forward<F>(call)(*target);
    return unbound;
}

// The protege a forwarder hands out while unbound: id -1, no sonars, the settings dock shown,
// the other flags off, mode Bathy. A new one on every call.
std::shared_ptr<GUIProtege> MakeUnboundProtege();

}  // namespace zelk_gui_facade
