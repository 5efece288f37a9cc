#pragma once
// INS snapshot that the 7k INS node folds from the POS MV inputs, carried by S7kINSDataPacket.

#include <cstdint>

struct S7kINS_Data {
    double time = 0.0;       // newest input, UTC seconds since 1970
    double latitude = 0.0;   // radians
    double longitude = 0.0;  // radians
    double altitude = 0.0;   // metres
    float horizontalAccuracy = 0.0f;  // sqrt(north RMS^2 + east RMS^2), metres
    float verticalAccuracy = 0.0f;    // down position RMS error, metres
    float roll = 0.0f;     // radians
    float pitch = 0.0f;    // radians
    float heading = 0.0f;  // radians
    float speed = 0.0f;    // m/s
    float course = 0.0f;   // radians
    float heave = 0.0f;    // metres
    std::uint8_t satellites = 0;
    std::uint8_t qualityUnknown = 0;   // 1 when the general status gave no position-quality code
    std::uint8_t positionQuality = 0;  // 0, 1, 14, 15 or 16
};
