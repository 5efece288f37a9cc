#pragma once
// Snippet rows read a curve from each beam's window start: row i of beam b takes
// curve[starts[b] + i]. The wide forms go eight beams a step on processors with AVX2; each
// returns how many beams it did, and the caller's plain loop does the rest with the same
// operations, so every value is the plain loop's.

#include <cstddef>
#include <cstdint>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace snippet_curve {

inline bool Wide() {
#if defined(__x86_64__)
    static const bool avx2 = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return avx2;
#else
    return false;
#endif
}

// The window starts as gather offsets.
inline void Offsets(const std::vector<uint16_t>& starts, std::vector<int32_t>& out) { out.assign(starts.begin(), starts.end()); }

#if defined(__x86_64__)
// row[b] = curve[offsets[b]].
__attribute__((target("avx2"))) inline size_t CopyWide(const float* curve, const int32_t* offsets, size_t n,
                                                       float* row) {
    size_t b = 0;
    for (; b + 8 <= n; b += 8) {
        const __m256i at = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(offsets + b));
        _mm256_storeu_ps(row + b, _mm256_i32gather_ps(curve, at, 4));
    }
    return b;
}

// row[b] *= curve[offsets[b]].
__attribute__((target("avx2"))) inline size_t MultiplyWide(const float* curve, const int32_t* offsets, size_t n,
                                                           float* row) {
    size_t b = 0;
    for (; b + 8 <= n; b += 8) {
        const __m256i at = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(offsets + b));
        _mm256_storeu_ps(row + b, _mm256_mul_ps(_mm256_loadu_ps(row + b), _mm256_i32gather_ps(curve, at, 4)));
    }
    return b;
}

// Whole blocks of 8 rows of n beams, rows one after another: row r of beam b at data[r * n + b]
// becomes curve[offsets[b] + r] (multiply false) or is multiplied by it. Each beam's 8 factors
// are one load, turned into 8 row vectors in registers. Returns the rows done, a multiple of 8.
template <bool multiply>
__attribute__((target("avx2"))) inline size_t RowBlocksWide(const float* curve, const int32_t* offsets, size_t n,
                                                            size_t rows, float* data) {
    size_t i = 0;
    for (; i + 8 <= rows; i += 8) {
        size_t b = 0;
        for (; b + 8 <= n; b += 8) {
            __m256 v[8];
            for (int c = 0; c < 8; ++c) v[c] = _mm256_loadu_ps(curve + offsets[b + size_t(c)] + i);
            const __m256 t0 = _mm256_unpacklo_ps(v[0], v[1]), t1 = _mm256_unpackhi_ps(v[0], v[1]);
            const __m256 t2 = _mm256_unpacklo_ps(v[2], v[3]), t3 = _mm256_unpackhi_ps(v[2], v[3]);
            const __m256 t4 = _mm256_unpacklo_ps(v[4], v[5]), t5 = _mm256_unpackhi_ps(v[4], v[5]);
            const __m256 t6 = _mm256_unpacklo_ps(v[6], v[7]), t7 = _mm256_unpackhi_ps(v[6], v[7]);
            const __m256 s0 = _mm256_shuffle_ps(t0, t2, 0x44), s1 = _mm256_shuffle_ps(t0, t2, 0xEE);
            const __m256 s2 = _mm256_shuffle_ps(t1, t3, 0x44), s3 = _mm256_shuffle_ps(t1, t3, 0xEE);
            const __m256 s4 = _mm256_shuffle_ps(t4, t6, 0x44), s5 = _mm256_shuffle_ps(t4, t6, 0xEE);
            const __m256 s6 = _mm256_shuffle_ps(t5, t7, 0x44), s7 = _mm256_shuffle_ps(t5, t7, 0xEE);
            const __m256 row[8] = {
                _mm256_permute2f128_ps(s0, s4, 0x20), _mm256_permute2f128_ps(s1, s5, 0x20),
                _mm256_permute2f128_ps(s2, s6, 0x20), _mm256_permute2f128_ps(s3, s7, 0x20),
                _mm256_permute2f128_ps(s0, s4, 0x31), _mm256_permute2f128_ps(s1, s5, 0x31),
                _mm256_permute2f128_ps(s2, s6, 0x31), _mm256_permute2f128_ps(s3, s7, 0x31),
            };
            for (size_t k = 0; k < 8; ++k) {
                float* out = data + (i + k) * n + b;
                _mm256_storeu_ps(out, multiply ? _mm256_mul_ps(_mm256_loadu_ps(out), row[k]) : row[k]);
            }
        }
        for (; b < n; ++b)
            for (size_t k = 0; k < 8; ++k) {
                const float f = curve[size_t(offsets[b]) + i + k];
                float& out = data[(i + k) * n + b];
                out = multiply ? out * f : f;
            }
    }
    return i;
}
#else
inline size_t CopyWide(const float*, const int32_t*, size_t, float*) { return 0; }
inline size_t MultiplyWide(const float*, const int32_t*, size_t, float*) { return 0; }
template <bool multiply>
inline size_t RowBlocksWide(const float*, const int32_t*, size_t, size_t, float*) { return 0; }
#endif

}  // namespace snippet_curve
