/*
 * Applies a power curve with exponent 1/gamma to scan and sidescan samples, then forwards the same
 * packet if the guarded work succeeded. Integer samples go through a lookup table that is built on
 * first use and kept until the gamma or the sample width changes, while float samples are computed
 * one by one. Scans, 16-bit pictures and float pictures each have their own CompensateGamma, whose
 * mutex keeps a gamma change from landing in the middle of an Apply call.
 */
#include "nodes/GammaFilterNode.h"

#include "model/SonarScan.h"
#include "nodes/NodeSupport.h"
#include "nodes/SampleKernels.h"

#include <log4cpp/Category.hh>

#include <algorithm>
#include <cmath>
#include <stdexcept>

using node_support::ApplyToSideScan16u;
using node_support::ApplyToSideScan32f;
using node_support::CheckedSampleCount;
using node_support::RecordOf;
using node_support::RunGuarded;

log4cpp::Category& GammaFilterNode::s_log = log4cpp::Category::getInstance("GammaFilterNode");

namespace {
// NaN gives false too, as it fails the second comparison, so 1.0 / g is computed for positive
// values only.
bool Applies(double g) { return g != 1.0 && g > 0.0; }
}  // namespace

void CompensateGamma::SetGamma(double gamma) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_gamma.store(gamma);
    // _BuildTable compares the table size and bit width but not the gamma, so emptying the levels
    // is what forces a rebuild.
    m_levels.clear();
}

void CompensateGamma::_BuildTable(int bits, double gamma) {
    const size_t N = size_t(1) << bits;
    if (m_levels.size() == N && m_tableBits == bits) return;
    const float p = float(1.0 / gamma);
    std::vector<int32_t> ramp(N), curve(N);
    for (size_t i = 0; i < N; ++i) {
        ramp[i] = int32_t(i);
        const float x = float(i) / float(N);
        // With gamma 2, 16-bit index 4096 gives (1/16)^0.5 × 65535 = 16383.75, stored as 16384.
        curve[i] = int32_t(std::nearbyint(std::pow(x, p) * float(N - 1)));
    }
    // 16-bit: levels are the ramp and the curve the output. 8-bit: the two are exchanged.
    if (bits == 16) {
        m_levels = std::move(ramp);
        m_values = std::move(curve);
    } else {
        m_levels = std::move(curve);
        m_values = std::move(ramp);
    }
    m_tableBits = bits;
    // Direct table: v maps to values[k] for levels[k] <= v < levels[k + 1]; values with no
    // such interval (at or above the last level, below the first) stay as they are.
    std::vector<int32_t> direct(N);
    for (size_t v = 0; v < N; ++v) direct[v] = int32_t(v);
    for (size_t k = 0; k + 1 < N; ++k) {
        const int64_t lo = std::max<int64_t>(m_levels[k], 0), hi = std::min<int64_t>(m_levels[k + 1], int64_t(N));
        // Equal neighbouring levels give an empty interval, so the highest k of a flat stretch
        // wins. For 8 bits and gamma 2, levels[16] is 64 and levels[17] is 66, so 64 and 65 both
        // become 16.
        for (int64_t v = lo; v < hi; ++v) direct[size_t(v)] = m_values[k];
    }
    if (bits == 16) {
        m_lut16.resize(N);
        for (size_t v = 0; v < N; ++v) m_lut16[v] = uint16_t(std::clamp<int32_t>(direct[v], 0, 65535));
    } else {
        m_lut8.resize(N);
        for (size_t v = 0; v < N; ++v) m_lut8[v] = uint8_t(std::clamp<int32_t>(direct[v], 0, 255));
    }
    ++m_builds;
}

std::vector<int32_t> CompensateGamma::CurveValues(int bits) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const double g = m_gamma.load();
    if (!Applies(g)) return {};
    _BuildTable(bits, g);
    // The arrays are exchanged for 8 bits, so the curve is in m_levels there.
    return bits == 16 ? m_values : m_levels;
}

void CompensateGamma::ApplyInteger(uint8_t* samples, size_t n, int bytesPerSample) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const double g = m_gamma.load();
    if (!Applies(g)) return;
    if (bytesPerSample == 2) {
        _BuildTable(16, g);
        // The table has an entry for every 16-bit value, so no sample can index past it.
        kernels::Lookup(reinterpret_cast<uint16_t*>(samples), n, m_lut16.data());
    } else {
        _BuildTable(8, g);
        kernels::Lookup(samples, n, m_lut8.data());
    }
}

void CompensateGamma::ApplyFloat(float* data, size_t n) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const double g = m_gamma.load();
    if (!Applies(g)) return;
    const float p = float(1.0 / g);
    // Same scale as the 16-bit curve but unrounded: with gamma 2, 16384 becomes 0.5 × 65535 =
    // 32767.5.
    for (size_t i = 0; i < n; ++i) data[i] = std::pow(data[i] / 65536.0f, p) * 65535.0f;
}

void GammaFilterNode::SetGammaCorrection(double gamma) {
    m_scan.SetGamma(gamma);
    m_mass16u.SetGamma(gamma);
    m_mass32f.SetGamma(gamma);
}

void GammaFilterNode::_ProcessScan(const SCAN_PACKET& packet) {
    if (RunGuarded(s_log, "GammaFilterNode::_ProcessScan", [&] {
            SonarScan& s = RecordOf(packet);
            const PingHeader& h = s.header.ping;
            // Codes 2 and 3 are 16-bit; every other code is handled as one byte per sample.
            const int width = s.StoredBytesPerSample() == 2 ? 2 : 1;
            const size_t n =
                CheckedSampleCount(h.beam_count, h.sample_count, size_t(width), s.samples.size(), "water-column scan");
            m_scan.ApplyInteger(s.samples.data(), n, width);
        }))
        SendToOutputs(packet);
}

void GammaFilterNode::_ProcessMassSideScan16u(const MASS_SIDESCAN16U_PACKET& packet) {
    if (RunGuarded(s_log, "GammaFilterNode::_ProcessMassSideScan16u",
                   [&] { ApplyToSideScan16u(m_mass16u, packet); }))
        SendToOutputs(packet);
}

void GammaFilterNode::_ProcessMassSideScan32f(const MASS_SIDESCAN32F_PACKET& packet) {
    if (RunGuarded(s_log, "GammaFilterNode::_ProcessMassSideScan32f",
                   [&] { ApplyToSideScan32f(m_mass32f, packet); }))
        SendToOutputs(packet);
}
