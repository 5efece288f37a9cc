#include "nodes/SideScanFromSnippetNode.h"

#include "model/BathyPoints.h"
#include "model/ISonarSetup.h"
#include "model/SideScan.h"
#include "model/SystemState.h"

#include <log4cpp/Category.hh>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

log4cpp::Category& SideScanFromSnippetNode::s_log = log4cpp::Category::getInstance("SideScanFromSnippetNode");

namespace {

constexpr uint64_t kSplitBit = 0x0010000000000000ull;
constexpr uint64_t kSideScanStreamingBit = 0x0000000002000000ull;
constexpr uint64_t kSnippetStreamingBit = 0x0000000010000000ull;

int HeadIdOf(const std::string& sonarId) {
    const size_t hash = sonarId.rfind('#');
    if (hash == std::string::npos) return -1;
    return std::atoi(sonarId.c_str() + hash + 1);
}

// Lays the windows of beams [j0, j1) onto the line: pairs[first[j] + 2 i] = max(itself, sample i
// of beam j) for i below taken[j]; the samples are sample-major, beams to a row. A block of
// neighbouring beams is read row by row, so each row's bytes are loaded once for the whole block.
// The larger value wins wherever windows overlap, so the order of the beams does not matter.
void LayBlock(uint16_t* pairs, const uint16_t* samples, size_t beams, size_t j0, size_t j1, size_t from,
              const size_t* first, const size_t* taken) {
    size_t rows = 0;
    for (size_t j = j0; j < j1; ++j) rows = std::max(rows, taken[j]);
    for (size_t i = from; i < rows; ++i) {
        const uint16_t* row = samples + i * beams;
        for (size_t j = j0; j < j1; ++j) {
            if (i >= taken[j]) continue;
            uint16_t& v = pairs[first[j] + 2 * i];
            v = std::max(v, row[j]);
        }
    }
}

#if defined(__x86_64__)
// The same for 8 beams [j0, j0 + 8) of a line of values values (twice its pairs). The beams' rows
// are first turned into one column of window samples a beam (8 rows of the 8 beams at a time)
// in columns (8 x window). Then beam after beam, 8 samples a step land on every second value of
// 16 consecutive ones (the values between are kept: max with 0), so that no step reads what
// the step before has just written; the rows left of a beam, or those whose 16 values would pass
// the line's end, one by one. Overlapping windows keep the larger.
__attribute__((target("avx2"))) void LayEightAvx2(uint16_t* pairs, size_t values, const uint16_t* samples,
                                                  size_t beams, size_t j0, size_t window, const size_t* first,
                                                  const size_t* taken, uint16_t* columns) {
    size_t rows = 0;
    for (size_t j = j0; j < j0 + 8; ++j) rows = std::max(rows, taken[j]);
    size_t i = 0;
    for (; i + 8 <= rows && i + 8 <= window; i += 8) {
        const uint16_t* p = samples + i * beams + j0;
        __m128i r[8];
        for (int k = 0; k < 8; ++k) r[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + size_t(k) * beams));
        const __m128i t0 = _mm_unpacklo_epi16(r[0], r[1]), t1 = _mm_unpackhi_epi16(r[0], r[1]);
        const __m128i t2 = _mm_unpacklo_epi16(r[2], r[3]), t3 = _mm_unpackhi_epi16(r[2], r[3]);
        const __m128i t4 = _mm_unpacklo_epi16(r[4], r[5]), t5 = _mm_unpackhi_epi16(r[4], r[5]);
        const __m128i t6 = _mm_unpacklo_epi16(r[6], r[7]), t7 = _mm_unpackhi_epi16(r[6], r[7]);
        const __m128i u0 = _mm_unpacklo_epi32(t0, t2), u1 = _mm_unpackhi_epi32(t0, t2);
        const __m128i u2 = _mm_unpacklo_epi32(t1, t3), u3 = _mm_unpackhi_epi32(t1, t3);
        const __m128i u4 = _mm_unpacklo_epi32(t4, t6), u5 = _mm_unpackhi_epi32(t4, t6);
        const __m128i u6 = _mm_unpacklo_epi32(t5, t7), u7 = _mm_unpackhi_epi32(t5, t7);
        // Rows i .. i + 7 of beam j0 + m.
        const __m128i c[8] = {_mm_unpacklo_epi64(u0, u4), _mm_unpackhi_epi64(u0, u4), _mm_unpacklo_epi64(u1, u5),
                              _mm_unpackhi_epi64(u1, u5), _mm_unpacklo_epi64(u2, u6), _mm_unpackhi_epi64(u2, u6),
                              _mm_unpacklo_epi64(u3, u7), _mm_unpackhi_epi64(u3, u7)};
        for (size_t m = 0; m < 8; ++m) _mm_storeu_si128(reinterpret_cast<__m128i*>(columns + m * window + i), c[m]);
    }
    const size_t transposed = i;
    for (size_t m = 0; m < 8; ++m) {
        const size_t j = j0 + m;
        const uint16_t* column = columns + m * window;
        size_t k = 0;
        for (; k + 8 <= std::min(transposed, taken[j]) && first[j] + 2 * k + 16 <= values; k += 8) {
            __m256i* d = reinterpret_cast<__m256i*>(pairs + first[j] + 2 * k);
            // Each sample widened to 32 bits lies in the lower value of its pair of values.
            const __m256i v = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(column + k)));
            _mm256_storeu_si256(d, _mm256_max_epu16(_mm256_loadu_si256(d), v));
        }
        for (; k < std::min(transposed, taken[j]); ++k) {
            uint16_t& v = pairs[first[j] + 2 * k];
            v = std::max(v, column[k]);
        }
    }
    LayBlock(pairs, samples, beams, j0, j0 + 8, transposed, first, taken);
}
#endif

}  // namespace

SideScanFromSnippetNode::SideScanFromSnippetNode(bool active, TickClock clock)
    : m_active(active), m_buffer(std::move(clock)),
      m_output(std::make_shared<SideScanPacket>(std::make_shared<SideScan>())) {
    S7kSettings r;
    for (int32_t& v : r.values) v = 0;
    r.values[0] = 1;  // bathymetry
    r.values[3] = 1;  // snippets
    m_buffer.SetRequirements(r);
}

void SideScanFromSnippetNode::_ProcessSonarSetup(const SETUP_PACKET& packet) {
    if (packet && packet->GetData()) {
        const SonarSetupData& d = packet->GetData()->GetSetupData();
        m_headId = HeadIdOf(GetSonarId(d));
        if (packet->GetHint() & kSplitBit) {
            m_splitDirection = d.sidescan_split_dir;
            s_log.info("Side Scan Split Direction changed to: %g", double(m_splitDirection));
        }
    }
    SendToOutputs(packet);
}

void SideScanFromSnippetNode::_ProcessSystemState(const STATE_PACKET& packet) {
    if (packet && packet->GetData() && (packet->GetHint() & (kSideScanStreamingBit | kSnippetStreamingBit))) {
        m_active = packet->GetData()->GetSideScanStreaming() && packet->GetData()->GetSnippetStreaming();
        if (!m_active) m_buffer.Clear();
    }
    SendToOutputs(packet);
}

void SideScanFromSnippetNode::_ProcessBathy(const BATHY_PACKET& packet) {
    if (m_active && packet && packet->GetData()) {
        // The packet itself serves a line made now; a clone is kept only when it waits.
        m_buffer.StoreBathy(packet);
        _Drain();
        m_buffer.KeepCloneOf(packet);
    }
    SendToOutputs(packet);
}

void SideScanFromSnippetNode::_ProcessSnippet(const SNIPPET_PACKET& packet) {
    if (m_active && packet && packet->GetData()) {
        m_buffer.StoreSnippet(packet);
        _Drain();
        m_buffer.KeepCloneOf(packet);
    }
    SendToOutputs(packet);
}

void SideScanFromSnippetNode::_Drain() {
    for (auto e = m_buffer.PopReady(); e.first; e = m_buffer.PopReady()) {
        PingPackets& p = e.second;
        if (!m_active || !p.snippets || !p.bathy || !p.snippets->GetData() || !p.bathy->GetData()) continue;
        if (_BuildLine(*p.snippets->GetData(), p.bathy->GetData()->points[0])) SendToOutputs(m_output);
    }
}

bool SideScanFromSnippetNode::_BuildLine(const SnippetScan& s, const std::vector<BathyPoint>& d) {
    if (s.StoredBytesPerSample() != 2) return false;
    const PingHeader& h = s.header.ping;
    const std::vector<uint16_t>& starts = s.GetWindowStart();
    const std::vector<float>& angles = s.GetBeamAngles();
    const int64_t beams = h.beam_count, window = h.sample_count;
    if (beams <= 0 || window <= 0 || starts.size() != size_t(beams) || angles.size() != size_t(beams) ||
        s.samples.size() != size_t(beams) * size_t(window) * 2) {
        s_log.warn("SideScanFromSnippetNode: snippet record does not match its header (%d beams, %d samples); no line",
                   h.beam_count, h.sample_count);
        return false;
    }
    const bool matched = starts.size() == d.size();
    const int64_t tolerance = window * 10;
    const int64_t minStart = *std::min_element(starts.begin(), starts.end());
    int64_t maxStart = -1;
    if (matched) {
        for (size_t j = 0; j < starts.size(); ++j) {
            const int64_t sj = starts[j], det = d[j].sample;
            if (det >= sj - tolerance && det <= sj + tolerance) maxStart = std::max(maxStart, sj);
        }
    } else {
        maxStart = *std::max_element(starts.begin(), starts.end());
    }
    // No window start near its detection: no trustworthy extent, so no line.
    if (maxStart < 0) return false;
    const int64_t length = maxStart + window - minStart;  // 32-bit range, not wrapped to 16 bits
    if (length <= 0 || length > 0x7FFFFFFF / 2) return false;
    const size_t L = size_t(length);

    SideScan& line = *m_output->GetData();
    std::vector<uint8_t> out = line.TakeSamples();
    out.assign(L * 4, 0);
    for (size_t j = 1; j < angles.size(); ++j)
        if (angles[j] < angles[j - 1]) {
            s_log.warn("Snippets Beams are not sorted as is assume");
            break;
        }
    const float split = float(double(m_splitDirection) * M_PI / 180.0);
    const size_t k = size_t(std::lower_bound(angles.begin(), angles.end(), split) - angles.begin());
    uint16_t* pairs = reinterpret_cast<uint16_t*>(out.data());
    const uint16_t* samples = reinterpret_cast<const uint16_t*>(s.samples.data());
    // Where each beam's window lands in the line and how many of its samples fall inside it (a
    // start is never below minStart; a window past the line's end is cut there, a beam left out
    // takes none).
    m_firstPair.resize(size_t(beams));
    m_taken.resize(size_t(beams));
    for (size_t j = 0; j < size_t(beams); ++j) {
        const int64_t offset = int64_t(starts[j]) - minStart;
        const bool left = (matched && d[j].quality == 0) || offset >= int64_t(L);
        m_firstPair[j] = left ? 0 : size_t(offset) * 2 + (j < k ? 0 : 1);
        m_taken[j] = left ? 0 : size_t(std::min<int64_t>(window, int64_t(L) - offset));
    }
    size_t j0 = 0;
#if defined(__x86_64__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2) {
        m_columns.resize(size_t(8) * size_t(window));
        for (; j0 + 8 <= size_t(beams); j0 += 8)
            LayEightAvx2(pairs, 2 * L, samples, size_t(beams), j0, size_t(window), m_firstPair.data(),
                         m_taken.data(), m_columns.data());
    }
#endif
    constexpr size_t kBlock = 32;
    for (; j0 < size_t(beams); j0 += kBlock)
        LayBlock(pairs, samples, size_t(beams), j0, std::min(size_t(beams), j0 + kBlock), 0, m_firstPair.data(),
                 m_taken.data());
    SideScanHeader header;
    std::memset(&header, 0, sizeof(header));
    std::memcpy(&header, &s.header, sizeof(PingHeader));
    header.ping.beam_count = 2;
    header.ping.sample_count = int32_t(L);
    header.ping.t0 = int32_t(minStart);
    // Format-35 snippets hold 2-byte magnitudes, but a sidescan of format 35 keeps 4-byte I/Q pairs:
    // name the 16-bit format the line really holds.
    if (header.ping.sample_format == 35) header.ping.sample_format = 2;
    header.receive_time = s.header.receive_time;
    header.sonar_id_number = m_headId;
    header.privilege = 0;
    line.Set(header, std::move(out));
    return true;
}
