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
//
// A record may be deferred: its floats are then the source scan's integer samples converted and
// put through per-row stages (a row is one sample index across all beams) that are applied only
// when the floats are read, so consecutive stages run in one pass. Readers that understand the
// deferred form (the source and the stages) may use them directly; every other read goes through
// GetSamples(), which applies the stages first. The source's samples must stay as they are until
// the record is read or refilled.
class SonarScan32f {
public:
    // One stage over every row r: each sample divided by, or multiplied by, values[r].
    struct RowStage {
        bool divide = false;
        std::vector<float> values;
    };

    SonarScan32f() = default;
    SonarScan32f(std::shared_ptr<SonarScan> s, std::vector<float>&& samp) : scan(std::move(s)), m_samples(std::move(samp)) {}
    SonarScan32f(const SonarScan32f&) {}
    SonarScan32f& operator=(const SonarScan32f&) = delete;

    const std::shared_ptr<SonarScan>& GetScan() const { return scan; }
    std::vector<float>& GetSamples() {
        Resolve();
        return m_samples;
    }
    const std::vector<float>& GetSamples() const {
        Resolve();
        return m_samples;
    }
    // The number of floats, without reading them.
    size_t SampleCount() const { return m_deferred ? m_rows * m_columns : m_samples.size(); }
    void SetSamples(std::vector<float>&& s) {
        m_deferred = false;
        m_samples = std::move(s);
    }
    std::vector<float> TakeSamples() {
        Resolve();
        return std::move(m_samples);
    }
    void Set(std::shared_ptr<SonarScan> s, std::vector<float>&& samp) {
        m_deferred = false;
        scan = std::move(s);
        m_samples = std::move(samp);
    }
    // The floats become the first rows × columns samples of s (1 or 2 bytes each, which s must
    // hold), read later; the float buffer is kept for that.
    void Defer(std::shared_ptr<SonarScan> s, size_t rows, size_t columns, int bytesPerSample);
    // Appends a stage to a deferred record; the caller fills its values (one per row).
    RowStage& AddRowStage(bool divide);
    // Applies the deferred conversion and stages now (nothing when the record is not deferred).
    void Resolve() const;

    bool IsDeferred() const { return m_deferred; }
    size_t Rows() const { return m_rows; }
    size_t Columns() const { return m_columns; }
    int SourceBytesPerSample() const { return m_sourceWidth; }
    // The source's integer samples; throws when they changed since the record was deferred.
    const uint8_t* DeferredSource() const;
    // The deferred floats rounded and saturated to 16-bit samples, made by a reader on the way so
    // the conversion back need not make them again; dropped when the record is refilled or a
    // stage is added.
    std::vector<uint8_t>& IntegerForm() { return m_integers; }
    bool HasIntegerForm() const { return m_deferred && m_hasIntegers; }
    void SetIntegerFormMade(bool made) { m_hasIntegers = made && m_deferred; }
    const RowStage* StagesBegin() const { return m_stages.data(); }
    const RowStage* StagesEnd() const { return m_stages.data() + m_stageCount; }

    // Copies a header into the shared SonarScan (creates one when there is none).
    void SetHeader(const SonarScanHeader& h);

    std::shared_ptr<SonarScan> scan;

private:
    mutable std::vector<float> m_samples;
    mutable bool m_deferred = false;
    size_t m_rows = 0, m_columns = 0;
    int m_sourceWidth = 2;
    const uint8_t* m_sourceData = nullptr;
    size_t m_sourceSize = 0;
    std::vector<RowStage> m_stages;  // kept between records, the first m_stageCount in use
    size_t m_stageCount = 0;
    std::vector<uint8_t> m_integers;
    bool m_hasIntegers = false;
};
