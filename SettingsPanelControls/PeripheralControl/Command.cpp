#include "SettingsPanelControls/PeripheralControl/Command.h"

#include <algorithm>
#include <cmath>

Command::Command(int commandId, char startChar) : m_telegram(commandId, startChar) {}

bool Command::_Matches(const TelegramStruct& reply) const
{
    // The data digits are not compared, but they must be digits: anything else would be read as
    // counts 0, a wrong angle.
    const TelegramStruct& sent = m_telegram;
    return reply.start == sent.start && reply.address == sent.address &&
           std::equal(reply.mnemonic, reply.mnemonic + 3, sent.mnemonic) && reply.direction == sent.direction &&
           reply.cr == sent.cr && reply.lf == sent.lf && reply.DataIsDigits();
}

bool Command::OnResponse(const std::string& bytes)
{
    m_reply += bytes;
    for (;;) {
        if (m_reply.size() < TelegramStruct::kSize) return false;
        const TelegramStruct reply = TelegramStruct::FromBytes(m_reply.data());
        if (_Matches(reply)) {
            Rotator::CallbackParams params;
            params.telegram = reply;
            m_callback(params);
            return true;
        }
        if (!m_resyncPermitted) {
            m_callback(Rotator::CallbackParams::Error(Rotator::ParsingError()));
            return true;
        }
        // Once per command: keep what follows the last start character (a late reply of a
        // timed-out command may stand in front of this one's).
        m_resyncPermitted = false;
        const std::size_t tail = m_reply.find_last_of("!#$");
        if (tail == std::string::npos) {
            m_reply.clear();
            return false;
        }
        m_reply.erase(0, tail);
    }
}

double Command::ElapsedMs(std::int64_t nowNs) const
{
    if (m_sendTime == kNotSent) return 0.0;
    return double(nowNs - m_sendTime) / 1e6;
}

SetAngle::SetAngle(double degrees, char startChar) : SpecificCommand<11>(startChar)
{
    SetData(Rotator::DegreesToCounts(degrees));
}

SetMotorSpeed::SetMotorSpeed(double speed, char startChar) : SpecificCommand<4>(startChar)
{
    SetData(std::llround(2.0 * speed));
}

SetMotorBrakePower::SetMotorBrakePower(std::uint16_t power, char startChar) : SpecificCommand<9>(startChar)
{
    SetData(power);
}
