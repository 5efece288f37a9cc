/*
 * Keeps the header and body of one sample as received and converts a field each time a getter asks
 * for it. The position, velocity and attitude aspects are the record itself seen through another
 * interface, so they share its lifetime and its bytes. Angles leave in radians, while height and
 * velocities keep the units sent.
 */
#include "navigation/records/SpanPosition.h"

#include "navigation/records/RecordBytes.h"

#include <cmath>
#include <cstring>
#include <stdexcept>

namespace {

constexpr double kSpanPi = 3.14159265358979323846;
constexpr double kSpanTwoPi = 2.0 * kSpanPi;

// Offsets count from the start of the body, not of the header. None is a multiple of 8, so the
// doubles are read by byte copy. The azimuth at 76 ends at byte 84, exactly kBodySize, so a field
// further on needs a larger body.
constexpr std::size_t kSpanLatitude = 12;
constexpr std::size_t kSpanLongitude = 20;
constexpr std::size_t kSpanHeight = 28;
constexpr std::size_t kSpanNorthVelocity = 36;
constexpr std::size_t kSpanEastVelocity = 44;
constexpr std::size_t kSpanRoll = 60;
constexpr std::size_t kSpanPitch = 68;
constexpr std::size_t kSpanAzimuth = 76;

double SpanRadians(double degrees) { return degrees * kSpanPi / 180.0; }

}  // namespace

SpanPosition::SpanPosition(const std::uint8_t* shortHeader, const std::uint8_t* body) {
    // No sizes are passed, so the caller must supply 12 readable header bytes and 84 body bytes.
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

double SpanPosition::GetLatitude() const { return SpanRadians(BodyDouble(kSpanLatitude)); }
double SpanPosition::GetLongitude() const { return SpanRadians(BodyDouble(kSpanLongitude)); }
double SpanPosition::GetAltitude() const { return BodyDouble(kSpanHeight); }

float SpanPosition::GetSpeed() const {
    const double north = BodyDouble(kSpanNorthVelocity);
    const double east = BodyDouble(kSpanEastVelocity);
    return static_cast<float>(std::sqrt(north * north + east * east));
}

float SpanPosition::GetTrackAngle() const {
    // atan2 gives -pi to pi; due west (north 0, east -1) is -pi/2, which the added turn makes
    // 3*pi/2. For angles already positive, fmod takes the turn off again.
    const double angle =
        std::fmod(std::atan2(BodyDouble(kSpanEastVelocity), BodyDouble(kSpanNorthVelocity)) + kSpanTwoPi, kSpanTwoPi);
    const float result = static_cast<float>(angle);
    // A value just below 2*pi may round up to it in single precision.
    return result >= static_cast<float>(kSpanTwoPi) ? 0.0f : result;
}

double SpanPosition::GetRoll() const { return SpanRadians(BodyDouble(kSpanRoll)); }
double SpanPosition::GetPitch() const { return SpanRadians(BodyDouble(kSpanPitch)); }
double SpanPosition::GetHeading() const { return SpanRadians(BodyDouble(kSpanAzimuth)); }
