#pragma once
// Scratch memory and state of one owner's image filters: morphology, a one-level 2-D
// Daubechies-3 wavelet analysis and synthesis, inpainting, masked copy, column
// replication, row sums and cubic resizing. Buffers follow the size of the last call.
// Not safe for concurrent use.

#include <cstdint>
#include <memory>
#include <vector>

struct WaveletFilter {
    float taps[6];
    int length;
    int anchor;
};

class IppWorkspace {
public:
    IppWorkspace();
    ~IppWorkspace();
    IppWorkspace(const IppWorkspace&) = delete;
    IppWorkspace& operator=(const IppWorkspace&) = delete;

    // A new mask takes effect at the next InitMorphology.
    void SetMorphologyMask(int maskWidth, int maskHeight);
    void InitMorphology(int imageWidth, int imageHeight);
    // Opening (erosion, then dilation) and closing (dilation, then erosion), border replicated.
    void MorphOpen(const uint8_t* src, int width, int height, uint8_t* dst);
    void MorphClose(const uint8_t* src, int width, int height, uint8_t* dst);
    // Dilation with the current mask (set up by InitMorphology), border replicated.
    void DilateRow(const uint8_t* src, int width, int height, uint8_t* dst);

    // One level: four (w/2)·(h/2) subbands; detail X is high-pass along rows, detail Y along columns.
    void WaveletForward(const float* src, int w, int h, float* approximation, float* detailX, float* detailY,
                        float* detailXY);
    void WaveletInverse(const float* approximation, const float* detailX, const float* detailY,
                        const float* detailXY, int w, int h, float* dst);

    // Telea's fast-marching inpainting of the pixels whose mask byte is non-zero.
    void Inpaint(uint8_t* image, int width, int height, const uint8_t* mask, float radius);
    void InpaintFloat(float* image, int width, int height, const uint8_t* mask, float radius);
    // Copies each src sample whose byte conversion is non-zero (so > 0.5) into dst.
    void MaskedCopy(const float* src, int width, int height, float* dst);
    void ReplicateColumn(const uint8_t* column, int height, int width, uint8_t* dst);
    void RowSums(const float* src, int width, int height, float* out);
    // Separable cubic resize (a = -0.5) with antialiasing: on shrinking, the kernel widens by the
    // scale factor, so every source sample contributes; the window is clipped at the borders and
    // renormalised. Rows first, then columns. False for an empty source or destination.
    bool ResizeUShort(const uint16_t* src, int srcWidth, int srcHeight, uint16_t* dst, int dstWidth, int dstHeight);
    bool ResizeFloat(const float* src, int srcWidth, int srcHeight, float* dst, int dstWidth, int dstHeight);
    // The resize's two passes apart, for callers that keep rows filtered along x: with both
    // sizes changing, ResizeAlongY over ResizeRowsAlongX's rows gives exactly what the resize
    // gives. Along x: `count` rows of srcWidth samples to dstWidth floats each. Along y: srcHeight
    // rows of `width` floats (by pointer) to dstHeight rows. With `offsets` and `lengths`, row i
    // holds lengths[i] samples, which stand at columns offsets[i] on of a row of srcWidth that is
    // zero elsewhere (the window must lie inside the row).
    bool ResizeRowsAlongX(const float* const* rows, int count, int srcWidth, float* const* out, int dstWidth,
                          const int* offsets = nullptr, const int* lengths = nullptr);
    bool ResizeRowsAlongX(const uint16_t* const* rows, int count, int srcWidth, float* const* out, int dstWidth,
                          const int* offsets = nullptr, const int* lengths = nullptr);
    bool ResizeAlongY(const float* const* rows, int srcHeight, int width, float* dst, int dstHeight);
    bool ResizeAlongY(const float* const* rows, int srcHeight, int width, uint16_t* dst, int dstHeight);

    static const WaveletFilter kForwardLow, kForwardHigh, kInverseLow, kInverseHigh;

private:
    void FitWavelet(int w, int h);
    void FitInpaint(int width, int height);

    std::vector<double> m_rowSums;
    std::vector<uint8_t> m_mask;

    int m_waveW = 0, m_waveH = 0;
    std::vector<float> m_waveCopy;
    std::vector<float> m_paddedSource;
    std::vector<float> m_paddedBands[4];
    std::vector<float> m_waveTempLow, m_waveTempHigh;

    int m_inpaintW = 0, m_inpaintH = 0;
    std::vector<uint8_t> m_inpaintIn, m_inpaintOut;

    struct ResizeTaps;
    std::unique_ptr<ResizeTaps> m_resizeX, m_resizeY;
    std::vector<float> m_resizeRows, m_resizeCopies;
    std::vector<const float*> m_resizeColumnRows;
    std::vector<float> m_resizeSpare;
    template <typename Src, typename Dst>
    bool _Resize(const Src* src, int sw, int sh, Dst* dst, int dw, int dh);
    template <typename Src>
    bool _ResizeAlongX(const Src* const* rows, int count, int sw, float* const* out, int dw, const int* offsets,
                       const int* lengths);
    template <typename Dst>
    bool _ResizeAlongY(const float* const* rows, int sh, int dw, Dst* dst, int dh);

    int m_maskWidth = 0, m_maskHeight = 0;
    std::vector<uint8_t> m_morphMask;
    struct Morphology;
    std::unique_ptr<Morphology> m_morph;
};
