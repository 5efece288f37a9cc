#pragma once
// What the rotator's operations report: the errors, the completion callback with its result,
// the observable state and the scan parameters.

#include "SettingsPanelControls/PeripheralControl/TelegramStruct.h"

#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>

namespace Rotator {

class RotatorError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class NotConnected : public RotatorError {
public:
    NotConnected() : RotatorError("Rotator is not connected") {}
};

class ConnectionError : public RotatorError {
public:
    using RotatorError::RotatorError;
};

class CommandQueueFullError : public RotatorError {
public:
    CommandQueueFullError() : RotatorError("Rotator Command Queue Full") {}
};

class TimeoutError : public RotatorError {
public:
    TimeoutError() : RotatorError("Rotator command response timed out") {}
};

class ScanningError : public RotatorError {
public:
    using RotatorError::RotatorError;
};

class ParsingError : public RotatorError {
public:
    ParsingError() : RotatorError("Failed parsing response") {}
};

// The result of one operation. Errors travel here, never as exceptions out of the interface.
struct CallbackParams {
    std::exception_ptr error;                // empty on success
    std::optional<TelegramStruct> telegram;  // the reply of a completed link command
    double pan = 0.0;                        // degrees
    double tilt = 0.0;

    static CallbackParams Error(std::exception_ptr e) {
        CallbackParams p;
        p.error = std::move(e);
        return p;
    }
    template <typename E>
    static CallbackParams Error(const E& e) {
        return Error(std::make_exception_ptr(e));
    }
};

// A copyable handle to a shared function. Invoking it runs the function, if still set, under the
// holder's mutex; disarming through a weak reference waits for a running call and clears it.
class Callback {
public:
    using Function = std::function<void(const CallbackParams&)>;
    struct Impl {
        std::recursive_mutex mutex;
        Function function;
    };

    Callback() = default;  // empty: never calls anything
    explicit Callback(Function f) : m_impl(std::make_shared<Impl>()) { m_impl->function = std::move(f); }

    void operator()(const CallbackParams& params) const {
        if (!m_impl) return;
        std::lock_guard<std::recursive_mutex> lock(m_impl->mutex);
        if (m_impl->function) m_impl->function(params);
    }
    void operator()() const { (*this)(CallbackParams{}); }

    bool IsEmpty() const { return !m_impl; }
    std::weak_ptr<Impl> GetWeak() const { return m_impl; }

    static void Disarm(const std::weak_ptr<Impl>& weak) {
        if (auto impl = weak.lock()) {
            std::lock_guard<std::recursive_mutex> lock(impl->mutex);
            impl->function = nullptr;
        }
    }

private:
    std::shared_ptr<Impl> m_impl;
};

// The rotator's observable state.
struct State {
    bool connected = false;
    double pan = 0.0;  // degrees, last read
    bool pan_moving = false;
    double tilt = 0.0;  // always 0: no tilt axis
    bool tilt_moving = false;
    bool is_scanning = false;
};

struct ScanningParams {
    bool continuous = false;
    double startAngle = 0.0;  // degrees
    double stopAngle = 0.0;
    double sectorSize = 20.0;
    int speed = 1;  // 0 slow, 1 normal, 2 fast: key into the configured speed map
};

}  // namespace Rotator
