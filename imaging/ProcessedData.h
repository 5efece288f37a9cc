#pragma once
// The presenter's products as the views and exporters read them. Immutable once published.

#include "model/Geometry.h"

#include <QImage>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

struct ProcessedWaterColData {
    QImage image;                                    // coloured wedge image, owns its pixels
    std::shared_ptr<std::vector<float>> beam_angles; // radians
    double time = 0.0;                               // sonar time of the ping
    double receive_time = 0.0;                       // PC time the ping was decoded, s since 1970 UTC
    int32_t ping_number = -1;
    float header_values[3] = {1000.0f, 1000.0f, 1000.0f};  // scan header floats at 168, 172 (pitch), 176
    double ping_rate = 0.0;
    double range_resolution = 0.0;                   // centimetres
    float frequency = NAN;
    float bandwidth = NAN;
    float pulse_length = NAN;                        // microseconds
    float tx_direction = 0.0f;                       // degrees
    double sound_velocity = -1.0;                    // as received
};

// The product's wedge image as a pointer that keeps the whole product alive (what the text-command
// service sends); null without a product.
inline std::shared_ptr<const QImage> WedgeImageOf(const std::shared_ptr<ProcessedWaterColData>& product) {
    if (!product) return nullptr;
    return std::shared_ptr<const QImage>(product, &product->image);
}

// Colour classes of bathymetry points: the quality byte (0 bad, 1 flyer, 2 low SNR, 3 good),
// 4 for the further detection kinds, 14 and 15 for the gate start and end of a main point.
struct ProcessedBathyData {
    std::vector<Vector2D> points;  // metres, sonar frame
    std::vector<int32_t> classes;
    double time = 0.0;
    int32_t ping_number = -1;
    double ping_rate = 0.0;
    double record_angles[2] = {0.0, 0.0};  // the record's angle offset and compensation value, degrees
    double range_resolution = 0.0;         // centimetres
    int32_t record_value = 0;              // the record's lost-ping count
    int32_t constant = 10;
    double nadir_depth = -1.0;             // metres
    float frequency = NAN;
    float bandwidth = NAN;
    float pulse_length = NAN;              // microseconds
    float header_angle = 0.0f;             // transmit steering angle, degrees
    double sound_velocity = -1.0;          // as received
};

struct ProcessedSideScanData {
    QImage image;  // RGB32, owns its pixels
    double start_time = 0.0;
    double end_time = 0.0;
    double sound_velocity = 0.0;
};
