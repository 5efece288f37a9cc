#pragma once
// Attitude and heave sample of a TSS1 motion sensor, backed by its 81-byte raw record (the
// form the recording file stores): roll, pitch, horizontal and vertical acceleration, heave
// (f64 each), the status character, the record time, the receive time, 24 zero bytes.

#include "navigation/records/IPosData.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

class Tss1Position : public std::enable_shared_from_this<Tss1Position>,
                     public PosDataWithHeave,
                     public IAttitude,
                     public HeaveValue {
public:
    static constexpr int kRawSize = 81;
    static constexpr std::size_t kStatusOffset = 40;
    static constexpr std::size_t kTimeOffset = 41;
    static constexpr std::size_t kReceiveTimeOffset = 49;

    // From a stored record; throws std::invalid_argument when fewer than 81 bytes are given.
    Tss1Position(const std::uint8_t* raw, std::size_t size);
    // From decoded values: roll and pitch in degrees (roll already sign-inverted), accelerations
    // in m/s², heave in metres.
    Tss1Position(double roll, double pitch, double horizontalAcceleration, double verticalAcceleration, double heave,
                 char status, double time, double receiveTime);
    Tss1Position(const Tss1Position& other) = default;

    PosDataType GetDataType() const override { return PosDataType::Tss1; }
    PosDataProvider GetProvider() const override { return PosDataProvider::Tss1; }
    std::shared_ptr<IPosData> Clone() const override;
    double GetTime() const override;
    double GetTime2() const override { return GetTime(); }
    const std::uint8_t* GetRawData() const override { return m_raw.data(); }
    int GetRawSize() const override { return kRawSize; }
    std::shared_ptr<IPosition> GetPosition() const override { return {}; }
    std::shared_ptr<IVelocity> GetVelocity() const override { return {}; }
    std::shared_ptr<IAttitude> GetAttitude() const override;
    std::shared_ptr<IPanTilt> GetPanTilt() const override { return {}; }

    // The sentence's roll in radians (the raw roll is stored sign-inverted).
    double GetRoll() const override;
    double GetNegatedRoll() const override { return -GetRoll(); }
    double GetPitch() const override;
    double GetHeading() const override { return 0.0; }

    double GetRawRoll() const;
    double GetRawPitch() const;
    double GetHorizontalAcceleration() const;
    double GetVerticalAcceleration() const;
    double GetRawHeave() const;
    char GetStatus() const { return char(m_raw[kStatusOffset]); }

protected:
    std::shared_ptr<IHeave> GetHeaveAspect() const override;
    float GetHeaveValue() const override { return float(GetRawHeave()); }

private:
    double Field(std::size_t offset) const;
    std::array<std::uint8_t, kRawSize> m_raw{};
};
