/*
 * Turns raw stream bytes into bathymetry, water-column, side-scan and snippet records. The four
 * public splitters share one template, _Split, which finds a preamble, checks header, length and
 * CRC in that order, and hands the packet to the decoder that matches the record type. A decoder
 * validates its payload header, asks AcceptPingNumber whether the ping is new, then copies the
 * payload into a fresh record. State that lasts between calls is the current ping and head of each
 * stream, the sound velocity, the orientation and the count of skipped bytes. Bytes not reported
 * as consumed must be presented again at the front of the next call.
 */
#include "Engine/SonarPacketDecoder.h"

#include "model/BathyPoints.h"
#include "model/SideScan.h"
#include "model/SonarScan.h"

#include <log4cpp/Category.hh>
#include <zlib.h>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

using sonar_protocol::kHeaderSize;
using sonar_protocol::kMaxPacketSize;
using sonar_protocol::LoadU32;

log4cpp::Category& SonarPacketDecoder::s_log = log4cpp::Category::getInstance("ZELKDataParser");

namespace {

// The 24-byte packet header plus the 88 header bytes that DecodeBathy copies; the points start
// here.
constexpr uint32_t kBathyFixedSize = 112;
// Samples start at this offset in the three ping-header streams. The size check against it must
// come before any subtraction from the packet size, which is unsigned.
constexpr uint32_t kPingFixedSize = 192;
constexpr size_t kPingHeaderOffset = 24;

// Wall-clock time in seconds since the clock's epoch, cut to steps of 100 ns.
double ReceiveTimeNow() {
    using namespace std::chrono;
    const auto ticks = duration_cast<duration<int64_t, std::ratio<1, 10000000>>>(system_clock::now().time_since_epoch());
    return double(ticks.count()) / 1e7;
}

// Copies instead of casting, because a packet can start at an odd address in the stream buffer.
// The bytes are taken in host order.
float LoadF32(const uint8_t* p) {
    float v;
    std::memcpy(&v, p, 4);
    return v;
}

// Tested before a message is built, so that a disabled error level costs no formatting.
bool IsError() { return SonarPacketDecoder::s_log.isPriorityEnabled(log4cpp::Priority::ERROR); }

#if defined(__x86_64__)
// zlib's CRC-32 of the bytes, for 64 bytes and more by carry-less multiplication: the bytes are
// folded 64 at a time into four 128-bit remainders of the same value modulo the CRC polynomial,
// those into one, and zlib takes that remainder's 16 bytes and the bytes that do not fill 16.
// A 128-bit lane holds x^127 .. x^0 from bit 0 up (the CRC's bit order); a 64-bit constant holds
// x^63 .. x^0 from bit 0 up, so a product comes out multiplied by x, which the constants
// x^(T + 63) and x^(T - 1) modulo the polynomial (fold over T bits) make up for.
__attribute__((target("pclmul,sse2"), always_inline)) inline __m128i Load(const uint8_t* q) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
}

// The remainder x moved on by the bits the constants k are for.
__attribute__((target("pclmul,sse2"), always_inline)) inline __m128i Fold(__m128i x, __m128i k) {
    // Selector 0x00 multiplies the two low halves and 0x11 the two high halves. The low half of x
    // holds the higher powers, so the low constant is the one with the larger exponent.
    return _mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11));
}

// Needs n of at least 64: four lanes are loaded unconditionally, and whole - at would wrap below
// that. With n = 100, whole is 96, the 64-byte loop does not run, two 16-byte folds take bytes 64
// to 95, and zlib takes the last 4.
__attribute__((target("pclmul,sse2"))) uint32_t FoldedCrc(uint32_t crc, const uint8_t* p, size_t n) {
    const size_t whole = n & ~size_t(15);
    // The first argument of _mm_set_epi64x is the high half. By the rule above, the low half is
    // x^575 and the high half x^511 for 512 bits, and x^191 and x^127 for 128 bits.
    const __m128i by512 = _mm_set_epi64x(int64_t(0xcad38e8f00000000ull), int64_t(0x653d982200000000ull));
    const __m128i by128 = _mm_set_epi64x(int64_t(0x9ba54c6f00000000ull), int64_t(0x65673b4600000000ull));
    // The starting register goes onto the first 32 bits, as the table method takes it.
    __m128i x0 = _mm_xor_si128(Load(p), _mm_cvtsi32_si128(int(~crc)));
    __m128i x1 = Load(p + 16), x2 = Load(p + 32), x3 = Load(p + 48);
    size_t at = 64;
    // Each lane jumps over the other three, so it is moved on by 512 bits before the next 16 bytes
    // are added to it.
    for (; whole - at >= 64; at += 64) {
        x0 = _mm_xor_si128(Fold(x0, by512), Load(p + at));
        x1 = _mm_xor_si128(Fold(x1, by512), Load(p + at + 16));
        x2 = _mm_xor_si128(Fold(x2, by512), Load(p + at + 32));
        x3 = _mm_xor_si128(Fold(x3, by512), Load(p + at + 48));
    }
    // x0 covers the earliest bytes, so the lanes must be joined in this order, each step moving
    // the sum on by 128 bits.
    __m128i x = _mm_xor_si128(Fold(x0, by128), x1);
    x = _mm_xor_si128(Fold(x, by128), x2);
    x = _mm_xor_si128(Fold(x, by128), x3);
    for (; whole - at >= 16; at += 16) x = _mm_xor_si128(Fold(x, by128), Load(p + at));
    alignas(16) uint8_t rest[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(rest), x);
    // zlib inverts the value it is given, so 0xFFFFFFFF starts it with a zero register. The real
    // starting register was already mixed into x0, and starting from 0 here would apply it twice.
    const uLong folded = crc32(0xFFFFFFFFul, rest, 16);
    return uint32_t(crc32(folded, p + whole, uInt(n - whole)));
}
#endif

}  // namespace

uint32_t SonarPacketDecoder::PayloadCrc(const uint8_t* packet, size_t size) {
    if (size <= kHeaderSize) return 0;
    const uint8_t* p = packet + kHeaderSize;
    const size_t n = size - kHeaderSize;
#if defined(__x86_64__)
    // The processor is asked once, on the first call that gets here; later calls reuse the answer.
    static const bool folding = __builtin_cpu_supports("pclmul");
    // Short payloads go to the plain method because FoldedCrc cannot take fewer than 64 bytes. The
    // upper limit matches the largest size CheckHeader lets through.
    if (folding && n >= 64 && n <= kMaxPacketSize) return FoldedCrc(0, p, n);
#endif
    return sonar_protocol::PayloadCrc(packet, size);
}

namespace {

// Replaces complex (I, Q) int16 pairs by their u16 magnitudes.
void ComplexToMagnitude(const uint8_t* src, size_t elements, uint8_t* dst) {
    for (size_t i = 0; i < elements; ++i) {
        int16_t re, im;
        std::memcpy(&re, src + 4 * i, 2);
        std::memcpy(&im, src + 4 * i + 2, 2);
        // Squares are summed as double, since int16 extremes would overflow a 32-bit int. The
        // largest result, for -32768 and -32768, is 46340 after truncation and fits 16 bits; the
        // pair 3, 4 gives 5.
        const double mag = std::sqrt(double(re) * re + double(im) * im);
        const uint16_t m = uint16_t(std::trunc(mag));
        std::memcpy(dst + 2 * i, &m, 2);
    }
}

}  // namespace

SonarPacketDecoder::SonarPacketDecoder() = default;

int SonarPacketDecoder::FindPreamble(const uint8_t* bytes, size_t count) {
    // A view shorter than a header reports no preamble even if it holds one, so the caller waits
    // for more bytes.
    if (count < kHeaderSize) return -1;
    // The search runs to the last four bytes, so a hit may have less than a whole header behind
    // it; _Split checks for that before reading the header.
    for (size_t i = 0; i + 4 <= count; ++i) {
        if (bytes[i] == 0xEF && bytes[i + 1] == 0xBE && bytes[i + 2] == 0xAD && bytes[i + 3] == 0xDE)
            return i > size_t(INT32_MAX) ? -1 : int(i);
    }
    return -1;
}

bool SonarPacketDecoder::CheckHeader(const SonarPacketHeader& h, uint32_t minSize) const {
    // minSize comes from the stream, so a packet that passes holds at least the fixed part its
    // decoder reads.
    if (h.type <= 5 && h.size <= kMaxPacketSize && h.version >= 1 && h.version <= 4 && h.size >= kHeaderSize &&
        h.size >= minSize)
        return true;
    if (IsError())
        s_log.errorStream() << "Corrupt header " << " - type: " << h.type << " - size: " << h.size
                            << " - version: " << h.version;
    return false;
}

bool SonarPacketDecoder::CheckCrc(const uint8_t* packet) const {
    // Reads as many bytes as the header's size field says. CheckHeader must have accepted that
    // size, and the whole packet must be in the buffer, before this is called.
    const SonarPacketHeader h = sonar_protocol::ReadHeader(packet);
    if (PayloadCrc(packet, h.size) == h.crc) return true;
    if (IsError())
        s_log.errorStream() << "CRC32 failed " << " - type: " << h.type << " - size: " << h.size
                            << " - version: " << h.version << " - crc: " << h.crc;
    return false;
}

int SonarPacketDecoder::SampleSize(int format) { return ping_math::BytesPerSample(format); }

int SonarPacketDecoder::StoredSampleSize(uint32_t packetType, int format) {
    return ping_math::StoredBytesPerSample(format, packetType == sonar_protocol::PACKET_SIDESCAN);
}

void SonarPacketDecoder::Reset() {
    // Ping numbers go back to 0, which lets the next nonzero number through AcceptPingNumber,
    // however low it is.
    m_soundVelocity = 1500.0f;
    m_currentBathyPing = m_currentWaterColumnPing = m_currentSideScanPing = m_currentSnippetPing = 0;
    m_orientation[0] = m_orientation[1] = m_orientation[2] = 0.0f;
}

void SonarPacketDecoder::SetOrientation(float a, float b, float c) {
    m_orientation[0] = a;
    m_orientation[1] = b;
    m_orientation[2] = c;
}

template <typename Record>
std::vector<std::shared_ptr<Record>>& SonarPacketDecoder::_Split(Stream stream,
                                                                  std::vector<std::shared_ptr<Record>>& out,
                                                                  const uint8_t* bytes, size_t count,
                                                                  size_t& consumed) {
    consumed = 0;
    const uint8_t* view = bytes;
    size_t left = count;
    // Moves the view and the consumed count together, so consumed is at each moment the distance
    // from bytes to view.
    auto advance = [&](size_t n) {
        view += n;
        left -= n;
        consumed += n;
    };
    const uint32_t minSize = stream == Stream::Bathy ? kBathyFixedSize : kPingFixedSize;
    const char* skipText = stream == Stream::Bathy         ? "Skipped bathy data !"
                           : stream == Stream::WaterColumn ? "Skipped water column data !"
                           : stream == Stream::SideScan    ? "Skipped side scan data !"
                                                           : "Skipped snippet data !";
    // Bytes dropped in front of an incomplete packet by an earlier call; the skip message counts them.
    size_t& carried = m_skippedBefore[int(stream)];
    // Stops before the packet at pos: the bytes in front of it hold no preamble, so they go now
    // and the next call's search starts at this packet instead of scanning them again.
    auto waitAt = [&](size_t pos) {
        carried += pos;
        advance(pos);
    };
    // p is an offset into view, not into bytes, so it must be searched afresh after each advance.
    int p = FindPreamble(view, left);
    while (p >= 0) {
        const size_t pos = size_t(p);
        if (left - pos < kHeaderSize) {
            waitAt(pos);
            break;
        }
        const uint8_t* packet = view + pos;
        const SonarPacketHeader h = sonar_protocol::ReadHeader(packet);
        if (!CheckHeader(h, minSize)) {
            // A rejected preamble is passed by one byte only, because a real packet may start
            // inside what its size field would claim.
            carried = 0;
            advance(pos + 1);
            p = FindPreamble(view, left);
            continue;
        }
        if (left - pos < h.size) {  // incomplete: keep it whole
            waitAt(pos);
            break;
        }
        // The CRC can be tested only now that the whole packet is known to be present. Side-scan
        // and snippet packets share the same fixed size, so the header check cannot tell them
        // apart; the type test keeps each out of the other's decoder.
        if (!CheckCrc(packet) || (stream == Stream::SideScan && h.type == sonar_protocol::PACKET_SNIPPET) ||
            (stream == Stream::Snippets && h.type == sonar_protocol::PACKET_SIDESCAN)) {
            carried = 0;
            advance(pos + 1);
            p = FindPreamble(view, left);
            continue;
        }
        std::shared_ptr<Record> record;
        // A packet dropped by rule returns its size with no record, so it is consumed whole below.
        // A result of -1 means unusable, and the search resumes one byte further on.
        const int n = _Decode(stream, packet, left - pos, record);
        if (record) out.push_back(std::move(record));
        advance(pos);
        const size_t skipped = carried + pos;
        carried = 0;
        if (n < 1) {
            if (IsError()) s_log.error("Unknown packet type or corrupt header");
            advance(1);
        } else {
            // n is the packet's own size, already checked against the bytes left, so the view
            // cannot run past the end.
            advance(size_t(n));
            if (skipped > 0 && s_log.isPriorityEnabled(log4cpp::Priority::INFO))
                s_log.infoStream() << skipText << "  (packetHeaderIndex = " << skipped << ")";
        }
        p = FindPreamble(view, left);
    }
    // No preamble in a view of at least a header's size: only its last three bytes can start one.
    if (p < 0 && left >= kHeaderSize) {
        // The tail is kept because a preamble may be split across two calls: with EF BE AD at the
        // end, the next call can complete it with DE. After a break for an incomplete packet p is
        // not negative, so this step leaves that packet alone.
        carried = 0;
        advance(left - 3);
    }
    return out;
}

std::vector<std::shared_ptr<BathyPoints>>& SonarPacketDecoder::SplitBathy(
    std::vector<std::shared_ptr<BathyPoints>>& out, const uint8_t* bytes, size_t count, size_t& consumed) {
    return _Split(Stream::Bathy, out, bytes, count, consumed);
}
std::vector<std::shared_ptr<SonarScan>>& SonarPacketDecoder::SplitWaterColumn(
    std::vector<std::shared_ptr<SonarScan>>& out, const uint8_t* bytes, size_t count, size_t& consumed) {
    return _Split(Stream::WaterColumn, out, bytes, count, consumed);
}
std::vector<std::shared_ptr<SideScan>>& SonarPacketDecoder::SplitSideScan(
    std::vector<std::shared_ptr<SideScan>>& out, const uint8_t* bytes, size_t count, size_t& consumed) {
    return _Split(Stream::SideScan, out, bytes, count, consumed);
}
std::vector<std::shared_ptr<SnippetScan>>& SonarPacketDecoder::SplitSnippets(
    std::vector<std::shared_ptr<SnippetScan>>& out, const uint8_t* bytes, size_t count, size_t& consumed) {
    return _Split(Stream::Snippets, out, bytes, count, consumed);
}

// The overload is picked by the record type of out, which is how the one template reaches four
// decoders; the stream argument plays no part.
int SonarPacketDecoder::_Decode(Stream, const uint8_t* p, size_t a, std::shared_ptr<BathyPoints>& out) {
    return DecodeBathy(p, a, out);
}
int SonarPacketDecoder::_Decode(Stream, const uint8_t* p, size_t a, std::shared_ptr<SonarScan>& out) {
    return DecodeWaterColumn(p, a, out);
}
int SonarPacketDecoder::_Decode(Stream, const uint8_t* p, size_t a, std::shared_ptr<SideScan>& out) {
    return DecodeSideScan(p, a, out);
}
int SonarPacketDecoder::_Decode(Stream, const uint8_t* p, size_t a, std::shared_ptr<SnippetScan>& out) {
    return DecodeSnippets(p, a, out);
}

// ---- checks ----

bool SonarPacketDecoder::ValidateBathyHeader(const uint8_t* packet) const {
    const uint32_t n = LoadU32(packet + 32);
    const float sos = LoadF32(packet + 24);
    const float sr = LoadF32(packet + 28);
    // Written as negated range tests, so a NaN velocity or rate passes. DecodeBathy therefore
    // tests for NaN again before it keeps the velocity.
    const bool ok = n >= 1 && n <= 4096 && !(sos < 0.0f || sos > 1000000.0f) && !(sr < 0.0f || sr > 156250.0f);
    if (!ok && IsError())
        s_log.errorStream() << "Invalid Bathy Data " << " - beams: " << n << " - sos: " << sos << " - sr: " << sr;
    return ok;
}

bool SonarPacketDecoder::ValidateScanHeader(const PingHeader& h, int limit) const {
    // The limits on beams and samples also keep the later size products far inside 64 bits. The
    // sample limit is 2048 for water column and snippets and 32768 for side scan.
    const bool ok = h.beam_count >= 1 && h.beam_count <= 4096 && h.sample_count >= 1 && h.sample_count <= limit &&
                    !(h.sound_velocity < 0.0f || h.sound_velocity > 1000000.0f) &&
                    !(h.sample_rate < 0.0f || h.sample_rate > 156250.0f) && h.t0 <= 1000000;
    if (!ok) {
        if (IsError())
            s_log.errorStream() << "Invalid WC Data " << " - beams: " << h.beam_count << " - sos: " << h.sound_velocity
                                << " - sr: " << h.sample_rate << " - t0: " << h.t0;
        return false;
    }
    // Rejects a first sample that lies later than one ping period. With t0 = 1000 and a rate of
    // 50000 the start is at 0.02; a ping rate of 100 allows 0.01 and fails, while 20 allows 0.05
    // and passes.
    if (float(h.t0) / h.sample_rate > 1.0f / h.ping_rate) {
        if (IsError())
            s_log.errorStream() << "Unrealistic WC Data " << " - t0=" << h.t0 << " - SR=" << h.sample_rate
                                << " - PR=" << h.ping_rate;
        return false;
    }
    return true;
}

bool SonarPacketDecoder::CheckTimeStamp(double pingTime) const {
    if (pingTime > 2147483648.0) {
        if (IsError()) s_log.errorStream() << "Invalid time stamp " << pingTime;
        return false;
    }
    return true;
}

bool SonarPacketDecoder::AcceptPingNumber(uint32_t b, int h, uint32_t c, uint8_t lastHead, const char* name) const {
    // Only a short step back counts as stale. With c = 100, numbers 91 to 99 are dropped, while 90
    // and below are accepted, so a counter that starts over does not block the stream. The test on
    // c keeps the subtraction from wrapping.
    const uint32_t low = c > 10 ? c - 10 : 0;
    if (low < b && b < c) {
        if (IsError()) s_log.errorStream() << "Dropping " << name << ": " << b << " is < current ping " << c;
        return false;
    }
    // An equal number from another head is a separate ping and passes; from the same head it is a
    // repeat.
    if (b == c && h == lastHead) {
        // Records may carry the number of the ping before (the head does so after a change): no error.
        if (s_log.isInfoEnabled()) s_log.infoStream() << "Dropping " << name << ": " << b << " is = current ping " << c;
        return false;
    }
    return true;
}

// ---- payload decoders ----

int SonarPacketDecoder::DecodeBathy(const uint8_t* packet, size_t available, std::shared_ptr<BathyPoints>& out) {
    const SonarPacketHeader ph = sonar_protocol::ReadHeader(packet);
    if (ph.size < kBathyFixedSize || available < ph.size) return -1;
    if (!ValidateBathyHeader(packet)) return -1;
    double pingTime;
    std::memcpy(&pingTime, packet + 40, 8);
    if (!CheckTimeStamp(pingTime)) return -1;
    const uint32_t o = LoadU32(packet + 36);
    const uint8_t h = (packet[62] >> 4) & 3;
    // Returns the size, not -1, so that _Split steps over the whole packet instead of searching
    // inside it.
    if (!AcceptPingNumber(o, h, m_currentBathyPing, m_bathyHeadIndex, "bathy")) return int(ph.size);

    // Only the points that lie inside the packet are read, never bytes of the packet after it.
    const uint32_t declared = LoadU32(packet + 32);
    // Points take 20 bytes each: a packet of 512 bytes has 400 after the fixed part and so room
    // for 20, whatever count it declares.
    const uint64_t fit = (uint64_t(ph.size) - kBathyFixedSize) / 20;
    const uint32_t n = uint32_t(std::min<uint64_t>(declared, fit));
    if (n < declared && IsError())
        s_log.errorStream() << "Bathy data contents does not fit expected size - points: " << declared
                            << " - decoded: " << n << " - size: " << ph.size;

    auto rec = std::make_shared<BathyPoints>();
    std::memcpy(&rec->header, packet + 24, 88);
    // Replaces the declared count by the number really decoded, so the header agrees with the
    // points added below.
    rec->header.point_count = int32_t(n);
    rec->header.receive_time = ReceiveTimeNow();

    const uint32_t m = m_currentBathyPing;
    // Both branches store the number; they differ only in the log. No gap is reported for the
    // first ping, for the direct successor, or for the same number from another head.
    if (m == 0 || o == m + 1) {
        m_currentBathyPing = o;
    } else {
        if (!(h != m_bathyHeadIndex && o == m) && s_log.isPriorityEnabled(log4cpp::Priority::INFO))
            s_log.infoStream() << "[Ping diff]: " << "Sonar: " << o << " - Local: " << (m + 1);
        m_currentBathyPing = o;
    }
    m_bathyHeadIndex = h;

    const float sos = rec->header.sound_velocity;
    // Zero and NaN leave the last usable velocity in place for GetSoundVelocity.
    if (!std::isnan(sos) && sos != 0.0f && sos != m_soundVelocity) m_soundVelocity = sos;

    for (uint32_t i = 0; i < n; ++i) {
        BathyPoint pt;
        // The stride is fixed at 20 bytes while the copy takes sizeof(BathyPoint), so the struct
        // must not grow beyond 20 bytes.
        std::memcpy(&pt, packet + kBathyFixedSize + 20 * size_t(i), sizeof(pt));
        rec->AddPoint(pt);
    }
    out = std::move(rec);
    return int(ph.size);
}

namespace {

// Reads the ping header and the data-length rule shared by the water-column family.
bool ReadPingHeader(const uint8_t* packet, PingHeader& h) {
    std::memcpy(&h, packet + kPingHeaderOffset, sizeof(PingHeader));
    return true;
}

}  // namespace

int SonarPacketDecoder::DecodeWaterColumn(const uint8_t* packet, size_t available, std::shared_ptr<SonarScan>& out) {
    const SonarPacketHeader ph = sonar_protocol::ReadHeader(packet);
    if (ph.size < kPingFixedSize || available < ph.size) return -1;
    PingHeader h;
    ReadPingHeader(packet, h);
    if (!ValidateScanHeader(h, 2048) || !CheckTimeStamp(h.ping_time)) return -1;
    const int head = ping_math::HeadIndex(h.flags);
    if (!AcceptPingNumber(uint32_t(h.ping_number), head, m_currentWaterColumnPing, m_waterColumnHeadIndex, "WC"))
        return int(ph.size);

    const uint64_t E = uint64_t(SampleSize(h.sample_format)), B = uint64_t(h.beam_count), S = uint64_t(h.sample_count);
    // Samples, then one 4-byte angle per beam. With E = 2, B = 256 and S = 1000 this is 512000 +
    // 1024 = 513024 bytes.
    const uint64_t D = E * B * S + 4 * B;
    if (ph.size - kPingFixedSize < D) {
        // Dimensions larger than the packet: taking them would read the following packet's bytes.
        if (IsError()) s_log.error("WaterColumn data contents does not fit expected size");
        return -1;
    }
    uint64_t k = 0;
    if (h.t0 < 0) {
        // A negative t0 means that the first -t0 sample rows lie before time zero and are cut: t0
        // = -5 with 1000 rows leaves 995 rows and t0 = 0. Widening before negating keeps the
        // lowest int32 value from overflowing.
        k = uint64_t(-int64_t(h.t0));
        if (k >= S) {
            if (IsError()) s_log.errorStream() << "Too low t0 for water column packet: " << h.t0;
            return -1;
        }
    }
    const uint64_t S2 = S - k;
    const uint8_t* data = packet + kPingFixedSize;
    std::vector<uint8_t> samples;
    if (h.sample_format == 35) {
        // Sized for 2-byte magnitudes, while the source offset still uses the wire size E.
        samples.resize(size_t(S2 * B * 2));
        ComplexToMagnitude(data + k * B * E, size_t(S2 * B), samples.data());
    } else {
        samples.assign(data + k * B * E, data + S * B * E);
    }
    std::vector<float> angles(static_cast<size_t>(B));
    // The angles follow all S rows on the wire, so the offset uses S and not the shortened S2.
    std::memcpy(angles.data(), data + E * B * S, size_t(4 * B));

    // Set only after the checks above have passed, so a packet refused there does not make a later
    // good one look stale.
    m_currentWaterColumnPing = uint32_t(h.ping_number);
    m_waterColumnHeadIndex = uint8_t(head);

    SonarScanHeader sh;
    std::memset(&sh, 0, sizeof(sh));
    sh.ping = h;
    sh.ping.sample_count = int32_t(S2);
    if (k > 0) sh.ping.t0 = 0;
    std::memcpy(sh.sonar_orientation, m_orientation, sizeof(m_orientation));
    sh.receive_time = ReceiveTimeNow();
    // The record's flag has the opposite sense to the member's.
    sh.compensation_off = m_compensation ? 0 : 1;
    out = std::make_shared<SonarScan>(sh, std::move(samples), std::move(angles));
    return int(ph.size);
}

int SonarPacketDecoder::DecodeSideScan(const uint8_t* packet, size_t available, std::shared_ptr<SideScan>& out) {
    const SonarPacketHeader ph = sonar_protocol::ReadHeader(packet);
    if (ph.size < kPingFixedSize || available < ph.size) return -1;
    PingHeader h;
    ReadPingHeader(packet, h);
    if (!ValidateScanHeader(h, 32768) || !CheckTimeStamp(h.ping_time)) return -1;
    const int head = ping_math::HeadIndex(h.flags);
    if (!AcceptPingNumber(uint32_t(h.ping_number), head, m_currentSideScanPing, m_sideScanHeadIndex, "SS"))
        return int(ph.size);

    const uint64_t E = uint64_t(SampleSize(h.sample_format)), B = uint64_t(h.beam_count), S = uint64_t(h.sample_count);
    // Unlike the other two ping-header decoders, this one expects no per-beam values after the
    // samples.
    const uint64_t D = E * B * S;
    if (ph.size - kPingFixedSize < D) {
        if (IsError()) s_log.error("WaterColumn data contents does not fit expected size");
        return -1;
    }
    m_currentSideScanPing = uint32_t(h.ping_number);
    m_sideScanHeadIndex = uint8_t(head);

    uint64_t k = 0;
    if (h.t0 < 0) {
        k = uint64_t(-int64_t(h.t0));
        if (k >= S) {
            if (IsError()) s_log.errorStream() << "Too low t0 for side scan packet: " << h.t0;
            return -1;
        }
    }
    const uint8_t* data = packet + kPingFixedSize;
    // Whole rows are cut from the front by k, and the samples are kept in wire form without
    // conversion to magnitudes.
    std::vector<uint8_t> samples(data + k * B * E, data + S * B * E);

    SideScanHeader sh;
    std::memset(&sh, 0, sizeof(sh));
    sh.ping = h;
    sh.ping.sample_count = int32_t(S - k);
    if (k > 0) sh.ping.t0 = 0;
    sh.receive_time = ReceiveTimeNow();
    out = std::make_shared<SideScan>(sh, std::move(samples));
    return int(ph.size);
}

int SonarPacketDecoder::DecodeSnippets(const uint8_t* packet, size_t available, std::shared_ptr<SnippetScan>& out) {
    const SonarPacketHeader ph = sonar_protocol::ReadHeader(packet);
    if (ph.size < kPingFixedSize || available < ph.size) return -1;
    PingHeader h;
    ReadPingHeader(packet, h);
    if (!ValidateScanHeader(h, 2048) || !CheckTimeStamp(h.ping_time)) return -1;
    const int head = ping_math::HeadIndex(h.flags);
    if (!AcceptPingNumber(uint32_t(h.ping_number), head, m_currentSnippetPing, m_snippetHeadIndex, "SN"))
        return int(ph.size);

    const uint64_t E = uint64_t(SampleSize(h.sample_format)), B = uint64_t(h.beam_count), S = uint64_t(h.sample_count);
    // The 8 bytes per beam after the samples are a 4-byte angle, a 2-byte window start and a
    // 2-byte bottom value, each stored as a block for all beams.
    const uint64_t D = E * B * S + 8 * B;
    if (ph.size - kPingFixedSize < D) {
        if (IsError()) s_log.error("Snippets data contents does not fit expected size");
        return -1;
    }
    m_currentSnippetPing = uint32_t(h.ping_number);
    m_snippetHeadIndex = uint8_t(head);

    const uint8_t* data = packet + kPingFixedSize;
    std::vector<uint8_t> samples;
    // The repair steps work on the converted samples, so they need the stored element size and not
    // the wire size E.
    const int elementSize = StoredSampleSize(sonar_protocol::PACKET_SNIPPET, h.sample_format);
    if (h.sample_format == 35) {
        samples.resize(size_t(S * B * 2));
        ComplexToMagnitude(data, size_t(S * B), samples.data());
    } else {
        samples.assign(data, data + S * B * E);
    }
    const uint8_t* blocks = data + E * B * S;
    std::vector<float> angles(static_cast<size_t>(B));
    std::memcpy(angles.data(), blocks, size_t(4 * B));
    std::vector<uint16_t> windowStart(static_cast<size_t>(B)), bottom(static_cast<size_t>(B));
    std::memcpy(windowStart.data(), blocks + 4 * B, size_t(2 * B));
    std::memcpy(bottom.data(), blocks + 6 * B, size_t(2 * B));

    // The order matters: RepairSnippets first clears beams with start -1 or no sample left, and
    // the shift then handles the remaining negative starts. If the repair fails, the shift is not
    // run and the packet is refused.
    const bool repaired = RepairSnippets(samples, windowStart, int(B), int(S), elementSize) &&
                          ShiftNegativeSnippetStarts(samples, windowStart, int(B), int(S), elementSize);
    if (!repaired) {
        if (IsError()) s_log.error("All snippet sample numbers are negative for some beams.");
        return -1;
    }

    SnippetScanHeader sh;
    std::memset(&sh, 0, sizeof(sh));
    sh.ping = h;
    sh.receive_time = ReceiveTimeNow();
    out = std::make_shared<SnippetScan>(sh, std::move(samples), std::move(angles), std::move(windowStart),
                                        std::move(bottom));
    return int(ph.size);
}

// ---- snippet repair ----

bool SonarPacketDecoder::_Transpose(std::vector<uint8_t>& samples, int rows, int cols, int elementSize) {
    const size_t e = size_t(elementSize), n = size_t(rows) * size_t(cols);
    if (elementSize < 1 || samples.size() < n * e) return false;
    // The work buffer only grows and is kept between calls, which saves an allocation per ping.
    if (m_work8.size() < n * e) m_work8.resize(n * e);
    for (size_t r = 0; r < size_t(rows); ++r)
        for (size_t c = 0; c < size_t(cols); ++c)
            std::memcpy(m_work8.data() + (c * rows + r) * e, samples.data() + (r * cols + c) * e, e);
    std::memcpy(samples.data(), m_work8.data(), n * e);
    return true;
}

namespace {
// No valid snippet: start -1, or a start so far before the window that no sample of it remains.
bool IsInvalidSnippetStart(int start, int count) { return start == -1 || start <= -count; }
}  // namespace

bool SonarPacketDecoder::RepairSnippets(std::vector<uint8_t>& samples, std::vector<uint16_t>& ws, int beams,
                                        int count, int elementSize) {
    bool any = false;
    // Starts are stored unsigned but read as signed: 0xFFFB is -5. Without an invalid start, both
    // transposes are skipped.
    for (uint16_t s : ws) any |= IsInvalidSnippetStart(int16_t(s), count);
    if (!any) return true;
    if (s_log.isPriorityEnabled(log4cpp::Priority::DEBUG)) s_log.debug("Invalid snippets to handle");
    // Sample-major (count rows x beams columns) to beam-major.
    if (!_Transpose(samples, count, beams, elementSize)) {
        if (IsError()) s_log.error("IPP failed to transpose snippet data while handling invalid snippet");
        return false;
    }
    const size_t e = size_t(elementSize);
    for (int b = 0; b < beams; ++b) {
        if (!IsInvalidSnippetStart(int16_t(ws[size_t(b)]), count)) continue;
        if (s_log.isPriorityEnabled(log4cpp::Priority::DEBUG)) s_log.debugStream() << "Beam " << b << " will be zeroed out";
        // Start 0 also keeps this beam out of the shift that follows.
        ws[size_t(b)] = 0;
        // After the transpose a beam is one run of count elements, so a single memset clears it.
        std::memset(samples.data() + size_t(b) * count * e, 0, size_t(count) * e);
    }
    if (!_Transpose(samples, beams, count, elementSize)) {
        if (IsError()) s_log.error("IPP failed to transpose snippet data back after handling invalid snippet");
        return false;
    }
    return true;
}

bool SonarPacketDecoder::ShiftNegativeSnippetStarts(std::vector<uint8_t>& samples, std::vector<uint16_t>& ws,
                                                    int beams, int count, int elementSize) {
    bool any = false;
    for (uint16_t s : ws) any |= (int16_t(s) < 0);
    if (!any) return true;
    if (!_Transpose(samples, count, beams, elementSize)) return true;
    const size_t e = size_t(elementSize);
    for (int b = 0; b < beams; ++b) {
        const int start = int16_t(ws[size_t(b)]);
        // Starts at or before -count are left out, as count - shift would wrap or leave nothing to
        // move.
        if (start >= 0 || start <= -count) continue;
        const size_t shift = size_t(-start);
        uint8_t* beam = samples.data() + size_t(b) * count * e;
        // Source and target overlap, hence memmove. With count = 100 and start = -5, elements 5 to
        // 99 move to 0 to 94, the last five are zeroed, and the start becomes 0.
        std::memmove(beam, beam + shift * e, (size_t(count) - shift) * e);
        std::memset(beam + (size_t(count) - shift) * e, 0, shift * e);
        ws[size_t(b)] = 0;
    }
    // Back to one row per sample, the layout the record is built from.
    _Transpose(samples, beams, count, elementSize);
    return true;
}
