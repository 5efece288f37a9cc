/*
 * Smooths water-column scans with two medians: one over neighbouring samples of the same beam, the
 * other over the same sample in three successive scans. Both write the result into the node's own
 * scan, with the header, beam angles and ranges of the newest input, and forward that. Scans that
 * cannot be filtered are passed on with their samples unfiltered. The temporal node keeps earlier
 * scans between calls, and state packets switch it on or off.
 */
#include "nodes/MedianFilterNodes.h"

#include "model/SonarScan.h"
#include "model/SystemState.h"

#include <log4cpp/Category.hh>

#include <algorithm>
#include <cstring>

log4cpp::Category& MedianFilterNode::s_log = log4cpp::Category::getInstance("MedianFilterNode");
log4cpp::Category& TemporalMedianFilterNode::s_log = log4cpp::Category::getInstance("TemporalMedianFilterNode");

namespace {
// State packets without this hint bit leave m_enabled as it is.
constexpr uint64_t kTemporalMedianBit = 1ull << 58;

// Bytes the scan's samples need; 0 when the counts are not positive or the buffer is short.
size_t UsableBytes(const SonarScan& scan) {
    const int64_t w = scan.header.ping.beam_count, h = scan.header.ping.sample_count;
    if (w <= 0 || h <= 0) return 0;
    // The 64-bit product keeps large counts from wrapping. Bytes beyond the needed size are
    // ignored.
    const uint64_t need = uint64_t(w) * uint64_t(h) * uint64_t(scan.StoredBytesPerSample());
    return scan.samples.size() >= need ? size_t(need) : 0;
}

// Each beam is a column, so the window of 2k + 1 rows runs along one beam. The first and last rows
// are repeated k times to fill the window at both ends: with k = 1 the column 5, 9, 1 becomes 5,
// 5, 9, 1, 1 and gives 5, 5, 1. Needs h of at least 1 and room for h + 2k rows in bordered.
template <typename T>
void BorderAndFilter(const T* src, int w, int h, int k, std::vector<uint8_t>& bordered, T* dst) {
    T* b = reinterpret_cast<T*>(bordered.data());
    const size_t row = size_t(w);
    for (int r = 0; r < k; ++r) std::memcpy(b + size_t(r) * row, src, row * sizeof(T));
    std::memcpy(b + size_t(k) * row, src, row * size_t(h) * sizeof(T));
    for (int r = 0; r < k; ++r)
        std::memcpy(b + (size_t(k) + size_t(h) + size_t(r)) * row, src + (size_t(h) - 1) * row, row * sizeof(T));
    const int window = 2 * k + 1;
    std::vector<T> values(static_cast<size_t>(window));
    for (int r = 0; r < h; ++r) {
        for (int c = 0; c < w; ++c) {
            for (int i = 0; i < window; ++i) values[size_t(i)] = b[(size_t(r) + size_t(i)) * row + size_t(c)];
            // Only the middle element must reach its sorted place, which costs less than a full
            // sort.
            std::nth_element(values.begin(), values.begin() + k, values.end());
            dst[size_t(r) * row + size_t(c)] = values[size_t(k)];
        }
    }
}

template <typename T>
void MedianOfThree(const uint8_t* a, const uint8_t* b, const uint8_t* c, size_t count, uint8_t* out) {
    for (size_t i = 0; i < count; ++i) {
        T x, y, z;
        std::memcpy(&x, a + i * sizeof(T), sizeof(T));
        std::memcpy(&y, b + i * sizeof(T), sizeof(T));
        std::memcpy(&z, c + i * sizeof(T), sizeof(T));
        // For 7, 2, 5 this is max(2, min(7, 5)) = 5.
        const T m = std::max(std::min(x, y), std::min(std::max(x, y), z));
        std::memcpy(out + i * sizeof(T), &m, sizeof(T));
    }
}
}  // namespace

void MedianFilterNode::_ProcessScan(const SCAN_PACKET& packet) {
    // Read once, so the buffer size and the filter use the same k even if the setting changes
    // meanwhile.
    const int k = m_maskSize.load();
    if (k <= 0 || !packet || !packet->GetData()) {
        SendToOutputs(packet);
        return;
    }
    const SonarScan& in = *packet->GetData();
    const int bps = in.StoredBytesPerSample();
    const size_t bytes = UsableBytes(in);
    if (bytes == 0 || (bps != 1 && bps != 2)) {
        if (bytes == 0)
            s_log.errorStream() << "Scan passed unfiltered: " << in.samples.size() << " sample bytes for "
                                << in.header.ping.beam_count << " x " << in.header.ping.sample_count;
        SendToOutputs(packet);
        return;
    }
    const int w = in.header.ping.beam_count, h = in.header.ping.sample_count;
    const uint64_t borderedBytes = uint64_t(w) * (uint64_t(h) + 2u * uint64_t(k)) * uint64_t(bps);
    // The buffer only grows; its old contents are not needed, so it is replaced rather than
    // resized.
    if (m_bordered.size() < borderedBytes) m_bordered = std::vector<uint8_t>(size_t(borderedBytes));

    SonarScan& out = *_GetOwnScan()->GetData();
    std::vector<uint8_t> samples = out.TakeSamples();
    std::vector<float> angles = out.TakeBeamAngles();
    samples.resize(bytes);
    angles = in.beam_angles;
    if (bps == 1)
        BorderAndFilter<uint8_t>(in.samples.data(), w, h, k, m_bordered, samples.data());
    else
        BorderAndFilter<uint16_t>(reinterpret_cast<const uint16_t*>(in.samples.data()), w, h, k, m_bordered,
                                  reinterpret_cast<uint16_t*>(samples.data()));
    out.Set(in.header, std::move(samples), angles);
    out.CopyRangesFrom(in);
    SendToOutputs(_GetOwnScan());
}

void TemporalMedianFilterNode::_ProcessScan(const SCAN_PACKET& packet) {
    if (!m_enabled.load() || !packet || !packet->GetData()) {
        SendToOutputs(packet);
        return;
    }
    // A clone is kept because the packet itself may be sent on, and later nodes can change samples
    // in place.
    m_history.push_back(std::static_pointer_cast<SonarScanPacket>(packet->Clone()));
    if (m_history.size() < 3) {
        SendToOutputs(packet);
        return;
    }
    const SonarScan& a = *m_history[0]->GetData();
    const SonarScan& b = *m_history[1]->GetData();
    const SonarScan& c = *m_history[2]->GetData();
    const int bps = c.StoredBytesPerSample();
    const size_t bytes = UsableBytes(c);
    // All three buffers are read with one element count, so the older scans must match the newest
    // in counts, width and usable bytes.
    const bool sameShape = a.header.ping.sample_count == c.header.ping.sample_count &&
                           b.header.ping.sample_count == c.header.ping.sample_count &&
                           a.header.ping.beam_count == c.header.ping.beam_count &&
                           b.header.ping.beam_count == c.header.ping.beam_count && a.StoredBytesPerSample() == bps &&
                           b.StoredBytesPerSample() == bps && UsableBytes(a) == bytes && UsableBytes(b) == bytes;
    if (!sameShape || bytes == 0 || (bps != 1 && bps != 2)) {
        // Keeps the newest scan alive past the clear. The history restarts empty, so the next two
        // scans also pass unfiltered.
        const SCAN_PACKET newest = m_history.back();
        m_history.clear();
        SendToOutputs(newest);
        return;
    }
    SonarScan& out = *_GetOwnScan()->GetData();
    std::vector<uint8_t> samples = out.TakeSamples();
    std::vector<float> angles = out.TakeBeamAngles();
    samples.resize(bytes);
    angles = c.beam_angles;
    // The element width follows the samples: 8-bit scans hold one byte per sample.
    if (bps == 1)
        MedianOfThree<uint8_t>(a.samples.data(), b.samples.data(), c.samples.data(), bytes, samples.data());
    else
        MedianOfThree<uint16_t>(a.samples.data(), b.samples.data(), c.samples.data(), bytes / 2, samples.data());
    out.Set(c.header, std::move(samples), angles);
    out.CopyRangesFrom(c);
    SendToOutputs(_GetOwnScan());
    // Removed last, since a refers to this scan's data. Two scans remain, so the next one
    // completes a set of three.
    m_history.pop_front();
}

void TemporalMedianFilterNode::_ProcessSystemState(const STATE_PACKET& packet) {
    if (packet && packet->GetData() && (packet->GetHint() & kTemporalMedianBit))
        m_enabled.store(packet->GetData()->GetTemporalMedian());
    SendToOutputs(packet);
}
