#include "navigation/records/ApplanixPositions.h"

#include "navigation/records/RecordBytes.h"

#include <cmath>
#include <stdexcept>
#include <string>

namespace {

constexpr std::size_t kGroupIdOffset = 4;

// Group 1 and 102/103 fields.
constexpr std::size_t kLatitude = 34;
constexpr std::size_t kLongitude = 42;
constexpr std::size_t kAltitude = 50;
constexpr std::size_t kRoll = 70;
constexpr std::size_t kPitch = 78;
constexpr std::size_t kHeading = 86;
constexpr std::size_t kVesselTrackAngle = 102;
constexpr std::size_t kVesselSpeed = 106;
constexpr std::size_t kSensorHeave = 102;
// Group 111.
constexpr std::size_t kTrueHeave = 34;

constexpr double kPi = 3.14159265358979323846;

double Radians(double degrees) { return degrees * kPi / 180.0; }

}  // namespace

template <std::size_t GroupSize>
ApplanixRawRecord<GroupSize>::ApplanixRawRecord(const char* className, const std::uint8_t* data, std::size_t size) {
    if (data == nullptr || size < kSize) {
        throw std::invalid_argument(std::string(className) + ": stored record needs " + std::to_string(kSize) +
                                    " bytes, got " + std::to_string(data == nullptr ? 0 : size));
    }
    std::memcpy(m_bytes.data(), data, kSize);
}

template <std::size_t GroupSize>
ApplanixRawRecord<GroupSize>::ApplanixRawRecord(const GroupRecordArgs& args) {
    m_bytes.fill(0);
    if (args.data == nullptr) {
        throw std::invalid_argument("POS MV position record built without group bytes");
    }
    std::memcpy(m_bytes.data(), args.data, GroupSize);
    RecordBytes::Write(m_bytes.data(), kTimeOffset, args.time);
    RecordBytes::Write(m_bytes.data(), kReceiveTimeOffset, args.receiveTime);
}

template <std::size_t GroupSize>
double ApplanixRawRecord<GroupSize>::Time() const {
    return RecordBytes::Read<double>(m_bytes.data(), kTimeOffset);
}

template <std::size_t GroupSize>
double ApplanixRawRecord<GroupSize>::Time2() const {
    return RecordBytes::Read<double>(m_bytes.data(), kReceiveTimeOffset);
}

template <std::size_t GroupSize>
std::uint16_t ApplanixRawRecord<GroupSize>::GroupId() const {
    return RecordBytes::Read<std::uint16_t>(m_bytes.data(), kGroupIdOffset);
}

template <std::size_t GroupSize>
double ApplanixRawRecord<GroupSize>::Double(std::size_t offset) const {
    return RecordBytes::Read<double>(m_bytes.data(), offset);
}

template <std::size_t GroupSize>
float ApplanixRawRecord<GroupSize>::Float(std::size_t offset) const {
    return RecordBytes::Read<float>(m_bytes.data(), offset);
}

template class ApplanixRawRecord<140>;
template class ApplanixRawRecord<136>;
template class ApplanixRawRecord<84>;

static_assert(ApplanixVesselPosition::kRawSize == 188, "vessel raw record");
static_assert(ApplanixSensorPosition::kRawSize == 184, "sensor raw record");
static_assert(HeaveData::kRawSize == 132, "heave raw record");
static_assert(ApplanixVesselPosition::Raw::kTimeOffset == 140 && ApplanixVesselPosition::Raw::kReceiveTimeOffset == 148,
              "vessel time stamps");
static_assert(ApplanixSensorPosition::Raw::kTimeOffset == 136 && ApplanixSensorPosition::Raw::kReceiveTimeOffset == 144,
              "sensor time stamps");
static_assert(HeaveData::Raw::kTimeOffset == 84 && HeaveData::Raw::kReceiveTimeOffset == 92, "heave time stamps");
static_assert(sizeof(ApplanixVesselPosition::Raw) == 188 && sizeof(ApplanixSensorPosition::Raw) == 184 &&
                  sizeof(HeaveData::Raw) == 132,
              "raw records hold exactly their bytes");

// ---- ApplanixVesselPosition -------------------------------------------------------------

ApplanixVesselPosition::ApplanixVesselPosition(const std::uint8_t* stored, std::size_t size, bool primary)
    : m_raw("ApplanixVesselPosition", stored, size), m_primary(primary) {}

ApplanixVesselPosition::ApplanixVesselPosition(const GroupRecordArgs& args) : m_raw(args), m_primary(args.primary) {}

std::shared_ptr<IPosData> ApplanixVesselPosition::Clone() const {
    return std::make_shared<ApplanixVesselPosition>(*this);
}

std::shared_ptr<IPosition> ApplanixVesselPosition::GetPosition() const {
    if (!m_primary) return {};
    return std::const_pointer_cast<ApplanixVesselPosition>(shared_from_this());
}

std::shared_ptr<IVelocity> ApplanixVesselPosition::GetVelocity() const {
    return std::const_pointer_cast<ApplanixVesselPosition>(shared_from_this());
}

std::shared_ptr<IAttitude> ApplanixVesselPosition::GetAttitude() const {
    if (!m_primary) return {};
    return std::const_pointer_cast<ApplanixVesselPosition>(shared_from_this());
}

double ApplanixVesselPosition::GetLatitude() const { return Radians(m_raw.Double(kLatitude)); }
double ApplanixVesselPosition::GetLongitude() const { return Radians(m_raw.Double(kLongitude)); }
double ApplanixVesselPosition::GetAltitude() const { return m_raw.Double(kAltitude); }
float ApplanixVesselPosition::GetSpeed() const { return m_raw.Float(kVesselSpeed); }
float ApplanixVesselPosition::GetTrackAngle() const { return m_raw.Float(kVesselTrackAngle) * 0.017453292f; }
double ApplanixVesselPosition::GetRoll() const { return Radians(m_raw.Double(kRoll)); }
double ApplanixVesselPosition::GetPitch() const { return Radians(m_raw.Double(kPitch)); }
double ApplanixVesselPosition::GetHeading() const { return Radians(m_raw.Double(kHeading)); }

// ---- ApplanixSensorPosition -------------------------------------------------------------

ApplanixSensorPosition::ApplanixSensorPosition(const std::uint8_t* stored, std::size_t size, bool primary)
    : m_raw("ApplanixSensorPosition", stored, size), m_primary(primary) {}

ApplanixSensorPosition::ApplanixSensorPosition(const GroupRecordArgs& args) : m_raw(args), m_primary(args.primary) {}

IPosData::PosDataType ApplanixSensorPosition::GetDataType() const {
    return m_raw.GroupId() == 102 ? PosDataType::ApplanixSensor1 : PosDataType::ApplanixSensor2;
}

std::shared_ptr<IPosData> ApplanixSensorPosition::Clone() const {
    return std::make_shared<ApplanixSensorPosition>(*this);
}

std::shared_ptr<IPosition> ApplanixSensorPosition::GetPosition() const {
    return std::const_pointer_cast<ApplanixSensorPosition>(shared_from_this());
}

std::shared_ptr<IAttitude> ApplanixSensorPosition::GetAttitude() const {
    return std::const_pointer_cast<ApplanixSensorPosition>(shared_from_this());
}

std::shared_ptr<IHeave> ApplanixSensorPosition::GetHeaveAspect() const {
    if (!m_primary) return {};
    return std::const_pointer_cast<ApplanixSensorPosition>(shared_from_this());
}

double ApplanixSensorPosition::GetLatitude() const { return Radians(m_raw.Double(kLatitude)); }
double ApplanixSensorPosition::GetLongitude() const { return Radians(m_raw.Double(kLongitude)); }
double ApplanixSensorPosition::GetAltitude() const { return m_raw.Double(kAltitude); }
double ApplanixSensorPosition::GetRoll() const { return Radians(m_raw.Double(kRoll)); }
double ApplanixSensorPosition::GetPitch() const { return Radians(m_raw.Double(kPitch)); }
double ApplanixSensorPosition::GetHeading() const { return Radians(m_raw.Double(kHeading)); }
float ApplanixSensorPosition::GetHeaveValue() const { return -m_raw.Float(kSensorHeave); }

// ---- HeaveData ----------------------------------------------------------------------------

HeaveData::HeaveData(const std::uint8_t* stored, std::size_t size, bool primary)
    : m_raw("HeaveData", stored, size), m_primary(primary) {}

HeaveData::HeaveData(const GroupRecordArgs& args) : m_raw(args), m_primary(args.primary) {}

std::shared_ptr<IPosData> HeaveData::Clone() const { return std::make_shared<HeaveData>(*this); }

std::shared_ptr<IHeave> HeaveData::GetHeaveAspect() const {
    if (!m_primary) return {};
    return std::const_pointer_cast<HeaveData>(shared_from_this());
}

float HeaveData::GetHeaveValue() const { return -m_raw.Float(kTrueHeave); }
