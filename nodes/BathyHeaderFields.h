#pragma once
// Named access to the bathymetry header bytes that BathyHeader keeps unnamed: the sonar type
// code (low 4 bits of the flag byte 38), the subtype (byte 39), the swath direction and opening
// (floats at 76 and 80) and the tilt (the float at 84). The 160-byte layout stays as it is.

#include "model/BathyPoints.h"

#include <cstring>

namespace bathy_header {

constexpr size_t kSubtypeOffset = 39;
constexpr size_t kSwathDirectionOffset = 76;
constexpr size_t kSwathOpeningOffset = 80;

inline uint8_t TypeCode(const BathyHeader& h) { return uint8_t(h.flags & 0x0F); }
inline bool MsbFlag(const BathyHeader& h) { return (h.flags & 0x40) != 0; }
inline int SignalIndex(const BathyHeader& h) { return (h.flags >> 4) & 3; }
inline uint8_t Subtype(const BathyHeader& h) { return reinterpret_cast<const uint8_t*>(&h)[kSubtypeOffset]; }
inline float FloatAt(const BathyHeader& h, size_t offset) {
    float v;
    std::memcpy(&v, reinterpret_cast<const uint8_t*>(&h) + offset, sizeof v);
    return v;
}
inline float SwathDirection(const BathyHeader& h) { return FloatAt(h, kSwathDirectionOffset); }
inline float SwathOpening(const BathyHeader& h) { return FloatAt(h, kSwathOpeningOffset); }
inline float Tilt(const BathyHeader& h) { return h.nadir_angle_correction; }

inline void SetTypeCode(BathyHeader& h, uint8_t code) { h.flags = uint8_t((h.flags & 0xF0) | (code & 0x0F)); }
inline void SetSubtype(BathyHeader& h, uint8_t subtype) { reinterpret_cast<uint8_t*>(&h)[kSubtypeOffset] = subtype; }
inline void SetFloatAt(BathyHeader& h, size_t offset, float v) {
    std::memcpy(reinterpret_cast<uint8_t*>(&h) + offset, &v, sizeof v);
}
inline void SetSwathDirection(BathyHeader& h, float v) { SetFloatAt(h, kSwathDirectionOffset, v); }
inline void SetSwathOpening(BathyHeader& h, float v) { SetFloatAt(h, kSwathOpeningOffset, v); }
inline void SetTilt(BathyHeader& h, float v) { h.nadir_angle_correction = v; }

static_assert(offsetof(BathyHeader, reserved2) == kSubtypeOffset, "subtype is the byte after the flag byte");
static_assert(offsetof(BathyHeader, reserved3) + 4 == kSwathDirectionOffset, "swath direction inside reserved3");
static_assert(offsetof(BathyHeader, reserved3) + 12 == offsetof(BathyHeader, nadir_angle_correction), "layout");

// Detection kind of a point: bits 9 to 12 of its flags.
inline int DetectionKind(const BathyPoint& p) { return (p.point_flags >> 9) & 15; }

}  // namespace bathy_header
