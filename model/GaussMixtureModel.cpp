#include "model/GaussMixtureModel.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace {
// A new Gaussian's variance and weight, the variance floor and the match threshold (2.5 sigma).
constexpr float kInitialVariance = 900.0f;
constexpr float kMinVariance = 225.0f;
constexpr float kMatchThreshold = 6.25f;
constexpr float kInitialWeight = 0.05f;
constexpr int L = GaussMixtureModel::kLanes;

// One pixel's Gaussians: w, mean0 and var0 point at its Gaussian 0 in the hot block, mean1
// and var1 at its Gaussian 1 in the cold block; Gaussian k is k × L (cold: (k - 1) × L) further.
struct Pixel {
    float* w;
    float* mean0;
    float* var0;
    float* mean1;
    float* var1;
    float& W(int k) const { return w[k * L]; }
    float& Mean(int k) const { return k ? mean1[(k - 1) * L] : *mean0; }
    float& Var(int k) const { return k ? var1[(k - 1) * L] : *var0; }
};

// One pixel's step. Returns the mask byte.
inline uint8_t Step(const Pixel& p, int K, float x, float alpha, float prior)
{
    int hit = -1;
    float wsum = 0.0f;
    int k = 0;
    for (; k < K; ++k) {
        if (p.W(k) <= 0.0f)
            break;
        if (hit < 0) {
            const float d = x - p.Mean(k);
            const float d2 = d * d;
            const float vOld = p.Var(k);
            if (d2 < kMatchThreshold * vOld) {
                const float wk = p.W(k) + alpha * (1.0f - p.W(k));
                const float vk = std::max(vOld + alpha * (d2 - vOld), kMinVariance);
                const float mk = p.Mean(k) + alpha * d;
                // Move the matched Gaussian up past those of a lower weight / sigma.
                const float key = wk / std::sqrt(vk);
                int j = k;
                for (; j > 0 && key > p.W(j - 1) / std::sqrt(p.Var(j - 1)); --j) {
                    p.W(j) = p.W(j - 1);
                    p.Mean(j) = p.Mean(j - 1);
                    p.Var(j) = p.Var(j - 1);
                }
                p.W(j) = wk;
                p.Mean(j) = mk;
                p.Var(j) = vk;
                hit = j;
            }
        }
        // After a move this adds the Gaussian moved down to k and leaves the moved one out (the
        // masks to reproduce were made so): the weights are normalised by this sum.
        wsum += p.W(k);
    }
    if (hit < 0) {
        // Nothing matched: a new wide, light Gaussian in the first free place or the last one.
        hit = std::min(k, K - 1);
        if (k == K)
            wsum -= p.W(hit);
        p.W(hit) = kInitialWeight;
        p.Mean(hit) = x;
        p.Var(hit) = kInitialVariance;
        wsum += kInitialWeight;
    }
    // Normalise; background: the first Gaussians whose cumulative weight exceeds the prior.
    const float scale = 1.0f / wsum;
    float s = 0.0f;
    int background = 0;
    for (int q = 0; q < K; ++q) {
        p.W(q) *= scale;
        s += p.W(q);
        if (s > prior && !background)
            background = q + 1;
    }
    const uint8_t out = hit >= background ? 255 : 0;
    return out;
}
}  // namespace

GaussMixtureModel::GaussMixtureModel(int width, int height, int models, float prior)
    : m_width(width), m_height(height), m_models(models), m_prior(prior)
{
    if (width <= 0 || height <= 0 || models <= 0)
        throw std::invalid_argument("GaussMixtureModel: size and models must be positive");
    const size_t hot = (size_t(models) + 2) * L, cold = (size_t(models) - 1) * 2 * L;
    const size_t blocks = (size_t(width) * size_t(height) + L - 1) / L;
    if (blocks > m_hot.max_size() / hot || (cold && blocks > m_cold.max_size() / cold))
        throw std::bad_alloc();
    m_hot.assign(blocks * hot, 0.0f);
    m_cold.assign(blocks * cold, 0.0f);
}

void GaussMixtureModel::Apply(const uint8_t* src, uint8_t* mask, float rate)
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
void GaussMixtureModel::StartBlocks(const uint8_t* src, uint8_t* mask)
{
    const int K = KT > 0 ? KT : m_models;
    const size_t n = size_t(m_width) * size_t(m_height);
    std::fill(m_hot.begin(), m_hot.end(), 0.0f);
    std::fill(m_cold.begin(), m_cold.end(), 0.0f);
    float* b = m_hot.data();
    for (size_t p0 = 0; p0 < n; p0 += L, b += (K + 2) * L) {
        const size_t lanes = std::min(n - p0, size_t(L));
        for (size_t l = 0; l < lanes; ++l) {
            b[l] = 1.0f;
            b[K * L + l] = float(src[p0 + l]);
            b[(K + 1) * L + l] = kInitialVariance;
        }
    }
    // One Gaussian of weight 1 a pixel: background unless the prior is 1 or more.
    std::memset(mask, 1.0f > m_prior ? 0 : 255, n);
}

namespace {
// The blocks' learning step, also built for AVX2 on x86-64 (no FMA, so every product, quotient
// and sum rounds as in the plain build), picked at run time where the processor has it.
template <int KT>
__attribute__((always_inline)) inline void BlocksBody(float* hot, float* cold, int models, float prior, size_t n,
                                                    const uint8_t* src, uint8_t* mask, float alpha)
{
    const int K = KT > 0 ? KT : models;
    // Where the first Gaussian matches, the pixel is background whenever the prior is below
    // the weights' sum (1 within rounding): such pixels take the branch-free path below.
    const bool quick = KT > 0 && prior < 0.99f;
    float* b = hot;
    float* c = cold;
    for (size_t p0 = 0; p0 < n; p0 += L, b += (K + 2) * L, c += 2 * (K - 1) * L) {
        const size_t lanes = std::min(n - p0, size_t(L));
        float x[L] = {};
        for (size_t l = 0; l < lanes; ++l)
            x[l] = float(src[p0 + l]);
        float* const w = b;
        float* const mean = b + K * L;
        float* const var = b + (K + 1) * L;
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
        int32_t all = 1;
        for (int l = 0; l < L; ++l)
            all &= done[l];
        uint8_t out[L] = {};
        if (!all)
            for (size_t l = 0; l < lanes; ++l)
                if (!done[l])
                    out[l] = Step(Pixel{w + l, mean + l, var + l, c + l, c + (K - 1) * L + l}, K, x[l], alpha, prior);
        std::memcpy(mask + p0, out, lanes);
    }
}

template <int KT>
void BlocksPlain(float* hot, float* cold, int models, float prior, size_t n, const uint8_t* src, uint8_t* mask,
                 float alpha)
{
    BlocksBody<KT>(hot, cold, models, prior, n, src, mask, alpha);
}

#if defined(__x86_64__)
template <int KT>
__attribute__((target("avx2"))) void BlocksAvx2(float* hot, float* cold, int models, float prior, size_t n,
                                                const uint8_t* src, uint8_t* mask, float alpha)
{
    BlocksBody<KT>(hot, cold, models, prior, n, src, mask, alpha);
}
#endif
}  // namespace

template <int KT>
void GaussMixtureModel::ApplyBlocks(const uint8_t* src, uint8_t* mask, float alpha)
{
    const size_t n = size_t(m_width) * size_t(m_height);
#if defined(__x86_64__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2) {
        BlocksAvx2<KT>(m_hot.data(), m_cold.data(), m_models, m_prior, n, src, mask, alpha);
        return;
    }
#endif
    BlocksPlain<KT>(m_hot.data(), m_cold.data(), m_models, m_prior, n, src, mask, alpha);
}
