/*
 * Brings the beams of scans, snippets and bathymetry into ascending angle order before passing the
 * packets on. Scans are only mirrored, and only when wholly descending, while snippets and main
 * detections are sorted. Samples are handled as rows with one element per beam, so each change of
 * beam order has to be applied to every row as well as to the per-beam lists. Scans and snippets
 * are checked against their header before any buffer is taken out, and a mismatch is logged and
 * the record forwarded unchanged.
 */
#include "nodes/BeamGeometryNode.h"

#include "model/BathyPoints.h"
#include "model/SideScan.h"
#include "model/SonarScan.h"
#include "nodes/NodeSupport.h"

#include <log4cpp/Category.hh>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <string>

using node_support::RecordOf;
using node_support::RunGuarded;

log4cpp::Category& BeamGeometryNode::s_log = log4cpp::Category::getInstance("BeamGeometryNode");

namespace {

// Reverses the order of `width` elements of `bytes` bytes in every one of `rows` rows.
void MirrorRows(uint8_t* data, size_t width, size_t rows, size_t bytes) {
    // Holds one element during the swap, so bytes must not exceed 8.
    uint8_t tmp[8];
    for (size_t r = 0; r < rows; ++r) {
        uint8_t* row = data + r * width * bytes;
        // The condition compares before it lowers j. For width 5 it swaps 0 with 4 and 1 with 3,
        // then stops with the middle element in place; widths 0 and 1 swap nothing.
        for (size_t i = 0, j = width; i + 1 < j--; ++i) {
            std::memcpy(tmp, row + i * bytes, bytes);
            std::memcpy(row + i * bytes, row + j * bytes, bytes);
            std::memcpy(row + j * bytes, tmp, bytes);
        }
    }
}

// a < b unless the two lie within single-precision epsilon of the larger magnitude.
bool TolerantLess(float a, float b) {
    // The tolerance scales with the magnitude, so 1 and the next float above it count as equal. A
    // NaN is never less than anything, nor is anything less than it.
    return a < b && std::fabs(b - a) > std::max(std::fabs(a), std::fabs(b)) * 1.1920929e-7f;
}

void Warn(const std::string& text) {
    if (BeamGeometryNode::s_log.isPriorityEnabled(log4cpp::Priority::WARN)) BeamGeometryNode::s_log.warn(text);
}

}  // namespace

void BeamGeometryNode::_ProcessScan(const SCAN_PACKET& packet) {
    RunGuarded(s_log, "BeamGeometryNode::_ProcessScan", [&] {
        SonarScan& scan = RecordOf(packet);
        const PingHeader& h = scan.header.ping;
        const std::vector<float>& angles = scan.GetBeamAngles();
        // Equal neighbours still count as descending, whereas a NaN or a single rising pair ends
        // the work here. The return leaves only the lambda, so the packet is still sent.
        for (size_t i = 1; i < angles.size(); ++i)
            if (!(angles[i] <= angles[i - 1])) return;  // not descending: nothing to do
        const int bps = scan.StoredBytesPerSample();
        // Negative counts are ruled out first because the casts would turn them into huge sizes.
        // The product is formed in 64 bits, as two large 32-bit counts could overflow.
        if (h.beam_count < 0 || h.sample_count < 0 || angles.size() != size_t(h.beam_count) ||
            uint64_t(h.beam_count) * uint64_t(h.sample_count) * uint64_t(bps) != scan.GetSamples().size()) {
            Warn("Scan of " + std::to_string(h.beam_count) + " x " + std::to_string(h.sample_count) + " samples with " +
                 std::to_string(angles.size()) + " angles and " + std::to_string(scan.GetSamples().size()) +
                 " sample bytes does not match its header; beam order left unchanged");
            return;
        }
        std::vector<uint8_t> samples = scan.TakeSamples();
        std::vector<float> reversed = scan.TakeBeamAngles();
        std::reverse(reversed.begin(), reversed.end());
        // Angles and samples must be reversed together or beams would carry the wrong angle. With
        // 3 beams and 2 rows, a b c / d e f becomes c b a / f e d.
        MirrorRows(samples.data(), size_t(h.beam_count), size_t(h.sample_count), size_t(bps));
        scan.SetSamples(std::move(samples));
        scan.SetBeamAngles(reversed);
    });
    SendToOutputs(packet);
}

void BeamGeometryNode::_ProcessSnippet(const SNIPPET_PACKET& packet) {
    RunGuarded(s_log, "BeamGeometryNode::_ProcessSnippet", [&] {
        SnippetScan& snip = RecordOf(packet);
        const PingHeader& h = snip.header.ping;
        const size_t bps = size_t(snip.StoredBytesPerSample());
        // All three per-beam lists must match the beam count, since the reordering below indexes
        // each of them with the same beam numbers.
        if (h.beam_count < 0 || h.sample_count < 0 || snip.GetBeamAngles().size() != size_t(h.beam_count) ||
            snip.GetWindowStart().size() != size_t(h.beam_count) ||
            snip.GetBottomSample().size() != size_t(h.beam_count) ||
            uint64_t(h.beam_count) * uint64_t(h.sample_count) * bps != snip.GetSamples().size()) {
            Warn("Snippets of " + std::to_string(h.beam_count) + " beams x " + std::to_string(h.sample_count) +
                 " samples with " + std::to_string(snip.GetBeamAngles().size()) + " angles, " +
                 std::to_string(snip.GetWindowStart().size()) + " window starts, " +
                 std::to_string(snip.GetBottomSample().size()) + " bottom samples and " +
                 std::to_string(snip.GetSamples().size()) + " sample bytes do not match their header; passed unchanged");
            return;
        }
        // Copied out as plain values before the buffers are taken, so the loops below do not
        // depend on the header any more.
        const size_t beams = size_t(h.beam_count), rows = size_t(h.sample_count);
        std::vector<float> angles = snip.TakeBeamAngles();
        std::vector<uint16_t> starts = snip.TakeWindowStart();
        std::vector<uint16_t> bottoms = snip.TakeBottomSample();
        std::vector<uint8_t> samples = snip.TakeSamples();

        // Has to come before the reordering, which expects one row per sample. The copy in m_work
        // is needed because writing in place would overwrite elements not yet read. With 2 beams
        // of 3 samples, the first sample of beam 1 moves from element 3 to element 1.
        if (m_transposeSnippets.load()) {
            // Beam-major (beams rows of `rows` samples) to sample-major.
            m_work.assign(samples.begin(), samples.end());
            for (size_t b = 0; b < beams; ++b)
                for (size_t s = 0; s < rows; ++s)
                    std::memcpy(samples.data() + (s * beams + b) * bps, m_work.data() + (b * rows + s) * bps, bps);
        }

        // order[i] is the old index of the beam that ends up at place i: angles 0.3, 0.1, 0.2 give
        // 1, 2, 0. Sorting indices lets one permutation serve the angles, window starts, bottom
        // samples and sample rows alike.
        std::vector<size_t> order(beams);
        std::iota(order.begin(), order.end(), size_t(0));
        // A merge sort stays within the list even though the tolerant comparison is not transitive.
        std::stable_sort(order.begin(), order.end(),
                         [&](size_t a, size_t b) { return TolerantLess(angles[a], angles[b]); });
        // Beams already in order skip the copying below.
        bool identity = true;
        for (size_t i = 0; i < beams && identity; ++i) identity = order[i] == i;
        if (!identity) {
            std::vector<float> newAngles(beams);
            std::vector<uint16_t> newStarts(beams), newBottoms(beams);
            for (size_t i = 0; i < beams; ++i) {
                newAngles[i] = angles[order[i]];
                newStarts[i] = starts[order[i]];
                newBottoms[i] = bottoms[order[i]];
            }
            // A fresh copy of the samples, after any transposition; it serves as the source while
            // the rows are rewritten in the new order.
            m_work.assign(samples.begin(), samples.end());
            for (size_t s = 0; s < rows; ++s) {
                const uint8_t* src = m_work.data() + s * beams * bps;
                uint8_t* dst = samples.data() + s * beams * bps;
                for (size_t i = 0; i < beams; ++i) std::memcpy(dst + i * bps, src + order[i] * bps, bps);
            }
            angles.swap(newAngles);
            starts.swap(newStarts);
            bottoms.swap(newBottoms);
        }
        // Needed even when nothing was reordered, because the buffers were taken out of the record
        // above and have to be put back.
        snip.Set(std::move(samples), angles, std::move(starts), std::move(bottoms));
    });
    SendToOutputs(packet);
}

void BeamGeometryNode::_ProcessBathy(const BATHY_PACKET& packet) {
    bool forward = true;
    RunGuarded(s_log, "BeamGeometryNode::_ProcessBathy", [&] {
        BathyPoints& bathy = RecordOf(packet);
        std::vector<BathyPoint>& main = bathy.points[0];
        if (main.empty()) {
            Warn("Bathy contains no DPs");
            // Unlike the mismatch cases of scans and snippets, a record without main detections is
            // dropped here and does not reach the outputs.
            forward = false;
            return;
        }
        // Only the raw main list is put in order; the other detection kinds and the processed
        // lists are left as they are. Detections with equal angles keep their relative order.
        const auto byAngle = [](const BathyPoint& a, const BathyPoint& b) { return a.angle < b.angle; };
        // Without a NaN the angles order strictly weakly, so a list already in order stays as it is.
        const bool anyNaN =
            std::any_of(main.begin(), main.end(), [](const BathyPoint& p) { return std::isnan(p.angle); });
        if (!anyNaN && std::is_sorted(main.begin(), main.end(), byAngle)) return;
        // Merge sort: well defined (and within bounds) even when an angle is NaN.
        std::stable_sort(main.begin(), main.end(), byAngle);
    });
    if (forward) SendToOutputs(packet);
}
