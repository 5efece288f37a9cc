/*
 * Tests whether any byte of a run shares a bit with a mask, by ORing whole blocks together and
 * testing the result once. AnyByteHas picks the widest variant the processor supports on its first
 * call and keeps it. The variants differ in block size and in how they finish the tail, but none
 * reads outside the n bytes, and an empty run or a zero mask gives false.
 */
#include "imaging/ByteScan.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <cstring>

namespace byte_scan {
namespace variants {

bool Scalar(const uint8_t* p, size_t n, uint8_t bits) {
    // The multiplication copies bits into all eight bytes: 0xFE becomes 0xFEFEFEFEFEFEFEFE.
    const uint64_t mask = uint64_t(bits) * 0x0101010101010101ull;
    size_t i = 0;
    for (; i + 64 <= n; i += 64) {
        uint64_t w[8];
        // memcpy makes the read valid at any alignment of p.
        std::memcpy(w, p + i, sizeof(w));
        if (((w[0] | w[1]) | (w[2] | w[3]) | ((w[4] | w[5]) | (w[6] | w[7]))) & mask) return true;
    }
    uint64_t any = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t v;
        std::memcpy(&v, p + i, 8);
        any |= v;
    }
    // Single bytes land in the lowest byte of any, where the mask holds bits too. A run of 75
    // bytes takes one 64-byte block, one 8-byte word and three single bytes.
    for (; i < n; ++i) any |= p[i];
    return (any & mask) != 0;
}

#if defined(__x86_64__)
bool HasAvx2() { return __builtin_cpu_supports("avx2"); }
// AVX-512BW implies AVX-512F, so one check covers both targets of Avx512.
bool HasAvx512() { return __builtin_cpu_supports("avx512bw"); }

// 256 bytes a step, then 32, the rest through the 32 bytes that end the run (read again in part;
// the scalar loop for a run shorter than 32).
__attribute__((target("avx2"))) bool Avx2(const uint8_t* p, size_t n, uint8_t bits) {
    const __m256i mask = _mm256_set1_epi8(char(bits));
    size_t i = 0;
    for (; i + 256 <= n; i += 256) {
        const __m256i* v = reinterpret_cast<const __m256i*>(p + i);
        const __m256i a = _mm256_or_si256(_mm256_or_si256(_mm256_loadu_si256(v), _mm256_loadu_si256(v + 1)),
                                          _mm256_or_si256(_mm256_loadu_si256(v + 2), _mm256_loadu_si256(v + 3)));
        const __m256i b = _mm256_or_si256(_mm256_or_si256(_mm256_loadu_si256(v + 4), _mm256_loadu_si256(v + 5)),
                                          _mm256_or_si256(_mm256_loadu_si256(v + 6), _mm256_loadu_si256(v + 7)));
        // testz gives 1 when the AND is all zero, so its negation means a hit.
        if (!_mm256_testz_si256(_mm256_or_si256(a, b), mask)) return true;
    }
    for (; i + 32 <= n; i += 32)
        if (!_mm256_testz_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i)), mask)) return true;
    if (i == n) return false;
    // For n = 300 the loops stop at i = 288, and this load covers bytes 268 to 299.
    if (n >= 32) {
        // The last 32 bytes: those before i were read already and hold none.
        return !_mm256_testz_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + n - 32)), mask);
    }
    return Scalar(p + i, n - i, bits);
}

// 256 bytes a step, then 64, the rest through one masked load (masked-off bytes are not read).
__attribute__((target("avx512f,avx512bw"))) bool Avx512(const uint8_t* p, size_t n, uint8_t bits) {
    const __m512i mask = _mm512_set1_epi8(char(bits));
    size_t i = 0;
    for (; i + 256 <= n; i += 256) {
        const __m512i a = _mm512_or_si512(_mm512_loadu_si512(p + i), _mm512_loadu_si512(p + i + 64));
        const __m512i b = _mm512_or_si512(_mm512_loadu_si512(p + i + 128), _mm512_loadu_si512(p + i + 192));
        if (_mm512_test_epi8_mask(_mm512_or_si512(a, b), mask)) return true;
    }
    for (; i + 64 <= n; i += 64)
        if (_mm512_test_epi8_mask(_mm512_loadu_si512(p + i), mask)) return true;
    // Needed before the shift below: with nothing left it would shift by 64, which is undefined
    // for a 64-bit value.
    if (i == n) return false;
    // One bit for each byte left: for n = 70, six remain and the shift by 58 leaves 0x3F.
    const __mmask64 tail = (~__mmask64(0)) >> (64 - (n - i));
    return _mm512_mask_test_epi8_mask(tail, _mm512_maskz_loadu_epi8(tail, p + i), mask) != 0;
}
#else
bool HasAvx2() { return false; }
bool HasAvx512() { return false; }
bool Avx2(const uint8_t* p, size_t n, uint8_t bits) { return Scalar(p, n, bits); }
bool Avx512(const uint8_t* p, size_t n, uint8_t bits) { return Scalar(p, n, bits); }
#endif

}  // namespace variants

bool AnyByteHas(const uint8_t* p, size_t n, uint8_t bits) {
    using Scan = bool (*)(const uint8_t*, size_t, uint8_t);
    static const Scan scan = variants::HasAvx512() ? variants::Avx512
                             : variants::HasAvx2() ? variants::Avx2
                                                   : variants::Scalar;
    return scan(p, n, bits);
}

}  // namespace byte_scan
