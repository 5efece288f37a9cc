/*
 * Limits sample values at two places in a chain: one node clips float scans and sidescan pictures
 * in place, the other zeroes weak integer samples into a separate outgoing scan. Each handler does
 * its checks and arithmetic inside RunGuarded and sends afterwards, so a packet whose processing
 * fails goes no further. The float node either clips a picture at once or, for a staged picture,
 * records the clipping as a stage to be applied later. The integer node must leave its input
 * untouched, because it receives scans that were not copied for it.
 */
#include "nodes/ThresholdNode.h"

#include "model/ISonarSetup.h"
#include "model/SonarScan.h"
#include "nodes/NodeSupport.h"
#include "nodes/SampleKernels.h"

#include <log4cpp/Category.hh>

#include <cmath>
#include <stdexcept>

using node_support::CheckedSampleCount;
using node_support::RecordOf;
using node_support::RunGuarded;

log4cpp::Category& ThresholdNode::s_log = log4cpp::Category::getInstance("ThresholdNode");
log4cpp::Category& NoiseThresholdNode::s_log = log4cpp::Category::getInstance("NoiseThresholdNode");

// A reversed pair is reported but accepted; both handlers test the order again and skip the
// clipping, while the packets still flow.
ThresholdNode::ThresholdNode(float lowerThreshold, float belowValue, float upperThreshold, float aboveValue)
    : m_lower(lowerThreshold), m_belowValue(belowValue), m_upper(upperThreshold), m_aboveValue(aboveValue) {
    if (m_lower > m_upper && s_log.isPriorityEnabled(log4cpp::Priority::ERROR))
        s_log.error("ThresholdNode: lower threshold above the upper one; samples pass unclipped");
}

void ThresholdNode::_ProcessScan32f(const SCAN32F_PACKET& packet) {
    if (RunGuarded(s_log, "ThresholdNode::_ProcessScan32f", [&] {
            SonarScan32f& r = RecordOf(packet);
            if (!r.GetScan()) throw std::invalid_argument("float record without its source record");
            const PingHeader& h = r.GetScan()->header.ping;
            // Both sizes are in bytes, so the float count of the buffer is multiplied up before it
            // is compared with beams times samples.
            const size_t n = CheckedSampleCount(h.beam_count, h.sample_count, sizeof(float),
                                                r.GetSamples().size() * sizeof(float), "float water-column scan");
            if (m_lower <= m_upper)
                kernels::ThresholdLowerUpper(r.GetSamples().data(), n, m_lower, m_belowValue, m_upper, m_aboveValue);
        }))
        SendToOutputs(packet);
}

void ThresholdNode::_ProcessMassSideScan32f(const MASS_SIDESCAN32F_PACKET& packet) {
    if (RunGuarded(s_log, "ThresholdNode::_ProcessMassSideScan32f", [&] {
            if (!packet || !packet->image) throw std::invalid_argument("sidescan picture without an image");
            const size_t n = CheckedSampleCount(packet->width, packet->height, sizeof(float),
                                                packet->image->size() * sizeof(float), "sidescan picture");
            // A staged picture only gets its four parameters noted here. The return below leaves
            // just the guarded block, so the picture is still sent.
            if (StagedSideScan32fPacket* staged = picture_stages::Staged(packet)) {
                if (m_lower <= m_upper) {
                    StagedSideScan32fPacket::Stage& s = staged->AddStage(StagedSideScan32fPacket::Stage::kThreshold);
                    s.a = m_lower;
                    s.b = m_belowValue;
                    s.c = m_upper;
                    s.d = m_aboveValue;
                }
                // Outputs that do not read stages need finished samples, so everything staged so
                // far is applied now, even when a reversed pair added no stage here.
                if (!picture_stages::OutputsRead(*this)) staged->Apply();
                return;
            }
            if (m_lower <= m_upper)
                kernels::ThresholdLowerUpper(packet->image->data(), n, m_lower, m_belowValue, m_upper, m_aboveValue);
        }))
        SendToOutputs(packet);
}

NoiseThresholdNode::NoiseThresholdNode() = default;

void NoiseThresholdNode::ProcessScanEntry(const SCAN_PACKET& scan) { _ProcessScan(scan); }

void NoiseThresholdNode::PushSonarSetup(const std::shared_ptr<ISonarSetup>& setup) {
    SendToOutputs(std::make_shared<SonarSetupPacket>(setup, SonarSetupPacket::kAllChanged));
}

void NoiseThresholdNode::_ProcessScan(const SCAN_PACKET& packet) {
    // Read once, so one scan is processed with a single threshold even if SetThreshold is called
    // meanwhile.
    double t = m_threshold.load();
    // Written as a negation so that NaN also counts as switched off; the original packet is then
    // forwarded without a copy.
    if (!(t > 0.0)) return SendToOutputs(packet);
    // Full scale at most: a larger fraction would wrap the integer level.
    if (t > 1.0) t = 1.0;
    const SCAN_PACKET& own = _GetOwnScan();
    if (!RunGuarded(s_log, "NoiseThresholdNode::_ProcessScan", [&] {
            const SonarScan& in = RecordOf(packet);
            SonarScan& out = *own->GetData();
            const PingHeader& h = in.header.ping;
            const bool wide = in.StoredBytesPerSample() > 1;
            const size_t n = CheckedSampleCount(h.beam_count, h.sample_count, wide ? 2 : 1, in.samples.size(),
                                                "water-column scan");
            // Takes over the storage of the outgoing record, sized to the whole input, and moves
            // it back once filled.
            std::vector<uint8_t> samples = out.TakeSamples();
            samples.resize(in.samples.size());
            if (wide) {
                // The fraction is truncated to a level: 0.1 gives 6553 here and 25 for one-byte
                // samples.
                const uint16_t level = uint16_t(int(t * 65535.0));
                kernels::ThresholdBelowToZero(reinterpret_cast<const uint16_t*>(in.samples.data()), n, level,
                                              reinterpret_cast<uint16_t*>(samples.data()));
                // The kernel handles only the n samples the header accounts for. Bytes after them
                // are carried over unchanged; with n = 1000 that is from byte 2000 on.
                std::copy(in.samples.begin() + std::ptrdiff_t(2 * n), in.samples.end(),
                          samples.begin() + std::ptrdiff_t(2 * n));
            } else {
                const uint8_t level = uint8_t(int(t * 255.0));
                kernels::ThresholdBelowToZero(in.samples.data(), n, level, samples.data());
                std::copy(in.samples.begin() + std::ptrdiff_t(n), in.samples.end(), samples.begin() + std::ptrdiff_t(n));
            }
            out.header = in.header;
            out.samples = std::move(samples);
            out.beam_angles = in.beam_angles;
            out.CopyRangesFrom(in);
        }))
        return;
    SendToOutputs(own);
}
