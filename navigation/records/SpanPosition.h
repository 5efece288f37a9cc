#pragma once
// NovAtel SPAN INSPVAS sample: position, velocity and attitude. No raw record.

#include "navigation/records/IPosData.h"

#include <array>
#include <cstdint>
#include <memory>

class SpanPosition : public std::enable_shared_from_this<SpanPosition>,
                     public IPosData,
                     public IPosition,
                     public IVelocity,
                     public IAttitude {
public:
    static constexpr std::size_t kHeaderSize = 12;  // short message header
    static constexpr std::size_t kBodySize = 84;    // week number through azimuth

    // Copies kHeaderSize header bytes and kBodySize body bytes; throws std::invalid_argument on null.
    SpanPosition(const std::uint8_t* shortHeader, const std::uint8_t* body);
    SpanPosition(const SpanPosition& other) = default;

    const std::array<std::uint8_t, kHeaderSize>& GetShortHeader() const { return m_header; }
    const std::array<std::uint8_t, kBodySize>& GetBody() const { return m_body; }

    PosDataType GetDataType() const override { return PosDataType::SpanInsPva; }
    PosDataProvider GetProvider() const override { return PosDataProvider::Novatel; }
    std::shared_ptr<IPosData> Clone() const override;
    double GetTime() const override { return 0.0; }
    double GetTime2() const override { return 0.0; }
    const std::uint8_t* GetRawData() const override { return nullptr; }
    int GetRawSize() const override { return 0; }
    std::shared_ptr<IPosition> GetPosition() const override;
    std::shared_ptr<IVelocity> GetVelocity() const override;
    std::shared_ptr<IAttitude> GetAttitude() const override;
    std::shared_ptr<IHeave> GetHeave() const override { return {}; }
    std::shared_ptr<IPanTilt> GetPanTilt() const override { return {}; }

    // The receiver sends degrees; these convert to radians like every other record.
    double GetLatitude() const override;
    double GetLongitude() const override;
    double GetAltitude() const override;  // metres, as sent
    // Horizontal speed from the north and east velocities, m/s.
    float GetSpeed() const override;
    // atan2(east, north) brought into [0, 2*pi).
    float GetTrackAngle() const override;
    double GetRoll() const override;
    double GetNegatedRoll() const override { return -GetRoll(); }
    double GetPitch() const override;
    double GetHeading() const override;  // the azimuth

private:
    double BodyDouble(std::size_t offset) const;

    std::array<std::uint8_t, kHeaderSize> m_header{};
    std::array<std::uint8_t, kBodySize> m_body{};
};
