#include "model/SonarScan.h"

#include <cstring>

SonarScan::SonarScan() { std::memset(&header, 0, sizeof(header)); }

SonarScan::SonarScan(const SonarScanHeader& h, std::vector<uint8_t>&& s, std::vector<float>&& a)
    : header(h), samples(std::move(s)), beam_angles(std::move(a)) {}

void SonarScan::Set(const SonarScanHeader& h, std::vector<uint8_t>&& s, const std::vector<float>& a) {
    header = h;
    samples = std::move(s);
    beam_angles = a;
}

void SonarScan::SetHeaderAndResize(const SonarScanHeader& source, int beamCount, int sampleCount) {
    header = source;
    header.ping.beam_count = beamCount;
    header.ping.sample_count = sampleCount;
    samples.assign(SampleBufferBytes(), 0);
    beam_angles.assign(source.ping.beam_count > 0 ? size_t(source.ping.beam_count) : 0, 0.0f);
}

void SonarScan::CopyRangesFrom(const SonarScan& other) {
    beam_range = other.beam_range;
    sample_range = other.sample_range;
    angle_offset = other.angle_offset;
}

void SonarScan::SetBitDepth(int bits) {
    if (bits == 8) header.ping.sample_format = 0;
    else if (bits == 16) header.ping.sample_format = 2;
}

size_t SonarScan::SampleBufferBytes() const {
    const int64_t beams = header.ping.beam_count, count = header.ping.sample_count;
    if (beams <= 0 || count <= 0) return 0;
    return size_t(beams * count * StoredBytesPerSample());
}

double SonarScan::MaxRange() const {
    const PingHeader& p = header.ping;
    return (double(p.t0) + p.sample_count) * ping_math::SoundVelocity(p.sound_velocity) /
           (ping_math::RangeDivisor(p.test_point) * p.sample_rate);
}

double SonarScan::GetLastSampleTime() const {
    const PingHeader& p = header.ping;
    return double(float(p.t0 + p.sample_count) / p.sample_rate);
}

std::vector<float> SonarScan::GetBeamAnglesWithOffset() const {
    std::vector<float> out(beam_angles);
    const float off = float(angle_offset);
    for (float& a : out) a += off;
    return out;
}

void SonarScan32f::SetHeader(const SonarScanHeader& h) {
    if (!scan) scan = std::make_shared<SonarScan>();
    scan->header = h;
}
