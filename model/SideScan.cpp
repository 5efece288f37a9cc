/*
 * Fills the records and derives range and time from their headers. Both range formulas turn a
 * sample position into a distance as position times sound velocity over divisor times sample rate.
 * Sidescan counts its position from t0, snippets from the latest beam window.
 */
#include "model/SideScan.h"

#include <algorithm>
#include <cstring>

SideScan::SideScan() { std::memset(&header, 0, sizeof(header)); }

double SideScan::MaxRange() const {
    const PingHeader& p = header.ping;
    return (double(p.t0) + p.sample_count) * ping_math::SoundVelocity(p.sound_velocity) /
           (ping_math::RangeDivisor(p.test_point) * p.sample_rate);
}

void SideScan32f::SetHeader(const SideScanHeader& h) {
    // An existing scan is written in place, so every holder of that shared record sees the new
    // header.
    if (!scan) scan = std::make_shared<SideScan>();
    scan->header = h;
}

SnippetScan::SnippetScan() { std::memset(&header, 0, sizeof(header)); }

SnippetScan::SnippetScan(const SnippetScanHeader& h, std::vector<uint8_t>&& s, std::vector<float>&& angles,
                         std::vector<uint16_t>&& ws, std::vector<uint16_t>&& bs)
    : header(h), samples(std::move(s)), beam_angles(std::move(angles)), window_start(std::move(ws)),
      bottom_sample(std::move(bs)) {}

void SnippetScan::Set(const SnippetScanHeader& h, std::vector<uint8_t>&& s, const std::vector<float>& angles,
                      std::vector<uint16_t>&& ws, std::vector<uint16_t>&& bs) {
    header = h;
    Set(std::move(s), angles, std::move(ws), std::move(bs));
}

void SnippetScan::Set(std::vector<uint8_t>&& s, const std::vector<float>& angles, std::vector<uint16_t>&& ws,
                      std::vector<uint16_t>&& bs) {
    samples = std::move(s);
    // Angles are copied, unlike the three moved arrays, so the caller keeps its vector.
    // angle_offset is left as it was.
    beam_angles = angles;
    window_start = std::move(ws);
    bottom_sample = std::move(bs);
}

double SnippetScan::MaxRange() const {
    // Without windows there is no last sample, and -1 marks that.
    if (window_start.empty()) return -1.0;
    const PingHeader& p = header.ping;
    // With window starts 100, 250 and 180 and a sample_count of 50, last is 300.
    const double last = double(*std::max_element(window_start.begin(), window_start.end())) + p.sample_count;
    return last * ping_math::SoundVelocity(p.sound_velocity) / (ping_math::RangeDivisor(p.test_point) * p.sample_rate);
}

double SnippetScan::GetLastSampleTime() const {
    const PingHeader& p = header.ping;
    // The negated test also catches a NaN rate. A last sample of 300 at 30000 samples per second
    // gives 0.01 s.
    if (window_start.empty() || !(p.sample_rate > 0.0f)) return 0.0;
    const float last = float(*std::max_element(window_start.begin(), window_start.end())) + float(p.sample_count);
    return double(last / p.sample_rate);
}

SnippetScanBS::SnippetScanBS(const SnippetScan32f& source)
    : SnippetScanFloat(source.scan ? std::make_shared<SnippetScan>(*source.scan) : nullptr,
                       std::vector<float>(source.samples)) {}
