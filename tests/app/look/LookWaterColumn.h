#pragma once
// The water-column ping the look checks show in exported frames: 256 beams over 140 degrees on the
// image given, with the ping's texts (number, time, rate, sound velocity, frequency, bandwidth,
// pulse length) set.

#include "imaging/ProcessedData.h"

#include <QImage>

#include <cmath>
#include <memory>
#include <vector>

namespace look {

inline std::shared_ptr<ProcessedWaterColData> WaterColumnPing(const QImage& image)
{
    auto data = std::make_shared<ProcessedWaterColData>();
    data->image = image;
    data->beam_angles = std::make_shared<std::vector<float>>();
    for (int b = 0; b < 256; ++b)
        data->beam_angles->push_back(float((-70.0 + 140.0 * b / 255.0) * M_PI / 180.0));
    data->ping_number = 417;
    data->time = 1700000000.0;
    data->ping_rate = 12.5;
    data->sound_velocity = 1490.0;
    data->frequency = 400000.0f;
    data->bandwidth = 80000.0f;
    data->pulse_length = 0.0005f;
    return data;
}

}  // namespace look
