#pragma once
// One telegram sent to the rotator with its reply buffer and completion callback.

#include "SettingsPanelControls/PeripheralControl/RotatorTypes.h"
#include "SettingsPanelControls/PeripheralControl/TelegramStruct.h"

#include <cstdint>
#include <limits>
#include <string>

class Command {
public:
    static constexpr std::int64_t kNotSent = std::numeric_limits<std::int64_t>::min();

    Command(int commandId, char startChar = '#');
    virtual ~Command() = default;

    // Feeds received bytes (possibly none); true when the command is finished (its callback has
    // been called with the reply or with Rotator::ParsingError), false while it waits for more.
    bool OnResponse(const std::string& bytes);
    // Milliseconds since the write at steady-clock time nowNs; 0 while not written.
    double ElapsedMs(std::int64_t nowNs) const;
    void SetData(long long value) { m_telegram.SetData(value); }

    const TelegramStruct& GetTelegram() const { return m_telegram; }
    Rotator::Callback& GetCallback() { return m_callback; }
    void SetCallback(Rotator::Callback callback) { m_callback = std::move(callback); }
    void PermitResynchronisation() { m_resyncPermitted = true; }
    void SetSendTime(std::int64_t ns) { m_sendTime = ns; }
    bool IsSent() const { return m_sendTime != kNotSent; }

private:
    bool _Matches(const TelegramStruct& reply) const;

    std::string m_reply;
    TelegramStruct m_telegram;
    Rotator::Callback m_callback;
    bool m_resyncPermitted = false;
    std::int64_t m_sendTime = kNotSent;
};

template <int N>
class SpecificCommand : public Command {
public:
    explicit SpecificCommand(char startChar = '#') : Command(N, startChar) {}
};

class SetAngle : public SpecificCommand<11> {
public:
    // Pan counts of the angle (degrees), to the nearest integer.
    explicit SetAngle(double degrees, char startChar = '#');
};

class SetMotorSpeed : public SpecificCommand<4> {
public:
    // Twice the speed, to the nearest integer.
    explicit SetMotorSpeed(double speed, char startChar = '#');
};

class SetMotorBrakePower : public SpecificCommand<9> {
public:
    explicit SetMotorBrakePower(std::uint16_t power, char startChar = '#');
};
