#pragma once
// The mixture model as it stood with one block a pixel group holding every Gaussian's weight,
// mean and variance (plain build only): the masks of GaussMixtureModel must stay equal to these.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace reference {

class ReferenceMixtureModel {
public:
    // Throws std::bad_alloc when the mixtures cannot be held; std::invalid_argument on a
    // non-positive size or models.
    ReferenceMixtureModel(int width, int height, int models, float prior);

    // Learns from one frame (width × height bytes, rows packed) and writes the foreground mask
    // (0 background, 255 foreground). rate is the learning rate in [0, 1].
    void Apply(const uint8_t* src, uint8_t* mask, float rate);
    void Reset() { m_frames = 0; }

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    int Models() const { return m_models; }

    // Pixels a block of the mixture store: each block holds, for its pixels, the weights of
    // Gaussian 0, of Gaussian 1, ..., then the means, then the variances.
    static constexpr int kLanes = 16;

private:
    template <int K>
    void ApplyBlocks(const uint8_t* src, uint8_t* mask, float rate);
    template <int K>
    void StartBlocks(const uint8_t* src, uint8_t* mask);

    int m_width = 0;
    int m_height = 0;
    int m_models = 0;
    float m_prior = 0.0f;
    long m_frames = 0;
    std::vector<float> m_mixtures;  // 3 × models × kLanes floats a block
};

namespace detail {
// A new Gaussian's variance and weight, the variance floor and the match threshold (2.5 sigma).
constexpr float kInitialVariance = 900.0f;
constexpr float kMinVariance = 225.0f;
constexpr float kMatchThreshold = 6.25f;
constexpr float kInitialWeight = 0.05f;
constexpr int L = ReferenceMixtureModel::kLanes;

// One pixel's step. w, mean and var point at its Gaussian 0 in the block; Gaussian k is k × L
// further. Returns the mask byte.
inline uint8_t Step(float* w, float* mean, float* var, int K, float x, float alpha, float prior)
{
    int hit = -1;
    float wsum = 0.0f;
    int k = 0;
    for (; k < K; ++k) {
        const int ik = k * L;
        if (w[ik] <= 0.0f)
            break;
        if (hit < 0) {
            const float d = x - mean[ik];
            const float d2 = d * d;
            if (d2 < kMatchThreshold * var[ik]) {
                const float wk = w[ik] + alpha * (1.0f - w[ik]);
                const float vk = std::max(var[ik] + alpha * (d2 - var[ik]), kMinVariance);
                const float mk = mean[ik] + alpha * d;
                // Move the matched Gaussian up past those of a lower weight / sigma.
                const float key = wk / std::sqrt(vk);
                int j = k;
                for (; j > 0 && key > w[(j - 1) * L] / std::sqrt(var[(j - 1) * L]); --j) {
                    w[j * L] = w[(j - 1) * L];
                    mean[j * L] = mean[(j - 1) * L];
                    var[j * L] = var[(j - 1) * L];
                }
                w[j * L] = wk;
                mean[j * L] = mk;
                var[j * L] = vk;
                hit = j;
            }
        }
        // After a move this adds the Gaussian moved down to k and leaves the moved one out (the
        // masks to reproduce were made so): the weights are normalised by this sum.
        wsum += w[ik];
    }
    if (hit < 0) {
        // Nothing matched: a new wide, light Gaussian in the first free place or the last one.
        hit = std::min(k, K - 1);
        if (k == K)
            wsum -= w[hit * L];
        w[hit * L] = kInitialWeight;
        mean[hit * L] = x;
        var[hit * L] = kInitialVariance;
        wsum += kInitialWeight;
    }
    // Normalise; background: the first Gaussians whose cumulative weight exceeds the prior.
    const float scale = 1.0f / wsum;
    float s = 0.0f;
    int background = 0;
    for (int q = 0; q < K; ++q) {
        w[q * L] *= scale;
        s += w[q * L];
        if (s > prior && !background)
            background = q + 1;
    }
    const uint8_t out = hit >= background ? 255 : 0;
    return out;
}
}  // namespace detail
using namespace detail;

inline ReferenceMixtureModel::ReferenceMixtureModel(int width, int height, int models, float prior)
    : m_width(width), m_height(height), m_models(models), m_prior(prior)
{
    if (width <= 0 || height <= 0 || models <= 0)
        throw std::invalid_argument("GaussMixtureModel: size and models must be positive");
    const size_t block = size_t(models) * 3 * L;
    const size_t blocks = (size_t(width) * size_t(height) + L - 1) / L;
    if (blocks > m_mixtures.max_size() / block)
        throw std::bad_alloc();
    m_mixtures.assign(blocks * block, 0.0f);
}

inline void ReferenceMixtureModel::Apply(const uint8_t* src, uint8_t* mask, float rate)
{
    const bool start = m_frames == 0 || rate >= 1.0f;
    ++m_frames;
    switch (start ? -m_models : m_models) {
    case -1: StartBlocks<1>(src, mask); break;
    case -2: StartBlocks<2>(src, mask); break;
    case -3: StartBlocks<3>(src, mask); break;
    case -4: StartBlocks<4>(src, mask); break;
    case -5: StartBlocks<5>(src, mask); break;
    case 1: ApplyBlocks<1>(src, mask, rate); break;
    case 2: ApplyBlocks<2>(src, mask, rate); break;
    case 3: ApplyBlocks<3>(src, mask, rate); break;
    case 4: ApplyBlocks<4>(src, mask, rate); break;
    case 5: ApplyBlocks<5>(src, mask, rate); break;
    default:
        if (start)
            StartBlocks<0>(src, mask);
        else
            ApplyBlocks<0>(src, mask, rate);
    }
}

// KT > 0: that many Gaussians known when compiled; KT == 0: m_models.
template <int KT>
void ReferenceMixtureModel::StartBlocks(const uint8_t* src, uint8_t* mask)
{
    const int K = KT > 0 ? KT : m_models;
    const size_t n = size_t(m_width) * size_t(m_height);
    std::fill(m_mixtures.begin(), m_mixtures.end(), 0.0f);
    float* b = m_mixtures.data();
    for (size_t p0 = 0; p0 < n; p0 += L, b += 3 * K * L) {
        const size_t lanes = std::min(n - p0, size_t(L));
        for (size_t l = 0; l < lanes; ++l) {
            b[l] = 1.0f;
            b[K * L + l] = float(src[p0 + l]);
            b[2 * K * L + l] = kInitialVariance;
        }
    }
    // One Gaussian of weight 1 a pixel: background unless the prior is 1 or more.
    std::memset(mask, 1.0f > m_prior ? 0 : 255, n);
}

namespace detail {
// The blocks' learning step.
template <int KT>
inline void BlocksBody(float* mixtures, int models, float prior, size_t n, const uint8_t* src, uint8_t* mask,
                       float alpha)
{
    const int K = KT > 0 ? KT : models;
    // Where the first Gaussian matches, the pixel is background whenever the prior is below
    // the weights' sum (1 within rounding): such pixels take the branch-free path below.
    const bool quick = KT > 0 && prior < 0.99f;
    float* b = mixtures;
    for (size_t p0 = 0; p0 < n; p0 += L, b += 3 * K * L) {
        const size_t lanes = std::min(n - p0, size_t(L));
        float x[L] = {};
        for (size_t l = 0; l < lanes; ++l)
            x[l] = float(src[p0 + l]);
        float* const w = b;
        float* const mean = b + K * L;
        float* const var = b + 2 * K * L;
        int32_t done[L] = {};
        if (quick) {
            for (int l = 0; l < L; ++l) {
                // Every value is computed for every lane and then selected, so that the
                // compiler can run the lanes side by side.
                const float wl = w[l], ml = mean[l], vl = var[l];
                const float d = x[l] - ml;
                const float d2 = d * d;
                const bool first = (wl > 0.0f) & (d2 < kMatchThreshold * vl);
                const float w0 = wl + alpha * (1.0f - wl);
                const float vu = vl + alpha * (d2 - vl);
                const float v0 = vu < kMinVariance ? kMinVariance : vu;  // std::max, as a select
                const float m0 = ml + alpha * d;
                // The weights' sum stops at the first empty Gaussian.
                float rest[KT > 0 ? KT : 1];
                float wsum = w0;
                bool live = true;
#pragma GCC unroll 8
                for (int k = 1; k < KT; ++k) {
                    rest[k] = w[k * L + l];
                    live = live & (rest[k] > 0.0f);
                    wsum += live ? rest[k] : 0.0f;
                }
                const float scale = 1.0f / wsum;
                const float w0s = w0 * scale;
                w[l] = first ? w0s : wl;
#pragma GCC unroll 8
                for (int k = 1; k < KT; ++k) {
                    const float ws = rest[k] * scale;
                    w[k * L + l] = first ? ws : rest[k];
                }
                mean[l] = first ? m0 : ml;
                var[l] = first ? v0 : vl;
                done[l] = first;
            }
        }
        uint8_t out[L];
        for (size_t l = 0; l < lanes; ++l)
            out[l] = done[l] ? 0 : detail::Step(w + l, mean + l, var + l, K, x[l], alpha, prior);
        std::memcpy(mask + p0, out, lanes);
    }
}

template <int KT>
inline void BlocksPlain(float* mixtures, int models, float prior, size_t n, const uint8_t* src, uint8_t* mask, float alpha)
{
    BlocksBody<KT>(mixtures, models, prior, n, src, mask, alpha);
}

}  // namespace detail

template <int KT>
void ReferenceMixtureModel::ApplyBlocks(const uint8_t* src, uint8_t* mask, float alpha)
{
    const size_t n = size_t(m_width) * size_t(m_height);
    BlocksPlain<KT>(m_mixtures.data(), m_models, m_prior, n, src, mask, alpha);
}

}  // namespace reference
