#include "nodes/SideScanFromSnippetNode.h"

#include "model/BathyPoints.h"
#include "model/ISonarSetup.h"
#include "model/SideScan.h"
#include "model/SystemState.h"

#include <log4cpp/Category.hh>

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
    // The samples are sample-major: a block of neighbouring beams is read row by row, so each
    // row's bytes are loaded once for the whole block instead of once a beam. The larger value
    // wins wherever windows overlap, so the order of the beams does not matter.
    constexpr size_t kBlock = 32;
    for (size_t j0 = 0; j0 < size_t(beams); j0 += kBlock) {
        const size_t j1 = std::min(size_t(beams), j0 + kBlock);
        const size_t rows = *std::max_element(m_taken.begin() + long(j0), m_taken.begin() + long(j1));
        for (size_t i = 0; i < rows; ++i) {
            const uint16_t* row = samples + i * size_t(beams);
            for (size_t j = j0; j < j1; ++j) {
                if (i >= m_taken[j]) continue;
                uint16_t& v = pairs[m_firstPair[j] + 2 * i];
                v = std::max(v, row[j]);
            }
        }
    }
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
