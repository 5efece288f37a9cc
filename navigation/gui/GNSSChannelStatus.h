#pragma once
// One tracking channel of a POS GNSS receiver, decoded from its 20 little-endian bytes.

#include "navigation/records/ApplanixDataDefinitions.h"

#include <QString>

#include <cstdint>

struct GNSSChannelStatus {
    uint16_t prn = 0;
    uint16_t trackingStatus = 0;
    float azimuth = 0.0f;    // degrees, 0 = north, clockwise
    float elevation = 0.0f;  // degrees, 0 = horizon, 90 = zenith
    float l1Snr = 0.0f;      // dB
    float l2Snr = 0.0f;      // dB

    static GNSSChannelStatus Decode(const ApplanixDataDefinitions::ChannelStatus& bytes);
    // The text of a tracking status; empty for values without one.
    static QString TrackingStatusText(uint16_t status);
};
