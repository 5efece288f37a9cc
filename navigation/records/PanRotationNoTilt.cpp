/*
 * Holds a pan sample as its 77 stored bytes and decodes times, angle and telegrams from them on
 * each call, so no decoded copy can drift from the record. The bytes come from a stored record,
 * from a rotator telegram, or from an angle that FromPanAngle encodes as a telegram. GetPanAngle
 * reverses that encoding, so the scale and the 500000 offset must change in both together.
 */
#include "navigation/records/PanRotationNoTilt.h"

#include "navigation/records/RecordBytes.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>

PanRotationNoTilt::PanRotationNoTilt(const std::uint8_t* raw, std::size_t size)
{
    if (!raw || size < std::size_t(kRawSize))
        throw std::invalid_argument("PanRotationNoTilt: a stored record holds 77 bytes, got " + std::to_string(size));
    std::memcpy(m_raw.data(), raw, kRawSize);
}

PanRotationNoTilt::PanRotationNoTilt(double timeValue, const Telegram& panTelegram)
{
    // Ticks of 100 ns since 1970, in seconds.
    using Ticks = std::chrono::duration<long long, std::ratio<1, 10000000>>;
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const double local = double(std::chrono::duration_cast<Ticks>(now).count()) / 1e7;
    RecordBytes::Write(m_raw.data(), 0, timeValue);
    RecordBytes::Write(m_raw.data(), 8, local);
    RecordBytes::Write(m_raw.data(), 16, std::uint16_t(1));
    m_raw[18] = 7;
    // Bytes 33 to 76, the tilt telegram and the tail, keep the zeros of the member initializer.
    std::memcpy(m_raw.data() + kPanTelegramOffset, panTelegram.data(), kTelegramSize);
}

std::shared_ptr<PanRotationNoTilt> PanRotationNoTilt::FromPanAngle(double timeValue, float panAngle)
{
    const float degrees = panAngle * 57.29578f;
    // 90 degrees gives -96000 + 500000 = 404000 counts, which GetPanAngle turns back into 90. Six
    // digits cover 0 to 999999, so the angle has to stay within about 468.75 degrees either way.
    const long counts = std::lround(double(degrees) / -0.0009375 + 500000.0);
    std::string digits = std::to_string(counts);
    // The copy below takes six characters, so 800 counts (468 degrees) must become 000800.
    if (digits.size() < 6) digits.insert(0, 6 - digits.size(), '0');
    Telegram t{};
    const char head[] = {'#', 'A', 'M', 'R', 'L'};
    std::memcpy(t.data(), head, 5);
    std::memcpy(t.data() + 5, digits.data(), 6);
    t[11] = 'R';
    t[12] = '\r';
    t[13] = '\n';
    return std::make_shared<PanRotationNoTilt>(timeValue, t);
}

std::shared_ptr<IPosData> PanRotationNoTilt::Clone() const { return std::make_shared<PanRotationNoTilt>(*this); }

double PanRotationNoTilt::GetTime() const { return RecordBytes::Read<double>(m_raw.data(), 0); }
double PanRotationNoTilt::GetTime2() const { return RecordBytes::Read<double>(m_raw.data(), 8); }

std::shared_ptr<IPanTilt> PanRotationNoTilt::GetPanTilt() const
{
    return std::shared_ptr<IPanTilt>(shared_from_this(), const_cast<PanRotationNoTilt*>(this));
}

double PanRotationNoTilt::GetPanAngle() const
{
    // The data digits of the pan telegram: record bytes 24-29; an optional sign, then digits.
    const char* d = reinterpret_cast<const char*>(m_raw.data() + 24);
    long counts = 0;
    int i = 0;
    bool negative = false;
    if (d[0] == '-' || d[0] == '+') {
        negative = d[0] == '-';
        i = 1;
    }
    // Stops at the first character that is no digit. With none at all, counts stays 0, which
    // yields 468.75 degrees (about 8.18 rad), not a zero angle.
    for (; i < 6 && d[i] >= '0' && d[i] <= '9'; ++i) counts = counts * 10 + (d[i] - '0');
    if (negative) counts = -counts;
    const double degrees = (double(counts) - 500000.0) * -0.0009375;
    return degrees * 3.141592653589793 / 180.0;
}

PanRotationNoTilt::Telegram PanRotationNoTilt::GetPanTelegram() const
{
    Telegram t;
    std::memcpy(t.data(), m_raw.data() + kPanTelegramOffset, kTelegramSize);
    return t;
}

PanRotationNoTilt::Telegram PanRotationNoTilt::GetTiltTelegram() const
{
    Telegram t;
    std::memcpy(t.data(), m_raw.data() + kTiltTelegramOffset, kTelegramSize);
    return t;
}
