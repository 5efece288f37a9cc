#include "navigation/records/SpanPosition.h"

#include "navigation/records/RecordBytes.h"

#include <cmath>
#include <cstring>
#include <stdexcept>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;

constexpr std::size_t kLatitude = 12;
constexpr std::size_t kLongitude = 20;
constexpr std::size_t kHeight = 28;
constexpr std::size_t kNorthVelocity = 36;
constexpr std::size_t kEastVelocity = 44;
constexpr std::size_t kRoll = 60;
constexpr std::size_t kPitch = 68;
constexpr std::size_t kAzimuth = 76;

double Radians(double degrees) { return degrees * kPi / 180.0; }

}  // namespace

SpanPosition::SpanPosition(const std::uint8_t* shortHeader, const std::uint8_t* body) {
    if (shortHeader == nullptr || body == nullptr) {
        throw std::invalid_argument("SpanPosition: header and body bytes are required");
    }
    std::memcpy(m_header.data(), shortHeader, kHeaderSize);
    std::memcpy(m_body.data(), body, kBodySize);
}

std::shared_ptr<IPosData> SpanPosition::Clone() const { return std::make_shared<SpanPosition>(*this); }

std::shared_ptr<IPosition> SpanPosition::GetPosition() const {
    return std::const_pointer_cast<SpanPosition>(shared_from_this());
}

std::shared_ptr<IVelocity> SpanPosition::GetVelocity() const {
    return std::const_pointer_cast<SpanPosition>(shared_from_this());
}

std::shared_ptr<IAttitude> SpanPosition::GetAttitude() const {
    return std::const_pointer_cast<SpanPosition>(shared_from_this());
}

double SpanPosition::BodyDouble(std::size_t offset) const { return RecordBytes::Read<double>(m_body.data(), offset); }

double SpanPosition::GetLatitude() const { return Radians(BodyDouble(kLatitude)); }
double SpanPosition::GetLongitude() const { return Radians(BodyDouble(kLongitude)); }
double SpanPosition::GetAltitude() const { return BodyDouble(kHeight); }

float SpanPosition::GetSpeed() const {
    const double north = BodyDouble(kNorthVelocity);
    const double east = BodyDouble(kEastVelocity);
    return static_cast<float>(std::sqrt(north * north + east * east));
}

float SpanPosition::GetTrackAngle() const {
    const double angle = std::fmod(std::atan2(BodyDouble(kEastVelocity), BodyDouble(kNorthVelocity)) + kTwoPi, kTwoPi);
    const float result = static_cast<float>(angle);
    // A value just below 2*pi may round up to it in single precision.
    return result >= static_cast<float>(kTwoPi) ? 0.0f : result;
}

double SpanPosition::GetRoll() const { return Radians(BodyDouble(kRoll)); }
double SpanPosition::GetPitch() const { return Radians(BodyDouble(kPitch)); }
double SpanPosition::GetHeading() const { return Radians(BodyDouble(kAzimuth)); }
