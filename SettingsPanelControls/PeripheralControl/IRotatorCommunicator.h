#pragma once
// The rotator's telegram link as the rotator uses it. No operation blocks; outcomes arrive through
// the callbacks on the link's thread.

#include "SettingsPanelControls/PeripheralControl/RotatorTypes.h"

#include <QString>

#include <cstdint>
#include <memory>

class IRotatorCommunicator {
public:
    using CallbackRef = std::weak_ptr<Rotator::Callback::Impl>;

    virtual ~IRotatorCommunicator() = default;
    // The callback gets the connection result and, later, every socket error.
    virtual void Connect(const QString& ipAddress, int port, Rotator::Callback callback) = 0;
    virtual void SetSpeed(double speed) = 0;
    // Returns a weak reference to the command's callback holder (to disarm it).
    virtual CallbackRef MoveTo(double degrees, Rotator::Callback callback) = 0;
    virtual CallbackRef ReadAngle(Rotator::Callback callback) = 0;
    virtual void SetBrake(bool on) = 0;
    virtual void SetBrakePower(std::uint16_t power) = 0;
    virtual void FactoryDefaults() = 0;
    virtual void Stop() = 0;
};
