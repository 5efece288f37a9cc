/*
 * Holds one ping's raw samples behind a packed header, and float forms that pair a shared raw
 * record with their own float samples. Headers, samples and per-beam arrays are set independently
 * and no method checks that they agree, so whoever replaces one keeps the others in step. The Take
 * methods move a buffer out and leave the rest of the record unchanged. There is no locking here,
 * so a record shared between threads needs outside coordination before it is written.
 */
#pragma once
// Sidescan (packet types 8 and 10) and snippet (types 5, 6, 7) records with their 240-byte headers.

#include "model/PingHeader.h"

#include <memory>
#include <vector>

#pragma pack(push, 1)
// Byte-packed, so the offsets are part of the format: 168 bytes of ping header, 8 of time, two
// 4-byte integers and 56 reserved bytes make 240. A new field has to come out of reserved.
struct SideScanHeader {
    PingHeader ping;
    double receive_time;
    int32_t sonar_id_number;
    int32_t privilege;
    uint8_t reserved[56];
};
#pragma pack(pop)
using SnippetScanHeader = SideScanHeader;
// These checks stop the build when a change in PingHeader or in the packing shifts a field.
static_assert(sizeof(SideScanHeader) == 240, "SideScanHeader is 240 bytes");
static_assert(offsetof(SideScanHeader, receive_time) == 168, "layout");
static_assert(offsetof(SideScanHeader, sonar_id_number) == 176, "layout");
static_assert(offsetof(SideScanHeader, privilege) == 180, "layout");

// Raw sidescan ping. A copy duplicates the sample buffer, so large records are cheaper to move or
// to share by pointer.
class SideScan {
public:
    SideScan();
    SideScan(const SideScanHeader& h, std::vector<uint8_t>&& s) : header(h), samples(std::move(s)) {}

    void Set(const SideScanHeader& h, std::vector<uint8_t>&& s) {
        header = h;
        samples = std::move(s);
    }
    const SideScanHeader& GetHeader() const { return header; }
    SideScanHeader& GetHeader() { return header; }
    void SetHeader(const SideScanHeader& h) { header = h; }
    void SetSamples(std::vector<uint8_t>&& s) { samples = std::move(s); }
    // Leaves samples empty while the header still states the old sample_count.
    std::vector<uint8_t> TakeSamples() { return std::move(samples); }
    const std::vector<uint8_t>& GetSamples() const { return samples; }
    std::vector<uint8_t>& GetSamples() { return samples; }
    double GetTime() const { return header.ping.ping_time; }
    // This is the receive time, whereas GetTime gives the ping time; the two come from different
    // header fields.
    double GetTimeStamp() const { return header.receive_time; }
    int GetPingNumber() const { return header.ping.ping_number; }
    int GetHeadIndex() const { return ping_math::HeadIndex(header.ping.flags); }
    // Built from the ping number together with the flags, the same way as for snippets, so keys of
    // both record kinds can be compared.
    uint32_t GetPingKey() const { return ping_math::PingKey(header.ping.ping_number, header.ping.flags); }
    // Changes the header only; the buffer keeps its size.
    void SetNumberOfSamples(int n) { header.ping.sample_count = n; }
    void SetSonarIdNumber(int n) { header.sonar_id_number = n; }
    void SetPrivilege(int p) { header.privilege = p; }
    int BytesPerSample() const { return ping_math::BytesPerSample(header.ping.sample_format); }
    // Bytes per sample the buffer holds: sidescan keeps format 35 as 4-byte I/Q pairs.
    int StoredBytesPerSample() const { return ping_math::StoredBytesPerSample(header.ping.sample_format, true); }
    double MaxRange() const;

    SideScanHeader header;
    std::vector<uint8_t> samples;  // sample-major
};

// Float sidescan; shares its SideScan. Copy construction yields an empty record.
class SideScan32f {
public:
    SideScan32f() = default;
    SideScan32f(std::shared_ptr<SideScan> s, std::vector<float>&& samp) : scan(std::move(s)), samples(std::move(samp)) {}
    // Declaring this copy constructor also suppresses the implicit move, so std::move on a record
    // yields an empty one too. Pass the record by pointer, or hand its parts over with Set and
    // TakeSamples.
    SideScan32f(const SideScan32f&) {}
    SideScan32f& operator=(const SideScan32f&) = delete;

    const std::shared_ptr<SideScan>& GetScan() const { return scan; }
    std::vector<float>& GetSamples() { return samples; }
    const std::vector<float>& GetSamples() const { return samples; }
    void SetSamples(std::vector<float>&& s) { samples = std::move(s); }
    std::vector<float> TakeSamples() { return std::move(samples); }
    // Points this record at another scan; the former one is released, not modified.
    void Set(std::shared_ptr<SideScan> s, std::vector<float>&& samp) {
        scan = std::move(s);
        samples = std::move(samp);
    }
    double GetTimeStamp() const { return scan ? scan->GetTimeStamp() : 0.0; }
    // Creates the scan when there is none; otherwise it changes the shared one.
    void SetHeader(const SideScanHeader& h);

    std::shared_ptr<SideScan> scan;
    std::vector<float> samples;
};

// Raw snippet ping: each beam has its own window of samples, and the three per-beam arrays are
// indexed by beam. All windows have the same length, sample_count, but may start at different
// samples.
class SnippetScan {
public:
    SnippetScan();
    SnippetScan(const SnippetScanHeader& h, std::vector<uint8_t>&& s, std::vector<float>&& angles,
                std::vector<uint16_t>&& windowStart, std::vector<uint16_t>&& bottomSample);

    void Set(const SnippetScanHeader& h, std::vector<uint8_t>&& s, const std::vector<float>& angles,
             std::vector<uint16_t>&& windowStart, std::vector<uint16_t>&& bottomSample);
    // Keeps the current header, so that header must already describe the new samples.
    void Set(std::vector<uint8_t>&& s, const std::vector<float>& angles, std::vector<uint16_t>&& windowStart,
             std::vector<uint16_t>&& bottomSample);

    const SnippetScanHeader& GetHeader() const { return header; }
    SnippetScanHeader& GetHeader() { return header; }
    void SetHeader(const SnippetScanHeader& h) { header = h; }
    void SetSamples(std::vector<uint8_t>&& s) { samples = std::move(s); }
    std::vector<uint8_t> TakeSamples() { return std::move(samples); }
    std::vector<float> TakeBeamAngles() { return std::move(beam_angles); }
    // Once the window starts are taken, MaxRange returns -1 and GetLastSampleTime returns 0, so
    // ask for those first.
    std::vector<uint16_t> TakeWindowStart() { return std::move(window_start); }
    std::vector<uint16_t> TakeBottomSample() { return std::move(bottom_sample); }
    const std::vector<uint8_t>& GetSamples() const { return samples; }
    std::vector<uint8_t>& GetSamples() { return samples; }
    const std::vector<float>& GetBeamAngles() const { return beam_angles; }
    const std::vector<uint16_t>& GetWindowStart() const { return window_start; }
    const std::vector<uint16_t>& GetBottomSample() const { return bottom_sample; }
    double GetTime() const { return header.ping.ping_time; }
    double GetTimeStamp() const { return header.receive_time; }
    int GetPingNumber() const { return header.ping.ping_number; }
    int GetHeadIndex() const { return ping_math::HeadIndex(header.ping.flags); }
    bool GetFlagBit6() const { return ping_math::FlagBit6(header.ping.flags); }
    uint32_t GetPingKey() const { return ping_math::PingKey(header.ping.ping_number, header.ping.flags); }
    void SetSonarIdNumber(int n) { header.sonar_id_number = n; }
    void SetPrivilege(int p) { header.privilege = p; }
    // Kept beside the header and not part of its 240 bytes; neither Set overload resets it, so a
    // reused record carries the old offset on.
    void SetAngleOffset(double a) { angle_offset = a; }
    double GetAngleOffset() const { return angle_offset; }
    int BytesPerSample() const { return ping_math::BytesPerSample(header.ping.sample_format); }
    // Bytes per sample the buffer holds (format 35: 2-byte magnitudes); what sizes and reads samples.
    int StoredBytesPerSample() const { return ping_math::StoredBytesPerSample(header.ping.sample_format); }
    // Range at the end of the latest beam window, or -1 when there are no windows.
    double MaxRange() const;
    // Seconds from sample 0 to the end of the latest window, or 0 without windows or without a
    // positive sample rate.
    double GetLastSampleTime() const;

    SnippetScanHeader header;
    // For a beam whose window starts at sample 100, row 5 holds that beam's sample 105.
    std::vector<uint8_t> samples;         // row s holds sample s of every beam's window
    std::vector<float> beam_angles;       // rad
    std::vector<uint16_t> window_start;   // first sample index of each beam's window
    std::vector<uint16_t> bottom_sample;  // bottom detection sample of each beam
    double angle_offset = 0.0;
};

// Float snippet forms. Copies share the SnippetScan and own a copy of the floats.
template <int Kind>
class SnippetScanFloat {
public:
    // Leaves scan null; SetHeader or Set has to supply one before the forwarding getters below are
    // called.
    SnippetScanFloat() = default;
    SnippetScanFloat(std::shared_ptr<SnippetScan> s, std::vector<float>&& samp)
        : scan(std::move(s)), samples(std::move(samp)) {}

    const std::shared_ptr<SnippetScan>& GetScan() const { return scan; }
    std::vector<float>& GetSamples() { return samples; }
    const std::vector<float>& GetSamples() const { return samples; }
    void SetSamples(std::vector<float>&& s) { samples = std::move(s); }
    // Empties the floats of this copy only; other copies keep theirs.
    std::vector<float> TakeSamples() { return std::move(samples); }
    void Set(std::shared_ptr<SnippetScan> s, std::vector<float>&& samp) {
        scan = std::move(s);
        samples = std::move(samp);
    }
    void SetHeader(const SnippetScanHeader& h) {
        // Only a missing scan is created. An existing one is changed in place, which every copy
        // sharing it sees.
        if (!scan) scan = std::make_shared<SnippetScan>();
        scan->header = h;
    }
    // This and the getters after it read through scan unchecked, so scan must not be null.
    const std::vector<float>& GetBeamAngles() const { return scan->GetBeamAngles(); }
    const std::vector<uint16_t>& GetWindowStart() const { return scan->GetWindowStart(); }
    const std::vector<uint16_t>& GetBottomSample() const { return scan->GetBottomSample(); }
    double GetTime() const { return scan->GetTime(); }
    int GetPingNumber() const { return scan->GetPingNumber(); }
    int GetHeadIndex() const { return scan->GetHeadIndex(); }
    bool GetFlagBit6() const { return scan->GetFlagBit6(); }

    std::shared_ptr<SnippetScan> scan;
    std::vector<float> samples;
};

// The Kind argument is not used inside the template; it makes the two float forms unrelated types,
// so neither can be passed for the other by mistake.
class SnippetScan32f : public SnippetScanFloat<6> {
public:
    using SnippetScanFloat::SnippetScanFloat;
};

// Backscatter snippet record of the 7k output path.
class SnippetScanBS : public SnippetScanFloat<7> {
public:
    using SnippetScanFloat::SnippetScanFloat;
    // Takes a full copy of the source's SnippetScan (not shared) and of its floats.
    explicit SnippetScanBS(const SnippetScan32f& source);
};
