#pragma once
// The pan rotator as the rest of the program sees it. Outcomes and errors arrive through the
// callbacks, on the rotator's thread; no operation throws or waits for the rotator.

#include "SettingsPanelControls/PeripheralControl/RotatorTypes.h"
#include "SettingsPanelControls/PeripheralControl/TelegramStruct.h"

#include <QString>

#include <functional>
#include <memory>

struct RotatorConfig;

class IRotator {
public:
    using StateFunction = std::function<void(const Rotator::State&)>;
    using TelegramListener = std::function<void(const TelegramStruct&)>;

    virtual ~IRotator() = default;
    virtual void Connect(const QString& ipAddress, int port, Rotator::Callback callback) = 0;
    virtual void Connect(const QString& ipAddress, Rotator::Callback callback) = 0;  // the configured port
    virtual void Connect(Rotator::Callback callback) = 0;  // the configured address and port
    virtual void Disconnect() = 0;
    virtual void SetSpeed(double speed) = 0;
    virtual void Move(double degrees, Rotator::Callback callback) = 0;
    virtual void ReadAngle(Rotator::Callback callback) = 0;
    virtual void Scan(const Rotator::ScanningParams& params, Rotator::Callback started, Rotator::Callback finished) = 0;
    virtual void FactoryDefaults() = 0;
    virtual void StopAction() = 0;
    // Returns the function that removes exactly this entry.
    virtual std::function<void()> AddStateCallback(StateFunction callback) = 0;
    // A copy taken under the state's lock (the state changes on the rotator thread).
    virtual Rotator::State GetState() const = 0;
    // Only a weak reference is kept: releasing the listener ends its calls.
    virtual void AddTelegramListener(const std::shared_ptr<TelegramListener>& listener) = 0;
};

namespace Rotator {

// The rotator's intervals; tests shorten them.
struct Timing {
    int pollIntervalMs = 200;
    double replyTimeoutMs = 200.0;
    // Polled reads in a row without a reply after which the rotator counts as not responding.
    int missedRepliesLimit = 3;
};

}  // namespace Rotator

std::unique_ptr<IRotator> CreateRotator(const RotatorConfig& config);
std::unique_ptr<IRotator> CreateRotator(const RotatorConfig& config, const Rotator::Timing& timing);
