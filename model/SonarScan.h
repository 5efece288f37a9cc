#pragma once
// Water-column ping records: SonarScan (8/16-bit samples, packet type 0) and SonarScan32f (floats, type 12).

#include "model/PingHeader.h"
#include "model/SampleBufferPool.h"

#include <memory>
#include <utility>
#include <vector>

#pragma pack(push, 1)
struct SonarScanHeader {
    PingHeader ping;
    float sonar_orientation[3];
    double receive_time;      // PC time of decoding, s since 1970 UTC
    int32_t sonar_id_number;
    int32_t privilege;
    uint8_t compensation_off;
    uint8_t reserved[59];
};
#pragma pack(pop)
static_assert(sizeof(SonarScanHeader) == 256, "SonarScanHeader is 256 bytes");
static_assert(offsetof(SonarScanHeader, sonar_orientation) == 168, "layout");
static_assert(offsetof(SonarScanHeader, receive_time) == 180, "layout");
static_assert(offsetof(SonarScanHeader, sonar_id_number) == 188, "layout");
static_assert(offsetof(SonarScanHeader, privilege) == 192, "layout");
static_assert(offsetof(SonarScanHeader, compensation_off) == 196, "layout");

class SonarScan {
public:
    using Range = std::pair<int, int>;

    SonarScan();
    SonarScan(const SonarScanHeader& header, std::vector<uint8_t>&& samples, std::vector<float>&& angles);
    SonarScan(const SonarScan&) = default;
    SonarScan(SonarScan&&) = default;
    SonarScan& operator=(const SonarScan&) = default;
    SonarScan& operator=(SonarScan&&) = default;
    // Gives the samples back to the pool set by ReturnSamplesTo.
    ~SonarScan() { recycler.Recycle(samples); }

    void Set(const SonarScanHeader& header, std::vector<uint8_t>&& samples, const std::vector<float>& angles);
    void SetHeaderAndResize(const SonarScanHeader& source, int beamCount, int sampleCount);
    void CopyRangesFrom(const SonarScan& other);
    void SetBitDepth(int bits);

    SonarScanHeader& GetHeader() { return header; }
    const SonarScanHeader& GetHeader() const { return header; }
    void SetHeader(const SonarScanHeader& h) { header = h; }

    double GetTime() const { return header.ping.ping_time; }
    double GetTimeStamp() const { return header.receive_time; }
    int GetPingNumber() const { return header.ping.ping_number; }
    int GetHeadIndex() const { return ping_math::HeadIndex(header.ping.flags); }
    bool GetFlagBit6() const { return ping_math::FlagBit6(header.ping.flags); }

    const std::vector<uint8_t>& GetSamples() const { return samples; }
    std::vector<uint8_t>& GetSamples() { return samples; }
    void SetSamples(std::vector<uint8_t>&& s) { samples = std::move(s); }
    std::vector<uint8_t> TakeSamples() { return std::move(samples); }

    const std::vector<float>& GetBeamAngles() const { return beam_angles; }
    void SetBeamAngles(const std::vector<float>& a) { beam_angles = a; }
    std::vector<float> TakeBeamAngles() { return std::move(beam_angles); }
    std::vector<float> GetBeamAnglesWithOffset() const;

    Range GetBeamRange() const { return beam_range; }
    void SetBeamRange(const Range& r) { beam_range = r; }
    Range GetSampleRange() const { return sample_range; }
    void SetSampleRange(const Range& r) { sample_range = r; }
    double GetAngleOffset() const { return angle_offset; }
    void SetAngleOffset(double a) { angle_offset = a; }

    void SetSampleCount(int n) { header.ping.sample_count = n; }
    void SetSonarIdNumber(int n) { header.sonar_id_number = n; }
    void SetPrivilege(int p) { header.privilege = p; }
    void SetPingRate(float r) { header.ping.ping_rate = r; }
    void SetTxFrequency(float f) { header.ping.tx_frequency = f; }
    void SetBandwidth(float b) { header.ping.bandwidth = b; }
    void SetPulseLength(float p) { header.ping.pulse_length = p; }

    int BytesPerSample() const { return ping_math::BytesPerSample(header.ping.sample_format); }
    // Bytes per sample the buffer holds (format 35: 2-byte magnitudes); what sizes and reads samples.
    int StoredBytesPerSample() const { return ping_math::StoredBytesPerSample(header.ping.sample_format); }
    // beam_count * sample_count * StoredBytesPerSample, 0 when a count is negative.
    size_t SampleBufferBytes() const;
    double MaxRange() const;
    double GetLastSampleTime() const;
    uint32_t GetPingKey() const { return ping_math::PingKey(header.ping.ping_number, header.ping.flags); }

    SonarScanHeader header;
    std::vector<uint8_t> samples;    // sample-major: (s * beam_count + b) * StoredBytesPerSample
    std::vector<float> beam_angles;  // radians
    Range beam_range{-1, -1};
    Range sample_range{-1, -1};
    double angle_offset = 0.0;
    // Where the samples go when this record goes (nowhere by default; copies never inherit it).
    SampleRecycler recycler;
};

// Float form of a water-column ping; shares the SonarScan it was made from.
// Copy construction yields an empty record: the float data is never duplicated.
class SonarScan32f {
public:
    SonarScan32f() = default;
    SonarScan32f(std::shared_ptr<SonarScan> s, std::vector<float>&& samp) : scan(std::move(s)), samples(std::move(samp)) {}
    SonarScan32f(const SonarScan32f&) {}
    SonarScan32f& operator=(const SonarScan32f&) = delete;

    const std::shared_ptr<SonarScan>& GetScan() const { return scan; }
    std::vector<float>& GetSamples() { return samples; }
    const std::vector<float>& GetSamples() const { return samples; }
    void SetSamples(std::vector<float>&& s) { samples = std::move(s); }
    std::vector<float> TakeSamples() { return std::move(samples); }
    void Set(std::shared_ptr<SonarScan> s, std::vector<float>&& samp) {
        scan = std::move(s);
        samples = std::move(samp);
    }
    // Copies a header into the shared SonarScan (creates one when there is none).
    void SetHeader(const SonarScanHeader& h);

    std::shared_ptr<SonarScan> scan;
    std::vector<float> samples;
};
