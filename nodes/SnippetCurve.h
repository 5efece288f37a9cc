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
#else
inline size_t CopyWide(const float*, const int32_t*, size_t, float*) { return 0; }
inline size_t MultiplyWide(const float*, const int32_t*, size_t, float*) { return 0; }
#endif

}  // namespace snippet_curve
