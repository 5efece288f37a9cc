/*
 * Removes bright row-wide artefacts from sonar images by working on a half-size wavelet band and
 * rebuilding the image from it. The node accepts integer or float scans, passes on unchanged those
 * it cannot or need not process, and hands the rest to the suppressor. There, _Run finds rows with
 * high sums, _Refine narrows them, similar runs from earlier pings are added, and the marked rows
 * are inpainted before the inverse transform. One mutex covers the parameters, the scratch buffers
 * and the run history, so a parameter change waits for the ping in progress.
 */
#include "nodes/SideLobeSuppressionNode.h"

#include "model/IppWorkspace.h"
#include "model/SonarScan.h"
#include "model/VectorOperations.h"
#include "nodes/NodeSupport.h"

#include <log4cpp/Category.hh>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

using node_support::CheckedSampleCount;
using node_support::RecordOf;
using node_support::RunGuarded;

log4cpp::Category& SideLobeSuppressionNode::s_log = log4cpp::Category::getInstance("SideLobeSuppressionNode");

namespace {

inline uint8_t ToByte(float v) {
    if (!(v > 0.0f)) return 0;
    if (v >= 255.0f) return 255;
    return uint8_t(std::lrint(v));
}

inline uint16_t ToUShort(float v) {
    if (!(v > 0.0f)) return 0;
    if (v >= 65535.0f) return 65535;
    return uint16_t(std::lrint(v));
}

// Maximal runs of non-zero flags, in increasing order.
SideLobeSuppressor::RunList RunsOf(const uint8_t* flags, int n) {
    // Each pair is (first index, length): flags 0 1 1 0 1 give (1, 2) and (4, 1).
    SideLobeSuppressor::RunList runs;
    for (int i = 0; i < n;) {
        if (!flags[i]) {
            ++i;
            continue;
        }
        int j = i;
        while (j < n && flags[j]) ++j;
        runs.emplace_back(i, j - i);
        i = j;
    }
    return runs;
}

}  // namespace

SideLobeSuppressor::SideLobeSuppressor()
    : m_ipp(std::make_unique<IppWorkspace>()), m_vec(std::make_unique<VectorOperations>()) {}

SideLobeSuppressor::~SideLobeSuppressor() = default;

// A smaller memorized count does not trim the history here; _Run does that on the next ping.
void SideLobeSuppressor::SetParameters(const SLSParameters& p) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_angular = p.angular_threshold;
    m_pixel = p.pixel_threshold;
    m_window = p.window_size;
    m_rejection = p.rejection_threshold;
    m_step = p.step_size;
    m_memorized.store(p.memorized_frames);
}

// Can be one more than the memorized count, because _Run trims before it pushes: with a count of 2
// it settles at 3.
size_t SideLobeSuppressor::HistorySize() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_history.size();
}

// The newest ping's runs after _Refine, without the earlier runs that were merged in for its mask.
// Rows are those of the half-height band, not of the image.
SideLobeSuppressor::RunList SideLobeSuppressor::LastRuns() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_history.empty() ? RunList{} : m_history.front();
}

bool SideLobeSuppressor::Process(const float* src, int width, int height, float* dst) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return _Run(src, width, height, dst);
}

// Goes through m_full as both source and destination of _Run. When _Run declines, dst is left
// unwritten.
bool SideLobeSuppressor::ProcessInteger(const uint8_t* src, int width, int height, int bytesPerSample, uint8_t* dst) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const size_t n = size_t(width) * size_t(height);
    m_full.resize(n);
    if (bytesPerSample == 1) {
        for (size_t i = 0; i < n; ++i) m_full[i] = float(src[i]);
    } else {
        for (size_t i = 0; i < n; ++i) {
            uint16_t v;
            // memcpy because a byte pointer need not be aligned for uint16_t.
            std::memcpy(&v, src + 2 * i, 2);
            m_full[i] = float(v);
        }
    }
    if (!_Run(m_full.data(), width, height, m_full.data())) return false;
    if (bytesPerSample == 1) {
        for (size_t i = 0; i < n; ++i) dst[i] = ToByte(m_full[i]);
    } else {
        for (size_t i = 0; i < n; ++i) {
            const uint16_t v = ToUShort(m_full[i]);
            std::memcpy(dst + 2 * i, &v, 2);
        }
    }
    return true;
}

// Keeps only those rows of each run that are bright across nearly the whole width. The yardstick c
// is the median of the dilated row directly after the run. A run can shrink, split into several or
// vanish.
void SideLobeSuppressor::_Refine(const uint8_t* a8, int w, RunList& runs) {
    // The morphology set-up depends on the row width, so it is redone only when that changes.
    if (w != m_kernelWidth) {
        m_ipp->SetMorphologyMask(5, 1);
        m_ipp->InitMorphology(w, 1);
        m_kernelWidth = w;
    }
    m_rowA.resize(size_t(w));
    m_rowB.resize(size_t(w));
    // The number of samples per row that may lie below c. With m_angular 0.75 and w 100 it is 25:
    // a row with 25 such samples stays, one with 26 goes.
    const double allowed = (1.0 - m_angular) * double(w);
    RunList refined;
    for (const Run& run : runs) {
        const int f = run.first, n = run.second;
        m_ipp->DilateRow(a8 + size_t(f + n) * size_t(w), w, 1, m_rowA.data());
        m_rowB = m_rowA;
        const uint8_t c = m_vec->MedianValue(m_rowB.data(), w);
        std::vector<uint8_t> arcRows(size_t(n), 0);
        for (int i = 0; i < n; ++i) {
            m_ipp->DilateRow(a8 + size_t(f + i) * size_t(w), w, 1, m_rowA.data());
            int below = 0;
            for (int x = 0; x < w; ++x) below += m_rowA[size_t(x)] < c;
            arcRows[size_t(i)] = double(below) <= allowed;
        }
        // RunsOf counts from the start of the run, so f shifts its results back to band rows.
        for (const Run& r : RunsOf(arcRows.data(), n)) refined.emplace_back(f + r.first, r.second);
    }
    runs.swap(refined);
}

// Callers hold m_mutex. src and dst may be the same buffer, since src is read only by the forward
// transform and dst written only by the inverse. A false return comes before any output or history
// is touched.
bool SideLobeSuppressor::_Run(const float* src, int width, int height, float* dst) {
    const int w = width / 2, h = height / 2;
    // Window length in band rows, as a fraction of h: h 200 and m_window 0.25 give 50.
    const int L = int(h * m_window + 0.5);
    if (w <= 0 || h <= 0 || L <= 0) return false;
    const size_t bandSize = size_t(w) * size_t(h);
    for (auto& b : m_bands) b.resize(bandSize);
    float* A = m_bands[0].data();
    m_ipp->WaveletForward(src, width, height, A, m_bands[1].data(), m_bands[2].data(), m_bands[3].data());

    // Strong returns.
    const float maxA = *std::max_element(m_bands[0].begin(), m_bands[0].end());
    // The cut is relative to this ping's peak: with a maximum of 200 and m_pixel 0.5, 99 is zeroed
    // and 100 stays. m_strong is taken now because A is changed by the inpainting below.
    const float level = float(m_pixel * maxA);
    m_strong.assign(m_bands[0].begin(), m_bands[0].end());
    for (float& v : m_strong)
        if (v < level) v = 0.0f;

    // Candidate rows from the row sums.
    m_rowSums.resize(size_t(h));
    for (int r = 0; r < h; ++r) {
        double s = 0.0;
        const float* row = A + size_t(r) * size_t(w);
        for (int x = 0; x < w; ++x) s += row[x];
        m_rowSums[size_t(r)] = float(s);
    }
    // The step is a fraction of the window, at least one row: L 20 and m_step 0.25 give 5, while L
    // 3 and m_step 0.1 round to 0 and become 1.
    const int T = std::max(int(L * m_step + 0.5), 1);
    const float k = float(m_rejection);
    // Cleared first, so a window as long as the band leaves no candidates.
    m_candidates.assign(size_t(h), 0);
    if (L < h) m_vec->HighIntensityLocations(m_rowSums.data(), h, L, T, k, m_candidates.data());
    RunList runs = RunsOf(m_candidates.data(), h);

    m_a8.resize(bandSize);
    // _Refine compares bytes: a band value of 300 enters as 255, a negative one as 0.
    for (size_t i = 0; i < bandSize; ++i) m_a8[i] = ToByte(A[i]);
    _Refine(m_a8.data(), w, runs);

    // Memory of earlier pings.
    const int32_t memorized = std::max<int32_t>(m_memorized.load(), 0);
    // A lowered count takes effect at once (dropping one list per ping would never shrink it).
    while (m_history.size() > size_t(memorized)) m_history.pop_back();
    // An earlier run counts only if its start and its length are both within 3 of a current run.
    // For a current (40, 6), an old (38, 8) also marks rows 38 and 39, while an old (44, 6) is
    // ignored. Duplicates do no harm, as the runs only set flags.
    RunList result;
    if (!m_history.empty()) {
        for (const Run& cur : runs) {
            result.push_back(cur);
            for (const RunList& old : m_history)
                for (const Run& r : old)
                    if (std::abs(r.first - cur.first) <= 3 && std::abs(r.second - cur.second) <= 3)
                        result.push_back(r);
        }
    } else {
        result = runs;
    }
    // Stores this ping's own runs, not result, so rows borrowed from memory are not carried
    // further. Pushing after the merge keeps the ping from matching itself.
    m_history.push_front(runs);

    m_rowFlags.assign(size_t(h), 0);
    // Clipped to the band because the history outlives a change of image height, so an old run may
    // reach past h.
    for (const Run& r : result)
        for (int i = std::max(r.first, 0); i < r.first + r.second && i < h; ++i) m_rowFlags[size_t(i)] = 1;
    m_mask.resize(bandSize);
    for (int r = 0; r < h; ++r)
        std::memset(m_mask.data() + size_t(r) * size_t(w), m_rowFlags[size_t(r)], size_t(w));

    // Inpaint the marked rows; the whole band goes through bytes.
    m_ipp->InpaintFloat(A, w, h, m_mask.data(), 10.0f);
    // Has to come after the inpainting, which would otherwise overwrite the strong returns, and
    // before the inverse transform, which reads A. The other three bands go back as the forward
    // transform left them.
    m_ipp->MaskedCopy(m_strong.data(), w, h, A);
    m_ipp->WaveletInverse(A, m_bands[1].data(), m_bands[2].data(), m_bands[3].data(), width, height, dst);
    return true;
}

SideLobeSuppressionNode::SideLobeSuppressionNode()
    : m_suppressor(std::make_unique<SideLobeSuppressor>()),
      m_outScan(std::make_shared<SonarScanPacket>(std::make_shared<SonarScan>())),
      m_outScan32f(std::make_shared<SonarScan32fPacket>(std::make_shared<SonarScan32f>())) {}

SideLobeSuppressionNode::~SideLobeSuppressionNode() = default;

void SideLobeSuppressionNode::SetSLSParameters(SLSParameters parameters) { m_suppressor->SetParameters(parameters); }

void SideLobeSuppressionNode::_ProcessScan(const SCAN_PACKET& packet) {
    if (!m_enabled.load() || !packet || !packet->GetData()) return SendToOutputs(packet);
    const SonarScan& in = *packet->GetData();
    const PingHeader& h = in.header.ping;
    // Both counts must be even and positive, as the transform halves each dimension.
    if ((h.beam_count & 1) || (h.sample_count & 1) || h.beam_count <= 0 || h.sample_count <= 0)
        return SendToOutputs(packet);
    // Stays false when the suppressor declines, and the input packet is then forwarded. If
    // RunGuarded itself returns false, nothing is sent for this ping.
    bool processed = false;
    if (!RunGuarded(s_log, "SideLobeSuppressionNode::_ProcessScan", [&] {
            const int bps = in.StoredBytesPerSample() == 1 ? 1 : 2;
            const size_t n = CheckedSampleCount(h.beam_count, h.sample_count, size_t(bps), in.samples.size(),
                                                "water-column scan");
            m_copy.assign(in.samples.begin(), in.samples.end());
            SonarScan& out = *m_outScan->GetData();
            std::vector<uint8_t> samples = out.TakeSamples();
            samples.assign(in.samples.size(), 0);
            if (!m_suppressor->ProcessInteger(m_copy.data(), h.beam_count, h.sample_count, bps, samples.data()))
                return;
            // Bytes beyond the image (if any) pass as they came.
            std::copy(in.samples.begin() + std::ptrdiff_t(n * size_t(bps)), in.samples.end(),
                      samples.begin() + std::ptrdiff_t(n * size_t(bps)));
            // The output scan is filled in only after the suppressor has succeeded; m_outScan is
            // reused from ping to ping.
            out.header = in.header;
            out.samples = std::move(samples);
            out.beam_angles = in.beam_angles;
            out.CopyRangesFrom(in);
            processed = true;
        }))
        return;
    SendToOutputs(processed ? m_outScan : packet);
}

// Also needs the attached scan, since the beam and sample counts come from its header.
void SideLobeSuppressionNode::_ProcessScan32f(const SCAN32F_PACKET& packet) {
    if (!m_enabled.load() || !packet || !packet->GetData() || !packet->GetData()->GetScan())
        return SendToOutputs(packet);
    const SonarScan32f& in = *packet->GetData();
    const PingHeader& h = in.GetScan()->header.ping;
    if ((h.beam_count & 1) || (h.sample_count & 1) || h.beam_count <= 0 || h.sample_count <= 0)
        return SendToOutputs(packet);
    bool processed = false;
    if (!RunGuarded(s_log, "SideLobeSuppressionNode::_ProcessScan32f", [&] {
            // Both sizes are given in bytes, but n counts floats, so the tail copy below starts at
            // element n.
            const size_t n = CheckedSampleCount(h.beam_count, h.sample_count, sizeof(float),
                                                in.GetSamples().size() * sizeof(float), "float water-column scan");
            m_copy32f.assign(in.GetSamples().begin(), in.GetSamples().end());
            SonarScan32f& out = *m_outScan32f->GetData();
            std::vector<float> samples = out.TakeSamples();
            samples.assign(in.GetSamples().size(), 0.0f);
            if (!m_suppressor->Process(m_copy32f.data(), h.beam_count, h.sample_count, samples.data())) return;
            std::copy(in.GetSamples().begin() + std::ptrdiff_t(n), in.GetSamples().end(), samples.begin() + std::ptrdiff_t(n));
            out.Set(in.GetScan(), std::move(samples));
            processed = true;
        }))
        return;
    SendToOutputs(processed ? m_outScan32f : packet);
}
