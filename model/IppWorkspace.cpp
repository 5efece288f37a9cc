#include "model/IppWorkspace.h"

#include "model/ImagePrimitives.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/photo.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace {
// Forward transform padding: 12 above and left, 2 below and right. Inverse: 11 on every side.
constexpr int kFwdTop = 12, kFwdLeft = 12, kFwdBottom = 2, kFwdRight = 2;
constexpr int kInvPad = 11;

// Copies a w×h image into a (w+left+right)×(h+top+bottom) one, replicating the edges.
void CopyReplicate(const float* src, int w, int h, float* dst, int top, int left, int bottom, int right)
{
    const int dw = w + left + right;
    for (int y = 0; y < h + top + bottom; ++y) {
        const int sy = std::clamp(y - top, 0, h - 1);
        const float* row = src + size_t(sy) * size_t(w);
        float* out = dst + size_t(y) * size_t(dw);
        for (int x = 0; x < dw; ++x)
            out[x] = row[std::clamp(x - left, 0, w - 1)];
    }
}
}  // namespace

const WaveletFilter IppWorkspace::kForwardLow = {
    {0.0352262929f, -0.0854412764f, -0.135011017f, 0.459877491f, 0.806891501f, 0.33267054f}, 6, 3};
const WaveletFilter IppWorkspace::kForwardHigh = {
    {-0.33267054f, 0.806891501f, -0.459877491f, -0.135011017f, 0.0854412764f, 0.0352262929f}, 6, 3};
const WaveletFilter IppWorkspace::kInverseLow = {
    {0.33267054f, 0.806891501f, 0.459877491f, -0.135011017f, -0.0854412764f, 0.0352262929f}, 6, 2};
const WaveletFilter IppWorkspace::kInverseHigh = {
    {0.0352262929f, 0.0854412764f, -0.135011017f, -0.459877491f, 0.806891501f, -0.33267054f}, 6, 2};

struct IppWorkspace::Morphology {
    cv::Mat kernel;
    cv::Point anchor;
    int width = 0, height = 0;
};

IppWorkspace::IppWorkspace()
{
    SetMorphologyMask(2, 4);
}

void IppWorkspace::SetMorphologyMask(int maskWidth, int maskHeight)
{
    m_maskWidth = std::max(maskWidth, 1);
    m_maskHeight = std::max(maskHeight, 1);
    m_morphMask.assign(size_t(m_maskWidth) * size_t(m_maskHeight), 1);
}

void IppWorkspace::InitMorphology(int imageWidth, int imageHeight)
{
    m_morph = std::make_unique<Morphology>();
    m_morph->kernel = cv::Mat(m_maskHeight, m_maskWidth, CV_8U, m_morphMask.data()).clone();
    m_morph->anchor = cv::Point(m_maskWidth / 2, m_maskHeight / 2);
    m_morph->width = imageWidth;
    m_morph->height = imageHeight;
}

void IppWorkspace::MorphOpen(const uint8_t* src, int width, int height, uint8_t* dst)
{
    if (!m_morph || width <= 0 || height <= 0)
        return;
    const cv::Mat in(height, width, CV_8U, const_cast<uint8_t*>(src));
    cv::Mat out(height, width, CV_8U, dst);
    cv::morphologyEx(in, out, cv::MORPH_OPEN, m_morph->kernel, m_morph->anchor, 1, cv::BORDER_REPLICATE);
}

void IppWorkspace::DilateRow(const uint8_t* src, int width, int height, uint8_t* dst)
{
    if (width <= 0 || height <= 0)
        return;
    if (!m_morph)
        InitMorphology(width, height);
    const cv::Mat in(height, width, CV_8U, const_cast<uint8_t*>(src));
    cv::Mat out(height, width, CV_8U, dst);
    cv::dilate(in, out, m_morph->kernel, m_morph->anchor, 1, cv::BORDER_REPLICATE);
}

void IppWorkspace::MorphClose(const uint8_t* src, int width, int height, uint8_t* dst)
{
    if (!m_morph || width <= 0 || height <= 0)
        return;
    const cv::Mat in(height, width, CV_8U, const_cast<uint8_t*>(src));
    cv::Mat out(height, width, CV_8U, dst);
    cv::morphologyEx(in, out, cv::MORPH_CLOSE, m_morph->kernel, m_morph->anchor, 1, cv::BORDER_REPLICATE);
}

void IppWorkspace::FitWavelet(int w, int h)
{
    if (w == m_waveW && h == m_waveH)
        return;
    m_waveW = w;
    m_waveH = h;
    m_waveCopy.assign(size_t(w) * size_t(h), 0.0f);
    m_paddedSource.assign(size_t(w + 14) * size_t(h + 14), 0.0f);
    for (auto& b : m_paddedBands)
        b.assign(size_t(w / 2 + 22) * size_t(h / 2 + 22), 0.0f);
}

// Analysis: out[i] = sum_k taps[k] * in[2i + anchor - k], first along rows, then along columns.
void IppWorkspace::WaveletForward(const float* src, int w, int h, float* approximation, float* detailX,
                                  float* detailY, float* detailXY)
{
    if (w < 2 || h < 2)
        return;
    FitWavelet(w, h);
    std::memcpy(m_waveCopy.data(), src, sizeof(float) * size_t(w) * size_t(h));
    CopyReplicate(m_waveCopy.data(), w, h, m_paddedSource.data(), kFwdTop, kFwdLeft, kFwdBottom, kFwdRight);

    const int pw = w + 14, ph = h + 14, hw = w / 2, hh = h / 2;
    const WaveletFilter& lo = kForwardLow;
    const WaveletFilter& hi = kForwardHigh;
    // Horizontal pass over every padded row.
    m_waveTempLow.assign(size_t(ph) * size_t(hw), 0.0f);
    m_waveTempHigh.assign(size_t(ph) * size_t(hw), 0.0f);
    for (int r = 0; r < ph; ++r) {
        const float* row = m_paddedSource.data() + size_t(r) * size_t(pw) + kFwdLeft;
        for (int x = 0; x < hw; ++x) {
            float l = 0, hsum = 0;
            for (int k = 0; k < 6; ++k) {
                const float v = row[2 * x + lo.anchor - k];
                l += lo.taps[k] * v;
                hsum += hi.taps[k] * row[2 * x + hi.anchor - k];
            }
            m_waveTempLow[size_t(r) * size_t(hw) + size_t(x)] = l;
            m_waveTempHigh[size_t(r) * size_t(hw) + size_t(x)] = hsum;
        }
    }
    // Vertical pass.
    for (int y = 0; y < hh; ++y) {
        for (int x = 0; x < hw; ++x) {
            float a = 0, dy = 0, dx = 0, dxy = 0;
            for (int k = 0; k < 6; ++k) {
                const size_t rl = size_t(kFwdTop + 2 * y + lo.anchor - k) * size_t(hw) + size_t(x);
                const size_t rh = size_t(kFwdTop + 2 * y + hi.anchor - k) * size_t(hw) + size_t(x);
                a += lo.taps[k] * m_waveTempLow[rl];
                dy += hi.taps[k] * m_waveTempLow[rh];
                dx += lo.taps[k] * m_waveTempHigh[rl];
                dxy += hi.taps[k] * m_waveTempHigh[rh];
            }
            const size_t o = size_t(y) * size_t(hw) + size_t(x);
            approximation[o] = a;
            detailX[o] = dx;
            detailY[o] = dy;
            detailXY[o] = dxy;
        }
    }
}

// Synthesis: out[m] = sum_j taps[j] * up[m + anchor - j] with up[2i] = band[i], odd samples 0;
// first along columns, then along rows. Only the even part (2·(w/2) × 2·(h/2)) is produced.
void IppWorkspace::WaveletInverse(const float* approximation, const float* detailX, const float* detailY,
                                  const float* detailXY, int w, int h, float* dst)
{
    if (w < 2 || h < 2)
        return;
    FitWavelet(w, h);
    const int hw = w / 2, hh = h / 2, bw = hw + 2 * kInvPad;
    const float* bands[4] = {approximation, detailX, detailY, detailXY};
    for (int b = 0; b < 4; ++b)
        CopyReplicate(bands[b], hw, hh, m_paddedBands[b].data(), kInvPad, kInvPad, kInvPad, kInvPad);

    const WaveletFilter& lo = kInverseLow;
    const WaveletFilter& hi = kInverseHigh;
    auto upsampled = [&](const std::vector<float>& band, int m, int px, const WaveletFilter& f, int j) -> float {
        const int u = m + f.anchor - j;  // position in the upsampled signal, relative to the band's origin
        if (u & 1)
            return 0.0f;
        return band[size_t(u / 2 + kInvPad) * size_t(bw) + size_t(px)];
    };
    // Vertical synthesis for every padded band column: low along x (A, Y) and high along x (X, XY).
    const int rows = 2 * hh;
    m_waveTempLow.assign(size_t(rows) * size_t(bw), 0.0f);
    m_waveTempHigh.assign(size_t(rows) * size_t(bw), 0.0f);
    for (int m = 0; m < rows; ++m) {
        for (int px = 0; px < bw; ++px) {
            float l = 0, hsum = 0;
            for (int j = 0; j < 6; ++j) {
                l += lo.taps[j] * upsampled(m_paddedBands[0], m, px, lo, j) +
                     hi.taps[j] * upsampled(m_paddedBands[2], m, px, hi, j);
                hsum += lo.taps[j] * upsampled(m_paddedBands[1], m, px, lo, j) +
                        hi.taps[j] * upsampled(m_paddedBands[3], m, px, hi, j);
            }
            m_waveTempLow[size_t(m) * size_t(bw) + size_t(px)] = l;
            m_waveTempHigh[size_t(m) * size_t(bw) + size_t(px)] = hsum;
        }
    }
    // Horizontal synthesis into the float copy.
    for (int m = 0; m < rows; ++m) {
        const float* low = m_waveTempLow.data() + size_t(m) * size_t(bw);
        const float* high = m_waveTempHigh.data() + size_t(m) * size_t(bw);
        for (int n = 0; n < 2 * hw; ++n) {
            float v = 0;
            for (int j = 0; j < 6; ++j) {
                const int ul = n + lo.anchor - j;
                if (!(ul & 1))
                    v += lo.taps[j] * low[ul / 2 + kInvPad];
                const int uh = n + hi.anchor - j;
                if (!(uh & 1))
                    v += hi.taps[j] * high[uh / 2 + kInvPad];
            }
            m_waveCopy[size_t(m) * size_t(w) + size_t(n)] = v;
        }
    }
    std::memcpy(dst, m_waveCopy.data(), sizeof(float) * size_t(w) * size_t(h));
}

void IppWorkspace::FitInpaint(int width, int height)
{
    if (width == m_inpaintW && height == m_inpaintH)
        return;
    m_inpaintW = width;
    m_inpaintH = height;
    m_inpaintIn.assign(size_t(width) * size_t(height), 0);
    m_inpaintOut.assign(size_t(width) * size_t(height), 0);
}

void IppWorkspace::Inpaint(uint8_t* image, int width, int height, const uint8_t* mask, float radius)
{
    if (width <= 0 || height <= 0)
        return;
    FitInpaint(width, height);
    const cv::Mat in(height, width, CV_8U, image);
    const cv::Mat m(height, width, CV_8U, const_cast<uint8_t*>(mask));
    cv::Mat out(height, width, CV_8U, m_inpaintOut.data());
    cv::inpaint(in, m, out, double(radius), cv::INPAINT_TELEA);
    if (out.data != m_inpaintOut.data())
        out.copyTo(cv::Mat(height, width, CV_8U, m_inpaintOut.data()));
    std::memcpy(image, m_inpaintOut.data(), size_t(width) * size_t(height));
}

void IppWorkspace::InpaintFloat(float* image, int width, int height, const uint8_t* mask, float radius)
{
    if (width <= 0 || height <= 0)
        return;
    FitInpaint(width, height);
    FloatToByte(image, width, height, m_inpaintIn.data());
    std::vector<uint8_t>& bytes = m_inpaintIn;
    Inpaint(bytes.data(), width, height, mask, radius);
    ByteToFloat(bytes.data(), width, height, image);
}

void IppWorkspace::MaskedCopy(const float* src, int width, int height, float* dst)
{
    if (width <= 0 || height <= 0)
        return;
    const size_t n = size_t(width) * size_t(height);
    if (m_mask.size() != n)
        m_mask.resize(n);
    FloatToByte(src, width, height, m_mask.data());
    for (size_t i = 0; i < n; ++i)
        if (m_mask[i])
            dst[i] = src[i];
}

void IppWorkspace::ReplicateColumn(const uint8_t* column, int height, int width, uint8_t* dst)
{
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < height; ++y)
            dst[size_t(y) * size_t(width) + size_t(x)] = column[y];
}

void IppWorkspace::RowSums(const float* src, int width, int height, float* out)
{
    if (height <= 0)
        return;
    if (m_rowSums.size() != size_t(height))
        m_rowSums.resize(size_t(height), 0.0);
    for (int y = 0; y < height; ++y) {
        double s = 0;
        for (int x = 0; x < width; ++x)
            s += src[size_t(y) * size_t(width) + size_t(x)];
        m_rowSums[size_t(y)] = s;
    }
    for (int y = 0; y < height; ++y)
        out[y] = float(m_rowSums[size_t(y)]);
}

// Resize ---------------------------------------------------------------------------------------

// The taps of one axis: output i sums count[i] weights; its window of `taps` weights starts at
// input first[i]. Zero weights at a window's ends are dropped. With a padding step above 1 the
// windows all hold the same number of weights (a multiple of the step, zeros around the live
// ones) and are shifted to stay inside [0, span).
struct IppWorkspace::ResizeTaps {
    int in = 0, out = 0, taps = 0, span = 0;
    std::vector<int> first, count;
    std::vector<float> weights;  // out × taps

    static double Cubic(double x)
    {
        constexpr double a = -0.5;
        x = std::fabs(x);
        if (x < 1.0)
            return ((a + 2.0) * x - (a + 3.0)) * x * x + 1.0;
        if (x < 2.0)
            return (((x - 5.0) * x + 8.0) * x - 4.0) * a;
        return 0.0;
    }

    // The tables stand while the sizes stay.
    void Fit(int inSize, int outSize, int step)
    {
        if (in == inSize && out == outSize)
            return;
        in = inSize;
        out = outSize;
        const double scale = double(in) / double(out);
        const double filterScale = std::max(scale, 1.0);
        const double support = 2.0 * filterScale;
        const int widest = int(std::ceil(support)) * 2 + 1;
        std::vector<double> w(static_cast<size_t>(widest));
        std::vector<float> live(size_t(out) * size_t(widest), 0.0f);
        std::vector<int> liveFirst(static_cast<size_t>(out));
        count.assign(size_t(out), 0);
        int most = 1;
        for (int i = 0; i < out; ++i) {
            const double centre = (i + 0.5) * scale;
            const int lo = std::max(int(centre - support + 0.5), 0);
            const int n = std::min(std::min(int(centre + support + 0.5), in) - lo, widest);
            double sum = 0.0;
            for (int k = 0; k < n; ++k) {
                w[size_t(k)] = Cubic((k + lo - centre + 0.5) / filterScale);
                sum += w[size_t(k)];
            }
            int b = 0, e = std::max(n, 0);
            while (b < e && w[size_t(b)] == 0.0)
                ++b;
            while (e > b && w[size_t(e - 1)] == 0.0)
                --e;
            liveFirst[size_t(i)] = lo + b;
            count[size_t(i)] = e - b;
            for (int k = b; k < e; ++k)
                live[size_t(i) * size_t(widest) + size_t(k - b)] = float(sum != 0.0 ? w[size_t(k)] / sum : 0.0);
            most = std::max(most, e - b);
        }
        taps = step > 1 ? (most + step - 1) / step * step : most;
        span = std::max(in, taps);
        first.assign(size_t(out), 0);
        weights.assign(size_t(out) * size_t(taps), 0.0f);
        for (int i = 0; i < out; ++i) {
            const int f = step > 1 ? std::min(liveFirst[size_t(i)], span - taps) : liveFirst[size_t(i)];
            first[size_t(i)] = f;
            std::copy_n(live.begin() + std::ptrdiff_t(size_t(i) * size_t(widest)), count[size_t(i)],
                        weights.begin() + std::ptrdiff_t(size_t(i) * size_t(taps) + size_t(liveFirst[size_t(i)] - f)));
        }
    }
};

namespace {
constexpr int kDot = 4;        // partial sums of a window's dot product (its weights come in runs of kDot)
constexpr int kRowBlock = 8;   // rows filtered together along x, sharing each weight load
constexpr int kColumnRun = 8;  // samples filtered together along y
constexpr int kCopyRun = 256;  // outputs along x computed from one run of row copies
constexpr int kAheadRows = 6;  // rows along y asked for ahead of their first use

inline float Load(float v) { return v; }
inline float Load(uint16_t v) { return float(v); }

template <typename T>
T Store(float v);
template <>
inline float Store<float>(float v)
{
    return v;
}
// Rounds to nearest (ties to even, as nearbyint does in the default mode) and saturates. Exact
// for |v| < 2^22: a filtered 16-bit sample stays within a few times 65535 (the weights sum to
// one). Integer clamping keeps the loops it is used in vectorised.
template <>
inline uint16_t Store<uint16_t>(float v)
{
    return uint16_t(std::clamp(int32_t((v + 8388608.0f) - 8388608.0f), 0, 65535));
}

// Copies columns origin to end of kRowBlock rows as floats into rows copyStride apart, zeros
// past the rows' width. The rows are read in turn, eight samples each, so their reads stream
// together.
template <typename Src>
void CopyRun(const Src* const* rows, int width, int origin, int end, float* copy, size_t copyStride)
{
    const int stop = std::min(end, width);
    int x = origin;
    for (; x + 8 <= stop; x += 8)
        for (int j = 0; j < kRowBlock; ++j) {
            const Src* in = rows[j] + x;
            float* out = copy + size_t(j) * copyStride + size_t(x - origin);
            for (int i = 0; i < 8; ++i)
                out[i] = Load(in[i]);
        }
    for (; x < stop; ++x)
        for (int j = 0; j < kRowBlock; ++j)
            copy[size_t(j) * copyStride + size_t(x - origin)] = Load(rows[j][x]);
    for (x = std::max(stop, origin); x < end; ++x)
        for (int j = 0; j < kRowBlock; ++j)
            copy[size_t(j) * copyStride + size_t(x - origin)] = 0.0f;
}

// CopyRun for rows that hold only a window of their samples: row j's lengths[j] samples stand at
// columns offsets[j] on, zeros elsewhere. Row by row.
template <typename Src>
void CopyWindowRun(const Src* const* rows, const int* offsets, const int* lengths, int origin, int end, float* copy,
                   size_t copyStride)
{
    for (int j = 0; j < kRowBlock; ++j) {
        float* out = copy + size_t(j) * copyStride;
        const int lo = std::clamp(offsets[j], origin, end), hi = std::clamp(offsets[j] + lengths[j], lo, end);
        std::fill(out, out + (lo - origin), 0.0f);
        const Src* in = rows[j] + (lo - offsets[j]);
        if constexpr (std::is_same<Src, float>::value) {
            // The compiler keeps the loop scalar (it cannot tell the rows from the copy).
            if (hi > lo)
                std::memcpy(out + (lo - origin), in, sizeof(float) * size_t(hi - lo));
        } else {
            for (int x = lo; x < hi; ++x)
                out[x - origin] = Load(in[x - lo]);
        }
        std::fill(out + (hi - origin), out + (end - origin), 0.0f);
    }
}

inline float Sum4(const float* a) { return (a[0] + a[1]) + (a[2] + a[3]); }

// Along x for kRowBlock rows `stride` apart, outputs x0 to x1: each is the dot product of its
// window's weights with each row's samples there, kept as kDot partial sums (one vector
// operation per row and step). The rows begin at input column `origin`.
void ResizeRowBlock(const float* in, size_t stride, int origin, const int* first, const float* weights, int taps,
                    int x0, int x1, float* const* out)
{
    const size_t s1 = stride, s2 = 2 * stride, s3 = 3 * stride, s4 = 4 * stride, s5 = 5 * stride,
                 s6 = 6 * stride, s7 = 7 * stride;
    for (int x = x0; x < x1; ++x) {
        const float* w = weights + size_t(x) * size_t(taps);
        const float* p = in + size_t(first[x] - origin);
        float a0[kDot] = {}, a1[kDot] = {}, a2[kDot] = {}, a3[kDot] = {};
        float a4[kDot] = {}, a5[kDot] = {}, a6[kDot] = {}, a7[kDot] = {};
        for (int k = 0; k < taps; k += kDot, p += kDot) {
            const float* wk = w + k;
            for (int j = 0; j < kDot; ++j) {
                a0[j] += wk[j] * p[j];
                a1[j] += wk[j] * p[s1 + size_t(j)];
                a2[j] += wk[j] * p[s2 + size_t(j)];
                a3[j] += wk[j] * p[s3 + size_t(j)];
                a4[j] += wk[j] * p[s4 + size_t(j)];
                a5[j] += wk[j] * p[s5 + size_t(j)];
                a6[j] += wk[j] * p[s6 + size_t(j)];
                a7[j] += wk[j] * p[s7 + size_t(j)];
            }
        }
        out[0][x] = Sum4(a0);
        out[1][x] = Sum4(a1);
        out[2][x] = Sum4(a2);
        out[3][x] = Sum4(a3);
        out[4][x] = Sum4(a4);
        out[5][x] = Sum4(a5);
        out[6][x] = Sum4(a6);
        out[7][x] = Sum4(a7);
    }
}

// One output row along y: the taps' weighted rows summed in tap order. On x86-64 also built for
// AVX2 (no FMA, so every product and sum rounds as in the plain build), picked at load time where
// the processor has it: the plain build's 4-lane steps leave this pass at twice the time.
#if defined(__x86_64__)
#define ZELK_COLUMN_ROW_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define ZELK_COLUMN_ROW_CLONES
#endif
// The `ahead` rows are fetched into cache on the way, over the same columns.
template <typename Dst>
ZELK_COLUMN_ROW_CLONES void ResizeColumnRow(const float* const* rows, int n, const float* w, int dw, Dst* out,
                                            const float* const* ahead = nullptr, int aheadCount = 0)
{
    int x = 0;
    // Four runs at a time in four vectors: their sums are independent, so the additions of one
    // tap overlap instead of each waiting for the one before. Each lane adds its taps in order,
    // as below.
    typedef float Run __attribute__((vector_size(kColumnRun * sizeof(float))));
    for (; x + 4 * kColumnRun <= dw; x += 4 * kColumnRun) {
        Run a0 = {}, a1 = {}, a2 = {}, a3 = {};
        for (int j = 0; j < aheadCount; ++j) {
            __builtin_prefetch(ahead[j] + x);
            __builtin_prefetch(ahead[j] + x + 16);
        }
        for (int k = 0; k < n; ++k) {
            const float* in = rows[k] + x;
            const float wk = w[k];
            Run v0, v1, v2, v3;
            std::memcpy(&v0, in, sizeof(Run));
            std::memcpy(&v1, in + kColumnRun, sizeof(Run));
            std::memcpy(&v2, in + 2 * kColumnRun, sizeof(Run));
            std::memcpy(&v3, in + 3 * kColumnRun, sizeof(Run));
            a0 += v0 * wk;
            a1 += v1 * wk;
            a2 += v2 * wk;
            a3 += v3 * wk;
        }
        for (int j = 0; j < kColumnRun; ++j) {
            out[x + j] = Store<Dst>(a0[j]);
            out[x + kColumnRun + j] = Store<Dst>(a1[j]);
            out[x + 2 * kColumnRun + j] = Store<Dst>(a2[j]);
            out[x + 3 * kColumnRun + j] = Store<Dst>(a3[j]);
        }
    }
    for (; x + kColumnRun <= dw; x += kColumnRun) {
        float acc[kColumnRun] = {};
        for (int k = 0; k < n; ++k) {
            const float* in = rows[k] + x;
            const float wk = w[k];
            for (int j = 0; j < kColumnRun; ++j)
                acc[j] += in[j] * wk;
        }
        for (int j = 0; j < kColumnRun; ++j)
            out[x + j] = Store<Dst>(acc[j]);
    }
    for (; x < dw; ++x) {
        float acc = 0.0f;
        for (int k = 0; k < n; ++k)
            acc += rows[k][x] * w[k];
        out[x] = Store<Dst>(acc);
    }
}

// Two output rows along y at once, over the rows from `rows[0]` on: row a sums its na taps from
// rows[0], row b its nb taps from rows[skip] (0 <= skip <= na <= skip + nb). Each input run is
// read once for both; each row's sums take their taps in order, as ResizeColumnRow's do. Only
// whole runs of 4 * kColumnRun columns; the rest are left to ResizeColumnRow.
ZELK_COLUMN_ROW_CLONES int ResizeColumnRowPair(const float* const* rows, int na, const float* wa, int skip, int nb,
                                               const float* wb, int dw, float* outA, float* outB,
                                               const float* const* ahead, int aheadCount)
{
    typedef float Run __attribute__((vector_size(kColumnRun * sizeof(float))));
    int x = 0;
    for (; x + 4 * kColumnRun <= dw; x += 4 * kColumnRun) {
        Run a0 = {}, a1 = {}, a2 = {}, a3 = {}, b0 = {}, b1 = {}, b2 = {}, b3 = {};
        for (int j = 0; j < aheadCount; ++j) {
            __builtin_prefetch(ahead[j] + x);
            __builtin_prefetch(ahead[j] + x + 16);
        }
        int k = 0;
        for (; k < skip; ++k) {
            const float* in = rows[k] + x;
            const float w = wa[k];
            Run v0, v1, v2, v3;
            std::memcpy(&v0, in, sizeof(Run));
            std::memcpy(&v1, in + kColumnRun, sizeof(Run));
            std::memcpy(&v2, in + 2 * kColumnRun, sizeof(Run));
            std::memcpy(&v3, in + 3 * kColumnRun, sizeof(Run));
            a0 += v0 * w;
            a1 += v1 * w;
            a2 += v2 * w;
            a3 += v3 * w;
        }
        for (; k < na; ++k) {
            const float* in = rows[k] + x;
            const float w = wa[k], u = wb[k - skip];
            Run v0, v1, v2, v3;
            std::memcpy(&v0, in, sizeof(Run));
            std::memcpy(&v1, in + kColumnRun, sizeof(Run));
            std::memcpy(&v2, in + 2 * kColumnRun, sizeof(Run));
            std::memcpy(&v3, in + 3 * kColumnRun, sizeof(Run));
            a0 += v0 * w;
            a1 += v1 * w;
            a2 += v2 * w;
            a3 += v3 * w;
            b0 += v0 * u;
            b1 += v1 * u;
            b2 += v2 * u;
            b3 += v3 * u;
        }
        for (; k < skip + nb; ++k) {
            const float* in = rows[k] + x;
            const float u = wb[k - skip];
            Run v0, v1, v2, v3;
            std::memcpy(&v0, in, sizeof(Run));
            std::memcpy(&v1, in + kColumnRun, sizeof(Run));
            std::memcpy(&v2, in + 2 * kColumnRun, sizeof(Run));
            std::memcpy(&v3, in + 3 * kColumnRun, sizeof(Run));
            b0 += v0 * u;
            b1 += v1 * u;
            b2 += v2 * u;
            b3 += v3 * u;
        }
        std::memcpy(outA + x, &a0, sizeof(Run));
        std::memcpy(outA + x + kColumnRun, &a1, sizeof(Run));
        std::memcpy(outA + x + 2 * kColumnRun, &a2, sizeof(Run));
        std::memcpy(outA + x + 3 * kColumnRun, &a3, sizeof(Run));
        std::memcpy(outB + x, &b0, sizeof(Run));
        std::memcpy(outB + x + kColumnRun, &b1, sizeof(Run));
        std::memcpy(outB + x + 2 * kColumnRun, &b2, sizeof(Run));
        std::memcpy(outB + x + 3 * kColumnRun, &b3, sizeof(Run));
    }
    return x;
}
}  // namespace

template <typename Src, typename Dst>
bool IppWorkspace::_Resize(const Src* src, int sw, int sh, Dst* dst, int dw, int dh)
{
    if (!src || !dst || sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0)
        return false;
    if (!m_resizeX)
        m_resizeX = std::make_unique<ResizeTaps>();
    if (!m_resizeY)
        m_resizeY = std::make_unique<ResizeTaps>();

    // Rows along x first; each output row along y is made as soon as the rows it needs are
    // there, so those are kept in a ring of ringRows rows (all sh rows when y stays).
    const float* rows = nullptr;
    int ringRows = sh;
    ResizeTaps& ty = *m_resizeY;
    if (sh != dh) {
        ty.Fit(sh, dh, 1);
        m_resizeColumnRows.resize(size_t(ty.taps));
    }
    int nextOut = 0;
    const auto columnsUpTo = [&](int rowsReady) {
        if (sh == dh)
            return;
        for (; nextOut < dh && ty.first[size_t(nextOut)] + ty.count[size_t(nextOut)] <= rowsReady; ++nextOut) {
            const int f = ty.first[size_t(nextOut)], n = ty.count[size_t(nextOut)];
            for (int k = 0; k < n; ++k)
                m_resizeColumnRows[size_t(k)] = rows + size_t((f + k) % ringRows) * size_t(dw);
            ResizeColumnRow(m_resizeColumnRows.data(), n, ty.weights.data() + size_t(nextOut) * size_t(ty.taps), dw,
                            dst + size_t(nextOut) * size_t(dw));
        }
    };

    if (sw != dw) {
        ResizeTaps& t = *m_resizeX;
        t.Fit(sw, dw, kDot);
        // 16-bit rows, rows narrower than a window and pictures of fewer than kRowBlock rows
        // are read from float copies (runs of kCopyRun outputs' windows, zeros past the row's
        // end, the last row repeated into missing ones).
        const bool direct = std::is_same<Src, float>::value && t.span == sw && sh >= kRowBlock;
        size_t copyWidth = 0;
        if (!direct) {
            for (int x0 = 0; x0 < dw; x0 += kCopyRun) {
                const int x1 = std::min(x0 + kCopyRun, dw);
                copyWidth = std::max(copyWidth, size_t(t.first[size_t(x1 - 1)] + t.taps - t.first[size_t(x0)]));
            }
            m_resizeCopies.resize(copyWidth * kRowBlock);
        }
        // Output rows still waiting when a block comes need no row older than ty.taps - 1
        // before it.
        ringRows = std::max(sh != dh ? std::min(sh, ty.taps + kRowBlock) : sh, kRowBlock);
        m_resizeRows.resize(size_t(dw) * size_t(ringRows));
        rows = m_resizeRows.data();
        for (int y = 0; y < sh; y += kRowBlock) {
            // The last block ends at the last row; rows it shares with the one before come out
            // the same again.
            const int y0 = std::max(std::min(y, sh - kRowBlock), 0);
            const Src* rowIn = src + size_t(y0) * size_t(sw);
            float* out[kRowBlock];
            for (int j = 0; j < kRowBlock; ++j)
                out[j] = m_resizeRows.data() + size_t((y0 + j) % ringRows) * size_t(dw);
            bool done = false;
            if constexpr (std::is_same<Src, float>::value) {
                if (direct) {
                    ResizeRowBlock(rowIn, size_t(sw), 0, t.first.data(), t.weights.data(), t.taps, 0, dw, out);
                    done = true;
                }
            }
            if (!done) {
                const Src* copied[kRowBlock];
                for (int j = 0; j < kRowBlock; ++j)
                    copied[j] = rowIn + size_t(std::min(j, sh - 1 - y0)) * size_t(sw);
                for (int x0 = 0; x0 < dw; x0 += kCopyRun) {
                    const int x1 = std::min(x0 + kCopyRun, dw);
                    const int origin = t.first[size_t(x0)], end = t.first[size_t(x1 - 1)] + t.taps;
                    CopyRun(copied, sw, origin, end, m_resizeCopies.data(), copyWidth);
                    ResizeRowBlock(m_resizeCopies.data(), copyWidth, origin, t.first.data(), t.weights.data(), t.taps,
                                   x0, x1, out);
                }
            }
            columnsUpTo(std::min(y + kRowBlock, sh));
        }
    } else if constexpr (std::is_same<Src, float>::value) {
        rows = src;
    } else {
        m_resizeRows.resize(size_t(sw) * size_t(sh));
        for (size_t i = 0, n = m_resizeRows.size(); i < n; ++i)
            m_resizeRows[i] = Load(src[i]);
        rows = m_resizeRows.data();
    }
    if (sh != dh) {
        columnsUpTo(sh);
        return true;
    }
    const size_t n = size_t(dw) * size_t(dh);
    if constexpr (std::is_same<Dst, float>::value) {
        if (rows != dst)
            std::memcpy(dst, rows, sizeof(float) * n);
    } else {
        for (size_t i = 0; i < n; ++i)
            dst[i] = Store<Dst>(rows[i]);
    }
    return true;
}

bool IppWorkspace::ResizeUShort(const uint16_t* src, int srcWidth, int srcHeight, uint16_t* dst, int dstWidth,
                                int dstHeight)
{
    return _Resize(src, srcWidth, srcHeight, dst, dstWidth, dstHeight);
}

bool IppWorkspace::ResizeFloat(const float* src, int srcWidth, int srcHeight, float* dst, int dstWidth,
                               int dstHeight)
{
    return _Resize(src, srcWidth, srcHeight, dst, dstWidth, dstHeight);
}

template <typename Src>
bool IppWorkspace::_ResizeAlongX(const Src* const* rows, int count, int sw, float* const* out, int dw,
                                 const int* offsets, const int* lengths)
{
    if (!rows || !out || count < 0 || sw <= 0 || dw <= 0 || !offsets != !lengths)
        return false;
    if (offsets)
        for (int i = 0; i < count; ++i)
            if (offsets[i] < 0 || lengths[i] < 0 || offsets[i] > sw - lengths[i])
                return false;
    if (!m_resizeX)
        m_resizeX = std::make_unique<ResizeTaps>();
    ResizeTaps& t = *m_resizeX;
    t.Fit(sw, dw, kDot);
    // Always from float copies: per row the same sums as the resize's direct reads.
    size_t copyWidth = 0;
    for (int x0 = 0; x0 < dw; x0 += kCopyRun) {
        const int x1 = std::min(x0 + kCopyRun, dw);
        copyWidth = std::max(copyWidth, size_t(t.first[size_t(x1 - 1)] + t.taps - t.first[size_t(x0)]));
    }
    m_resizeCopies.resize(copyWidth * kRowBlock);
    m_resizeSpare.resize(size_t(dw) * kRowBlock);
    for (int y = 0; y < count; y += kRowBlock) {
        const Src* in[kRowBlock];
        float* to[kRowBlock];
        int from[kRowBlock], length[kRowBlock];
        for (int j = 0; j < kRowBlock; ++j) {
            const bool real = y + j < count;
            const int r = real ? y + j : count - 1;
            in[j] = rows[r];
            from[j] = offsets ? offsets[r] : 0;
            length[j] = offsets ? lengths[r] : sw;
            to[j] = real ? out[y + j] : m_resizeSpare.data() + size_t(j) * size_t(dw);
        }
        for (int x0 = 0; x0 < dw; x0 += kCopyRun) {
            const int x1 = std::min(x0 + kCopyRun, dw);
            const int origin = t.first[size_t(x0)], end = t.first[size_t(x1 - 1)] + t.taps;
            if (offsets)
                CopyWindowRun(in, from, length, origin, end, m_resizeCopies.data(), copyWidth);
            else
                CopyRun(in, sw, origin, end, m_resizeCopies.data(), copyWidth);
            ResizeRowBlock(m_resizeCopies.data(), copyWidth, origin, t.first.data(), t.weights.data(), t.taps, x0, x1,
                           to);
        }
    }
    return true;
}

template <typename Dst>
bool IppWorkspace::_ResizeAlongY(const float* const* rows, int sh, int dw, Dst* dst, int dh)
{
    if (!rows || !dst || sh <= 0 || dw <= 0 || dh <= 0)
        return false;
    if (!m_resizeY)
        m_resizeY = std::make_unique<ResizeTaps>();
    ResizeTaps& ty = *m_resizeY;
    ty.Fit(sh, dh, 1);
    m_resizeColumnRows.resize(size_t(2 * ty.taps));
    // While a row is made, the rows the next one adds are asked for, a run ahead of the sums:
    // they come from memory (every kept row is read once a picture), the others from cache.
    const float* ahead[kAheadRows];
    for (int i = 0; i < dh; ++i) {
        const int f = ty.first[size_t(i)], n = ty.count[size_t(i)];
        if constexpr (std::is_same<Dst, float>::value) {
            // Two rows at once where the second's taps start inside the first's and end past them.
            const int skip = i + 1 < dh ? ty.first[size_t(i + 1)] - f : -1;
            const int nb = i + 1 < dh ? ty.count[size_t(i + 1)] : 0;
            if (skip >= 0 && skip <= n && n <= skip + nb) {
                const int used = skip + nb;
                for (int k = 0; k < used; ++k)
                    m_resizeColumnRows[size_t(k)] = rows[f + k];
                int aheadCount = 0;
                const int next = std::min(i + 3, dh - 1);
                if (i + 2 < dh)
                    for (int r = f + used, to = ty.first[size_t(next)] + ty.count[size_t(next)];
                         r < to && aheadCount < kAheadRows; ++r)
                        ahead[aheadCount++] = rows[r];
                const float* wa = ty.weights.data() + size_t(i) * size_t(ty.taps);
                const float* wb = wa + ty.taps;
                float* outA = dst + size_t(i) * size_t(dw);
                float* outB = outA + dw;
                const int done = ResizeColumnRowPair(m_resizeColumnRows.data(), n, wa, skip, nb, wb, dw, outA, outB,
                                                     ahead, aheadCount);
                if (done < dw) {
                    for (int k = 0; k < used; ++k)
                        m_resizeColumnRows[size_t(k)] = rows[f + k] + done;
                    ResizeColumnRow(m_resizeColumnRows.data(), n, wa, dw - done, outA + done);
                    ResizeColumnRow(m_resizeColumnRows.data() + skip, nb, wb, dw - done, outB + done);
                }
                ++i;
                continue;
            }
        }
        for (int k = 0; k < n; ++k)
            m_resizeColumnRows[size_t(k)] = rows[f + k];
        int aheadCount = 0;
        if (i + 1 < dh)
            for (int r = f + n, to = ty.first[size_t(i + 1)] + ty.count[size_t(i + 1)];
                 r < to && aheadCount < kAheadRows; ++r)
                ahead[aheadCount++] = rows[r];
        ResizeColumnRow(m_resizeColumnRows.data(), n, ty.weights.data() + size_t(i) * size_t(ty.taps), dw,
                        dst + size_t(i) * size_t(dw), ahead, aheadCount);
    }
    return true;
}

bool IppWorkspace::ResizeRowsAlongX(const float* const* rows, int count, int srcWidth, float* const* out,
                                    int dstWidth, const int* offsets, const int* lengths)
{
    return _ResizeAlongX(rows, count, srcWidth, out, dstWidth, offsets, lengths);
}

bool IppWorkspace::ResizeRowsAlongX(const uint16_t* const* rows, int count, int srcWidth, float* const* out,
                                    int dstWidth, const int* offsets, const int* lengths)
{
    return _ResizeAlongX(rows, count, srcWidth, out, dstWidth, offsets, lengths);
}

bool IppWorkspace::ResizeAlongY(const float* const* rows, int srcHeight, int width, float* dst, int dstHeight)
{
    return _ResizeAlongY(rows, srcHeight, width, dst, dstHeight);
}

bool IppWorkspace::ResizeAlongY(const float* const* rows, int srcHeight, int width, uint16_t* dst, int dstHeight)
{
    return _ResizeAlongY(rows, srcHeight, width, dst, dstHeight);
}

IppWorkspace::~IppWorkspace() = default;
