#pragma once
// The rotator's one state with its change callbacks. Every setter stores a differing value and
// then calls every callback (newest first) with the whole state; callbacks run under the
// state's lock, so a removal from another thread waits for a running call.

#include "SettingsPanelControls/PeripheralControl/RotatorTypes.h"

#include <functional>
#include <list>
#include <memory>
#include <mutex>

namespace Rotator {

class ObservedState {
public:
    using StateFunction = std::function<void(const State&)>;

    State Get() const;
    // Returns the function that removes exactly this entry.
    std::function<void()> AddCallback(StateFunction f);

    void SetConnected(bool v) { _Set(&State::connected, v); }
    void SetPan(double v) { _Set(&State::pan, v); }
    void SetPanMoving(bool v) { _Set(&State::pan_moving, v); }
    void SetScanning(bool v) { _Set(&State::is_scanning, v); }
    // A polled or read angle: while moving, an angle equal to the stored one ends the move;
    // otherwise it becomes the stored angle.
    void ApplyPan(double degrees);

private:
    struct Entry {
        StateFunction function;
        bool alive = true;
    };

    // Shared with the removal functions, which may outlive the state.
    struct Core {
        std::recursive_mutex mutex;
        State state;
        std::list<std::shared_ptr<Entry>> callbacks;  // newest first
    };

    template <typename T>
    void _Set(T State::*field, T value) {
        std::lock_guard<std::recursive_mutex> lock(m_core->mutex);
        if (m_core->state.*field == value) return;
        m_core->state.*field = value;
        _Notify();
    }
    void _Notify();

    std::shared_ptr<Core> m_core = std::make_shared<Core>();
};

}  // namespace Rotator
