#pragma once
// POS MV position records: vessel (group 1), sensor (group 102/103) and heave (group 111).
// Each owns its raw record: the received group unchanged, the time of validity, the receive
// time and a zeroed 32-byte tail. That raw record is what the recording file stores.

#include "navigation/records/IPosData.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

// What the POS MV parser hands to the record constructors. data points at the group's
// "$GRP"; the caller has checked that the group's full length is there.
struct GroupRecordArgs {
    const std::uint8_t* data = nullptr;
    double time = 0.0;         // time of validity, UTC seconds since 1970
    double receiveTime = 0.0;  // workstation clock when the group was parsed
    bool primary = false;
};

// Raw record of a POS MV position sample: GroupSize group bytes, two doubles, 32 zero bytes.
template <std::size_t GroupSize>
class ApplanixRawRecord {
public:
    static constexpr std::size_t kGroupSize = GroupSize;
    static constexpr std::size_t kTimeOffset = GroupSize;
    static constexpr std::size_t kReceiveTimeOffset = GroupSize + 8;
    static constexpr std::size_t kReservedOffset = GroupSize + 16;
    static constexpr std::size_t kSize = GroupSize + 48;

    ApplanixRawRecord() { m_bytes.fill(0); }
    // From a stored record; throws std::invalid_argument when fewer than kSize bytes are given.
    ApplanixRawRecord(const char* className, const std::uint8_t* data, std::size_t size);
    // From a received group and its two time stamps.
    explicit ApplanixRawRecord(const GroupRecordArgs& args);

    const std::uint8_t* Data() const { return m_bytes.data(); }
    double Time() const;
    double Time2() const;
    std::uint16_t GroupId() const;
    double Double(std::size_t offset) const;
    float Float(std::size_t offset) const;

private:
    std::array<std::uint8_t, kSize> m_bytes;
};

extern template class ApplanixRawRecord<140>;
extern template class ApplanixRawRecord<136>;
extern template class ApplanixRawRecord<84>;

// Group 1: position, velocity and attitude of the vessel reference point.
// Position and attitude are exposed only when the record is primary; velocity always.
class ApplanixVesselPosition : public std::enable_shared_from_this<ApplanixVesselPosition>,
                               public IPosData,
                               public IPosition,
                               public IVelocity,
                               public IAttitude {
public:
    using Raw = ApplanixRawRecord<140>;
    static constexpr int kRawSize = static_cast<int>(Raw::kSize);  // 188

    ApplanixVesselPosition(const std::uint8_t* stored, std::size_t size, bool primary);
    explicit ApplanixVesselPosition(const GroupRecordArgs& args);
    ApplanixVesselPosition(const ApplanixVesselPosition& other) = default;

    bool IsPrimary() const { return m_primary; }

    PosDataType GetDataType() const override { return PosDataType::ApplanixVessel; }
    PosDataProvider GetProvider() const override { return PosDataProvider::Applanix; }
    std::shared_ptr<IPosData> Clone() const override;
    double GetTime() const override { return m_raw.Time(); }
    double GetTime2() const override { return m_raw.Time2(); }
    const std::uint8_t* GetRawData() const override { return m_raw.Data(); }
    int GetRawSize() const override { return kRawSize; }
    std::shared_ptr<IPosition> GetPosition() const override;
    std::shared_ptr<IVelocity> GetVelocity() const override;
    std::shared_ptr<IAttitude> GetAttitude() const override;
    std::shared_ptr<IHeave> GetHeave() const override { return {}; }
    std::shared_ptr<IPanTilt> GetPanTilt() const override { return {}; }

    double GetLatitude() const override;
    double GetLongitude() const override;
    double GetAltitude() const override;
    float GetSpeed() const override;
    float GetTrackAngle() const override;
    double GetRoll() const override;
    double GetNegatedRoll() const override { return -GetRoll(); }
    double GetPitch() const override;
    double GetHeading() const override;

private:
    Raw m_raw;
    bool m_primary = false;
};

// Group 102 (sensor 1) or 103 (sensor 2): position, attitude and heave of a sensor.
// Heave is exposed only when the record is primary. Both GetHeave come through the adapters
// of IPosData.h.
class ApplanixSensorPosition : public std::enable_shared_from_this<ApplanixSensorPosition>,
                               public PosDataWithHeave,
                               public IPosition,
                               public IAttitude,
                               public HeaveValue {
public:
    using Raw = ApplanixRawRecord<136>;
    static constexpr int kRawSize = static_cast<int>(Raw::kSize);  // 184

    ApplanixSensorPosition(const std::uint8_t* stored, std::size_t size, bool primary);
    explicit ApplanixSensorPosition(const GroupRecordArgs& args);
    ApplanixSensorPosition(const ApplanixSensorPosition& other) = default;

    bool IsPrimary() const { return m_primary; }

    // ApplanixSensor1 for a stored group id 102, ApplanixSensor2 otherwise.
    PosDataType GetDataType() const override;
    PosDataProvider GetProvider() const override { return PosDataProvider::Applanix; }
    std::shared_ptr<IPosData> Clone() const override;
    double GetTime() const override { return m_raw.Time(); }
    double GetTime2() const override { return m_raw.Time2(); }
    const std::uint8_t* GetRawData() const override { return m_raw.Data(); }
    int GetRawSize() const override { return kRawSize; }
    std::shared_ptr<IPosition> GetPosition() const override;
    std::shared_ptr<IVelocity> GetVelocity() const override { return {}; }
    std::shared_ptr<IAttitude> GetAttitude() const override;
    std::shared_ptr<IPanTilt> GetPanTilt() const override { return {}; }

    double GetLatitude() const override;
    double GetLongitude() const override;
    double GetAltitude() const override;
    double GetRoll() const override;
    double GetNegatedRoll() const override { return -GetRoll(); }
    double GetPitch() const override;
    double GetHeading() const override;

protected:
    std::shared_ptr<IHeave> GetHeaveAspect() const override;
    float GetHeaveValue() const override;

private:
    Raw m_raw;
    bool m_primary = false;
};

// Group 111: true heave. Exposed only when the record is primary.
class HeaveData : public std::enable_shared_from_this<HeaveData>, public PosDataWithHeave, public HeaveValue {
public:
    using Raw = ApplanixRawRecord<84>;
    static constexpr int kRawSize = static_cast<int>(Raw::kSize);  // 132

    HeaveData(const std::uint8_t* stored, std::size_t size, bool primary);
    explicit HeaveData(const GroupRecordArgs& args);
    HeaveData(const HeaveData& other) = default;

    bool IsPrimary() const { return m_primary; }

    PosDataType GetDataType() const override { return PosDataType::ApplanixHeave; }
    PosDataProvider GetProvider() const override { return PosDataProvider::Applanix; }
    std::shared_ptr<IPosData> Clone() const override;
    double GetTime() const override { return m_raw.Time(); }
    double GetTime2() const override { return m_raw.Time2(); }
    const std::uint8_t* GetRawData() const override { return m_raw.Data(); }
    int GetRawSize() const override { return kRawSize; }
    std::shared_ptr<IPosition> GetPosition() const override { return {}; }
    std::shared_ptr<IVelocity> GetVelocity() const override { return {}; }
    std::shared_ptr<IAttitude> GetAttitude() const override { return {}; }
    std::shared_ptr<IPanTilt> GetPanTilt() const override { return {}; }

protected:
    std::shared_ptr<IHeave> GetHeaveAspect() const override;
    float GetHeaveValue() const override;

private:
    Raw m_raw;
    bool m_primary = false;
};
