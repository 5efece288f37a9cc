#pragma once
// Pan angle of a rotator without tilt axis, backed by its 77-byte raw record (the form the
// recording file stores): time value, local time, u16 1, kind byte 7, the 14-byte pan
// telegram, a zero tilt telegram and 30 zero bytes.

#include "navigation/records/IPosData.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

class PanRotationNoTilt : public std::enable_shared_from_this<PanRotationNoTilt>, public IPosData, public IPanTilt {
public:
    static constexpr int kRawSize = 77;
    static constexpr std::size_t kTelegramSize = 14;
    static constexpr std::size_t kPanTelegramOffset = 19;
    static constexpr std::size_t kTiltTelegramOffset = 33;
    using Telegram = std::array<std::uint8_t, kTelegramSize>;

    // From a stored record; throws std::invalid_argument when fewer than 77 bytes are given.
    PanRotationNoTilt(const std::uint8_t* raw, std::size_t size);
    // From a time value and the rotator's reply to the angle read (the 14 telegram bytes);
    // the local time is the system clock now.
    PanRotationNoTilt(double timeValue, const Telegram& panTelegram);
    PanRotationNoTilt(const PanRotationNoTilt& other) = default;
    // A record whose telegram carries the counts of a pan angle (radians).
    static std::shared_ptr<PanRotationNoTilt> FromPanAngle(double timeValue, float panAngle);

    PosDataType GetDataType() const override { return PosDataType::PanRotation; }
    PosDataProvider GetProvider() const override { return PosDataProvider::Rotator; }
    std::shared_ptr<IPosData> Clone() const override;
    double GetTime() const override;
    double GetTime2() const override;
    const std::uint8_t* GetRawData() const override { return m_raw.data(); }
    int GetRawSize() const override { return kRawSize; }
    std::shared_ptr<IPosition> GetPosition() const override { return {}; }
    std::shared_ptr<IVelocity> GetVelocity() const override { return {}; }
    std::shared_ptr<IAttitude> GetAttitude() const override { return {}; }
    std::shared_ptr<IHeave> GetHeave() const override { return {}; }
    std::shared_ptr<IPanTilt> GetPanTilt() const override;

    double GetTimeValue() const { return GetTime(); }
    double GetLocalTime() const { return GetTime2(); }
    // (counts - 500000) x -0.0009375 degrees, in radians; counts 0 when the digits are no number.
    double GetPanAngle() const override;
    double GetTiltAngle() const { return 0.0; }
    Telegram GetPanTelegram() const;
    Telegram GetTiltTelegram() const;

private:
    std::array<std::uint8_t, kRawSize> m_raw{};
};
