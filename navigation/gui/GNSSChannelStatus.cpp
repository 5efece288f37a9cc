/*
 * Turns the raw bytes of one channel record into a GNSSChannelStatus and gives tracking status
 * codes a display text. Decode reads its fields at fixed offsets through U16 and F32, which build
 * each value byte by byte, so neither the host's byte order nor the alignment of the buffer
 * matters.
 */
#include "navigation/gui/GNSSChannelStatus.h"

#include <cstring>

namespace {

uint16_t U16(const uint8_t* p)
{
    return uint16_t(p[0] | (p[1] << 8));
}

float F32(const uint8_t* p)
{
    // Each byte is widened before its shift, since p[3] << 24 as an int could reach the sign bit.
    // The bits 0x3F800000 come out as 1.0f.
    const uint32_t bits = uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

}  // namespace

GNSSChannelStatus GNSSChannelStatus::Decode(const ApplanixDataDefinitions::ChannelStatus& bytes)
{
    const uint8_t* p = bytes.data();
    GNSSChannelStatus c;
    c.prn = U16(p);
    c.trackingStatus = U16(p + 2);
    c.azimuth = F32(p + 4);
    c.elevation = F32(p + 8);
    c.l1Snr = F32(p + 12);
    c.l2Snr = F32(p + 16);
    return c;
}

QString GNSSChannelStatus::TrackingStatusText(uint16_t status)
{
    switch (status) {
    case 0: return QStringLiteral("L1 Idle");
    case 2: return QStringLiteral("L1 Acquisition");
    case 3: return QStringLiteral("L1 Code Lock");
    case 5: return QStringLiteral("L1 Phase Lock");
    case 6: return QStringLiteral("L2 Idle");
    case 8: return QStringLiteral("L2 Acquisition");
    case 9: return QStringLiteral("L2 Code Lock");
    case 11: return QStringLiteral("L2 Phase Lock");
    default: return QString();
    }
}
