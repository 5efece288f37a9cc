// "-c": raw data-link captures merged in ping order into a new recording, with a setup and a
// segment per visible change of the sonar's settings.
#include "zqm_tool/Commands.h"

#include "Engine/SonarPacketDecoder.h"
#include "RecordedSession/ZelkFileDecorator.h"
#include "model/SonarSetupVersions.h"
#include "zqm_tool/InputFile.h"

#include <zlib.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <iostream>
#include <memory>
#include <stdexcept>

namespace zqm {
namespace {

// Merges captured packets from several files into one recording. In each round, Run asks ReadOne
// for a packet from every input; the decoders place each record in the slot of its kind, and Pass
// writes the slots that hold the lowest ping number. Before writing, Pass compares the records'
// settings with m_setup and stores a new setup when one moved past its tolerance. The first record
// after a setup opens a segment, which CloseSegment completes before the next setup or at the end.
// ConvertRawPackets owns the input files and creates and closes the recording.
constexpr std::uint32_t kMagic = 0xDEADBEEFu;
// ReadOne takes the magic from byte 0, the type from 4, the size from 8, the version from 12 and
// the checksum from 20.
constexpr std::uint64_t kHeaderBytes = 24;
// Upper limit for the size field, which includes the header, so a packet body takes at most
// 1050792 bytes of memory.
constexpr std::uint64_t kMaxPacket = 1050816;
// Fixed part of a bathymetry body; 20 bytes per point follow.
constexpr std::uint64_t kRawBathyHeaderBytes = 88;
// Fixed part of the other three bodies; the samples follow, then any per-beam arrays.
constexpr std::uint64_t kRawPingHeaderBytes = 168;
constexpr double kFirstValidTime = 946684800.0;  // 2000-01-01 00:00:00 UTC
constexpr double kPi = 3.14159265358979323846;

// The values index m_slots and m_clocks and set the order in which Pass writes records of the same
// ping. kKinds must stay last, because it is the array size.
enum Kind { kBathy, kWaterColumn, kSnippet, kSideScan, kKinds };

// Maps the wire type to a slot index. For -1, ReadOne still reads and checks the packet before
// reporting an unknown type, so the input stays in step.
int KindOf(std::uint32_t type)
{
    switch (type) {
    case 1: return kBathy;
    case 2: return kWaterColumn;
    case 4: return kSnippet;
    case 5: return kSideScan;
    default: return -1;
    }
}

// Copies with memcpy because the offset need not be aligned for T. Bytes are taken in the host's
// order, and the caller must have checked that offset + sizeof(T) lies within the buffer.
template <typename T>
T At(const std::uint8_t* p, std::size_t offset)
{
    T v;
    std::memcpy(&v, p + offset, sizeof(T));
    return v;
}

double Now()
{
    using namespace std::chrono;
    // Counts whole ticks of 100 nanoseconds and returns them as seconds since the epoch.
    const auto ticks = duration_cast<duration<std::int64_t, std::ratio<1, 10000000>>>(system_clock::now().time_since_epoch());
    return double(ticks.count()) / 1e7;
}

// A zero speed would turn every computed range into 0, and a NaN would make the comparisons in
// Pass come out false, so both are replaced by 1500.
double SoundVelocityOf(float v) { return (v == 0.0f || std::isnan(v)) ? 1500.0 : double(v); }

// Format-35 I/Q pairs to 16-bit magnitudes, as the program stores them.
void ComplexToMagnitude(const std::uint8_t* src, std::size_t elements, std::uint8_t* dst)
{
    // Each element shrinks from 4 bytes to 2, so dst needs room for 2 * elements bytes.
    for (std::size_t i = 0; i < elements; ++i) {
        const auto re = At<std::int16_t>(src, 4 * i), im = At<std::int16_t>(src, 4 * i + 2);
        // The pair 3, 4 gives 5. Squaring in double avoids integer overflow, and the largest
        // result, 46340 for two values of -32768, fits 16 unsigned bits.
        const auto m = std::uint16_t(std::trunc(std::sqrt(double(re) * re + double(im) * im)));
        std::memcpy(dst + 2 * i, &m, 2);
    }
}

// Reading state of one capture file. position is the offset of the next packet not yet taken. The
// struct does not close its file; ConvertRawPackets does that at its end.
struct Input {
    std::string name;
    std::FILE* file = nullptr;
    std::uint64_t position = 0, size = 0;
    std::vector<std::uint8_t> body;
    // Run clears this every round, so a stretch of bad bytes crossed within one round prints a
    // single message.
    bool corruptReported = false;
};

// One decoded record waiting to be written, with what the setup rules read of it.
struct Slot {
    std::shared_ptr<BathyPoints> bathy;
    std::shared_ptr<SonarScan> scan;
    std::shared_ptr<SnippetScan> snippet;
    std::shared_ptr<SideScan> side;
    std::uint32_t ping = 0;
    double time = 0.0;
    PingHeader header{};        // water column, snippet, sidescan
    bool hasPoints = false;     // bathymetry
    float firstAngle = 0.0f, lastAngle = 0.0f;
    // Stays at -1 when a bathymetry record has no points.
    double maxRange = -1.0;

    // Each decoder sets one of the four pointers, and a set pointer is what marks the slot as
    // taken.
    bool Occupied() const { return bathy || scan || snippet || side; }
    void Clear() { *this = Slot(); }
};

class Converter {
public:
    explicit Converter(ZelkFileDecorator& file) : m_file(file)
    {
        SonarSetupData& d = m_setup.GetSetupData();
        d.version = 16;
        d.reserved_134 = 0;
    }

    // Goes on while an input delivered or held back a packet, or a slot is still filled. A round
    // writes one ping number, so after the files are exhausted further rounds drain the slots.
    void Run(std::vector<Input>& inputs)
    {
        for (;;) {
            bool more = false;
            for (Input& in : inputs) {
                in.corruptReported = false;
                // ReadOne stands on the left of ||, so short-circuiting cannot skip an input once
                // more is true.
                more = ReadOne(in) || more;
            }
            Pass();
            std::cout << ".";
            if (!more && !AnyOccupied()) break;
        }
        // With no segment in the recording there is nothing to complete, and the index count - 1
        // would not exist.
        if (m_file.GetSegmentCount() > 0) CloseSegment();
    }

private:
    // Reads packets of one file until one is decoded, held back or the file has nothing more.
    bool ReadOne(Input& in)
    {
        std::uint8_t header[kHeaderBytes];
        for (;;) {
            // Fewer than 24 bytes at the end cannot hold a header and are ignored. The test also
            // ends the file when a skipped size carried position past its end.
            if (in.position + kHeaderBytes > in.size) return false;
            // Seeks every time, because a held-back packet is read again from the same place and
            // the search after a corrupt header moves in single bytes.
            if (::fseeko(in.file, off_t(in.position), SEEK_SET) != 0 ||
                std::fread(header, 1, kHeaderBytes, in.file) != kHeaderBytes) {
                std::cerr << "\nUnable to complete header read\n";
                // Moving position to the end makes later rounds treat this input as finished.
                in.position = in.size;
                return false;
            }
            const auto magic = At<std::uint32_t>(header, 0), type = At<std::uint32_t>(header, 4);
            const std::uint64_t size = At<std::uint32_t>(header, 8);
            const auto version = At<std::uint32_t>(header, 12), crc = At<std::uint32_t>(header, 20);
            const int kind = KindOf(type);
            // position is left alone, so the same header is read again next round. Returning true
            // keeps Run going until Pass has emptied the slot.
            if (kind >= 0 && m_slots[kind].Occupied()) return true;  // waits for a later pass
            if (magic != kMagic) {
                if (!in.corruptReported) std::cout << "\nCorrupt header" << "\n";
                in.corruptReported = true;
                // Searches for the next magic byte by byte: if bytes 100 to 102 are damaged, the
                // packet at 103 is found after three steps.
                in.position += 1;
                continue;
            }
            // A smaller size would wrap around in the subtraction that sizes the body: 20 - 24 is
            // a huge unsigned number. The exception ends the whole conversion, not just this file.
            if (size < kHeaderBytes)
                throw std::runtime_error("Packet size " + std::to_string(size) + " below the header size in " +
                                         in.name + " at byte " + std::to_string(in.position));
            const bool versionOk = version >= 1 && version <= 4;
            if (size > kMaxPacket) {  // never read: skipped by its size field
                // The message prints flags, not values: size 0 means that the size was refused,
                // and version 1 that the version was accepted.
                std::cout << "\nInvalid packet - size: " << 0 << ", version: " << (versionOk ? 1 : 0) << "\n";
                in.position += size;
                continue;
            }
            if (in.position + size > in.size) {
                std::cerr << "\nUnable to complete packet read\n";
                in.position = in.size;
                return false;
            }
            in.body.resize(std::size_t(size - kHeaderBytes));
            // No seek is needed, because reading the header left the file at the first body byte.
            if (!in.body.empty() && std::fread(in.body.data(), 1, in.body.size(), in.file) != in.body.size()) {
                std::cerr << "\nUnable to complete packet read\n";
                in.position = in.size;
                return false;
            }
            // Advanced before the checksum test, so a damaged packet is stepped over as a whole.
            in.position += size;
            // The checksum covers the body without the header. For an empty body zlib's start
            // value 0 remains, so the header must carry 0.
            if (std::uint32_t(crc32(crc32(0L, Z_NULL, 0), in.body.data(), uInt(in.body.size()))) != crc) {
                std::cout << "\nCRC mismatch --> skipping\n";
                continue;
            }
            if (!versionOk) {
                std::cout << "\nInvalid packet - size: " << 1 << ", version: " << 0 << "\n";
                continue;
            }
            switch (kind) {
            case kBathy: return DecodeBathyPacket(in.body);
            case kWaterColumn: return DecodeWaterColumnPacket(in.body);
            case kSnippet: return DecodeSnippetPacket(in.body);
            case kSideScan: return DecodeSideScanPacket(in.body);
            default: std::cerr << "\nUnknown packet type: " << type << "\n"; continue;
            }
        }
    }

    // Checks a minimum: surplus bytes after the required part are accepted.
    bool SizeFits(std::uint64_t required, std::size_t have)
    {
        if (required <= have) return true;
        std::cout << "\nIncorrect packet size: " << required << " > " << have << "\n";
        return false;
    }

    // A ping time before 2000, or NaN, is replaced by a clock kept per kind. It starts at the
    // current time T and gives T, T + 0.1, T + 0.2 and so on, so each call consumes a step and
    // must be made once per record.
    double RecordTime(int kind, double pingTime)
    {
        if (pingTime >= kFirstValidTime) return pingTime;
        double& clock = m_clocks[kind];
        if (clock == 0.0) clock = Now();
        const double t = clock;
        clock += 0.1;
        return t;
    }

    bool DecodeBathyPacket(const std::vector<std::uint8_t>& body)
    {
        if (!SizeFits(kRawBathyHeaderBytes, body.size())) return false;
        const std::uint64_t points = At<std::uint32_t>(body.data(), 8);
        // The first check makes the count readable, this one covers the points: 256 points need 88
        // + 5120 = 5208 bytes. points is 64 bits wide, so the product cannot wrap.
        if (!SizeFits(kRawBathyHeaderBytes + 20 * points, body.size())) return false;
        Slot& slot = m_slots[kBathy];
        auto rec = std::make_shared<BathyPoints>();
        // Zeroed first so that nothing outside the 88 copied bytes is left undefined.
        std::memset(&rec->header, 0, sizeof(rec->header));
        std::memcpy(&rec->header, body.data(), kRawBathyHeaderBytes);
        slot.time = RecordTime(kBathy, rec->header.ping_time);
        rec->header.receive_time = slot.time;
        const double v = SoundVelocityOf(rec->header.sound_velocity);
        const double sampleRate = rec->header.sample_rate;
        for (std::uint64_t k = 0; k < points; ++k) {
            BathyPoint p;
            std::memcpy(&p, body.data() + kRawBathyHeaderBytes + 20 * k, sizeof(p));
            rec->AddPoint(p);
            // The echo travels out and back, hence the 2. At 1500 m/s and 30000 samples per second
            // a sample spans 0.025 m, so sample 4000 lies at 100 m.
            const double range = v / (2.0 * sampleRate) * p.sample;
            if (k == 0 || range > slot.maxRange) slot.maxRange = range;
            // Radians become degrees, turned so that straight ahead is 90: -60 degrees is kept as
            // 30 and +60 as 150.
            const float degrees = p.angle * 57.29578f + 90.0f;
            if (k == 0) slot.firstAngle = degrees;
            slot.lastAngle = degrees;
        }
        slot.hasPoints = points > 0;
        if (!slot.hasPoints) slot.maxRange = -1.0;
        slot.ping = std::uint32_t(rec->header.ping_number);
        slot.bathy = std::move(rec);
        return true;
    }

    // Water-column family: the 168-byte header with its size checked; width is the wire width.
    bool ReadPingHeader(const std::vector<std::uint8_t>& body, PingHeader& h)
    {
        if (!SizeFits(kRawPingHeaderBytes, body.size())) return false;
        std::memcpy(&h, body.data(), sizeof(h));
        return true;
    }

    bool DecodeWaterColumnPacket(const std::vector<std::uint8_t>& body)
    {
        PingHeader h;
        if (!ReadPingHeader(body, h)) return false;
        const std::uint64_t width = std::uint64_t(ping_math::BytesPerSample(h.sample_format));
        const std::uint64_t beams = std::uint32_t(h.beam_count), samples = std::uint32_t(h.sample_count);
        const std::uint64_t data = width * beams * samples;
        // For 256 beams of 1000 two-byte samples this asks for 168 + 512000 + 1024 = 513192 bytes.
        if (!SizeFits(kRawPingHeaderBytes + data + 4 * beams, body.size())) return false;
        const std::uint8_t* p = body.data() + kRawPingHeaderBytes;
        std::vector<std::uint8_t> stored;
        // A stored width that differs from the wire width means that the samples are I/Q pairs and
        // must be reduced to magnitudes; otherwise the bytes are kept as they came.
        if (SonarPacketDecoder::StoredSampleSize(2, h.sample_format) != int(width)) {
            stored.resize(std::size_t(beams * samples * 2));
            ComplexToMagnitude(p, std::size_t(beams * samples), stored.data());
        } else {
            stored.assign(p, p + data);
        }
        std::vector<float> angles(static_cast<std::size_t>(beams));
        // An empty vector may return a null pointer, which memcpy must not be given even for zero
        // bytes.
        if (beams) std::memcpy(angles.data(), p + data, std::size_t(4 * beams));
        SonarScanHeader sh;
        std::memset(&sh, 0, sizeof(sh));
        sh.ping = h;
        Slot& slot = m_slots[kWaterColumn];
        slot.time = RecordTime(kWaterColumn, h.ping_time);
        // The replaced time goes into receive_time, while the copied ping header keeps the time it
        // arrived with.
        sh.receive_time = slot.time;
        slot.header = h;
        slot.ping = std::uint32_t(h.ping_number);
        slot.scan = std::make_shared<SonarScan>(sh, std::move(stored), std::move(angles));
        return true;
    }

    bool DecodeSnippetPacket(const std::vector<std::uint8_t>& body)
    {
        PingHeader h;
        if (!ReadPingHeader(body, h)) return false;
        const std::uint64_t width = std::uint64_t(ping_math::BytesPerSample(h.sample_format));
        const std::uint64_t beams = std::uint32_t(h.beam_count), samples = std::uint32_t(h.sample_count);
        const std::uint64_t data = width * beams * samples;
        if (!SizeFits(kRawPingHeaderBytes + data + 8 * beams, body.size())) return false;
        const int element = SonarPacketDecoder::StoredSampleSize(4, h.sample_format);
        if (element != 2) {
            std::cerr << "\nSkipping SN: Data must be 16 bit\n";
            // True with the slot left empty: the packet is dropped, and Run goes on to the next
            // one.
            return true;
        }
        const std::uint8_t* p = body.data() + kRawPingHeaderBytes;
        std::vector<std::uint8_t> stored;
        if (width != 2) {
            stored.resize(std::size_t(beams * samples * 2));
            ComplexToMagnitude(p, std::size_t(beams * samples), stored.data());
        } else {
            stored.assign(p, p + data);
        }
        // Three arrays follow the samples: angles, first samples and last samples. With 256 beams
        // they begin at bytes 0, 1024 and 1536 of this block.
        const std::uint8_t* blocks = p + data;
        std::vector<float> angles(static_cast<std::size_t>(beams));
        std::vector<std::uint16_t> start(static_cast<std::size_t>(beams)), last(static_cast<std::size_t>(beams));
        if (beams) {
            std::memcpy(angles.data(), blocks, std::size_t(4 * beams));
            std::memcpy(start.data(), blocks + 4 * beams, std::size_t(2 * beams));
            std::memcpy(last.data(), blocks + 6 * beams, std::size_t(2 * beams));
        }
        // The shift works on the samples and starts as the repair left them, so the order matters.
        // A failure here ends the conversion instead of dropping the packet.
        if (!m_decoder.RepairSnippets(stored, start, int(beams), int(samples), element) ||
            !m_decoder.ShiftNegativeSnippetStarts(stored, start, int(beams), int(samples), element))
            throw std::runtime_error("snippet samples could not be rearranged");
        SnippetScanHeader sh;
        std::memset(&sh, 0, sizeof(sh));
        sh.ping = h;
        Slot& slot = m_slots[kSnippet];
        slot.time = RecordTime(kSnippet, h.ping_time);
        sh.receive_time = slot.time;
        slot.header = h;
        slot.ping = std::uint32_t(h.ping_number);
        slot.snippet = std::make_shared<SnippetScan>(sh, std::move(stored), std::move(angles), std::move(start),
                                                     std::move(last));
        return true;
    }

    bool DecodeSideScanPacket(const std::vector<std::uint8_t>& body)
    {
        PingHeader h;
        if (!ReadPingHeader(body, h)) return false;
        const std::uint64_t width = std::uint64_t(ping_math::BytesPerSample(h.sample_format));
        const std::uint64_t channels = std::uint32_t(h.beam_count), samples = std::uint32_t(h.sample_count);
        const std::uint64_t data = width * channels * samples;
        if (!SizeFits(kRawPingHeaderBytes + data, body.size())) return false;
        const std::int64_t t0 = h.t0;
        // A negative t0 counts samples to cut from the front, so it must leave at least one. A
        // packet outside the limits is dropped, and reading goes on.
        if (t0 > 1000000 || (t0 < 0 && std::uint64_t(-t0) >= samples)) {
            std::cerr << "\nSkipping SS: t0 out of bounds: " << t0 << "\n";
            return true;
        }
        const std::uint64_t drop = t0 < 0 ? std::uint64_t(-t0) : 0;
        const std::uint8_t* p = body.data() + kRawPingHeaderBytes;
        // One sample step holds a value for each channel, so the cut is drop * channels * width
        // bytes: t0 = -10 with two channels of two bytes removes 40.
        std::vector<std::uint8_t> kept(p + drop * channels * width, p + data);
        if (drop) {
            // The header must match the shortened data: 1000 samples with t0 = -10 become 990 with
            // t0 = 0.
            h.sample_count = std::int32_t(samples - drop);
            h.t0 = 0;
        }
        SideScanHeader sh;
        std::memset(&sh, 0, sizeof(sh));
        sh.ping = h;
        Slot& slot = m_slots[kSideScan];
        slot.time = RecordTime(kSideScan, h.ping_time);
        sh.receive_time = slot.time;
        slot.header = h;
        slot.ping = std::uint32_t(h.ping_number);
        slot.side = std::make_shared<SideScan>(sh, std::move(kept));
        return true;
    }

    // The settings in force during one pass. Pass updates them together with m_setup, so a later
    // kind of the same ping is compared with what an earlier kind has just set.
    struct Values {
        double endAngle, startAngle, startScan, stopScan;
        double frequency, bandwidth, sweep;
        double direction, sector, pingRate, soundVelocity;
    };

    void MarkOrientation()
    {
        m_setup.SetOrientationAngle(180.0f);
        m_setup.GetSetupData().mode = 1;
    }

    // The transmit values of rule 4.4 and 5.4; true when they moved.
    bool UpdateTransmit(Values& c, double v, double frequency, double bandwidth, double pulse)
    {
        // Each value has a tolerance of 1: a frequency going from 400 to 401 changes nothing, 402
        // does. Once one has moved, all four are stored, so small drifts of the others are taken
        // over too.
        if (!(std::fabs(v - c.soundVelocity) > 1 || std::fabs(frequency - c.frequency) > 1 ||
              std::fabs(bandwidth - c.bandwidth) > 1 || std::fabs(pulse - c.sweep) > 1))
            return false;
        SonarSetupData& d = m_setup.GetSetupData();
        d.bandwidth = std::int32_t(bandwidth);
        d.sound_velocity = float(v);
        d.frequency = std::int32_t(frequency);
        d.sweep_time = std::int32_t(pulse);
        c.bandwidth = bandwidth;
        c.soundVelocity = v;
        c.frequency = frequency;
        c.sweep = pulse;
        return true;
    }

    // Range of the water-column family's samples, from its header; false when not finite.
    static bool SampleRange(const PingHeader& h, double& start, double& stop)
    {
        const double v = SoundVelocityOf(h.sound_velocity);
        // The larger divisor makes the sample spacing four times finer.
        const double divisor = h.test_point == 37 ? 8.0 : 2.0;
        // At 1500 m/s, 30000 samples per second and divisor 2 the spacing is 0.025 m; t0 = 100
        // with 1000 samples then covers 2.5 m to 27.5 m.
        const double resolution = v / (double(h.sample_rate) * divisor);
        start = resolution * h.t0;
        stop = start + double(std::uint32_t(h.sample_count)) * resolution;
        // A sample rate of zero gives infinity or NaN; callers then leave the scan range alone.
        return std::isfinite(start) && std::isfinite(stop);
    }

    bool AnyOccupied() const
    {
        for (const Slot& s : m_slots)
            if (s.Occupied()) return true;
        return false;
    }

    // One pass over the pending slots; false when none was occupied.
    bool Pass()
    {
        bool selected[kKinds] = {};
        bool any = false;
        std::uint32_t key = 0;
        for (int k = 0; k < kKinds; ++k) {
            if (!m_slots[k].Occupied()) continue;
            // With bathymetry at ping 12 and water column and side scan at 11, the key is 11:
            // those two are written now and bathymetry waits for a later pass.
            if (!any || m_slots[k].ping < key) key = m_slots[k].ping;
            any = true;
        }
        if (!any) return false;
        for (int k = 0; k < kKinds; ++k) selected[k] = m_slots[k].Occupied() && m_slots[k].ping == key;

        SonarSetupData& d = m_setup.GetSetupData();
        Values c{d.end_angle,          d.start_angle, d.start_scan, d.stop_scan, double(d.frequency),
                 double(d.bandwidth),  double(d.sweep_time), m_setup.GetDirection(), m_setup.GetViewingSector(),
                 m_setup.GetPingRate(), m_setup.GetSoundVelocity()};
        bool changed = false, writeSetup = false;
        double bathyRange = 0.0;

        if (selected[kBathy]) {
            const Slot& s = m_slots[kBathy];
            const BathyHeader& h = s.bathy->header;
            const double v = SoundVelocityOf(h.sound_velocity);
            // Stays 0 when no bathymetry belongs to this ping; the water column range test below
            // relies on that.
            bathyRange = s.maxRange;
            // Without points the angles are just zeros, so they must not count as a change.
            if (s.hasPoints && (std::fabs(s.lastAngle - c.endAngle) > 2 || std::fabs(s.firstAngle - c.startAngle) > 2)) {
                d.end_angle = s.lastAngle;
                d.start_angle = s.firstAngle;
                c.endAngle = s.lastAngle;
                c.startAngle = s.firstAngle;
                MarkOrientation();
                changed = true;
                // Read back after the new angles were stored, so that the water column test
                // compares with what the setup now reports.
                c.direction = m_setup.GetDirection();
                c.sector = m_setup.GetViewingSector();
            }
            // Bathymetry can only lengthen the range: from 100 m, 103 m is taken over and 60 m is
            // not. Shortening is left to the water column.
            if (s.maxRange - c.stopScan > 2) {
                d.stop_scan = c.stopScan = s.maxRange;
                MarkOrientation();
                changed = true;
            }
            if (std::fabs(h.ping_rate - c.pingRate) > 1) {
                m_setup.SetPingRate(h.ping_rate);
                c.pingRate = h.ping_rate;
                MarkOrientation();
                changed = true;
            }
            // Seconds become whole microseconds: 0.0001 is stored as 100.
            const double pulse = double(std::int32_t(h.pulse_length * 1000000.0f));
            if (UpdateTransmit(c, v, double(std::int32_t(h.tx_frequency / 1000)), double(std::int32_t(h.bandwidth / 1000)),
                               pulse)) {
                MarkOrientation();
                changed = true;
            }
        }
        if (selected[kWaterColumn]) {
            const PingHeader& h = m_slots[kWaterColumn].header;
            // True for any waiting bathymetry record, including one with a later ping number.
            const bool bathyPending = m_slots[kBathy].Occupied();
            const double direction = h.direction * 180.0 / kPi, opening = h.opening_angle * 180.0 / kPi;
            if (std::fabs(direction - c.direction) > 2 || std::fabs(opening - c.sector) > 2) {
                m_setup.SetDirection(direction);
                m_setup.SetViewingSector(opening);
                c.direction = m_setup.GetDirection();
                c.sector = m_setup.GetViewingSector();
                if (bathyPending) m_setup.SetOrientationAngle(180.0f);
                changed = true;
            }
            double start = 0.0, stop = 0.0;
            // The range follows when the start moves by over 2 m or the end grows by over 2 m. It
            // shrinks only by more than 10 m, and only if it still passes the bathymetry by 2 m:
            // from 100 m, an end of 85 m is accepted with bathymetry to 60 m but not to 84 m.
            if (SampleRange(h, start, stop) &&
                (std::fabs(start - c.startScan) > 2 || (c.stopScan - stop > 10 && stop - bathyRange > 2) ||
                 stop - c.stopScan > 2)) {
                d.start_scan = c.startScan = start;
                d.stop_scan = c.stopScan = stop;
                if (bathyPending) m_setup.SetOrientationAngle(180.0f);
                changed = true;
            }
            if (std::fabs(h.ping_rate - c.pingRate) > 1) {
                m_setup.SetPingRate(h.ping_rate);
                c.pingRate = h.ping_rate;
                changed = true;
            }
            const double pulse = double(std::lround(double(h.pulse_length) * 1000000.0));
            if (UpdateTransmit(c, SoundVelocityOf(h.sound_velocity), double(std::int32_t(h.tx_frequency / 1000)),
                               double(std::int32_t(h.bandwidth / 1000)), pulse))
                changed = true;
        }
        // Snippets are not compared with the setup. If they come first, this gives the recording a
        // setup with a placeholder range of 0 to 1.
        if (selected[kSnippet] && !changed && m_file.GetSegmentCount() == 0) {
            d.start_scan = 0.0;
            d.stop_scan = 1.0;
            m_setup.SetOrientationAngle(180.0f);
            changed = true;
        }
        // As with snippets, this applies only while no segment exists, but the range comes from
        // the header when it is finite.
        if (selected[kSideScan] && !changed && m_file.GetSegmentCount() == 0) {
            double start = 0.0, stop = 0.0;
            if (SampleRange(m_slots[kSideScan].header, start, stop)) {
                d.start_scan = start;
                d.stop_scan = stop;
            }
            m_setup.SetOrientationAngle(180.0f);
            writeSetup = true;
        }
        if (changed || writeSetup) {
            const std::int32_t n = m_file.GetSegmentCount();
            // The old segment must be closed before new records are written, since its last
            // indexes come from the current counts.
            if (n > 0) CloseSegment();
            // The setup gets index n, the same index that the next segment will receive.
            m_file.WriteSonarSetup(unsigned(n), &m_setup);
            // The segment itself waits for the first record, whose time becomes its beginning.
            m_segmentPending = true;
        }

        static const char* const kWriteFailure[kKinds] = {"BT", "WC", "SN", "SS"};
        for (int k = 0; k < kKinds; ++k) {
            if (!selected[k]) continue;
            Slot& s = m_slots[k];
            if (m_segmentPending) {
                // Must come before the write: the start indexes are the current counts, and this
                // record has to fall inside the segment.
                StartSegment(s.time);
                m_segmentPending = false;
            } else {
                m_segment.end = s.time;
            }
            bool written = false;
            switch (k) {
            case kBathy: written = m_file.WriteBathy(*s.bathy); break;
            case kWaterColumn: written = m_file.WriteScan(*s.scan); break;
            case kSnippet: written = m_file.WriteSnippet(*s.snippet); break;
            default: written = m_file.WriteSideScan(*s.side); break;
            }
            // A failed write does not stop the run; it is remembered and makes the final result
            // false.
            if (!written) {
                std::cerr << "\nUnable to write " << kWriteFailure[k] << " data to file" << "\n";
                m_writeFailed = true;
            }
            // Cleared after a failure too, or the slot would stay filled and Run would not end.
            s.Clear();
        }
        return true;
    }

    // With 10 scans stored the first scan of this segment will have index 10, so the counts serve
    // as start indexes. The segment is appended now and written again by CloseSegment with its
    // end.
    void StartSegment(double time)
    {
        m_segment = SegmentInfo();
        m_segment.absoluteStartScan = std::int32_t(m_file.GetScanCount());
        m_segment.absoluteStartBathy = std::int32_t(m_file.GetBathyCount());
        m_segment.absoluteStartSnippet = std::int32_t(m_file.GetSnippetCount());
        m_segment.absoluteStartSideScan = std::int32_t(m_file.GetSideScanCount());
        m_segment.begin = time;
        m_file.WriteSegment(unsigned(m_file.GetSegmentCount()), m_segment);
    }

    // Stop indexes are inclusive: 25 stored scans give 24. A kind with no record in the segment
    // ends one below its start. The write replaces the last segment, so it needs at least one to
    // exist.
    void CloseSegment()
    {
        m_segment.absoluteStopScan = std::int32_t(m_file.GetScanCount() - 1);
        m_segment.absoluteStopBathy = std::int32_t(m_file.GetBathyCount() - 1);
        m_segment.absoluteStopSnippet = std::int32_t(m_file.GetSnippetCount() - 1);
        m_segment.absoluteStopSideScan = std::int32_t(m_file.GetSideScanCount() - 1);
        m_file.WriteSegment(unsigned(m_file.GetSegmentCount() - 1), m_segment);
    }

public:
    bool WriteFailed() const { return m_writeFailed; }

private:
    ZelkFileDecorator& m_file;
    SonarSetup m_setup;
    SegmentInfo m_segment;
    // Starts true so that the very first record opens a segment, even if its settings caused no
    // new setup.
    bool m_segmentPending = true;
    bool m_writeFailed = false;
    // One slot per kind, so at most four decoded records wait in memory.
    Slot m_slots[kKinds];
    double m_clocks[kKinds] = {0.0, 0.0, 0.0, 0.0};  // synthetic clocks, 0 until first used
    SonarPacketDecoder m_decoder;
};

}  // namespace

// Opens all inputs before converting, so a missing file stops the run before any packet is read;
// the output has been created by then. Returns true only if reading, all record writes and the
// close succeeded.
bool ConvertRawPackets(const std::vector<std::string>& inputs, const std::string& output)
{
    std::cout << "Creating " << output << " from: \n";
    ZelkFileDecorator file;
    std::vector<Input> files;
    bool ok = true;
    try {
        file.Create(output);
        for (const std::string& name : inputs) {
            std::cout << "\t" << name << "\n";
            Input in;
            in.name = name;
            std::string error;
            in.file = OpenRegularFile(name, "rb", error);
            if (!in.file) {
                // The entry is kept with a null file, which the closing loop skips.
                files.push_back(std::move(in));
                throw std::runtime_error("Unable to open binary file " + name + ": " + error);
            }
            if (::fseeko(in.file, 0, SEEK_END) != 0 || ::ftello(in.file) < 0) {
                // Stored before the throw, because the loop at the end closes only the files it
                // finds in the list.
                files.push_back(std::move(in));
                throw std::runtime_error("Unable to read binary file " + name);
            }
            // The size is fixed here, so data appended to a capture during the run is not read.
            in.size = std::uint64_t(::ftello(in.file));
            files.push_back(std::move(in));
        }
        Converter converter(file);
        converter.Run(files);
        ok = !converter.WriteFailed();
        std::cout << "\n";
    } catch (const std::exception& e) {
        std::cout.flush();
        std::cerr << "\nFailed to convert binary file(s)\n" << "\tException: " << e.what() << "\n";
        ok = false;
    } catch (...) {
        std::cout.flush();
        std::cerr << "\nFailed to convert binary file(s)\n" << "\tUnknown exception! " << "\n";
        ok = false;
    }
    // Kept apart from the conversion's try block so that the recording is closed after a failed
    // conversion as well.
    try {
        file.Close();
    } catch (const std::exception& e) {
        std::cerr << "Error when closing the recording: " << e.what() << std::endl;
        ok = false;
    }
    for (Input& in : files)
        if (in.file) std::fclose(in.file);
    return ok;
}

}  // namespace zqm
