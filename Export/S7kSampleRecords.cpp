/*
 * Builds the sample-carrying 7k records (7018, 7042, 7007, 7028 and 7058) from one ping's scan.
 * Each constructor checks the ping's counts before it allocates, fills the frame, lays the record
 * data out as byte parts, writes a zeroed type header at fixed offsets and ends with UpdateSize.
 * While a SampleDataShare scope is open on the thread, the 7042 and 7028 data is kept and handed
 * to later records of the same scan, which then build only their own frame and type header.
 * Water-column buffers return to a process-wide pool when the record data is destroyed.
 */
#include "Export/S7kSampleRecords.h"

#include "Export/S7kCalibrator.h"
#include "Export/S7kRecordCommon.h"
#include "Export/S7kTranspose.h"
#include "model/BathyPoints.h"
#include "model/SideScan.h"
#include "model/SonarScan.h"

#include <log4cpp/Category.hh>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

namespace S7kDataDefinitions {

namespace {

log4cpp::Category& beamformedLogger = log4cpp::Category::getInstance("BeamformedData");
log4cpp::Category& watercolumnLogger = log4cpp::Category::getInstance("CompressedWatercolumnData");
log4cpp::Category& snippetLogger = log4cpp::Category::getInstance("SnippetData");

// Uses memcpy because several offsets in these headers (17, 18, 22) are not multiples of the field
// size. Callers name T explicitly since it fixes the field width: a bare literal 1 would write 4
// bytes where 2 are meant. The offset is not checked, so offset + sizeof(T) must stay within b.
template <typename T>
void SamplePutAt(std::vector<uint8_t>& b, size_t offset, T v)
{
    std::memcpy(b.data() + offset, &v, sizeof(T));
}

// The per-ping header start shared by 7018, 7042, 7007, 7028 and 7058.
std::vector<uint8_t> PingTypeHeader(size_t size, const S7kDeviceInfo& d, const PingHeader& p)
{
    // Zero-filled, so a header field that the builder does not set goes out as 0.
    std::vector<uint8_t> h(size, 0);
    SamplePutAt<uint64_t>(h, 0, d.serial_number);
    // With bit 6 of the flags set, the two heads of a ping get different numbers: ping 100 with
    // flags 0x50 has head index 1 and is written as 201, while with flags 0 it stays 100.
    SamplePutAt<uint32_t>(h, 8, PingNumberRule(p.ping_number, p.flags));
    return h;
}

// Must run before the counts are cast to unsigned types, where -1 would become a huge size. Throws
// invalid_argument on a bad count. The sample count has no upper limit here; CheckedRecordDataSize
// bounds it through the data size.
void CheckCounts(const PingHeader& p, const char* what)
{
    if (p.beam_count < 0 || p.sample_count < 0 || p.t0 < 0)
        throw std::invalid_argument(std::string(what) + " with negative counts (beams " +
                                    std::to_string(p.beam_count) + ", samples " + std::to_string(p.sample_count) +
                                    ", first sample " + std::to_string(p.t0) + ")");
    // The beam count and each beam number are written as 16-bit fields, so 65535 beams is the most
    // a header can state.
    if (p.beam_count > 0xFFFF)
        throw std::invalid_argument(std::string(what) + " of " + std::to_string(p.beam_count) +
                                    " beams exceeds the 7k beam count");
}

// Guards the raw copies that follow, which read need bytes without looking at the buffer's end. A
// longer buffer is accepted and its tail ignored. Callers work out need in 64 bits, so the product
// of beams and samples cannot wrap.
void CheckBuffer(size_t have, uint64_t need, const char* what)
{
    if (uint64_t(have) < need)
        throw std::invalid_argument(std::string(what) + " holds " + std::to_string(have) + " sample bytes, " +
                                    std::to_string(need) + " needed");
}

// Sample-major rows x cols of 16-bit values to column-major (cols x rows): every column a run
// of the whole rows, through the blocked beam transpose.
void Transpose16(const uint8_t* src, int rows, int cols, uint16_t* dst)
{
    // An empty scan leaves before any pointer arithmetic, as dst may then be null.
    if (rows <= 0 || cols <= 0) return;
    // All columns have the same length, so column c starts at dst + c * rows. With 3 rows and 2
    // columns, a0 b0 a1 b1 a2 b2 becomes a0 a1 a2 b0 b1 b2.
    const std::vector<int64_t> counts(static_cast<size_t>(cols), static_cast<int64_t>(rows));
    std::vector<uint8_t*> runs(static_cast<size_t>(cols));
    for (size_t c = 0; c < runs.size(); ++c)
        runs[c] = reinterpret_cast<uint8_t*>(dst + c * size_t(rows));
    TransposeBeams(src, size_t(cols), 0, counts.data(), rows, runs.data());
}

// Record bytes that start uninitialised: the record's constructor writes every one.
class ByteBufferData : public PartsRecordData {
public:
    // A size of 0 allocates nothing, so Bytes() is null and must not be written through, not even
    // by a memset of length 0.
    explicit ByteBufferData(size_t size) : m_bytes(size ? new uint8_t[size] : nullptr), m_size(size) {}
    uint8_t* Bytes() { return m_bytes.get(); }

protected:
    std::vector<Part> Parts() const override { return {{m_bytes.get(), m_size}}; }

private:
    std::unique_ptr<uint8_t[]> m_bytes;
    size_t m_size;
};

// Record data that more than one record holds.
class SharedRecordData final : public IS7kRecordData {
public:
    // The data is const and counted by reference, so it lives as long as the last record or share
    // entry holding it, and no holder can change it for the others.
    explicit SharedRecordData(std::shared_ptr<const IS7kRecordData> data) : m_data(std::move(data)) {}
    uint32_t Size() const override { return m_data->Size(); }
    uint64_t WriteRange(AbstractS7kStream& stream, uint64_t offset, uint64_t count) const override
    {
        return m_data->WriteRange(stream, offset, count);
    }

private:
    std::shared_ptr<const IS7kRecordData> m_data;
};

// What the sample data of a record was made from: the scan object, its sample buffer and
// header, and for 7042 the runs kept of each beam.
struct SampleSource {
    uint32_t recordType = 0;
    const void* scan = nullptr;
    const uint8_t* samples = nullptr;
    size_t bytes = 0;
    PingHeader header{};
    // Index of the first kept sample within the scan's buffer, the same for all beams, with the
    // kept length of each beam in counts. Records without runs leave both at their defaults, so
    // equality then rests on the scan alone.
    int64_t first = 0;
    std::vector<int64_t> counts;

    bool SameScan(const SampleSource& o) const
    {
        // The scan is recognised by its address, its buffer's address and size, and its header
        // bytes; the samples themselves are not compared. A scan must therefore stay alive and
        // unchanged while a scope is open, or kept data could be matched to different samples.
        return recordType == o.recordType && scan == o.scan && samples == o.samples && bytes == o.bytes &&
               std::memcmp(&header, &o.header, sizeof header) == 0;
    }
    bool operator==(const SampleSource& o) const { return SameScan(o) && first == o.first && counts == o.counts; }
    // Every beam's run of o lies in this source's run of that beam.
    bool Covers(const SampleSource& o) const
    {
        if (!SameScan(o) || counts.size() != o.counts.size()) return false;
        // A run covers samples first to first + count - 1, and beams that want no samples are
        // covered by anything. A kept run with first 100 and count 50 covers one with first 120
        // and count 30, but not count 31, which would end one sample later.
        for (size_t b = 0; b < counts.size(); ++b)
            if (o.counts[b] > 0 && (o.first < first || o.first + o.counts[b] > first + counts[b])) return false;
        return true;
    }
};

// The thread's open SampleDataShare scopes and the data kept in them.
struct SampleDataKept {
    struct Entry {
        SampleSource source;
        std::shared_ptr<const IS7kRecordData> data;
        // These point into the bytes owned by data, so they are valid exactly as long as this
        // entry holds it. Turning the unique_ptr into a shared_ptr does not move the bytes.
        std::vector<const uint8_t*> runs;  // 7042: where each beam's run starts in the data
    };
    int depth = 0;
    std::vector<Entry> entries;

    static SampleDataKept& OfThread()
    {
        // One instance per thread, so no lock is needed, and a scope opened on one thread has no
        // effect on records built on another.
        thread_local SampleDataKept kept;
        return kept;
    }

    // The data kept for this source; null outside a scope or when none matches.
    std::shared_ptr<const IS7kRecordData> Find(const SampleSource& source) const
    {
        if (depth == 0) return nullptr;
        for (const Entry& e : entries)
            if (e.source == source) return e.data;
        return nullptr;
    }

    // A kept record of the same scan whose beam runs hold the source's runs; null when none does.
    const Entry* Covering(const SampleSource& source) const
    {
        // The returned pointer refers into entries and must be used before the next Keep, whose
        // push_back may move the entries.
        if (depth == 0) return nullptr;
        // Comparing the number of runs first leaves out entries kept without run pointers, which
        // have nothing to copy from.
        for (const Entry& e : entries)
            if (e.runs.size() == source.counts.size() && e.source.Covers(source)) return &e;
        return nullptr;
    }

    // Keeps the data inside a scope (the record gets a holder of the kept data); outside one the
    // record owns it alone.
    std::unique_ptr<IS7kRecordData> Keep(SampleSource source, std::unique_ptr<IS7kRecordData> data,
                                         std::vector<const uint8_t*> runs = {})
    {
        if (depth == 0) return data;
        std::shared_ptr<const IS7kRecordData> shared(std::move(data));
        entries.push_back({std::move(source), shared, std::move(runs)});
        return std::make_unique<SharedRecordData>(std::move(shared));
    }
};

SampleSource SourceOf(uint32_t recordType, const void* scan, const std::vector<uint8_t>& samples,
                      const PingHeader& header)
{
    SampleSource s;
    s.recordType = recordType;
    s.scan = scan;
    s.samples = samples.data();
    s.bytes = samples.size();
    s.header = header;
    return s;
}

}  // namespace

// Scopes nest by counting. A scope must end on the thread that began it, because the count belongs
// to the thread.
SampleDataShare::SampleDataShare() { ++SampleDataKept::OfThread().depth; }

SampleDataShare::~SampleDataShare()
{
    SampleDataKept& kept = SampleDataKept::OfThread();
    // Only the outermost scope drops the kept data. Records built inside it stay usable, since
    // each holds its own reference.
    if (--kept.depth == 0) kept.entries.clear();
}

// Format 35 is counted as 2 bytes here, whatever BytesPerSample says of it. The 7018, 7042 and
// 7028 builders copy samples only when the result is 2; for other widths they log an error and
// still produce a record.
int StoredSampleBytes(int format) { return format == 35 ? 2 : ping_math::BytesPerSample(format); }

// ---- 7018

class BeamformedDataData : public ByteBufferData {
public:
    using ByteBufferData::ByteBufferData;
};

BeamformedData::BeamformedData(const SonarScan& scan, const S7kDeviceInfo& device)
{
    const PingHeader& p = scan.GetHeader().ping;
    CheckCounts(p, "Water-column scan");
    SetFrameFields(BandTime(p.ping_time, p.flags), kRecordType, device.device_id, device.system_enumerator);
    // Safe to cast because CheckCounts has refused negative values. The record covers samples 0 to
    // t0 + h - 1, not just the recorded ones: t0 = 2, h = 3 and 4 beams give s = 5 and 4 * 5 * 4 =
    // 80 data bytes.
    const uint64_t n = uint64_t(p.beam_count), h = uint64_t(p.sample_count), first = uint64_t(p.t0);
    const uint64_t s = first + h;
    // Refuses an oversized record before its buffer is allocated.
    CheckedRecordDataSize(4 * s * n, 52);
    const int bytes = StoredSampleBytes(p.sample_format);
    if (bytes == 2)
        CheckBuffer(scan.GetSamples().size(), n * h * 2, "Water-column scan");
    auto data = std::make_unique<BeamformedDataData>(size_t(4 * s * n));
    // The samples before the first one stay 0, and all of them without usable samples.
    if (const size_t zeros = size_t(4 * (bytes == 2 ? first : s) * n))
        std::memset(data->Bytes(), 0, zeros);
    if (bytes == 2) {
        // Each 2-byte amplitude becomes the low half of a 4-byte sample whose phase stays 0:
        // one run over the scan, in blocks of 16 the compiler vectorises.
        const uint8_t* src = scan.GetSamples().data();
        // Skips the zeroed lead-in of first * n samples: with t0 = 2 and 4 beams the recorded
        // samples start at byte 32. The order of the scan is kept, all beams of one sample and
        // then the next sample.
        uint8_t* out = data->Bytes() + 4 * first * n;
        const uint64_t count = h * n;
        uint64_t k = 0;
        for (; k + 16 <= count; k += 16) {
            uint16_t amplitude[16];
            std::memcpy(amplitude, src + 2 * k, sizeof amplitude);
            uint32_t sample[16];
            for (int j = 0; j < 16; ++j)
                sample[j] = uint32_t(amplitude[j]);  // little-endian: amplitude first, phase 0
            std::memcpy(out + 4 * k, sample, sizeof sample);
        }
        // Takes the samples left over from the blocks: of 40, two blocks handle 32 and this loop
        // the last 8.
        for (; k < count; ++k) {
            uint16_t amplitude;
            std::memcpy(&amplitude, src + 2 * k, 2);
            const uint32_t sample = amplitude;
            std::memcpy(out + 4 * k, &sample, 4);
        }
    } else {
        beamformedLogger.error("Error when creating S7k Beamformed Data Data:/nCan't export data with Bytes depth %d", bytes);
    }
    std::vector<uint8_t> th = PingTypeHeader(52, device, p);
    SamplePutAt<uint16_t>(th, 14, uint16_t(n));
    SamplePutAt<uint32_t>(th, 16, uint32_t(s));
    SetTypeHeader(std::move(th));
    SetData(std::move(data));
    // Comes last because the frame stores the size of the finished record, with its type header
    // and data in place.
    UpdateSize();
}

// ---- 7042

namespace {

// Cosines and sines of lists of angles, the last two lists kept while they repeat: the beams
// of a ping are placed at its detections, and the next ping and the other 7k sink ask for the
// same lists. Angles compare by their bits (the sines of -0 and +0 differ).
class AngleTrig {
public:
    struct List {
        std::vector<uint32_t> bits;
        std::vector<double> cos, sin;
    };

    template <typename AngleOf>
    const List& Of(size_t n, AngleOf angleOf)
    {
        // Tries the list used last and then the other one; a hit becomes the list used last. The
        // comparison stops at the first differing angle, so a miss is usually cheap.
        for (int k = 0; k < 2; ++k) {
            List& l = m_lists[(m_last + k) % 2];
            bool same = l.bits.size() == n;
            for (size_t i = 0; same && i < n; ++i)
                same = Bits(angleOf(i)) == l.bits[i];
            if (same) {
                m_last = (m_last + k) % 2;
                return l;
            }
        }
        // A miss overwrites the list that was not used last. A returned reference therefore
        // survives the next call but can be overwritten by the one after, so it must not be held
        // across two further calls.
        m_last ^= 1;
        List& l = m_lists[m_last];
        l.bits.resize(n);
        l.cos.resize(n);
        l.sin.resize(n);
        for (size_t i = 0; i < n; ++i) {
            const float a = angleOf(i);
            l.bits[i] = Bits(a);
            l.cos[i] = std::cos(double(a));
            l.sin[i] = std::sin(double(a));
        }
        return l;
    }

private:
    static uint32_t Bits(float a)
    {
        uint32_t u;
        std::memcpy(&u, &a, sizeof u);
        return u;
    }
    List m_lists[2];
    int m_last = 0;
};

AngleTrig& TrigOfAngles()
{
    thread_local AngleTrig trig;
    return trig;
}

// Straight line fitted to the ping's primary detections, in sample units.
class BottomLine {
public:
    struct Detection {
        double sample, angle;
        bool outlier;
        double cosine, sine;  // of the angle, worked out once for the fit and every beam's range
    };

    // Needs 3 detections or more; Valid() tells.
    BottomLine(const BathyPoints& points)
    {
        const std::vector<BathyPoint>& primary = points.points[0];
        const AngleTrig::List& trig = TrigOfAngles().Of(primary.size(), [&](size_t i) { return primary[i].angle; });
        for (size_t i = 0; i < primary.size(); ++i)
            m_detections.push_back(
                {double(primary[i].sample), double(primary[i].angle), false, trig.cos[i], trig.sin[i]});
        // Range searches this list by binary search and takes neighbours as the enclosing
        // detections, so it has to be in ascending order of angle.
        std::stable_sort(m_detections.begin(), m_detections.end(),
                         [](const Detection& a, const Detection& b) { return a.angle < b.angle; });
        const double n = double(m_detections.size());
        // Leaves m_valid false, and the caller then keeps the full run of samples for all beams.
        if (m_detections.size() < 3) return;
        double sx = 0, sz = 0, sxz = 0, sxx = 0;
        for (const Detection& d : m_detections) {
            // Each detection becomes a point with x across and z down from the sonar, still in
            // samples. The sums give the least-squares line z = A + B * x.
            const double x = d.sample * d.sine, z = d.sample * d.cosine;
            sx += x;
            sz += z;
            sxz += x * z;
            sxx += x * x;
        }
        const double B = (sxz - sx * sz / n) / (sxx - sx * sx / n);
        const double A = (sz - B * sx) / n;
        double sr = 0, srr = 0;
        for (const Detection& d : m_detections) {
            const double r = d.sample * d.cosine - A - B * d.sample * d.sine;
            sr += r;
            srr += r * r;
        }
        const double sigma = std::sqrt(srr / (n - 1) - (sr / (n - 1)) * (sr / (n - 1)));
        // Detections more than three sigma from the line are marked but stay in the list, so that
        // Range can see that a neighbour is unusable instead of bridging across it. The line
        // serves only this test; ranges come from the detections themselves.
        for (Detection& d : m_detections)
            d.outlier = std::fabs(B * d.sample * d.sine + A - d.sample * d.cosine) > 3 * sigma;
        const BathyHeader& h = points.GetHeader();
        // Metres per sample for two-way travel: 1500 m/s at 30000 Hz gives 1500 / 60000 = 0.025 m.
        // A sound velocity of 0 or NaN counts as 1500.
        m_e = double(SoundVelocityOr1500(h.sound_velocity)) / (2.0 * double(h.sample_rate));
        m_valid = true;
    }
    bool Valid() const { return m_valid; }

    // Range in metres where a beam at angle alpha (its cosine and sine beside) meets the bottom;
    // 10000 where unknown.
    double Range(double alpha, double cosAlpha, double sinAlpha) const
    {
        const auto it = std::lower_bound(m_detections.begin(), m_detections.end(), alpha,
                                         [](const Detection& d, double a) { return d.angle < a; });
        // Finds the first detection at or beyond alpha. Beams past the last detection, or whose
        // neighbour there is an outlier, have no known bottom.
        if (it == m_detections.end() || it->outlier) return 10000.0;
        const Detection& p2 = *it;
        // A beam placed at a detection takes its range directly. This also lets the very first
        // detection answer, which has no left neighbour to interpolate with.
        if (std::fabs(alpha - p2.angle) < 1e-6) return p2.sample * m_e;
        if (it == m_detections.begin() || (it - 1)->outlier) return 10000.0;
        const Detection& p1 = *(it - 1);
        const double r1 = p1.sample * m_e, r2 = p2.sample * m_e;
        const double c1 = p1.cosine, s1 = p1.sine, c2 = p2.cosine, s2 = p2.sine;
        // Intersects the beam with the straight chord between the two detections. For a flat
        // bottom 10 m down seen at -45 and +45 degrees, both ranges are about 14.14 m; at alpha =
        // 0 this gives 200 / 20 = 10 m, where averaging the ranges would give 14.14 m.
        return (c1 * r1 * r2 * s2 - s1 * r1 * r2 * c2) /
               (cosAlpha * (r2 * s2 - r1 * s1) - sinAlpha * (r2 * c2 - r1 * c1));
    }

private:
    std::vector<Detection> m_detections;
    double m_e = 0.0;
    bool m_valid = false;
};

}  // namespace

// Buffers of released water-column records, handed to the next records: a fresh buffer of a
// ping's size costs its first writes' page faults on every ping. Records are released on any
// thread; a buffer is here only once its record is gone, so it is never shared.
class WatercolumnBufferPool {
public:
    struct Buffer {
        std::unique_ptr<uint8_t[]> bytes;
        size_t capacity = 0;
    };

    static WatercolumnBufferPool& Instance()
    {
        static WatercolumnBufferPool* pool = new WatercolumnBufferPool;  // outlives records released at exit
        return *pool;
    }

    // A buffer of at least size bytes, with room for a slightly longer ping: the one given back
    // last that fits, whose bytes are the likeliest still in the cache.
    Buffer Take(size_t size)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            for (size_t i = m_free.size(); i-- > 0;) {
                // The upper limit stops a small record from holding a much larger buffer. A
                // capacity of 1125 bytes serves sizes from 562 to 1125.
                if (m_free[i].capacity >= size && m_free[i].capacity / 2 <= size) {
                    Buffer b = std::move(m_free[i]);
                    m_free.erase(m_free.begin() + std::ptrdiff_t(i));
                    return b;
                }
            }
        }
        Buffer b;
        // An eighth is added so that a slightly longer next ping still fits: 1000 bytes are
        // allocated as 1125. The allocation runs outside the lock, so other threads are not held
        // up by it.
        b.capacity = size + size / 8;
        b.bytes.reset(new uint8_t[b.capacity]);
        return b;
    }

    void Give(Buffer&& b)
    {
        if (!b.bytes) return;
        std::lock_guard<std::mutex> lock(m_mutex);
        // The oldest buffer is at the front and goes first, so at most kKept idle buffers stay
        // allocated.
        if (m_free.size() >= kKept) m_free.erase(m_free.begin());
        m_free.push_back(std::move(b));
    }

private:
    static constexpr size_t kKept = 4;
    std::mutex m_mutex;
    std::vector<Buffer> m_free;
};

// Every byte is written by the record's constructor, so the buffer starts uninitialised.
class CompressedWatercolumnDataData : public PartsRecordData {
public:
    explicit CompressedWatercolumnDataData(size_t size)
        : m_buffer(WatercolumnBufferPool::Instance().Take(size)), m_size(size) {}
    // Hands the buffer back exactly once, on whichever thread releases the record data last.
    // Nothing may keep a pointer into the bytes beyond this point.
    ~CompressedWatercolumnDataData() override { WatercolumnBufferPool::Instance().Give(std::move(m_buffer)); }
    CompressedWatercolumnDataData(const CompressedWatercolumnDataData&) = delete;
    CompressedWatercolumnDataData& operator=(const CompressedWatercolumnDataData&) = delete;
    uint8_t* Bytes() { return m_buffer.bytes.get(); }

protected:
    std::vector<Part> Parts() const override { return {{m_buffer.bytes.get(), m_size}}; }

private:
    WatercolumnBufferPool::Buffer m_buffer;
    size_t m_size;
};

CompressedWatercolumnData::CompressedWatercolumnData(const SonarScan& scan, const S7kDeviceInfo& device,
                                                     std::vector<uint16_t>& scratch, float deviceSampleRate,
                                                     const BathyPoints* bottom, double startRange, double depthLimit)
{
    const PingHeader& p = scan.GetHeader().ping;
    CheckCounts(p, "Water-column scan");
    const std::vector<float>& angles = scan.GetBeamAngles();
    // The loops below index the angles by beam number without a check, so the two counts must
    // agree.
    if (size_t(p.beam_count) != angles.size())
        throw std::invalid_argument("Water-column scan of " + std::to_string(p.beam_count) + " beams has " +
                                    std::to_string(angles.size()) + " beam angles");
    SetFrameFields(BandTime(p.ping_time, p.flags), kRecordType, device.device_id, device.system_enumerator);
    const int beams = p.beam_count, h = p.sample_count;
    const int bytes = StoredSampleBytes(p.sample_format);
    // An unusable sample format is not refused: the record then carries each beam's number with a
    // count of 0.
    const bool samplesUsable = bytes == 2;
    if (samplesUsable)
        CheckBuffer(scan.GetSamples().size(), uint64_t(beams) * uint64_t(h) * 2, "Water-column scan");
    else
        watercolumnLogger.error("Error when creating S7k Compressed Watercolumn Data Data: Can't export data with Bytes depth %d",
                     bytes);

    const double c = SoundVelocityOr1500(p.sound_velocity);
    const double m = c / (double(p.sample_rate) * ping_math::RangeDivisor(p.test_point));
    int64_t F = p.t0;
    // A start range moves the first sample outwards, provided the metres per sample are usable: 50
    // m at 0.25 m gives F = 200. The cap of 4.0e9 keeps F within the 32-bit header field.
    if (startRange > 0 && std::isfinite(m) && m > 0)
        F = int64_t(std::min(startRange / m, 4.0e9));
    // W is the same start counted within the scan's buffer, which begins at t0, and full is what
    // remains after it. With t0 = 0, F = 200 and 1000 samples, W = 200 and full = 800. A start
    // beyond the scan leaves 0 samples.
    const int64_t W = std::max<int64_t>(F - p.t0, 0);
    const int64_t full = std::max<int64_t>(h - W, 0);

    const double ratio = std::round(double(deviceSampleRate) / double(p.sample_rate));
    // The ratio goes into 4 bits of the flags. A ratio that is not finite, is negative or exceeds
    // 15 is written as 15, which also covers a ping sample rate of 0.
    const uint32_t divisor = (std::isfinite(ratio) && ratio >= 0 && ratio < 16) ? uint32_t(ratio) : 15u;

    std::vector<int64_t> kept(size_t(beams), samplesUsable ? full : 0);
    bool bottomUsed = false;
    if (bottom && samplesUsable) {
        const BottomLine line(*bottom);
        if (line.Valid()) {
            bottomUsed = true;
            const AngleTrig::List& trig = TrigOfAngles().Of(size_t(beams), [&](size_t b) { return angles[b]; });
            for (int b = 0; b < beams; ++b) {
                const double alpha = angles[size_t(b)];
                const double cosAlpha = trig.cos[size_t(b)];
                double R = line.Range(alpha, cosAlpha, trig.sin[size_t(b)]);
                // G is the slant range at which this beam reaches the depth limit: 20 m at 60
                // degrees is 40 m. The angle test keeps the cosine positive. When the run would
                // start beyond the bottom range, the limit alone decides.
                if (depthLimit > 0 && std::fabs(alpha) < M_PI / 2) {
                    const double G = depthLimit / cosAlpha;
                    R = std::min(R, G);
                    if (double(F) * m > R) R = G;
                }
                // If the run still starts beyond R, or R is NaN, the bottom counts as unknown, so
                // the beam is not cut off by a range that makes no sense for it.
                if (double(F) * m > R || std::isnan(R)) R = 10000.0;
                // Keeps 10 percent beyond the bottom: R = 41 m at 0.25 m per sample gives
                // ceil(180.4) = 181, and with F = 100 the beam keeps 81 samples. The clamp keeps
                // the run inside the scan.
                const double k = std::ceil(1.1 * R / m) - double(F);
                kept[size_t(b)] = std::isfinite(k) ? int64_t(std::clamp(k, 0.0, double(full))) : full;
            }
        }
    }

    uint64_t total = 0;
    int64_t longest = 0;
    for (int64_t k : kept) {
        // Each beam takes 6 bytes for its number and count, plus 2 per sample, even when it keeps
        // none: runs of 81, 0 and 10 samples give 18 + 182 = 200 bytes.
        total += 6 + 2 * uint64_t(k);
        longest = std::max(longest, k);
    }
    CheckedRecordDataSize(total, 44);
    // The data is the beams' runs [W, W + kept[b]) of the scan's samples, each behind its beam
    // number and count.
    SampleDataKept& share = SampleDataKept::OfThread();
    SampleSource source;
    if (share.depth > 0) {
        // The key holds only what shapes the data bytes. Device, divisor and ranges are left out,
        // as they reach the data only through W and kept, so records for different devices can
        // share it.
        source = SourceOf(kRecordType, &scan, scan.GetSamples(), p);
        source.first = W;
        source.counts = kept;
    }
    if (std::shared_ptr<const IS7kRecordData> same = share.Find(source)) {
        SetData(std::make_unique<SharedRecordData>(std::move(same)));
    } else {
        auto data = std::make_unique<CompressedWatercolumnDataData>(size_t(total));
        uint8_t* bytesOut = data->Bytes();
        // Beams differ in length, so their positions are fixed in a first pass that also writes
        // the 6-byte beam headers. The samples are then filled in through these pointers.
        std::vector<uint8_t*> beamOut(static_cast<size_t>(beams));
        size_t pos = 0;
        for (int b = 0; b < beams; ++b) {
            const uint16_t num = uint16_t(b);
            const uint32_t k = uint32_t(kept[size_t(b)]);
            std::memcpy(bytesOut + pos, &num, 2);
            std::memcpy(bytesOut + pos + 2, &k, 4);
            beamOut[size_t(b)] = bytesOut + pos + 6;
            pos += 6 + 2 * size_t(k);
        }
        // Copying from a wider kept record avoids a second transpose. Skipping beams with k = 0
        // matters: for the others Covers guarantees that W is not before the kept start, so the
        // byte offset cannot be negative.
        if (const SampleDataKept::Entry* wider = samplesUsable ? share.Covering(source) : nullptr) {
            // The runs are parts of runs already in beam order.
            for (int b = 0; b < beams; ++b)
                if (const int64_t k = kept[size_t(b)])
                    std::memcpy(beamOut[size_t(b)], wider->runs[size_t(b)] + 2 * size_t(W - wider->source.first),
                                2 * size_t(k));
        } else if (samplesUsable) {
            TransposeBeams(scan.GetSamples().data(), size_t(beams), W, kept.data(), longest, beamOut.data());
        }
        std::vector<const uint8_t*> runs;
        // Collected before Keep takes the data over; outside a scope nobody would use the
        // pointers.
        if (share.depth > 0) runs.assign(beamOut.begin(), beamOut.end());
        SetData(share.Keep(std::move(source), std::move(data), std::move(runs)));
    }
    // The samples go straight from the scan into the record; the caller's scratch is not needed.
    (void)scratch;

    std::vector<uint8_t> th = PingTypeHeader(44, device, p);
    SamplePutAt<uint16_t>(th, 14, uint16_t(beams));
    // Summed in 64 bits, since t0 plus the sample count can exceed a signed 32-bit value.
    SamplePutAt<uint32_t>(th, 16, uint32_t(int64_t(p.t0) + h));
    SamplePutAt<uint32_t>(th, 20, uint32_t(F + longest));
    // A divisor of 3 with a bottom line in use gives 0x102 | 0x30 | 1 = 0x133.
    SamplePutAt<uint32_t>(th, 24, 0x102u | (divisor << 4) | (bottomUsed ? 1u : 0u));
    SamplePutAt<uint32_t>(th, 28, uint32_t(F));
    SamplePutAt<float>(th, 32, p.sample_rate);
    SetTypeHeader(std::move(th));
    UpdateSize();
}

// ---- 7007

class SideScanDataData : public ByteBufferData {
public:
    using ByteBufferData::ByteBufferData;
};

SideScanData::SideScanData(const SideScan& scan, const S7kDeviceInfo& device, uint32_t nadirDepth)
{
    const PingHeader& p = scan.GetHeader().ping;
    CheckCounts(p, "Side-scan");
    SetFrameFields(BandTime(p.ping_time, p.flags), kRecordType, device.device_id, device.system_enumerator);
    const uint64_t h = uint64_t(p.sample_count), s = uint64_t(p.t0) + h;
    // A side-scan sample is read as 4 bytes, a 2-byte amplitude followed by a 2-byte phase.
    CheckBuffer(scan.GetSamples().size(), h * 4, "Side-scan");
    CheckedRecordDataSize(4 * s, 64);
    auto data = std::make_unique<SideScanDataData>(size_t(4 * s));
    // Amplitudes then phases, each a run of s samples whose first t0 are 0.
    uint8_t* amplitudes = data->Bytes();
    // With t0 = 2 and h = 3, s is 5: phases start at byte 10 of 20, the first recorded amplitude
    // lands at byte 4 and its phase at byte 14.
    uint8_t* phases = amplitudes + 2 * s;
    if (p.t0 > 0) {
        std::memset(amplitudes, 0, size_t(2 * p.t0));
        std::memset(phases, 0, size_t(2 * p.t0));
    }
    const uint8_t* src = scan.GetSamples().data();
    for (uint64_t i = 0; i < h; ++i) {
        std::memcpy(amplitudes + 2 * (p.t0 + i), src + 4 * i, 2);
        std::memcpy(phases + 2 * (p.t0 + i), src + 4 * i + 2, 2);
    }
    std::vector<uint8_t> th = PingTypeHeader(64, device, p);
    SamplePutAt<uint32_t>(th, 18, 1);
    SamplePutAt<uint32_t>(th, 22, uint32_t(s));
    // Integer halving drops the remainder: 401 is written as 200.
    SamplePutAt<uint32_t>(th, 26, nadirDepth / 2);
    SamplePutAt<uint16_t>(th, 58, 1);
    th[62] = 2;
    SetTypeHeader(std::move(th));
    SetData(std::move(data));
    UpdateSize();
}

// ---- 7028

namespace {

// The 14-byte snippet descriptors of 7028 and 7058.
std::vector<uint8_t> SnippetDescriptors(const SnippetScan& scan, const char* what)
{
    const PingHeader& p = scan.GetHeader().ping;
    CheckCounts(p, what);
    const size_t n = size_t(p.beam_count);
    // Checked here because the loop reads both lists by beam number. Longer lists are accepted.
    if (scan.GetWindowStart().size() < n || scan.GetBottomSample().size() < n)
        throw std::invalid_argument(std::string(what) + " of " + std::to_string(n) + " beams has " +
                                    std::to_string(scan.GetWindowStart().size()) + " window starts and " +
                                    std::to_string(scan.GetBottomSample().size()) + " bottom samples");
    std::vector<uint8_t> d(14 * n);
    for (size_t b = 0; b < n; ++b) {
        const uint16_t beam = uint16_t(b);
        const uint32_t start = scan.GetWindowStart()[b], detection = scan.GetBottomSample()[b];
        // The window end is inclusive: a start of 100 with 50 samples ends at 149.
        const uint32_t end = start + uint32_t(p.sample_count) - 1;
        std::memcpy(d.data() + 14 * b, &beam, 2);
        std::memcpy(d.data() + 14 * b + 2, &start, 4);
        std::memcpy(d.data() + 14 * b + 6, &detection, 4);
        std::memcpy(d.data() + 14 * b + 10, &end, 4);
    }
    return d;
}

}  // namespace

// The samples start uninitialised: the record's constructor writes every one.
class SnippetDataData : public PartsRecordData {
public:
    // With a sampleCount of 0 the sample part is empty and the record data consists of the
    // descriptors alone.
    SnippetDataData(std::vector<uint8_t> descriptors, size_t sampleCount)
        : m_descriptors(std::move(descriptors)),
          m_samples(sampleCount ? new uint16_t[sampleCount] : nullptr),
          m_sampleCount(sampleCount)
    {
    }
    uint16_t* Samples() { return m_samples.get(); }

protected:
    std::vector<Part> Parts() const override
    {
        // The order is the record's layout: all descriptors first, then the samples beam after
        // beam.
        return {{m_descriptors.data(), m_descriptors.size()}, {m_samples.get(), 2 * uint64_t(m_sampleCount)}};
    }

private:
    std::vector<uint8_t> m_descriptors;
    std::unique_ptr<uint16_t[]> m_samples;
    size_t m_sampleCount;
};

SnippetData::SnippetData(const SnippetScan& scan, const S7kDeviceInfo& device)
{
    const PingHeader& p = scan.GetHeader().ping;
    // Comes before the casts below, since it also checks the counts. It runs even when kept data
    // is found later, so a malformed scan throws in either case.
    std::vector<uint8_t> desc = SnippetDescriptors(scan, "Snippet scan");
    SetFrameFields(BandTime(p.ping_time, p.flags), kRecordType, device.device_id, device.system_enumerator);
    const uint64_t n = uint64_t(p.beam_count), L = uint64_t(p.sample_count);
    const int bytes = StoredSampleBytes(p.sample_format);
    if (bytes == 2) {
        CheckBuffer(scan.GetSamples().size(), n * L * 2, "Snippet scan");
        CheckedRecordDataSize(14 * n + 2 * n * L, 46);
        // The data (descriptors and samples) comes from the scan alone.
        SampleDataKept& share = SampleDataKept::OfThread();
        // Outside a scope this stays empty, and Find and Keep ignore it.
        SampleSource source;
        if (share.depth > 0)
            source = SourceOf(kRecordType, &scan, scan.GetSamples(), p);
        if (std::shared_ptr<const IS7kRecordData> same = share.Find(source)) {
            SetData(std::make_unique<SharedRecordData>(std::move(same)));
        } else {
            auto data = std::make_unique<SnippetDataData>(std::move(desc), size_t(n * L));
            // Every sample of every beam is written (no-op for an empty scan).
            Transpose16(scan.GetSamples().data(), int(L), int(n), data->Samples());
            SetData(share.Keep(std::move(source), std::move(data)));
        }
    } else {
        snippetLogger.error("Error when creating S7k Snippet Data Data: Can't export data with Bytes depth %d", bytes);
        SetData(std::make_unique<SnippetDataData>(std::move(desc), 0));
    }
    std::vector<uint8_t> th = PingTypeHeader(46, device, p);
    SamplePutAt<uint16_t>(th, 14, uint16_t(n));
    SetTypeHeader(std::move(th));
    UpdateSize();
}

// ---- 7058

class SnippetBackscatteringStrengthData : public PartsRecordData {
public:
    SnippetBackscatteringStrengthData(std::vector<uint8_t> descriptors, S7kCalibrator::Result values)
        : m_descriptors(std::move(descriptors)), m_areas(std::move(values.first)), m_strengths(std::move(values.second))
    {
    }

protected:
    std::vector<Part> Parts() const override
    {
        // The calibrator delivers areas first and strengths second, while the record carries them
        // the other way round. Swapping the parts here avoids copying either list.
        return {{m_descriptors.data(), m_descriptors.size()},
                {m_strengths.data(), 4 * uint64_t(m_strengths.size())},
                {m_areas.data(), 4 * uint64_t(m_areas.size())}};
    }

private:
    std::vector<uint8_t> m_descriptors;
    std::vector<float> m_areas, m_strengths;
};

SnippetBackscatteringStrength::SnippetBackscatteringStrength(const SnippetScanBS& bs, const S7kCalibrator& calibrator,
                                                             const S7kDeviceInfo& device)
{
    if (!bs.GetScan())
        throw std::invalid_argument("Snippet backscatter record without its snippet scan");
    const SnippetScan& scan = *bs.GetScan();
    const PingHeader& p = scan.GetHeader().ping;
    std::vector<uint8_t> desc = SnippetDescriptors(scan, "Snippet backscatter");
    S7kCalibrator::Result values = calibrator.ComputeBackscatter(bs);
    // An empty result is accepted for a ping without beams or samples; for any other ping it stops
    // the record instead of writing one without values.
    if (values.first.empty() && p.beam_count > 0 && p.sample_count > 0)
        throw std::runtime_error("No backscatter calibration tables for ping " + std::to_string(p.ping_number));
    // Counts 8 bytes per value, a strength and an area of 4 bytes each, and so relies on both
    // lists having the same length. It must come before desc and values are moved away.
    CheckedRecordDataSize(desc.size() + 8 * uint64_t(values.first.size()), 49);
    SetFrameFields(BandTime(p.ping_time, p.flags), kRecordType, device.device_id, device.system_enumerator);
    std::vector<uint8_t> th = PingTypeHeader(49, device, p);
    SamplePutAt<uint16_t>(th, 14, uint16_t(p.beam_count));
    SamplePutAt<uint32_t>(th, 17, 64);
    SetTypeHeader(std::move(th));
    SetData(std::make_unique<SnippetBackscatteringStrengthData>(std::move(desc), std::move(values)));
    UpdateSize();
}

}  // namespace S7kDataDefinitions
