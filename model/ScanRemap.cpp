#include "model/ScanRemap.h"

#include <algorithm>

#include <cmath>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// std::lround for 0 <= v < 2^23 (always so here: weighted means of 16-bit samples), without the
// library call: v - trunc(v) is exact in that range, so the half-way test is the library's.
inline int RoundNonNegative(float v) {
    const int r = int(v);
    return v - float(r) >= 0.5f ? r + 1 : r;
}

// The destination beams inside the source, in order: the two source beams of each, their
// weights fx and 1 - fx, the nearest source beam and the destination beam.
struct Columns {
    std::vector<int> x0, x1;
    std::vector<float> fx, wx0;
    std::vector<size_t> nearest, offset;
    std::vector<int> near;   // per step of 8 columns: the lowest first source beam, or -1
    bool contiguous = true;  // offset[k] == offset[0] + k

    void Make(const std::vector<float>& beamMap, int srcBeams) {
        x0.clear(), x1.clear(), fx.clear(), wx0.clear(), nearest.clear(), offset.clear();
        const float maxX = float(srcBeams - 1);
        for (size_t j = 0; j < beamMap.size(); ++j) {
            const float x = beamMap[j];
            if (!(x >= 0.0f && x <= maxX)) continue;
            const int b = int(x);
            x0.push_back(b);
            x1.push_back(std::min(b + 1, srcBeams - 1));
            fx.push_back(x - float(b));
            wx0.push_back(1.0f - fx.back());
            nearest.push_back(size_t(std::lround(x)));
            offset.push_back(j);
        }
        contiguous = offset.empty() || offset.back() - offset.front() + 1 == offset.size();
        // Each step of 8 columns whose first source beams lie within 15 of each other reads its
        // samples as 16 neighbours from the lowest of them (-1: read one by one). The 16 stay
        // inside two rows of the source.
        near.clear();
        for (size_t k = 0; k + 8 <= x0.size(); k += 8) {
            const auto range = std::minmax_element(x0.begin() + long(k), x0.begin() + long(k) + 8);
            near.push_back(*range.second - *range.first <= 14 && *range.first + 16 <= 2 * srcBeams ? *range.first : -1);
        }
    }
    size_t size() const { return offset.size(); }
};

#if defined(__x86_64__)
const bool g_avx2 = [] {
    __builtin_cpu_init();  // static initialisation may run before the library's own
    return __builtin_cpu_supports("avx2") != 0;
}();

// The wide forms of the two passes below: eight lanes a step, the same products and sums in the
// same order (no FMA), so every lane rounds as the plain loop does. They return how many columns
// they did; the plain loop finishes the rest.

// Lane j: element i[j] (0 .. 15) of the 16 values lo, hi.
__attribute__((target("avx2"), always_inline)) inline __m256i Pick16(__m256i lo, __m256i hi, __m256i i, __m256i eight) {
    const __m256i fromLo = _mm256_cmpgt_epi32(eight, i);
    return _mm256_blendv_epi8(_mm256_permutevar8x32_epi32(hi, i), _mm256_permutevar8x32_epi32(lo, i), fromLo);
}

// values[k] = r[x0] * (1 - fx) + r[x1] * fx, with r[x0 + 1] for r[x1]: they differ only at the
// last beam, where fx is 0 and the second product is 0 either way. Columns whose beams lie close
// pick both from 16 neighbouring samples, others take a 4-byte read at each r + x0.
__attribute__((target("avx2"))) size_t InterpolateAvx2(const uint16_t* r, const Columns& c, float* values) {
    const size_t n = c.size();
    const __m256i low = _mm256_set1_epi32(0xFFFF);
    size_t k = 0;
    const __m256i eight = _mm256_set1_epi32(8), one = _mm256_set1_epi32(1);
    for (; k + 8 <= n; k += 8) {
        const __m256i at = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(c.x0.data() + k));
        __m256 a, b;
        if (const int base = c.near[k / 8]; base >= 0) {
            // r[x0] and r[x0 + 1] picked out of the 16 samples from r[base] on.
            const __m256i lo = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(r + base)));
            const __m256i hi = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(r + base + 8)));
            const __m256i i0 = _mm256_sub_epi32(at, _mm256_set1_epi32(base)), i1 = _mm256_add_epi32(i0, one);
            a = _mm256_cvtepi32_ps(Pick16(lo, hi, i0, eight));
            b = _mm256_cvtepi32_ps(Pick16(lo, hi, i1, eight));
        } else {
            const __m256i pair = _mm256_i32gather_epi32(reinterpret_cast<const int*>(r), at, 2);
            a = _mm256_cvtepi32_ps(_mm256_and_si256(pair, low));
            b = _mm256_cvtepi32_ps(_mm256_srli_epi32(pair, 16));
        }
        const __m256 v = _mm256_add_ps(_mm256_mul_ps(a, _mm256_loadu_ps(c.wx0.data() + k)),
                                       _mm256_mul_ps(b, _mm256_loadu_ps(c.fx.data() + k)));
        _mm256_storeu_ps(values + k, v);
    }
    return k;
}

// Eight weighted sums rounded half up (they are never negative) and capped at 65535.
__attribute__((target("avx2"), always_inline)) inline __m256i Blend8(const float* h0, const float* h1, __m256 wy0,
                                                                    __m256 fy) {
    const __m256 v = _mm256_add_ps(_mm256_mul_ps(_mm256_loadu_ps(h0), wy0), _mm256_mul_ps(_mm256_loadu_ps(h1), fy));
    const __m256i t = _mm256_cvttps_epi32(v);
    const __m256 rest = _mm256_sub_ps(v, _mm256_cvtepi32_ps(t));
    const __m256i up = _mm256_castps_si256(_mm256_cmp_ps(rest, _mm256_set1_ps(0.5f), _CMP_GE_OQ));
    return _mm256_min_epi32(_mm256_sub_epi32(t, up), _mm256_set1_epi32(65535));
}

__attribute__((target("avx2"))) size_t BlendRowsAvx2(const float* h0, const float* h1, float w0, float w1, size_t n,
                                                     uint16_t* out) {
    const __m256 wy0 = _mm256_set1_ps(w0), fy = _mm256_set1_ps(w1);
    size_t k = 0;
    for (; k + 16 <= n; k += 16) {
        const __m256i a = Blend8(h0 + k, h1 + k, wy0, fy), b = Blend8(h0 + k + 8, h1 + k + 8, wy0, fy);
        // The pack works within 128-bit lanes: put the four quarters back in order.
        const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi32(a, b), 0xD8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k), packed);
    }
    return k;
}
#endif

// One source row interpolated across the beams (r[x0] * (1 - fx) + r[x1] * fx for each column),
// kept for the next destination row that reads the same source row.
class RowCache {
public:
    // keep: a row got before, which must stay valid.
    const float* Get(const uint16_t* src, int srcBeams, int srcSamples, int row, const Columns& c,
                     const float* keep = nullptr) {
        for (Slot& s : slots_)
            if (s.row == row) return s.values.data();
        int fill = next_;
        if (keep && slots_[fill].row >= 0 && slots_[fill].values.data() == keep) fill ^= 1;
        next_ = fill ^ 1;
        Slot& s = slots_[fill];
        s.row = row;
        s.values.resize(c.size());
        const uint16_t* r = src + size_t(row) * size_t(srcBeams);
        size_t k = 0;
#if defined(__x86_64__)
        // The 4-byte reads of the wide path take r[x0 + 1] for r[x1]; on the last row that may lie
        // past the buffer, so that row goes the plain way.
        if (g_avx2 && row + 1 < srcSamples) k = InterpolateAvx2(r, c, s.values.data());
#endif
        for (; k < c.size(); ++k)
            s.values[k] = float(r[c.x0[k]]) * c.wx0[k] + float(r[c.x1[k]]) * c.fx[k];
        return s.values.data();
    }
    void Clear() {
        for (Slot& s : slots_) s.row = -1;
    }

private:
    struct Slot {
        int row = -1;
        std::vector<float> values;
    };
    Slot slots_[2];
    int next_ = 0;
};

inline uint16_t Clamped(float v) { return uint16_t(std::min(RoundNonNegative(v), 65535)); }

bool Remap(const uint16_t* src, uint16_t* dst, int srcBeams, int srcSamples, int dstBeams, int dstSamples,
           ScanRemapWorkspace& ws, bool nearest) {
    if (srcBeams <= 0 || srcSamples <= 0 || dstBeams <= 0 || dstSamples <= 0) return false;
    if (ws.beam_map.size() != size_t(dstBeams) || ws.sample_map.size() != size_t(dstSamples)) return false;
    // Own loops rather than cv::remap: its transparent border also skips the last row and column.
    const float maxY = float(srcSamples - 1);
    // The beam map is the same for every row: the columns inside the source, worked out once.
    thread_local Columns columns;
    thread_local RowCache cache;
    columns.Make(ws.beam_map, srcBeams);
    cache.Clear();
    const size_t n = columns.size();
    for (int i = 0; i < dstSamples; ++i) {
        const float y = ws.sample_map[size_t(i)];
        if (!(y >= 0.0f && y <= maxY)) continue;
        uint16_t* row = dst + size_t(i) * size_t(dstBeams);
        if (nearest) {
            const uint16_t* from = src + size_t(std::lround(y)) * size_t(srcBeams);
            for (size_t k = 0; k < n; ++k) row[columns.offset[k]] = from[columns.nearest[k]];
            continue;
        }
        const int y0 = int(y);
        const int y1 = std::min(y0 + 1, srcSamples - 1);
        const float fy = y - float(y0), wy0 = 1.0f - fy;
        // The same products and sums as interpolating each point on its own.
        const float* h0 = cache.Get(src, srcBeams, srcSamples, y0, columns);
        const float* h1 = cache.Get(src, srcBeams, srcSamples, y1, columns, h0);
        if (columns.contiguous) {
            uint16_t* out = row + (n ? columns.offset[0] : 0);
            size_t k = 0;
#if defined(__x86_64__)
            if (g_avx2) k = BlendRowsAvx2(h0, h1, wy0, fy, n, out);
#endif
            for (; k < n; ++k) out[k] = Clamped(h0[k] * wy0 + h1[k] * fy);
        } else {
            for (size_t k = 0; k < n; ++k) row[columns.offset[k]] = Clamped(h0[k] * wy0 + h1[k] * fy);
        }
    }
    return true;
}

}  // namespace

void ZeroUnmappedPoints(uint16_t* dst, int srcBeams, int srcSamples, int dstBeams, int dstSamples,
                        const ScanRemapWorkspace& ws, int zeroFromRow) {
    if (dstBeams <= 0 || dstSamples <= 0) return;
    const size_t width = size_t(dstBeams);
    const size_t rows = size_t(std::clamp(zeroFromRow, 0, dstSamples));
    if (srcBeams <= 0 || srcSamples <= 0 || ws.beam_map.size() != width || ws.sample_map.size() != size_t(dstSamples)) {
        std::fill(dst, dst + width * rows, uint16_t(0));
        return;
    }
    // The same tests as the remap's.
    const float maxX = float(srcBeams - 1), maxY = float(srcSamples - 1);
    thread_local std::vector<size_t> outside;
    outside.clear();
    for (size_t j = 0; j < width; ++j) {
        const float x = ws.beam_map[j];
        if (!(x >= 0.0f && x <= maxX)) outside.push_back(j);
    }
    for (size_t i = 0; i < rows; ++i) {
        uint16_t* row = dst + i * width;
        const float y = ws.sample_map[i];
        if (!(y >= 0.0f && y <= maxY)) {
            std::fill(row, row + width, uint16_t(0));
            continue;
        }
        for (const size_t j : outside) row[j] = 0;
    }
}

bool RemapScanLinear(const uint16_t* src, uint16_t* dst, int srcBeams, int srcSamples, int dstBeams,
                     int dstSamples, ScanRemapWorkspace& ws) {
    return Remap(src, dst, srcBeams, srcSamples, dstBeams, dstSamples, ws, false);
}

bool RemapScanNearest(const uint16_t* src, uint16_t* dst, int srcBeams, int srcSamples, int dstBeams,
                      int dstSamples, ScanRemapWorkspace& ws) {
    return Remap(src, dst, srcBeams, srcSamples, dstBeams, dstSamples, ws, true);
}
