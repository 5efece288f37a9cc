#include "nodes/DestackingNode.h"

#include "model/BathyPoints.h"
#include "nodes/NodeSupport.h"

#include <log4cpp/Category.hh>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

using node_support::RecordOf;
using node_support::RunGuarded;

log4cpp::Category& DestackingNode::s_log = log4cpp::Category::getInstance("DestackingNode");

namespace {
// Longest window that is accepted: far beyond any ping's detection count.
constexpr int kMaxWindow = 1 << 16;

// out = the h values of v reversed, v, the last h values of v reversed (edge value repeated).
void MirrorPad(const std::vector<float>& v, size_t n, size_t h, std::vector<float>& out) {
    out.resize(n + 2 * h);
    for (size_t i = 0; i < h; ++i) out[h - 1 - i] = v[i];
    std::copy(v.begin(), v.begin() + std::ptrdiff_t(n), out.begin() + std::ptrdiff_t(h));
    for (size_t i = 0; i < h; ++i) out[h + n + i] = v[n - 1 - i];
}
}  // namespace

DestackingNode::DestackingNode() : DestackingNode(ReadDestackerSettings()) {}

DestackingNode::DestackingNode(const DestackerSettings& s) : m_enabled(s.enabled), m_power(s.power), m_flen(s.flen) {
    if (!m_enabled) return;
    if (m_flen < 2 || m_flen > kMaxWindow || !std::isfinite(m_power) || !(m_power > 0)) {
        if (s_log.isPriorityEnabled(log4cpp::Priority::WARN))
            s_log.warn("Destacking disabled: window length " + std::to_string(m_flen) + " (2 to " +
                       std::to_string(kMaxWindow) + " expected) or power " + std::to_string(m_power) +
                       " (above 0 expected) is not usable");
        m_enabled = false;
        return;
    }
    m_window.resize(size_t(m_flen));
    double sum = 0;
    for (int i = 0; i < m_flen; ++i) {
        m_window[size_t(i)] = float(0.54 - 0.46 * std::cos(2.0 * M_PI * i / double(m_flen - 1)));
        sum += m_window[size_t(i)];
    }
    for (float& w : m_window) w = float(w / sum);
}

void DestackingNode::Destack(std::vector<BathyPoint>& main) {
    const size_t n = main.size();
    const size_t flen = size_t(m_flen);
    const size_t h = flen / 2, p = flen / 4;
    const size_t W = (h % 2 == 1) ? h : h + 1;
    if (n < 2 || n < h) return;

    // Sample indexes (kept in m_weights until the weights are computed).
    std::vector<float>& s = m_weights;
    s.resize(n);
    for (size_t k = 0; k < n; ++k) s[k] = float(main[k].sample);

    MirrorPad(s, n, h, m_padded);
    // Each smoothed value sums its window's products in window order; the loop over the values
    // is the inner one so that it runs on vectors.
    m_smoothed.assign(n, 0.0f);
    float* smoothed = m_smoothed.data();
    for (size_t j = 0; j < flen; ++j) {
        const float w = m_window[j];
        const float* src = m_padded.data() + j;
        for (size_t k = 0; k < n; ++k) smoothed[k] += src[k] * w;
    }

    // Relative steps; a detection at sample 0 has an infinite step (weight 0).
    m_steps.resize(n);
    for (size_t k = 0; k + 1 < n; ++k) m_steps[k] = s[k + 1] - s[k];
    m_steps[n - 1] = m_steps[n - 2];
    for (size_t k = 0; k < n; ++k)
        m_steps[k] = s[k] == 0.0f ? std::numeric_limits<float>::infinity() : std::fabs(m_steps[k] / s[k]);

    MirrorPad(m_steps, n, p, m_paddedSteps);
    // Running median of W padded steps: the window is kept sorted, and each move takes out the
    // value that leaves and puts in the one that enters (no NaN: samples are whole numbers).
    m_sortedSteps.assign(m_paddedSteps.begin(), m_paddedSteps.begin() + std::ptrdiff_t(W));
    std::sort(m_sortedSteps.begin(), m_sortedSteps.end());
    float* win = m_sortedSteps.data();
    const float half = m_power / 2;
    for (size_t k = 0; k < n; ++k) {
        if (k > 0) {
            const float leaving = m_paddedSteps[k - 1], entering = m_paddedSteps[k - 1 + W];
            size_t at = size_t(std::lower_bound(win, win + W, leaving) - win);
            // Shift the neighbours over the leaving value towards where the entering one goes.
            while (at + 1 < W && win[at + 1] < entering) {
                win[at] = win[at + 1];
                ++at;
            }
            while (at > 0 && win[at - 1] > entering) {
                win[at] = win[at - 1];
                --at;
            }
            win[at] = entering;
        }
        float q = std::max(win[W / 2], half);
        float v = m_power / q;
        if (v < 0.5f) v = 0.0f;
        if (v > 1.0f) v = 1.0f;
        m_steps[k] = v;  // the steps are no longer needed: keep the weight in their place
    }

    for (size_t k = 0; k < n; ++k) {
        const float sk = s[k];
        const float v = sk == 0.0f ? 0.0f : m_steps[k];  // an invalid detection stays at 0
        const float value = (1.0f - v) * sk + v * m_smoothed[k];
        if (sk != 0.0f && std::fabs(sk - value) / sk > 0.02f) main[k].quality = 0;
        const float r = std::roundf(value);
        main[k].sample = r <= 0.0f ? 0u : r >= 4294967040.0f ? 4294967040u : uint32_t(r);
    }
}

void DestackingNode::_ProcessBathy(const BATHY_PACKET& packet) {
    if (m_enabled)
        RunGuarded(s_log, "DestackingNode::_ProcessBathy", [&] { Destack(RecordOf(packet).points[0]); });
    SendToOutputs(packet);
}
