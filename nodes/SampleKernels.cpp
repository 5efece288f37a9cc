#include "nodes/SampleKernels.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace kernels {
namespace {

// Round to nearest, ties to even, for 0 <= v < 2^23: adding 2^23 leaves no fraction bits.
inline float RoundNonNegative(float v) {
    const float magic = 8388608.0f;
    return (v + magic) - magic;
}

// Clamps into [0, hi]; NaN fails both comparisons of the first step and becomes 0.
inline float Clamp(float v, float hi) {
    v = v > 0.0f ? v : 0.0f;
    return v < hi ? v : hi;
}

}  // namespace

// The float loops below are also built for AVX2 on x86-64 (eight lanes a step; no FMA, so every
// product, quotient and sum rounds as in the plain build), picked at load time where the
// processor has it.
#if defined(__x86_64__)
#define ZELK_KERNEL_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define ZELK_KERNEL_CLONES
#endif

void U8ToFloat(const uint8_t* __restrict src, size_t n, float* __restrict dst) {
    for (size_t i = 0; i < n; ++i) dst[i] = float(src[i]);
}

ZELK_KERNEL_CLONES void U16ToFloat(const uint16_t* __restrict src, size_t n, float* __restrict dst) {
    for (size_t i = 0; i < n; ++i) dst[i] = float(src[i]);
}

#if defined(__SSE2__)
namespace {
// Clamped (NaN to 0, as max returns its second operand then) and rounded by the default
// rounding mode, which is to nearest with ties to even.
inline __m128i ClampRound(const float* p, __m128 hi) {
    const __m128 v = _mm_min_ps(_mm_max_ps(_mm_loadu_ps(p), _mm_setzero_ps()), hi);
    return _mm_cvtps_epi32(v);
}
}  // namespace
#endif

void FloatToU8(const float* __restrict src, size_t n, uint8_t* __restrict dst) {
    size_t i = 0;
#if defined(__SSE2__)
    const __m128 hi = _mm_set1_ps(255.0f);
    for (; i + 16 <= n; i += 16) {
        const __m128i a = _mm_packs_epi32(ClampRound(src + i, hi), ClampRound(src + i + 4, hi));
        const __m128i b = _mm_packs_epi32(ClampRound(src + i + 8, hi), ClampRound(src + i + 12, hi));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_packus_epi16(a, b));
    }
#endif
    for (; i < n; ++i) dst[i] = uint8_t(int(RoundNonNegative(Clamp(src[i], 255.0f))));
}

void FloatToU16(const float* __restrict src, size_t n, uint16_t* __restrict dst) {
    size_t i = 0;
#if defined(__SSE2__)
    // Signed packing: shift into the int16 range, pack, shift back.
    const __m128 hi = _mm_set1_ps(65535.0f);
    const __m128i bias32 = _mm_set1_epi32(32768);
    const __m128i bias16 = _mm_set1_epi16(int16_t(-32768));
    for (; i + 8 <= n; i += 8) {
        const __m128i a = _mm_sub_epi32(ClampRound(src + i, hi), bias32);
        const __m128i b = _mm_sub_epi32(ClampRound(src + i + 4, hi), bias32);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_xor_si128(_mm_packs_epi32(a, b), bias16));
    }
#endif
    for (; i < n; ++i) dst[i] = uint16_t(int(RoundNonNegative(Clamp(src[i], 65535.0f))));
}

ZELK_KERNEL_CLONES void Multiply(float* __restrict data, const float* __restrict factors, size_t n) {
    for (size_t i = 0; i < n; ++i) data[i] *= factors[i];
}

ZELK_KERNEL_CLONES void MultiplyRows(float* __restrict data, const float* __restrict rowFactors, size_t rows,
                                     size_t columns) {
    size_t r = 0;
#if defined(__SSE2__)
    // Two columns (a sidescan line's port and starboard): two rows a vector.
    if (columns == 2)
        for (; r + 2 <= rows; r += 2) {
            const __m128 f = _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(rowFactors + r)));
            _mm_storeu_ps(data + 2 * r, _mm_mul_ps(_mm_loadu_ps(data + 2 * r), _mm_unpacklo_ps(f, f)));
        }
#endif
    for (; r < rows; ++r) {
        const float f = rowFactors[r];
        float* row = data + r * columns;
        for (size_t c = 0; c < columns; ++c) row[c] *= f;
    }
}

ZELK_KERNEL_CLONES void DivideRows(float* __restrict data, float divisor, const float* __restrict rowFactors,
                                   size_t rows, size_t columns) {
    for (size_t r = 0; r < rows; ++r) {
        const float d = divisor * rowFactors[r];
        float* row = data + r * columns;
        for (size_t c = 0; c < columns; ++c) row[c] /= d;
    }
}

ZELK_KERNEL_CLONES void DivideRowsBy(float* __restrict data, const float* __restrict divisors, size_t rows,
                                     size_t columns) {
    for (size_t r = 0; r < rows; ++r) {
        const float d = divisors[r];
        float* row = data + r * columns;
        for (size_t c = 0; c < columns; ++c) row[c] /= d;
    }
}

namespace {
template <typename T>
ZELK_KERNEL_CLONES void RowMaximaOf(const T* __restrict src, size_t rows, size_t columns, uint16_t* __restrict maxima) {
    for (size_t r = 0; r < rows; ++r, src += columns) {
        T m = 0;
        for (size_t c = 0; c < columns; ++c) m = src[c] > m ? src[c] : m;
        maxima[r] = m;
    }
}
}  // namespace

void RowMaxima(const uint8_t* src, size_t rows, size_t columns, uint16_t* maxima) {
    RowMaximaOf(src, rows, columns, maxima);
}

void RowMaxima(const uint16_t* src, size_t rows, size_t columns, uint16_t* maxima) {
    RowMaximaOf(src, rows, columns, maxima);
}

ZELK_KERNEL_CLONES void DivideByConstantAndTable(float* __restrict data, float divisor, const float* __restrict table,
                                                 size_t n) {
    for (size_t i = 0; i < n; ++i) data[i] = data[i] / (divisor * table[i]);
}

ZELK_KERNEL_CLONES void DivideByConstant(float* data, float divisor, size_t n) {
    for (size_t i = 0; i < n; ++i) data[i] /= divisor;
}

ZELK_KERNEL_CLONES void ScaleAndShift(float* data, float scale, float offset, size_t n) {
    for (size_t i = 0; i < n; ++i) data[i] = data[i] * scale + offset;
}

ZELK_KERNEL_CLONES void ThresholdLowerUpper(float* data, size_t n, float lower, float belowValue, float upper,
                                            float aboveValue) {
    for (size_t i = 0; i < n; ++i) {
        const float v = data[i];
        data[i] = v < lower ? belowValue : (v > upper ? aboveValue : v);
    }
}

void ThresholdBelowToZero(const uint8_t* __restrict src, size_t n, uint8_t level, uint8_t* __restrict dst) {
    for (size_t i = 0; i < n; ++i) dst[i] = src[i] < level ? 0 : src[i];
}

void ThresholdBelowToZero(const uint16_t* __restrict src, size_t n, uint16_t level, uint16_t* __restrict dst) {
    for (size_t i = 0; i < n; ++i) dst[i] = src[i] < level ? 0 : src[i];
}

void Lookup(uint8_t* data, size_t n, const uint8_t* table) {
    for (size_t i = 0; i < n; ++i) data[i] = table[data[i]];
}

void Lookup(uint16_t* data, size_t n, const uint16_t* table) {
    for (size_t i = 0; i < n; ++i) data[i] = table[data[i]];
}

namespace {
inline float ThroughSteps(float v, const RowStep* steps, size_t stepCount, size_t r) {
    for (size_t k = 0; k < stepCount; ++k) v = steps[k].divide ? v / steps[k].values[r] : v * steps[k].values[r];
    return v;
}

inline uint16_t ThroughToU16(float x, const RowStep* steps, size_t stepCount, size_t r, float threshold, bool& above) {
    const float v = ThroughSteps(x, steps, stepCount, r);
    above |= v > threshold;
    return uint16_t(int(RoundNonNegative(Clamp(v, 65535.0f))));
}

bool U16ThroughRowsToU16Plain(const uint16_t* src, size_t rows, size_t columns, const RowStep* steps,
                              size_t stepCount, uint16_t* dst, float threshold) {
    bool above = false;
    for (size_t r = 0; r < rows; ++r, src += columns, dst += columns)
        for (size_t c = 0; c < columns; ++c) dst[c] = ThroughToU16(float(src[c]), steps, stepCount, r, threshold, above);
    return above;
}

#if defined(__x86_64__)
constexpr size_t kAnyCount = ~size_t(0);

// Eight lanes through the steps (divides(k): step k divides), rounded and packed into eight
// 16-bit samples as FloatToU16 does. One minimum does the clamp: a NaN stays NaN (the second
// operand), and the conversion's 0x80000000 for it, like any negative integer, packs to 0, while
// what exceeds 65535 is 65535 before the rounding. The running maximum keeps the largest lane
// value (a NaN lane leaves it, as it never exceeds a threshold).
template <typename Divides>
__attribute__((target("avx2"), always_inline)) inline __m128i Through8(const uint16_t* src, const __m256* factor,
                                                                       size_t count, const Divides& divides,
                                                                       __m256& largest) {
    __m256 v = _mm256_cvtepi32_ps(_mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src))));
    for (size_t k = 0; k < count; ++k) v = divides(k) ? _mm256_div_ps(v, factor[k]) : _mm256_mul_ps(v, factor[k]);
    largest = _mm256_max_ps(v, largest);
    const __m256i i = _mm256_cvtps_epi32(_mm256_min_ps(_mm256_set1_ps(65535.0f), v));
    return _mm_packus_epi32(_mm256_castsi256_si128(i), _mm256_extracti128_si256(i, 1));
}

// Sixteen samples a step, in the order that needs no lane-crossing shuffle: the unpacking puts
// samples 0-3 and 8-11 in one vector and 4-7 and 12-15 in the other, as floats 2^23 + v from
// which subtracting 2^23 leaves v exactly, and the pack puts them back in order. Each lane goes
// through the same IEEE operations as the plain loop (no FMA). With Monotone (every factor finite
// and above 0, so no step puts two values out of order, rounding included) the largest value of a
// row is its largest sample put through the steps; otherwise the lanes keep their largest value.
template <size_t Count, unsigned Kinds, bool Monotone>
__attribute__((target("avx2"))) bool RowsAvx2(const uint16_t* src, size_t rows, size_t columns, const RowStep* steps,
                                              size_t stepCount, uint16_t* dst, float threshold) {
    // kAnyCount: count and kinds read from the steps.
    const size_t count = Count == kAnyCount ? stepCount : Count;
    const auto divides = [steps](size_t k) { return Count == kAnyCount ? steps[k].divide : ((Kinds >> k) & 1u) != 0; };
    const __m256i floatHigh = _mm256_set1_epi16(0x4B00);
    const __m256 twoTo23 = _mm256_set1_ps(8388608.0f), ceiling = _mm256_set1_ps(65535.0f);
    __m256 largest = _mm256_set1_ps(-std::numeric_limits<float>::infinity());
    bool above = false;
    for (size_t r = 0; r < rows; ++r, src += columns, dst += columns) {
        __m256 factor[Count == kAnyCount ? 4 : Count > 0 ? Count : 1];
        for (size_t k = 0; k < count; ++k) factor[k] = _mm256_set1_ps(steps[k].values[r]);
        __m256i rowLargest = _mm256_setzero_si256();
        size_t c = 0;
        for (; c + 16 <= columns; c += 16) {
            const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + c));
            __m256 a = _mm256_sub_ps(_mm256_castsi256_ps(_mm256_unpacklo_epi16(x, floatHigh)), twoTo23);
            __m256 b = _mm256_sub_ps(_mm256_castsi256_ps(_mm256_unpackhi_epi16(x, floatHigh)), twoTo23);
            for (size_t k = 0; k < count; ++k) {
                a = divides(k) ? _mm256_div_ps(a, factor[k]) : _mm256_mul_ps(a, factor[k]);
                b = divides(k) ? _mm256_div_ps(b, factor[k]) : _mm256_mul_ps(b, factor[k]);
            }
            if (Monotone) {
                rowLargest = _mm256_max_epu16(rowLargest, x);
            } else {
                largest = _mm256_max_ps(a, largest);
                largest = _mm256_max_ps(b, largest);
            }
            // Monotone values are at or above +0 and never NaN; below 2^31 the conversion gives
            // their integer and the pack saturates it as the clamp would (checked below).
            if (!Monotone) {
                a = _mm256_min_ps(ceiling, a);
                b = _mm256_min_ps(ceiling, b);
            }
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + c),
                                _mm256_packus_epi32(_mm256_cvtps_epi32(a), _mm256_cvtps_epi32(b)));
        }
        if (Monotone && c > 0) {
            // The largest of sixteen 16-bit lanes: the smallest of their complements.
            const __m128i halves =
                _mm_max_epu16(_mm256_castsi256_si128(rowLargest), _mm256_extracti128_si256(rowLargest, 1));
            const int complement = _mm_extract_epi16(_mm_minpos_epu16(_mm_xor_si128(halves, _mm_set1_epi32(-1))), 0);
            const float rowTop = ThroughSteps(float(0xFFFF - complement), steps, count, r);
            above |= rowTop > threshold;
            // A row that reaches 2^31 is made again with the clamp.
            if (!(rowTop < 2147483648.0f))
                for (size_t d = 0; d < c; d += 8)
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + d),
                                     Through8(src + d, factor, count, divides, largest));
        }
        for (; c + 8 <= columns; c += 8)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + c), Through8(src + c, factor, count, divides, largest));
        for (; c < columns; ++c) dst[c] = ThroughToU16(float(src[c]), steps, count, r, threshold, above);
    }
    return above || _mm256_movemask_ps(_mm256_cmp_ps(largest, _mm256_set1_ps(threshold), _CMP_GT_OQ)) != 0;
}

// The chains' usual shapes (none; gain or TVG alone; gain, then TVG) with count and kinds fixed at
// compile time, any other of up to four steps read from the steps.
template <bool Monotone>
bool RowsAvx2Dispatch(const uint16_t* src, size_t rows, size_t columns, const RowStep* steps, size_t stepCount,
                      uint16_t* dst, float threshold) {
    unsigned kinds = 0;
    for (size_t k = 0; k < stepCount; ++k) kinds |= steps[k].divide ? 1u << k : 0u;
    switch (stepCount * 4 + kinds) {
    case 0: return RowsAvx2<0, 0, Monotone>(src, rows, columns, steps, stepCount, dst, threshold);
    case 4: return RowsAvx2<1, 0, Monotone>(src, rows, columns, steps, stepCount, dst, threshold);
    case 5: return RowsAvx2<1, 1, Monotone>(src, rows, columns, steps, stepCount, dst, threshold);
    case 9: return RowsAvx2<2, 1, Monotone>(src, rows, columns, steps, stepCount, dst, threshold);
    default: return RowsAvx2<kAnyCount, 0, Monotone>(src, rows, columns, steps, stepCount, dst, threshold);
    }
}

bool PositiveFiniteSteps(const RowStep* steps, size_t stepCount, size_t rows) {
    for (size_t k = 0; k < stepCount; ++k)
        for (size_t r = 0; r < rows; ++r) {
            const float v = steps[k].values[r];
            if (!(v > 0.0f && v <= 3.4028234663852886e38f)) return false;
        }
    return true;
}

// Up to four steps.
bool U16ThroughRowsToU16Avx2(const uint16_t* src, size_t rows, size_t columns, const RowStep* steps,
                             size_t stepCount, uint16_t* dst, float threshold) {
    return PositiveFiniteSteps(steps, stepCount, rows)
               ? RowsAvx2Dispatch<true>(src, rows, columns, steps, stepCount, dst, threshold)
               : RowsAvx2Dispatch<false>(src, rows, columns, steps, stepCount, dst, threshold);
}

// GCC 12's AVX-512 headers start values from themselves, which -Wmaybe-uninitialized reports.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
// Without Clamped, for steps of finite factors above 0 only, so every value stays at or above +0
// and is never NaN: the unsigned conversion saturates what exceeds 65535 (infinity included) as
// the clamp would, and rounds to nearest even as FloatToU16 does. With Clamped, for any factors:
// the clamp of the eight-lane kernel, lane for lane (NaN to 0). Count and kinds of the steps are
// fixed at compile time (Kinds bit k: step k divides).
template <size_t Count, unsigned Kinds, bool Clamped = false>
__attribute__((target("avx512f"))) bool PositiveRowsAvx512(const uint16_t* src, size_t rows, size_t columns,
                                                           const RowStep* steps, uint16_t* dst, float threshold) {
    const __m512 t = _mm512_set1_ps(threshold);
    __mmask16 aboveLanes = 0;
    bool above = false;
    for (size_t r = 0; r < rows; ++r, src += columns, dst += columns) {
        __m512 factor[Count > 0 ? Count : 1];
        for (size_t k = 0; k < Count; ++k) factor[k] = _mm512_set1_ps(steps[k].values[r]);
        size_t c = 0;
        for (; c + 16 <= columns; c += 16) {
            const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + c));
            __m512 v = _mm512_cvtepi32_ps(_mm512_cvtepu16_epi32(x));
            for (size_t k = 0; k < Count; ++k)
                v = (Kinds >> k) & 1u ? _mm512_div_ps(v, factor[k]) : _mm512_mul_ps(v, factor[k]);
            aboveLanes |= _mm512_cmp_ps_mask(v, t, _CMP_GT_OQ);
            const __m512i u = Clamped ? _mm512_cvtps_epi32(_mm512_min_ps(_mm512_max_ps(v, _mm512_setzero_ps()),
                                                                         _mm512_set1_ps(65535.0f)))
                                      : _mm512_cvtps_epu32(v);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + c), _mm512_cvtusepi32_epi16(u));
        }
        for (; c < columns; ++c) dst[c] = ThroughToU16(float(src[c]), steps, Count, r, threshold, above);
    }
    return above || aboveLanes != 0;
}

// True when the steps had one of the compiled shapes.
template <bool Clamped>
bool RowsAvx512Dispatch(const uint16_t* src, size_t rows, size_t columns, const RowStep* steps, size_t stepCount,
                        uint16_t* dst, float threshold, bool& above) {
    unsigned kinds = 0;
    for (size_t k = 0; k < stepCount; ++k) kinds |= steps[k].divide ? 1u << k : 0u;
    switch (stepCount * 4 + kinds) {
    case 0: above = PositiveRowsAvx512<0, 0, Clamped>(src, rows, columns, steps, dst, threshold); return true;
    case 4: above = PositiveRowsAvx512<1, 0, Clamped>(src, rows, columns, steps, dst, threshold); return true;
    case 5: above = PositiveRowsAvx512<1, 1, Clamped>(src, rows, columns, steps, dst, threshold); return true;
    case 8: above = PositiveRowsAvx512<2, 0, Clamped>(src, rows, columns, steps, dst, threshold); return true;
    case 9: above = PositiveRowsAvx512<2, 1, Clamped>(src, rows, columns, steps, dst, threshold); return true;
    case 10: above = PositiveRowsAvx512<2, 2, Clamped>(src, rows, columns, steps, dst, threshold); return true;
    case 11: above = PositiveRowsAvx512<2, 3, Clamped>(src, rows, columns, steps, dst, threshold); return true;
    default: return false;
    }
}
#pragma GCC diagnostic pop
#endif

}  // namespace

bool U16ThroughRowsToU16(const uint16_t* src, size_t rows, size_t columns, const RowStep* steps, size_t stepCount,
                         uint16_t* dst, float threshold) {
    bool above = false;
#if defined(__x86_64__)
    static const bool avx2 = __builtin_cpu_supports("avx2"), avx512 = __builtin_cpu_supports("avx512f");
    if (avx512 && stepCount <= 2 &&
        (PositiveFiniteSteps(steps, stepCount, rows)
             ? RowsAvx512Dispatch<false>(src, rows, columns, steps, stepCount, dst, threshold, above)
             : RowsAvx512Dispatch<true>(src, rows, columns, steps, stepCount, dst, threshold, above)))
        return above;
    if (avx2 && stepCount <= 4) return U16ThroughRowsToU16Avx2(src, rows, columns, steps, stepCount, dst, threshold);
#endif
    return U16ThroughRowsToU16Plain(src, rows, columns, steps, stepCount, dst, threshold);
}

namespace {
// 2^(j/64) for j = 0 … 63, each within half a unit of its last bit.
struct PowersOfTwo64ths {
    double v[64];
    PowersOfTwo64ths() {
        for (int j = 0; j < 64; ++j) v[j] = std::exp2(double(j) / 64.0);
    }
};

// The fast path of 10^x rounded to a float, without branches: false (and *out unset) where only
// std::pow can tell the float.
__attribute__((always_inline)) inline bool PowerOfTenFast(const double* twoTo, double x, float* out) {
    // 10^x = 2^m · 2^(j/64) · e^(r·ln 2), k = 64·m + j the integer nearest 64·x·log2(10) and
    // |r| <= 1/128.
    constexpr double kLog2Of10 = 3.32192809488736234787;
    constexpr double kLn2 = 0.693147180559945309417;
    const double y0 = x * kLog2Of10;
    const bool inRange = std::fabs(y0) < 1000.0;  // false for NaN
    const double y = inRange ? y0 : 0.0;
    // The nearest integer (a half to the even one) by adding 1.5·2^52: it stands in the low bits.
    constexpr double kRound = 6755399441055744.0;
    const double shifted = y * 64.0 + kRound;
    uint64_t shiftedBits;
    std::memcpy(&shiftedBits, &shifted, sizeof shiftedBits);
    const int32_t k = int32_t(uint32_t(shiftedBits));
    const double t = (y - (shifted - kRound) / 64.0) * kLn2;  // |t| <= 1/128 · ln 2
    // e^t to degree 5: the remainder is below 4e-17 of the result.
    const double p = 1.0 + t * (1.0 + t * (1.0 / 2 + t * (1.0 / 6 + t * (1.0 / 24 + t * (1.0 / 120)))));
    const uint64_t exponentBits = uint64_t(int64_t((k >> 6) + 1023)) << 52;
    double scale;
    std::memcpy(&scale, &exponentBits, sizeof scale);
    const double d = twoTo[k & 63] * p * scale;
    // Relative error of d against 10^x: y carries about 2.3e-16·|y| (log2(10) and the product
    // rounded), which becomes 1.6e-16·|y| in the result; the table, the polynomial and the
    // products below 6e-16; std::pow is within 0.52 of its last bit (1.2e-16). The bound below is
    // several times that. When the whole interval rounds to one normal float, std::pow's result
    // rounds to it too.
    const double eps = (std::fabs(y) + 4.0) * 1e-15;
    const float lo = float(d - d * eps), hi = float(d + d * eps);
    *out = lo;
    return inRange & (lo == hi) & (lo >= std::numeric_limits<float>::min()) &
           (hi <= std::numeric_limits<float>::max());
}

// Fast path over a block, then std::pow where it could not tell.
template <size_t kBlock>
__attribute__((always_inline)) inline void PowersOfTenBlocks(const double* twoTo, const double* x, size_t n,
                                                             float* out) {
    for (size_t first = 0; first < n; first += kBlock) {
        const size_t m = std::min(kBlock, n - first);
        uint8_t ok[kBlock];
        for (size_t i = 0; i < m; ++i) ok[i] = PowerOfTenFast(twoTo, x[first + i], out + first + i);
        for (size_t i = 0; i < m; ++i)
            if (!ok[i]) out[first + i] = float(std::pow(10.0, x[first + i]));
    }
}

#if defined(__x86_64__)
// The fast path four at a time; the lanes it cannot tell and the tail as PowersOfTenBlocks.
__attribute__((target("avx2,fma"))) void PowersOfTenAvx2(const double* twoTo, const double* x, size_t n, float* out) {
    const __m256d log2Of10 = _mm256_set1_pd(3.32192809488736234787), ln2 = _mm256_set1_pd(0.693147180559945309417);
    const __m256d limit = _mm256_set1_pd(1000.0), round = _mm256_set1_pd(6755399441055744.0);
    const __m256d absMask = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7fffffffffffffffLL));
    const __m256i roundBits = _mm256_set1_epi64x(0x4338000000000000LL);
    // With |k| below 64000, k + 64·1023 is positive: its 64ths are m + 1023 by a logical shift.
    const __m256i biasedK = _mm256_set1_epi64x(64 * 1023);
    const __m128 floatMin = _mm_set1_ps(std::numeric_limits<float>::min());
    const __m128 floatMax = _mm_set1_ps(std::numeric_limits<float>::max());
    size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m256d y0 = _mm256_mul_pd(_mm256_loadu_pd(x + i), log2Of10);
        const __m256d inRange = _mm256_cmp_pd(_mm256_and_pd(y0, absMask), limit, _CMP_LT_OQ);
        const __m256d y = _mm256_and_pd(y0, inRange);
        const __m256d shifted = _mm256_add_pd(_mm256_mul_pd(y, _mm256_set1_pd(64.0)), round);
        // shifted lies within 2^31 of 1.5·2^52, where its bits minus those of 1.5·2^52 are k.
        const __m256i k = _mm256_sub_epi64(_mm256_castpd_si256(shifted), roundBits);
        const __m256d kd = _mm256_sub_pd(shifted, round);
        const __m256d t = _mm256_mul_pd(_mm256_sub_pd(y, _mm256_mul_pd(kd, _mm256_set1_pd(1.0 / 64))), ln2);
        __m256d p = _mm256_set1_pd(1.0 / 120);
        p = _mm256_add_pd(_mm256_mul_pd(p, t), _mm256_set1_pd(1.0 / 24));
        p = _mm256_add_pd(_mm256_mul_pd(p, t), _mm256_set1_pd(1.0 / 6));
        p = _mm256_add_pd(_mm256_mul_pd(p, t), _mm256_set1_pd(1.0 / 2));
        p = _mm256_add_pd(_mm256_mul_pd(p, t), _mm256_set1_pd(1.0));
        p = _mm256_add_pd(_mm256_mul_pd(p, t), _mm256_set1_pd(1.0));
        const __m256d g = _mm256_i64gather_pd(twoTo, _mm256_and_si256(k, _mm256_set1_epi64x(63)), 8);
        const __m256i exponent = _mm256_slli_epi64(_mm256_srli_epi64(_mm256_add_epi64(k, biasedK), 6), 52);
        const __m256d d = _mm256_mul_pd(_mm256_mul_pd(g, p), _mm256_castsi256_pd(exponent));
        const __m256d eps =
            _mm256_mul_pd(_mm256_add_pd(_mm256_and_pd(y, absMask), _mm256_set1_pd(4.0)), _mm256_set1_pd(1e-15));
        const __m256d spread = _mm256_mul_pd(d, eps);
        const __m128 lo = _mm256_cvtpd_ps(_mm256_sub_pd(d, spread)), hi = _mm256_cvtpd_ps(_mm256_add_pd(d, spread));
        const __m128 sure = _mm_and_ps(_mm_and_ps(_mm_cmpeq_ps(lo, hi), _mm_cmpge_ps(lo, floatMin)),
                                       _mm_cmple_ps(hi, floatMax));
        _mm_storeu_ps(out + i, lo);
        const int unsure = ~(_mm_movemask_ps(sure) & _mm256_movemask_pd(inRange)) & 15;
        if (unsure)
            for (int lane = 0; lane < 4; ++lane)
                if (unsure & (1 << lane)) out[i + size_t(lane)] = float(std::pow(10.0, x[i + size_t(lane)]));
    }
    PowersOfTenBlocks<4>(twoTo, x + i, n - i, out + i);
}
#endif

const double* TwoTo64ths() {
    static const PowersOfTwo64ths table;
    return table.v;
}
}  // namespace

float PowerOfTenAsFloat(double x) {
    float f;
    return PowerOfTenFast(TwoTo64ths(), x, &f) ? f : float(std::pow(10.0, x));
}

void PowersOfTenAsFloat(const double* x, size_t n, float* out) {
    const double* twoTo = TwoTo64ths();
#if defined(__x86_64__)
    static const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    if (avx2) return PowersOfTenAvx2(twoTo, x, n, out);
#endif
    PowersOfTenBlocks<256>(twoTo, x, n, out);
}

}  // namespace kernels
