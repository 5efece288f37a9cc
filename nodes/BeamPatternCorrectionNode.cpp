/*
 * Multiplies the amplitudes of a packet by one factor taken from its transmit steering angle. The
 * three sample-based handlers pass their record's buffer and dimensions to _CorrectSamples, which
 * checks the sample count, asks _Factor for the multiplier and runs Scale for the stored width;
 * bathymetry goes straight to _Factor. Every handler forwards its packet whatever RunGuarded
 * returns, so an uncorrected packet still reaches the outputs. The handlers that scale samples
 * share m_work without a lock, so their calls on one node must not overlap.
 */
#include "nodes/BeamPatternCorrectionNode.h"

#include "model/BathyPoints.h"
#include "model/SideScan.h"
#include "model/SonarScan.h"
#include "nodes/NodeSupport.h"
#include "services/SettingsKeys.h"

#include <log4cpp/Category.hh>

#include <cmath>
#include <cstring>
#include <string>

using node_support::CheckedSampleCount;
using node_support::RecordOf;
using node_support::RunGuarded;

log4cpp::Category& BeamPatternCorrectionNode::s_log = log4cpp::Category::getInstance("BeamPatternCorrectionNode");

namespace {
template <typename T>
void Scale(uint8_t* bytes, size_t n, float f, std::vector<float>& work) {
    // T(~T(0)) is the largest value of T, 255 or 65535; float holds both exactly, so the
    // comparison with kMax is exact.
    constexpr float kMax = float(T(~T(0)));
    work.resize(n);
    for (size_t i = 0; i < n; ++i) {
        T v;
        // memcpy reads the sample without requiring the byte buffer to be aligned for T.
        std::memcpy(&v, bytes + i * sizeof(T), sizeof(T));
        work[i] = float(v) * f;
    }
    for (size_t i = 0; i < n; ++i) {
        const float r = std::nearbyint(work[i]);
        // Limits are applied before the cast because converting an out-of-range float to an
        // integer is undefined. With f = 1.5, an 8-bit 200 becomes 300 and is stored as 255, while
        // 3 becomes 4.5 and, in the default rounding mode, is stored as 4.
        const T v = r <= 0.0f ? T(0) : r >= kMax ? T(~T(0)) : T(r);
        std::memcpy(bytes + i * sizeof(T), &v, sizeof(T));
    }
}
}  // namespace

BeamPatternCorrectionNode::BeamPatternCorrectionNode() : BeamPatternCorrectionNode(ReadBeamPatternCorrectionParam()) {}

BeamPatternCorrectionNode::BeamPatternCorrectionNode(double coefficient) : m_coefficient(coefficient) {}

bool BeamPatternCorrectionNode::_Factor(float steering, const char* what, float& factor) const {
    // std::cos takes radians: an angle of 0.1 with coefficient 5 gives 1 / cos(0.5), about 1.139.
    // A product between π/2 and 3π/2 makes the cosine negative, and the test below refuses the
    // factor.
    const double f = 1.0 / std::cos(double(steering) * m_coefficient);
    factor = float(f);
    if (std::isfinite(factor) && factor > 0.0f) return true;
    if (s_log.isPriorityEnabled(log4cpp::Priority::WARN))
        s_log.warn(std::string("Beam Pattern Correction: steering angle ") + std::to_string(steering) +
                   " with coefficient " + std::to_string(m_coefficient) + " gives no usable factor; " + what +
                   " left unchanged");
    return false;
}

void BeamPatternCorrectionNode::_CorrectSamples(std::vector<uint8_t>& samples, int64_t beams, int64_t count,
                                                int bps, float steering, const char* what) {
    // A zero angle means a factor of exactly 1, so the record is left alone before its format or
    // size is looked at.
    if (steering == 0.0f) return;
    if (bps != 1 && bps != 2) {
        if (s_log.isPriorityEnabled(log4cpp::Priority::WARN))
            s_log.warn("Beam Pattern Correction Not implemented for " + std::to_string(8 * bps) + " bit images");
        return;
    }
    const size_t n = CheckedSampleCount(beams, count, size_t(bps), samples.size(), what);
    float f;
    if (!_Factor(steering, what, f)) return;
    if (bps == 1)
        Scale<uint8_t>(samples.data(), n, f, m_work);
    else
        Scale<uint16_t>(samples.data(), n, f, m_work);
}

void BeamPatternCorrectionNode::_ProcessScan(const SCAN_PACKET& packet) {
    RunGuarded(s_log, "BeamPatternCorrectionNode::_ProcessScan", [&] {
        SonarScan& s = RecordOf(packet);
        const PingHeader& h = s.header.ping;
        _CorrectSamples(s.GetSamples(), h.beam_count, h.sample_count, s.StoredBytesPerSample(), h.tx_steering_angle,
                        "water-column scan");
    });
    SendToOutputs(packet);
}

void BeamPatternCorrectionNode::_ProcessSideScan(const SIDESCAN_PACKET& packet) {
    RunGuarded(s_log, "BeamPatternCorrectionNode::_ProcessSideScan", [&] {
        SideScan& s = RecordOf(packet);
        const PingHeader& h = s.header.ping;
        _CorrectSamples(s.GetSamples(), h.beam_count, h.sample_count, s.StoredBytesPerSample(), h.tx_steering_angle,
                        "sidescan");
    });
    SendToOutputs(packet);
}

void BeamPatternCorrectionNode::_ProcessSnippet(const SNIPPET_PACKET& packet) {
    RunGuarded(s_log, "BeamPatternCorrectionNode::_ProcessSnippet", [&] {
        SnippetScan& s = RecordOf(packet);
        const PingHeader& h = s.header.ping;
        _CorrectSamples(s.GetSamples(), h.beam_count, h.sample_count, s.StoredBytesPerSample(), h.tx_steering_angle,
                        "snippets");
    });
    SendToOutputs(packet);
}

void BeamPatternCorrectionNode::_ProcessBathy(const BATHY_PACKET& packet) {
    RunGuarded(s_log, "BeamPatternCorrectionNode::_ProcessBathy", [&] {
        BathyPoints& b = RecordOf(packet);
        const float steering = b.header.tx_steering_angle;
        float f;
        // This return leaves only the lambda; the packet is still sent below.
        if (steering == 0.0f || !_Factor(steering, "bathymetry", f)) return;
        for (BathyPoint& p : b.points[0]) p.intensity *= f;
    });
    SendToOutputs(packet);
}
