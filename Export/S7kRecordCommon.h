#pragma once
// Rules shared by the per-ping 7k record builders.

#include "Export/S7kDeviceInfo.h"
#include "Export/S7kRecord.h"

#include <cmath>
#include <cstdint>

namespace S7kDataDefinitions {

// Flag bit 6 set: 2 x ping number + head index (bits 4-5); else the ping number.
inline uint32_t PingNumberRule(int32_t pingNumber, uint8_t flags)
{
    const bool joint = (flags >> 6) & 1;
    const uint32_t head = (flags >> 4) & 3;
    return joint ? uint32_t(pingNumber) * 2u + head : uint32_t(pingNumber);
}

// Ping time of one band: the bands of one ping get distinct times.
inline S7kTime BandTime(double time, uint8_t flags) { return ToS7kTime(time + 0.00001 * double((flags >> 4) & 3)); }

inline float SoundVelocityOr1500(float c) { return (c == 0.0f || std::isnan(c)) ? 1500.0f : c; }

inline RecordFrameHeader DeviceFrame(uint32_t size, const S7kTime& time, uint32_t type, const S7kDeviceInfo& d)
{
    return RecordFrameHeader(size, time, type, d.device_id, d.system_enumerator);
}

}  // namespace S7kDataDefinitions
