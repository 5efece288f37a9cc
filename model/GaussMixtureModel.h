#pragma once
// Adaptive per-pixel Gaussian-mixture background model over 8-bit frames (KaewTraKulPong and
// Bowden, 2001): K Gaussians a pixel kept in order of weight / sigma; a pixel is background when
// the Gaussian it matches is among the first ones whose cumulative weight exceeds the prior.
// The first frame after a reset (or a learning rate of 1) starts every pixel's mixture afresh.
// Single-threaded; no allocation after Reset.

#include <cstddef>
#include <cstdint>
#include <vector>

class GaussMixtureModel {
public:
    // Throws std::bad_alloc when the mixtures cannot be held; std::invalid_argument on a
    // non-positive size or models.
    GaussMixtureModel(int width, int height, int models, float prior);

    // Learns from one frame (width × height bytes, rows packed) and writes the foreground mask
    // (0 background, 255 foreground). rate is the learning rate in [0, 1].
    void Apply(const uint8_t* src, uint8_t* mask, float rate);
    void Reset() { m_frames = 0; }

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    int Models() const { return m_models; }

    // Pixels a block of the mixture store. A pixel that matches its first Gaussian reads and
    // writes only the weights and Gaussian 0's mean and variance, so those live apart: a hot
    // block holds, for its pixels, the weights of Gaussian 0, 1, ..., then Gaussian 0's means,
    // then its variances; a cold block the means of Gaussians 1, 2, ..., then their variances.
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
    std::vector<float> m_hot;   // (models + 2) × kLanes floats a block
    std::vector<float> m_cold;  // 2 × (models - 1) × kLanes floats a block
};
