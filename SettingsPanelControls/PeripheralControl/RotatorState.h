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

    // A callback may delete this object: the setters hold the core themselves.
    template <typename T>
    void _Set(T State::*field, T value) {
        const std::shared_ptr<Core> core = m_core;
        std::lock_guard<std::recursive_mutex> lock(core->mutex);
        if (core->state.*field == value) return;
        core->state.*field = value;
        _Notify(*core);
    }
    static void _Notify(Core& core);

    std::shared_ptr<Core> m_core = std::make_shared<Core>();
};

}  // namespace Rotator
