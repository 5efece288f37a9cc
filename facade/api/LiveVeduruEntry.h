#pragma once
// What the remote services see of one live sub-facade: its signal object, its bathy interface
// and its transmitter component, held weakly. The services run on threads of their own and must
// not touch a sub-facade there: PostToLiveVeduru runs their call queued on the GUI thread, where
// the sub-facade lives, and the calling thread never waits for it.

#include <functional>
#include <memory>

namespace zelk_gui_facade {

class IBathy;
class IVeduruSignals;
class TXVeduru;

struct LiveVeduruEntry {
    int protegeId = 0;
    std::weak_ptr<IVeduruSignals> signalObject;
    std::weak_ptr<IBathy> bathy;
    std::weak_ptr<TXVeduru> tx;
};

// Runs call on the application's (GUI) thread once the events queued before it have run; nothing
// when the sub-facade is gone by then or there is no application object. Callable from any thread.
void PostToLiveVeduru(const LiveVeduruEntry& entry, std::function<void(IBathy&, TXVeduru&)> call);

}  // namespace zelk_gui_facade
