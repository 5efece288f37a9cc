/*
 * Water-column and snippet records are regridded onto the detection angles of their ping's
 * bathymetry, so that downstream has one beam per detection. The record handlers put packets into
 * m_buffer and then drain the pings it reports ready; _EmitPing sends the bathymetry first, then
 * the adapted scan, the snippets and the side scan. System-state packets set which records the
 * buffer must wait for, combining the stated demands with the node's own. Output buffers and remap
 * tables are members reused from ping to ping, so two pings must not be adapted at the same time.
 */
#include "nodes/AdaptWCNode.h"

#include "model/BathyPoints.h"
#include "model/ISonarSetup.h"
#include "model/SideScan.h"
#include "model/SonarScan.h"
#include "model/SystemState.h"
#include "services/SonarModelCatalogue.h"

#include <log4cpp/Category.hh>

#include <algorithm>
#include <cmath>
#include <cstring>

log4cpp::Category& AdaptWCNode::s_log = log4cpp::Category::getInstance("AdaptWCNode");

namespace {

constexpr uint64_t kSetupModeBit = 0x0000000020000000ull;
constexpr uint64_t kSetupPartNumberBit = 0x1000000ull;
constexpr uint64_t kStateS7kBit = 0x0000000020000000ull;
constexpr uint64_t kStateSideScanBit = 0x2000000ull;
constexpr uint64_t kStateSnippetBit = 0x10000000ull;
constexpr uint64_t kStateWaterColumnBit = 0x8000ull;
constexpr float kAngleTolerance = 0.01f;
constexpr double kDecimation = 15.0;

// An empty list never matches, and the negated comparison makes a NaN angle a mismatch as well.
bool SameAngles(const std::vector<float>& a, const std::vector<float>& b) {
    if (a.empty() || a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!(std::fabs(a[i] - b[i]) <= kAngleTolerance)) return false;
    return true;
}

double MetresPerSample(const PingHeader& h) {
    return ping_math::SoundVelocity(h.sound_velocity) / (ping_math::RangeDivisor(h.test_point) * double(h.sample_rate));
}

}  // namespace

AdaptWCNode::AdaptWCNode(TickClock clock)
    : m_buffer(std::move(clock)), m_ownSnippet(std::make_shared<SnippetScanPacket>(std::make_shared<SnippetScan>())) {
    for (int i = 0; i < 10; ++i) m_ownDemands.values[i] = 0;
    m_fullSampleRate = float(GetSampleRate());
}

// Adds the node's own demands to a copy of the last stated ones, so repeated calls do not pile up
// in m_state.
void AdaptWCNode::_UpdateRequirements() {
    S7kSettings r = m_state;
    for (int i = 0; i < 5; ++i) r.values[i] += m_ownDemands.values[i];
    m_buffer.SetRequirements(r);
}

void AdaptWCNode::_ProcessScan(const SCAN_PACKET& packet) {
    if (!packet || !packet->GetData()) return;
    const SonarScan& s = *packet->GetData();
    // One-byte scans are turned away before they reach the buffer, as _AdaptScan can only regrid
    // two-byte magnitudes.
    if (s.BytesPerSample() == 1) {
        s_log.warn("AdaptWCNode::_ProcessScan : Invalid WC depth, 8bit");
        return;
    }
    m_buffer.StoreScan(packet);
    _DrainReady();
}

void AdaptWCNode::_ProcessBathy(const BATHY_PACKET& packet) {
    m_buffer.StoreBathy(packet);
    _DrainReady();
}

void AdaptWCNode::_ProcessSnippet(const SNIPPET_PACKET& packet) {
    m_buffer.StoreSnippet(packet);
    _DrainReady();
}

void AdaptWCNode::_ProcessSideScan(const SIDESCAN_PACKET& packet) {
    m_buffer.StoreSideScan(packet);
    _DrainReady();
}

void AdaptWCNode::_ProcessSonarSetup(const SETUP_PACKET& packet) {
    if (packet && packet->GetData()) {
        const uint64_t hint = packet->GetHint();
        if (hint & kSetupModeBit) {
            const int mode = packet->GetData()->GetSetupData().mode;
            m_ownDemands.values[0] = (mode == 1 || mode == 5) ? 1 : 0;
        }
        // The full rate is the reference for the decimation ratio, so it is read again when the
        // part number changes.
        if (hint & kSetupPartNumberBit) m_fullSampleRate = float(GetSampleRate());
    }
    SendToOutputs(packet);
}

void AdaptWCNode::_ProcessSystemState(const STATE_PACKET& packet) {
    if (packet && packet->GetData()) {
        const SystemState& st = *packet->GetData();
        const uint64_t hint = packet->GetHint();
        // The new settings replace the old ones entirely; the node's own demands are then added
        // again.
        if (hint & kStateS7kBit) {
            m_state = st.GetS7kSettings();
            _UpdateRequirements();
        }
        if (hint & kStateSideScanBit) {
            m_ownDemands.values[2] = st.GetSideScanStreaming() ? 1 : 0;
            _UpdateRequirements();
        }
        if (hint & kStateSnippetBit) {
            m_ownDemands.values[3] = st.GetSnippetStreaming() ? 1 : 0;
            _UpdateRequirements();
        }
        if (hint & kStateWaterColumnBit) {
            m_ownDemands.values[1] = st.GetWaterColumnStreaming() ? 1 : 0;
            _UpdateRequirements();
        }
    }
    SendToOutputs(packet);
}

void AdaptWCNode::_DrainReady() {
    // One stored record can release several pings, so popping goes on until the buffer has none
    // ready.
    for (auto next = m_buffer.PopReady(); next.first; next = m_buffer.PopReady()) _EmitPing(next.second);
}

// Unlike _DrainReady, takes pings from the front whether or not they are ready.
void AdaptWCNode::Flush() {
    for (auto next = m_buffer.PopFront(); next.first; next = m_buffer.PopFront()) _EmitPing(next.second);
}

void AdaptWCNode::_EmitPing(PingPackets& ping) {
    if (ping.bathy && ping.bathy->GetData()) {
        SendToOutputs(ping.bathy);
        std::vector<float> angles;
        for (const BathyPoint& p : ping.bathy->GetData()->points[0]) angles.push_back(p.angle);
        if (ping.scan) {
            // -1 stands for no side-scan range and tells _AdaptScan to leave the record's length
            // alone.
            const double x = ping.sidescan && ping.sidescan->GetData() ? ping.sidescan->GetData()->MaxRange() : -1.0;
            _AdaptScan(ping.scan, angles, x);
        }
        if (ping.snippets) _AdaptSnippet(ping.snippets, angles);
        if (ping.sidescan) SendToOutputs(ping.sidescan);
        return;
    }
    if (ping.sidescan) SendToOutputs(ping.sidescan);
    // Without bathymetry there are no angles to adapt to: the scan goes out unchanged, and only if
    // the first requirement is zero, while snippets are not sent.
    if (m_buffer.GetRequirements().values[0] == 0 && ping.scan) SendToOutputs(ping.scan);
}

// Gives each detection a fractional source beam, taking the source beams as evenly spaced between
// the first and last angle. With 256 beams from -60 to 60 degrees, a detection at 0 reads beam
// 127.5. The source list must not be empty.
void AdaptWCNode::_BuildBeamMap(const std::vector<float>& sourceAngles, const std::vector<float>& angles) {
    const size_t N = sourceAngles.size();
    const double first = sourceAngles.front(), last = sourceAngles.back();
    m_wcRemap.beam_map.resize(angles.size());
    for (size_t j = 0; j < angles.size(); ++j)
        // Equal end angles give no spread to interpolate in: every detection reads beam 0.
        m_wcRemap.beam_map[j] = last == first ? 0.0f : float(double(N - 1) * (angles[j] - first) / (last - first));
}

// Below a ratio of 15 the samples map one to one. Otherwise the output runs at a fifteenth of the
// full rate: with a full rate of 30000 and a source at 1000, the output has 2000, two samples per
// source sample.
bool AdaptWCNode::_BuildSampleMap(const PingHeader& source, PingHeader& out) {
    const int n = source.sample_count;
    const double ratio = double(m_fullSampleRate) / double(source.sample_rate);
    std::vector<float>& map = m_wcRemap.sample_map;
    if (ratio < kDecimation) {
        map.resize(size_t(n));
        for (int i = 0; i < n; ++i) map[size_t(i)] = float(i);
        return true;
    }
    const double m = MetresPerSample(source);
    out.sample_rate = float(double(m_fullSampleRate) / kDecimation);
    const double m2 = MetresPerSample(out);
    // Rounding up at the start and down at the end keeps the output within the source's span. At
    // two output samples per source sample, t0 = 10 and n = 5 give 20 to 28, so 9 samples that map
    // to 0, 0.5, up to 4.
    const int64_t first = int64_t(std::ceil(double(source.t0) * m / m2));
    const int64_t last = int64_t(std::floor(double(int64_t(source.t0) + n - 1) * m / m2));
    const int64_t count = std::max<int64_t>(last - first + 1, 0);
    // Bounds the allocation at 2^24 samples. The output header is already partly changed by then,
    // so the caller has to drop the record.
    if (count > (int64_t(1) << 24)) return false;
    map.resize(size_t(count));
    for (int64_t i = 0; i < count; ++i) map[size_t(i)] = float(double(first + i) * m2 / m - source.t0);
    out.t0 = int32_t(first);
    out.sample_count = int32_t(count);
    return true;
}

void AdaptWCNode::_AdaptScan(const SCAN_PACKET& packet, const std::vector<float>& angles, double x) {
    const SonarScan& s = *packet->GetData();
    const PingHeader& h = s.header.ping;
    const int N = h.beam_count, n = h.sample_count;
    // Only 2-byte magnitudes are re-gridded; a record whose buffers disagree with its header is refused.
    if (s.StoredBytesPerSample() != 2 || N <= 0 || n < 0 || s.beam_angles.size() != size_t(N) ||
        s.samples.size() != size_t(N) * size_t(n) * 2 || !(h.sample_rate > 0.0f)) {
        s_log.warn("AdaptWCNode::_AdaptScan : water-column record does not match its header (%d beams, %d samples, "
                   "%d bytes per sample, %zu bytes, %zu angles); dropped",
                   N, n, s.StoredBytesPerSample(), s.samples.size(), s.beam_angles.size());
        return;
    }
    const double ratio = double(m_fullSampleRate) / double(h.sample_rate);
    // The original packet is forwarded only when angles, sample spacing and length would all stay
    // the same.
    if (SameAngles(s.beam_angles, angles) && ratio < kDecimation && x == -1.0) return SendToOutputs(packet);
    if (angles.empty()) return;

    _BuildBeamMap(s.beam_angles, angles);
    PingHeader out = h;
    if (!_BuildSampleMap(h, out)) {
        s_log.warn("AdaptWCNode::_AdaptScan : resampled range too long; dropped");
        return;
    }
    const int M = int(angles.size());
    out.beam_count = M;
    int count = out.sample_count;
    // Cuts or extends the record to end at the side-scan range: starting at 0 with 0.5 m per
    // sample, x = 50 gives 100 samples.
    if (x > 0) {
        const double m2 = MetresPerSample(out);
        const double r0 = double(out.t0) * m2;
        if (m2 != 0.0 && r0 <= x) {
            const double c = std::trunc((x - r0) / m2);
            // Clamped while still a double, because converting an out-of-range value to int is
            // undefined.
            count = int(std::max(1.0, std::min(c, double(1 << 24))));
            m_wcRemap.sample_map.resize(size_t(count), -1.0f);  // new entries have no source
            out.sample_count = count;
        }
    }

    SonarScan& own = *_GetOwnScan()->GetData();
    std::vector<uint8_t> samples = own.TakeSamples();
    // The last ping's buffer, or the one before when that has this ping's size (pings with and
    // without a sidescan range alternate): the points the remap does not write are zeroed, the
    // rest written, so only a buffer that grows is filled first.
    const size_t bytes = size_t(M) * size_t(count) * 2;
    if (samples.size() != bytes) samples.swap(m_spareSamples);
    // The rows wholly in what the resize adds are zero already.
    const size_t rowBytes = size_t(M) * 2, kept = samples.size();
    // Rounds up to the first row without old bytes: with 200 bytes per row and 1050 kept, row 5
    // still holds some, so rows from 6 on are known to be zero. A buffer that does not grow has no
    // such row.
    const int zeroFromRow = kept >= bytes ? count : int((kept + rowBytes - 1) / rowBytes);
    samples.resize(bytes);
    ZeroUnmappedPoints(reinterpret_cast<uint16_t*>(samples.data()), N, n, M, count, m_wcRemap, zeroFromRow);
    if (count > 0 && n > 0)
        RemapScanLinear(reinterpret_cast<const uint16_t*>(s.samples.data()), reinterpret_cast<uint16_t*>(samples.data()),
                        N, n, M, count, m_wcRemap);
    // The whole header is copied first and its ping part then replaced; the other way round, the
    // new counts, rate and t0 would be lost.
    own.header = s.header;
    own.header.ping = out;
    own.samples = std::move(samples);
    own.beam_angles = angles;
    own.CopyRangesFrom(s);
    SendToOutputs(_GetOwnScan());
}

// Finds the nearest source beam by binary search, which needs the source angles in ascending
// order. For beams at -1, 0 and 1, an angle of 0.4 takes beam 1; an exact midpoint takes the upper
// beam, and angles beyond either end take the end beam.
void AdaptWCNode::_MatchSnippetBeams(const std::vector<float>& sourceAngles, const std::vector<float>& angles) {
    const int N = int(sourceAngles.size());
    m_snippetBeams.resize(angles.size());
    for (size_t j = 0; j < angles.size(); ++j) {
        const float a = angles[j];
        const int up = int(std::lower_bound(sourceAngles.begin(), sourceAngles.end(), a) - sourceAngles.begin());
        int b;
        if (up == 0)
            b = 0;
        else if (up >= N)
            b = N - 1;
        else
            b = (a - sourceAngles[size_t(up - 1)] < sourceAngles[size_t(up)] - a) ? up - 1 : up;
        m_snippetBeams[j] = b;
    }
}

// Carries the per-beam values over with the beam choice of _MatchSnippetBeams, which must have run
// for this ping. A beam missing from the source vector gets 0.
void AdaptWCNode::_RemapBeamVectors(const SnippetScan& t, std::vector<uint16_t>& windowStart,
                                    std::vector<uint16_t>& bottomSample) const {
    windowStart.resize(m_snippetBeams.size());
    bottomSample.resize(m_snippetBeams.size());
    for (size_t j = 0; j < m_snippetBeams.size(); ++j) {
        const size_t b = size_t(m_snippetBeams[j]);
        windowStart[j] = b < t.window_start.size() ? t.window_start[b] : 0;
        bottomSample[j] = b < t.bottom_sample.size() ? t.bottom_sample[b] : 0;
    }
}

void AdaptWCNode::_AdaptSnippet(const SNIPPET_PACKET& packet, const std::vector<float>& angles) {
    if (!packet->GetData()) return;
    const SnippetScan& t = *packet->GetData();
    if (SameAngles(t.beam_angles, angles)) return SendToOutputs(packet);
    const PingHeader& h = t.header.ping;
    const int N = h.beam_count, S = h.sample_count, bps = t.StoredBytesPerSample();
    // Every later index relies on these sizes: a positive N makes N - 1 a valid beam, and the byte
    // count covers all N × S points.
    if (N <= 0 || S < 0 || bps <= 0 || t.beam_angles.size() != size_t(N) ||
        t.samples.size() != size_t(N) * size_t(S) * size_t(bps)) {
        s_log.warn("AdaptWCNode::_AdaptSnippet : snippet record does not match its header (%d beams, %d samples, "
                   "%zu bytes); dropped",
                   N, S, t.samples.size());
        return;
    }
    if (angles.empty()) return;
    _MatchSnippetBeams(t.beam_angles, angles);
    const int M = int(angles.size());

    // One packet object is refilled for each adapted ping, so its contents hold only until the
    // next one.
    SnippetScan& own = *m_ownSnippet->GetData();
    std::vector<uint8_t> samples = own.TakeSamples();
    const size_t bytes = size_t(M) * size_t(S) * size_t(bps);
    if (S > 0) {
        if (bps == 2) {
            // Whole beam numbers and an identity sample map make the remap a plain choice of
            // beams; echo values are not blended.
            m_snippetRemap.beam_map.assign(m_snippetBeams.begin(), m_snippetBeams.end());
            m_snippetRemap.sample_map.resize(size_t(S));
            for (int i = 0; i < S; ++i) m_snippetRemap.sample_map[size_t(i)] = float(i);
            samples.resize(bytes);
            ZeroUnmappedPoints(reinterpret_cast<uint16_t*>(samples.data()), N, S, M, S, m_snippetRemap);
            RemapScanNearest(reinterpret_cast<const uint16_t*>(t.samples.data()),
                             reinterpret_cast<uint16_t*>(samples.data()), N, S, M, S, m_snippetRemap);
        } else {
            samples.resize(bytes);  // every point is copied below
            // Points are stored sample by sample with all beams side by side, so output point (i,
            // j) sits at i · M + j and its source at i · N + beam.
            for (int i = 0; i < S; ++i)
                for (int j = 0; j < M; ++j)
                    std::memcpy(samples.data() + (size_t(i) * size_t(M) + size_t(j)) * size_t(bps),
                                t.samples.data() + (size_t(i) * size_t(N) + size_t(m_snippetBeams[size_t(j)])) * size_t(bps),
                                size_t(bps));
        }
    } else {
        // A record without samples is still sent, with the new angles and per-beam values.
        samples.clear();
    }
    std::vector<uint16_t> ws = own.TakeWindowStart(), bs = own.TakeBottomSample();
    _RemapBeamVectors(t, ws, bs);
    own.header = t.header;
    // Only the beam count changes; the sample count and timing of the source stay valid because
    // samples are not resampled here.
    own.header.ping.beam_count = M;
    own.samples = std::move(samples);
    own.beam_angles = angles;
    own.window_start = std::move(ws);
    own.bottom_sample = std::move(bs);
    SendToOutputs(m_ownSnippet);
}
