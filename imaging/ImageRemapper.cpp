#include "imaging/ImageRemapper.h"

#include "imaging/CoordinateConverter.h"
#include "imaging/VectorForm.h"
#include "model/LargeTables.h"
#include "model/SonarScan.h"


#include <log4cpp/Category.hh>
#include <opencv2/imgproc.hpp>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

log4cpp::Category& ImageRemapper::s_log = log4cpp::Category::getInstance("ImageRemapper");

namespace {
constexpr double kPi = 3.141592653589793;
constexpr double kHalfPi = kPi / 2.0;
constexpr double kTwoPi = 2.0 * kPi;
constexpr double kDeg = kPi / 180.0;
constexpr uint32_t kNoTap = 0xFFFFFFFFu;  // a pixel the 16-bit remap does not write

class Stopwatch {
public:
    Stopwatch() : m_start(std::chrono::steady_clock::now()) {}
    double Milliseconds() const {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - m_start).count();
    }

private:
    std::chrono::steady_clock::time_point m_start;
};

void LogTiming(log4cpp::Category& log, const Stopwatch& watch) {
    const double ms = watch.Milliseconds();
    if (ms >= 1.0 && log.isDebugEnabled()) log.debugStream() << "Image Remap Calculation: " << ms << " ms";
}
}  // namespace

// Output tiles of kTileRows x kTileColumns pixels and the rectangle of the scan each reads. The
// remap leaves a tile that reads no sample as it is (transparent border). For 8-bit scans the
// scan is summarised in blocks of kBlock x kBlock samples: a tile whose rectangle holds only zero
// samples gets zeros where the remap writes and keeps its value elsewhere, so a tile that
// already holds only zeros is left as it is too. The tiles are remapped with the maps in OpenCV's
// fixed-point form, converted once per build.
struct ImageRemapper::SparseTiles {
    static constexpr int kTileRows = ImageRemapper::kTileRows;
    static constexpr int kTileColumns = ImageRemapper::kTileColumns;
    static constexpr int kBlock = 16;
    // Interpolation reads from floor(x) - 1 to floor(x) + 2, and OpenCV rounds coordinates to
    // 1/32 of a sample first (which can move floor(x) up by one): two samples of margin below,
    // three above.
    static constexpr int kMarginBelow = 2;
    static constexpr int kMarginAbove = 3;
    // Coordinates in OpenCV's fixed-point maps are 16-bit.
    static constexpr int kLargestSide = 30000;

    struct Source {
        int row0 = 0, row1 = -1, column0 = 0, column1 = -1;  // inclusive; empty when row0 > row1
        bool always = false;                                  // a map value is not finite
    };

    std::vector<Source> tiles;
    int tileRows = 0, tileColumns = 0;
    uint64_t build = ~uint64_t(0);
    uint64_t seenBuild = ~uint64_t(0);
    const float* beamMap = nullptr;
    const float* sampleMap = nullptr;
    size_t step = 0;
    int width = 0, height = 0, beams = 0, samples = 0;

    std::vector<uint8_t> blockFlags;
    std::vector<int32_t> blockSums;  // (blockRows + 1) x (blockColumns + 1) prefix sums of the flags
    // The maps in OpenCV's fixed-point form (what cv::remap makes of float maps for every call).
    cv::Mat fixedXY, fixedFraction;
    // For 16-bit scans, made on first use after a build: per pixel one tap, the index in the
    // scan of its first sample (top left of its 2 x 2) times 1024 plus its 10 fraction bits, or
    // kNoTap where its 2 x 2 samples are not all inside. Only the taps from each row's first to
    // its last written pixel (columns [tapFrom[r], tapTo[r]) of row r) are kept, in the order the
    // remap reads them: tile after tile, row after row inside a tile; the part of row r in tile
    // (tx, ty) starts at tapStart[(ty * tileColumns + tx) * kTileRows + r - ty * kTileRows].
    // Left empty (tapsFit false) when an index does not fit in 21 bits.
    std::vector<uint32_t> taps;
    std::vector<size_t> tapStart;
    std::vector<int32_t> tapFrom, tapTo;
    bool tapsMade = false, tapsFit = false;
    std::vector<uint32_t> pairs;  // the scan's pairs for the widest form (TapRows::pairs), per pass
    // For 8-bit outputs: per tile, 1 where the tile held only zeros when this remapper last
    // looked at it or wrote it, in the buffer zeroFor of zeroForSize bytes. Valid only after a
    // whole tiled 8-bit pass into that buffer; every other pass forgets it.
    std::vector<uint8_t> zeroTiles;
    const uint8_t* zeroFor = nullptr;
    size_t zeroForSize = 0;
    int blockRows = 0, blockColumns = 0;

    // The output rectangle of tile (tx, ty).
    cv::Rect Tile(int tx, int ty) const {
        const int x0 = tx * kTileColumns, y0 = ty * kTileRows;
        return cv::Rect(x0, y0, std::min(width - x0, kTileColumns), std::min(height - y0, kTileRows));
    }

    bool MakeTaps() {
        if (tapsMade) return tapsFit;
        tapsMade = true;
        tapsFit = beams > 1 && samples > 1 && int64_t(beams) * samples <= (int64_t(1) << 21);
        taps.clear();
        tapStart.clear();
        tapFrom.assign(size_t(fixedXY.rows), 0);
        tapTo.assign(size_t(fixedXY.rows), 0);
        if (!tapsFit) return false;
        const unsigned lastColumn = unsigned(beams - 1), lastRow = unsigned(samples - 1);
        const auto tap = [&](const int16_t* p, const uint16_t* f, int c) {
            const int sx = p[2 * c], sy = p[2 * c + 1];
            const bool in = unsigned(sx) < lastColumn && unsigned(sy) < lastRow;
            return in ? (uint32_t(sy * beams + sx) << 10) | (f[c] & 1023u) : kNoTap;
        };
        size_t kept = 0;
        for (int r = 0; r < fixedXY.rows; ++r) {
            const int16_t* p = fixedXY.ptr<int16_t>(r);
            const uint16_t* f = fixedFraction.ptr<uint16_t>(r);
            int from = 0, to = fixedXY.cols;
            while (from < to && tap(p, f, from) == kNoTap) ++from;
            while (to > from && tap(p, f, to - 1) == kNoTap) --to;
            tapFrom[size_t(r)] = from;
            tapTo[size_t(r)] = to;
            kept += size_t(to - from);
        }
        taps.reserve(kept);
        tapStart.assign(size_t(tileRows) * size_t(tileColumns) * size_t(kTileRows), 0);
        for (int ty = 0; ty < tileRows; ++ty)
            for (int tx = 0; tx < tileColumns; ++tx) {
                const cv::Rect tile = Tile(tx, ty);
                for (int r = tile.y; r < tile.y + tile.height; ++r) {
                    const int16_t* p = fixedXY.ptr<int16_t>(r);
                    const uint16_t* f = fixedFraction.ptr<uint16_t>(r);
                    tapStart[(size_t(ty) * size_t(tileColumns) + size_t(tx)) * kTileRows + size_t(r - tile.y)] =
                        taps.size();
                    const int c0 = std::max(tile.x, tapFrom[size_t(r)]);
                    const int c1 = std::min(tile.x + tile.width, tapTo[size_t(r)]);
                    for (int c = c0; c < c1; ++c) taps.push_back(tap(p, f, c));
                }
            }
        return true;
    }

    // False the first time a map build is seen: maps rebuilt for every ping (a rotating image)
    // are remapped whole rather than looked at tile by tile each time.
    bool Prepare(const float* bMap, const float* sMap, size_t mapStep, int w, int h, int scanBeams, int scanSamples,
                 uint64_t buildCount) {
        if (bMap == beamMap && sMap == sampleMap && mapStep == step && w == width && h == height &&
            scanBeams == beams && scanSamples == samples && buildCount == build)
            return true;
        if (buildCount != seenBuild) {
            seenBuild = buildCount;
            return false;
        }
        beamMap = bMap;
        sampleMap = sMap;
        step = mapStep;
        width = w;
        height = h;
        beams = scanBeams;
        samples = scanSamples;
        build = buildCount;
        const cv::Mat mapX(h, w, CV_32FC1, const_cast<float*>(bMap), mapStep * sizeof(float));
        const cv::Mat mapY(h, w, CV_32FC1, const_cast<float*>(sMap), mapStep * sizeof(float));
        cv::convertMaps(mapX, mapY, fixedXY, fixedFraction, CV_16SC2);
        tapsMade = false;
        tileRows = (h + kTileRows - 1) / kTileRows;
        tileColumns = (w + kTileColumns - 1) / kTileColumns;
        tiles.assign(size_t(tileRows) * size_t(tileColumns), Source());
        for (int ty = 0; ty < tileRows; ++ty)
            for (int tx = 0; tx < tileColumns; ++tx) {
                Source& t = tiles[size_t(ty) * size_t(tileColumns) + size_t(tx)];
                float minB = INFINITY, maxB = -INFINITY, minS = INFINITY, maxS = -INFINITY;
                bool finite = true;
                const cv::Rect r = Tile(tx, ty);
                for (int y = r.y; y < r.y + r.height; ++y) {
                    const float* b = bMap + size_t(y) * mapStep;
                    const float* sm = sMap + size_t(y) * mapStep;
                    for (int x = r.x; x < r.x + r.width; ++x) {
                        finite = finite && std::isfinite(b[x]) && std::isfinite(sm[x]);
                        minB = std::min(minB, b[x]);
                        maxB = std::max(maxB, b[x]);
                        minS = std::min(minS, sm[x]);
                        maxS = std::max(maxS, sm[x]);
                    }
                }
                if (!finite) {
                    t.always = true;
                    continue;
                }
                // Clamped in double before the conversion to int.
                const auto low = [](float v, int last) {
                    return int(std::clamp(std::floor(double(v)) - kMarginBelow, -1.0, double(last) + 1.0));
                };
                const auto high = [](float v, int last) {
                    return int(std::clamp(std::floor(double(v)) + kMarginAbove, -1.0, double(last) + 1.0));
                };
                t.column0 = std::max(0, low(minB, beams - 1));
                t.column1 = std::min(beams - 1, high(maxB, beams - 1));
                t.row0 = std::max(0, low(minS, samples - 1));
                t.row1 = std::min(samples - 1, high(maxS, samples - 1));
                if (t.column0 > t.column1) t.row1 = t.row0 - 1;  // reads no sample
            }
        return true;
    }

    // Flags the blocks of an 8-bit scan that hold a non-zero sample; false when most do (looking
    // at the tiles' own samples is then not worth it).
    bool Summarise(const uint8_t* scan) {
        blockRows = (samples + kBlock - 1) / kBlock;
        blockColumns = (beams + kBlock - 1) / kBlock;
        blockFlags.assign(size_t(blockRows) * size_t(blockColumns), 0);
        const int fullColumns = beams / kBlock;
        for (int r = 0; r < samples; ++r) {
            const uint8_t* row = scan + size_t(r) * size_t(beams);
            uint8_t* flags = blockFlags.data() + size_t(r / kBlock) * size_t(blockColumns);
            for (int bc = 0; bc < fullColumns; ++bc) {
                const uint8_t* p = row + bc * kBlock;
                uint8_t any = 0;
                for (int k = 0; k < kBlock; ++k) any |= p[k];
                flags[bc] |= any;
            }
            uint8_t any = 0;
            for (int c = fullColumns * kBlock; c < beams; ++c) any |= row[c];
            if (fullColumns < blockColumns) flags[fullColumns] |= any;
        }
        const size_t stride = size_t(blockColumns) + 1;
        blockSums.assign((size_t(blockRows) + 1) * stride, 0);
        for (int br = 0; br < blockRows; ++br) {
            int32_t rowSum = 0;
            for (int bc = 0; bc < blockColumns; ++bc) {
                rowSum += blockFlags[size_t(br) * size_t(blockColumns) + size_t(bc)] != 0 ? 1 : 0;
                blockSums[(size_t(br) + 1) * stride + size_t(bc) + 1] = blockSums[size_t(br) * stride + size_t(bc) + 1] + rowSum;
            }
        }
        const int64_t nonZero = blockSums.back();
        return nonZero * 2 <= int64_t(blockRows) * blockColumns;
    }

    bool ReadsNonZero(const Source& t) const {
        if (t.always) return true;
        if (t.row0 > t.row1) return false;
        const size_t stride = size_t(blockColumns) + 1;
        const size_t r0 = size_t(t.row0 / kBlock), r1 = size_t(t.row1 / kBlock) + 1;
        const size_t c0 = size_t(t.column0 / kBlock), c1 = size_t(t.column1 / kBlock) + 1;
        return blockSums[r1 * stride + c1] - blockSums[r0 * stride + c1] - blockSums[r1 * stride + c0] +
                   blockSums[r0 * stride + c0] >
               0;
    }
};

namespace {
// Bilinear remap of a 16-bit scan as cv::remap makes it with INTER_LINEAR and a transparent
// border, from OpenCV's fixed-point maps (integer corner, 5 + 5 fraction bits) made taps
// (SparseTiles::MakeTaps): a pixel is written only where its 2 x 2 samples all lie inside the
// scan, with the same float weights, sum order and rounding.
constexpr float kRoundingShift = 8388608.0f;  // 2^23: the float spacing there is 1

constexpr int kTileRows = ImageRemapper::kTileRows;
constexpr int kTileColumns = ImageRemapper::kTileColumns;

// The rows of one output rectangle of whole tiles and the taps of its pixels.
struct TapRows {
    const uint16_t* scan;
    size_t scanStep;  // samples per scan row
    uint16_t* image;
    size_t imageStep;  // pixels per image row
    const uint32_t* taps;
    const size_t* start;
    const int32_t* from;
    const int32_t* to;
    size_t tileColumns;
    // For the widest form: the scan's rows 0 to samples - 2 with each sample beside the one below
    // it (sample in the low, the one below in the high 16 bits), indexed as the scan: one 64-bit
    // load at a pixel's first sample holds its 2 x 2 samples.
    const uint32_t* pairs;
    imaging::VectorForm form;  // chosen once per pass (the pairs are made for it)
    // Row y's pixels of the tile from column x0 (at a tile's corner) up to, not including, c1
    // that have taps, and their taps (indexed by column); false when there are none.
    bool Span(int y, int x0, int& c0, int& c1, const uint32_t*& rowTaps) const {
        c0 = std::max(x0, int(from[y]));
        c1 = std::min(c1, int(to[y]));
        const size_t tile = size_t(y / kTileRows) * tileColumns + size_t(x0 / kTileColumns);
        rowTaps = taps + start[tile * kTileRows + size_t(y % kTileRows)] - size_t(c0);
        return c0 < c1;
    }
};

// A rectangle of whole tiles is walked tile by tile, row by row inside a tile: the scan lines a
// tile reads stay in the first-level cache for all its rows (one whole image row reads far more
// lines than that cache holds), and the taps are read in the order they are kept.
template <typename Segment>
void ForEachSegment(const TapRows& t, const cv::Rect& rect, Segment segment) {
    for (int y0 = rect.y; y0 < rect.y + rect.height; y0 += kTileRows)
        for (int x0 = rect.x; x0 < rect.x + rect.width; x0 += kTileColumns)
            for (int y = y0; y < std::min(rect.y + rect.height, y0 + kTileRows); ++y) {
                int c0 = x0, c1 = std::min(rect.x + rect.width, x0 + kTileColumns);
                const uint32_t* rowTaps = nullptr;
                if (t.Span(y, x0, c0, c1, rowTaps)) segment(y, c0, c1, rowTaps);
            }
}

// Up to kChunk pixels at a time: a scalar pass gathers each pixel's 2 x 2 samples (two 32-bit
// loads, from sample 0 for a pixel that is not written), then a pass the compiler vectorises
// weighs, rounds and stores them.
constexpr int kChunk = kTileColumns;

// Also built for AVX2 (eight pixels a step; no FMA, so the arithmetic is the same), picked at
// load time where the processor has it.
__attribute__((target_clones("avx2", "default"))) void WeighChunk(const uint32_t* __restrict top,
                                                                   const uint32_t* __restrict bottom,
                                                                   const uint32_t* __restrict taps,
                                                                   uint16_t* __restrict d) {
    for (int k = 0; k < kChunk; ++k) {
        const int f = int(taps[k] & 1023u);
        const float ax = float(f & 31) * (1.f / 32), ay = float(f >> 5) * (1.f / 32);
        const float t = float(int(top[k] & 0xFFFFu)) * ((1 - ax) * (1 - ay)) +
                        float(int(top[k] >> 16)) * (ax * (1 - ay)) +
                        float(int(bottom[k] & 0xFFFFu)) * ((1 - ax) * ay) + float(int(bottom[k] >> 16)) * (ax * ay);
        // t lies in [0, 65536): adding and taking away 2^23 rounds it to the nearest integer,
        // ties to even, as lrint does, without a call per pixel.
        const float rounded = (t + kRoundingShift) - kRoundingShift;
        const int v = std::min(int(rounded), 65535);
        // Every pixel is stored (a pixel that is not written gets its own value back), so the
        // loop has no branch.
        const int keep = int32_t(taps[k]) >> 31;  // all ones where the pixel is not written
        d[k] = uint16_t((v & ~keep) | (int(d[k]) & keep));
    }
}

// Columns c0 to c1 (at most kChunk) of image row y.
void RemapSegmentPlain(const TapRows& t, int y, int c0, int c1, const uint32_t* rowTaps) {
    alignas(64) uint32_t top[kChunk] = {}, bottom[kChunk] = {}, taps[kChunk];
    alignas(64) uint16_t out[kChunk] = {};
    const int n = c1 - c0;
    const uint32_t* tc = rowTaps + c0;
    uint32_t all = ~0u;
    for (int k = 0; k < n; ++k) {
        const uint32_t tap = tc[k];
        all &= tap;
        const uint16_t* s = t.scan + (tap == kNoTap ? 0 : size_t(tap >> 10));
        std::memcpy(&top[k], s, 4);
        std::memcpy(&bottom[k], s + t.scanStep, 4);
    }
    if (all == kNoTap) return;  // no pixel of the segment is written
    uint16_t* d = t.image + size_t(y) * t.imageStep + size_t(c0);
    if (n == kChunk) {
        WeighChunk(top, bottom, tc, d);
        return;
    }
    std::copy(tc, tc + n, taps);
    std::fill(taps + n, taps + kChunk, kNoTap);
    std::copy(d, d + n, out);
    WeighChunk(top, bottom, taps, out);
    std::copy(out, out + n, d);
}

void RemapLinear16Plain(const TapRows& t, const cv::Rect& rect) {
    ForEachSegment(t, rect, [&](int y, int c0, int c1, const uint32_t* rowTaps) {
        RemapSegmentPlain(t, y, c0, c1, rowTaps);
    });
}

#if defined(__x86_64__)
// The vector forms gather each pixel's two sample pairs (one 32-bit load from the top row, one
// from the row below) and weigh them lane by lane with the same float operations, in the same
// order, as WeighChunk: separate products and sums (this file is built without contraction into
// FMA), and rounding to nearest even by the conversion, which equals the 2^23 shift for values
// in [0, 2^23).

// Eight pixels: the new values, still 32-bit.
__attribute__((target("avx2"), always_inline)) inline __m256i Weigh8(__m256i top, __m256i bottom, __m256i taps) {
    const __m256i low = _mm256_set1_epi32(0xFFFF);
    const __m256 one = _mm256_set1_ps(1.0f), thirtySecond = _mm256_set1_ps(1.0f / 32);
    const __m256 ax = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_and_si256(taps, _mm256_set1_epi32(31))), thirtySecond);
    const __m256 ay = _mm256_mul_ps(
        _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(taps, 5), _mm256_set1_epi32(31))), thirtySecond);
    const __m256 bx = _mm256_sub_ps(one, ax), by = _mm256_sub_ps(one, ay);
    __m256 v = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_and_si256(top, low)), _mm256_mul_ps(bx, by));
    v = _mm256_add_ps(v, _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_srli_epi32(top, 16)), _mm256_mul_ps(ax, by)));
    v = _mm256_add_ps(v, _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_and_si256(bottom, low)), _mm256_mul_ps(bx, ay)));
    v = _mm256_add_ps(v, _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_srli_epi32(bottom, 16)), _mm256_mul_ps(ax, ay)));
    return _mm256_min_epi32(_mm256_cvtps_epi32(v), _mm256_set1_epi32(65535));
}

// Sixteen pixels a step; the last pixels of a segment that are fewer go through the plain form.
__attribute__((target("avx2"), flatten)) void RemapLinear16Avx2(const TapRows& t, const cv::Rect& rect) {
    const int* const top = reinterpret_cast<const int*>(t.scan);
    const int* const below = reinterpret_cast<const int*>(t.scan + t.scanStep);
    ForEachSegment(t, rect, [&](int y, int c0, int c1, const uint32_t* rowTaps) __attribute__((target("avx2"))) {
        uint16_t* d = t.image + size_t(y) * t.imageStep;
        int c = c0;
        for (; c + 16 <= c1; c += 16) {
            const __m256i p0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rowTaps + c));
            const __m256i p1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rowTaps + c + 8));
            const __m256i none = _mm256_set1_epi32(-1);
            if (_mm256_testc_si256(_mm256_and_si256(p0, p1), none)) continue;  // no pixel written
            const __m256i in0 = _mm256_cmpgt_epi32(p0, none), in1 = _mm256_cmpgt_epi32(p1, none);
            const __m256i i0 = _mm256_srli_epi32(p0, 10), i1 = _mm256_srli_epi32(p1, 10);
            const __m256i zero = _mm256_setzero_si256();
            const __m256i v0 = Weigh8(_mm256_mask_i32gather_epi32(zero, top, i0, in0, 2),
                                      _mm256_mask_i32gather_epi32(zero, below, i0, in0, 2), p0);
            const __m256i v1 = Weigh8(_mm256_mask_i32gather_epi32(zero, top, i1, in1, 2),
                                      _mm256_mask_i32gather_epi32(zero, below, i1, in1, 2), p1);
            const __m256i v = _mm256_permute4x64_epi64(_mm256_packus_epi32(v0, v1), 0xD8);
            const __m256i in = _mm256_permute4x64_epi64(_mm256_packs_epi32(in0, in1), 0xD8);
            __m256i* out = reinterpret_cast<__m256i*>(d + c);
            _mm256_storeu_si256(out, _mm256_blendv_epi8(_mm256_loadu_si256(out), v, in));
        }
        if (c < c1) RemapSegmentPlain(t, y, c, c1, rowTaps);
    });
}

// GCC 12's AVX-512 headers start values from themselves, which -Wmaybe-uninitialized reports.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
// Sixteen pixels a step with masked gathers and stores, the end of each segment included: two
// 64-bit gathers of eight pixels each from the pairs, their 16-bit samples sorted into the four
// corners by two permutes.
__attribute__((target("avx512f,avx512bw,avx512vl"), flatten)) void RemapLinear16Avx512(const TapRows& t, const cv::Rect& rect) {
    const __m512i five = _mm512_set1_epi32(31);
    const __m512 one = _mm512_set1_ps(1.0f), thirtySecond = _mm512_set1_ps(1.0f / 32);
    // Pixel k's samples are words 4k (top left), 4k + 1 (below it), 4k + 2 (top right) and
    // 4k + 3 of the two gathers side by side. Words 0-15: top left, 16-31: top right; then
    // bottom left and bottom right.
    alignas(64) int16_t upper[32], lower[32];
    for (int k = 0; k < 16; ++k) {
        upper[k] = int16_t(4 * k);
        upper[16 + k] = int16_t(4 * k + 2);
        lower[k] = int16_t(4 * k + 1);
        lower[16 + k] = int16_t(4 * k + 3);
    }
    const __m512i upperWords = _mm512_load_si512(upper), lowerWords = _mm512_load_si512(lower);
    ForEachSegment(t, rect, [&](int y, int c0, int c1, const uint32_t* rowTaps)
                                __attribute__((target("avx512f,avx512bw,avx512vl"))) {
        uint16_t* d = t.image + size_t(y) * t.imageStep;
        for (int c = c0; c < c1; c += 16) {
            const __mmask16 lanes = c1 - c >= 16 ? __mmask16(0xFFFF) : __mmask16((1u << (c1 - c)) - 1u);
            const __m512i p = _mm512_maskz_loadu_epi32(lanes, rowTaps + c);
            const __mmask16 in = _mm512_mask_cmpgt_epi32_mask(lanes, p, _mm512_set1_epi32(-1));
            if (!in) continue;
            const __m512i index = _mm512_srli_epi32(p, 10), zero = _mm512_setzero_si512();
            const __m512i q0 =
                _mm512_mask_i32gather_epi64(zero, __mmask8(in), _mm512_castsi512_si256(index), t.pairs, 4);
            const __m512i q1 =
                _mm512_mask_i32gather_epi64(zero, __mmask8(in >> 8), _mm512_extracti64x4_epi64(index, 1), t.pairs, 4);
            const __m512i top = _mm512_permutex2var_epi16(q0, upperWords, q1);
            const __m512i bottom = _mm512_permutex2var_epi16(q0, lowerWords, q1);
            const __m512 s00 = _mm512_cvtepi32_ps(_mm512_cvtepu16_epi32(_mm512_castsi512_si256(top)));
            const __m512 s01 = _mm512_cvtepi32_ps(_mm512_cvtepu16_epi32(_mm512_extracti64x4_epi64(top, 1)));
            const __m512 s10 = _mm512_cvtepi32_ps(_mm512_cvtepu16_epi32(_mm512_castsi512_si256(bottom)));
            const __m512 s11 = _mm512_cvtepi32_ps(_mm512_cvtepu16_epi32(_mm512_extracti64x4_epi64(bottom, 1)));
            const __m512 ax = _mm512_mul_ps(_mm512_cvtepi32_ps(_mm512_and_si512(p, five)), thirtySecond);
            const __m512 ay =
                _mm512_mul_ps(_mm512_cvtepi32_ps(_mm512_and_si512(_mm512_srli_epi32(p, 5), five)), thirtySecond);
            const __m512 bx = _mm512_sub_ps(one, ax), by = _mm512_sub_ps(one, ay);
            __m512 v = _mm512_mul_ps(s00, _mm512_mul_ps(bx, by));
            v = _mm512_add_ps(v, _mm512_mul_ps(s01, _mm512_mul_ps(ax, by)));
            v = _mm512_add_ps(v, _mm512_mul_ps(s10, _mm512_mul_ps(bx, ay)));
            v = _mm512_add_ps(v, _mm512_mul_ps(s11, _mm512_mul_ps(ax, ay)));
            // Non-negative: the unsigned narrowing saturates at 65535 as the clamp does.
            _mm256_mask_storeu_epi16(d + c, in, _mm512_cvtusepi32_epi16(_mm512_cvtps_epi32(v)));
        }
    });
}

// The pairs of a scan of beams x samples (samples >= 2).
__attribute__((target("avx512f,avx512bw,avx512vl"))) void MakePairsAvx512(const uint16_t* scan, int beams, int samples,
                                                                         uint32_t* pairs) {
    const size_t n = size_t(beams) * size_t(samples - 1);
    const uint16_t* below = scan + beams;
    for (size_t i = 0; i < n; ++i) pairs[i] = uint32_t(scan[i]) | uint32_t(below[i]) << 16;
}
#pragma GCC diagnostic pop
#endif

void RemapLinear16(const TapRows& t, const cv::Rect& rect) {
#if defined(__x86_64__)
    switch (t.form) {
    case imaging::VectorForm::Avx512: return RemapLinear16Avx512(t, rect);
    case imaging::VectorForm::Avx2: return RemapLinear16Avx2(t, rect);
    case imaging::VectorForm::Plain: break;
    }
#endif
    RemapLinear16Plain(t, rect);
}

bool AllZero(const cv::Mat& image) {
    for (int r = 0; r < image.rows; ++r) {
        const uint8_t* p = image.ptr<uint8_t>(r);
        uint8_t any = 0;
        for (int c = 0; c < image.cols; ++c) any |= p[c];
        if (any) return false;
    }
    return true;
}
}  // namespace

bool RemapParameters::operator==(const RemapParameters& o) const {
    if (height != o.height || width != o.width || samples != o.samples || beams != o.beams) return false;
    if (std::fabs(start_range - o.start_range) > 0.01 || std::fabs(stop_range - o.stop_range) > 0.01) return false;
    if (beam_angles.size() != o.beam_angles.size()) return false;
    for (size_t i = 0; i < beam_angles.size(); ++i)
        if (!(std::fabs(beam_angles[i] - o.beam_angles[i]) < 0.0001f)) return false;
    return true;
}

ImageRemapper::ImageRemapper(std::shared_ptr<CoordinateConverter> converter)
    : m_converter(std::move(converter)),
      m_parameters(std::make_shared<RemapParameters>()),
      m_parametersROI(std::make_shared<RemapParametersROI>()),
      m_sparse(std::make_unique<SparseTiles>()) {}

ImageRemapper::~ImageRemapper() = default;

void ImageRemapper::SetDisplayMode(int mode, double margin) {
    m_windowOrigin.store(mode == 2 || mode == 3);
    m_converter->SetSectorMargin(mode == 2 ? margin : 0.0);
}

bool ImageRemapper::Update(const RemapParameters& parameters, bool forced) {
    if (!forced && *m_parameters == parameters) return false;
    const auto& oldAngles = m_parameters->beam_angles;
    if (!oldAngles.empty() && !parameters.beam_angles.empty() && s_log.isInfoEnabled()) {
        s_log.infoStream() << "Beams: (" << oldAngles.front() / kDeg << "," << oldAngles.back() / kDeg << ") --> ("
                           << parameters.beam_angles.front() / kDeg << "," << parameters.beam_angles.back() / kDeg
                           << ")";
    }
    Stopwatch watch;
    _ComputeMapping1(parameters);
    LogTiming(s_log, watch);
    return true;
}

void ImageRemapper::_ComputeMapping1(const RemapParameters& parameters) {
    auto current = std::make_shared<RemapParameters>(parameters);
    current->beam_map.clear();
    current->sample_map.clear();
    const CoordinateConverter& c = *m_converter;
    const int w = std::max(0, parameters.width), h = std::max(0, parameters.height);
    const size_t count = size_t(w) * size_t(h);
    std::vector<float> beamMap(count, -1.0f), sampleMap(count, -1.0f);

    const double scale = c.GetScale() != 0.0 ? c.GetScale() : 1.0;
    const double rotation = c.GetRotation().Degrees();
    Vector2D v = c.ImagePixelToMetric(0.0, 0.0);
    v.Rotate(Angle(rotation));
    const double rotationRad = rotation * kDeg;

    const std::vector<float>& raw = parameters.beam_angles;
    const double sign = c.IsMirrored() ? -1.0 : 1.0;
    const double span = parameters.stop_range - parameters.start_range;
    if (!raw.empty() && span > 0.0) {
        const double first = sign * raw.front() + kHalfPi;
        const double last = sign * raw.back() + kHalfPi;
        const double diff = last - first != 0.0 ? last - first : 1.0;
        const double k = (double(parameters.beams) - 1.0) / diff;
        const double samplesPerMetre = double(parameters.samples) / span;
        for (int row = 0; row < h; ++row) {
            const double y = -row / scale + v.y;
            float* b = beamMap.data() + size_t(row) * size_t(w);
            float* s = sampleMap.data() + size_t(row) * size_t(w);
            for (int col = 0; col < w; ++col) {
                const double x = col / scale + v.x;
                double angle = std::atan2(y, x) - rotationRad;
                if (angle < -kHalfPi) angle += kTwoPi;
                s[col] = float((std::sqrt(x * x + y * y) - parameters.start_range) * samplesPerMetre);
                b[col] = float((angle - first) * k);
            }
        }
    }
    current->beam_map = std::move(beamMap);
    current->sample_map = std::move(sampleMap);
    m_parameters = std::move(current);
    ++m_buildCount;
    s_log.debug("offset+range: %f", double(parameters.stop_range));
}

bool ImageRemapper::_Window(int& column, int& row) const {
    const CoordinateConverter& c = *m_converter;
    const int h = c.GetImageSize(), w = c.GetImageWidth();
    if (h <= 0 || w <= 0) return false;
    const Vector2D p = m_windowOrigin.load() ? c.GetOriginPixel() : c.GetSecondOriginPixel();
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
    // p is the image's top-left corner relative to the sonar, which sits at (h, h) of the table.
    const double colF = std::round(h + p.x), rowF = std::round(h + p.y);
    if (colF < 0.0 || rowF < 0.0 || colF + w > 2.0 * h || rowF + h > 2.0 * h) return false;
    column = int(colF);
    row = int(rowF);
    return true;
}

bool ImageRemapper::UpdateROI(const RemapParameters& parameters, bool forced) {
    int column = 0, row = 0;
    if (!_Window(column, row) || parameters.height != m_converter->GetImageSize() ||
        parameters.width != m_converter->GetImageWidth())
        return Update(parameters, forced);
    Stopwatch watch;
    _ComputeMappingROI(parameters);
    LogTiming(s_log, watch);
    return true;
}

void ImageRemapper::_ComputeMappingROI(const RemapParameters& parameters) {
    const CoordinateConverter& c = *m_converter;
    int column = 0, row = 0;
    _Window(column, row);
    const int h = c.GetImageSize();
    const int n = 2 * h;
    const size_t cells = size_t(n) * size_t(n);

    // Take the tables back from the current window parameters.
    std::shared_ptr<RemapParametersROI> old = m_parametersROI;
    if (old->beam_map.size() == cells) m_beamTable = std::move(old->beam_map);
    if (old->sample_map.size() == cells) m_sampleTable = std::move(old->sample_map);
    auto current = std::make_shared<RemapParametersROI>(parameters);
    current->beam_map.clear();
    current->sample_map.clear();

    bool tablesNew = false;
    if (m_rangeTable.size() != cells || m_tableHalf != h) {
        m_tableHalf = h;
        AssignLarge(m_beamTable, cells, -1.0f);
        AssignLarge(m_sampleTable, cells, 0.0f);
        AssignLarge(m_rangeTable, cells, 0.0f);
        AssignLarge(m_angleTable, cells, 0.0f);
        for (int r = 0; r < n; ++r) {
            const double y = double(h - 1 - r);
            for (int col = 0; col < n; ++col) {
                const double x = double(col - h);
                const size_t i = size_t(r) * size_t(n) + size_t(col);
                m_rangeTable[i] = float(std::sqrt(x * x + y * y));
                m_angleTable[i] = float(std::atan2(y, x));
            }
        }
        tablesNew = true;
    }
    if (m_beamTable.size() != cells) AssignLarge(m_beamTable, cells, -1.0f);
    if (m_sampleTable.size() != cells) AssignLarge(m_sampleTable, cells, 0.0f);

    // Sample table: range in pixels to sample index.
    const double span = parameters.stop_range - parameters.start_range;
    if (span > 0.0 && parameters.stop_range > 0.0) {
        const double d = parameters.samples / span * parameters.start_range;
        Vector2D edge;
        edge.SetPolar(c.GetStopRange(), Angle(c.GetStartAngle()));
        const Vector2D px = c.MetricToPixel(edge.x, edge.y);
        const double rho = px.Length();
        const double g = c.GetFixedStopRange() > 0.0 ? c.GetFixedStopRange() : c.GetStopRange();
        if (rho > 0.0 && g > 0.0) {
            const double s = double(h) / (rho * (parameters.stop_range / g)) * (parameters.samples + d) / double(h);
            if (tablesNew || std::fabs(s - m_lastSamplesPerPixel) > 0.005 ||
                std::fabs(parameters.start_range - old->start_range) > 0.01 ||
                std::fabs(parameters.stop_range - old->stop_range) > 0.01 || parameters.samples != old->samples ||
                parameters.height != old->height) {
                const float sf = float(s), df = float(d);
                for (size_t i = 0; i < cells; ++i) m_sampleTable[i] = m_rangeTable[i] * sf - df;
                ++m_buildCount;
            }
            m_lastSamplesPerPixel = float(s);
        }
    }

    // Beam table, for the window's rows only.
    const bool mirrored = c.IsMirrored();
    const double rotation =
        (m_windowOrigin.load() ? c.GetTotalRotation().Degrees() : c.GetRotation().Degrees()) * kDeg;
    const std::vector<float>& a = parameters.beam_angles;
    const std::vector<float>& oa = old->beam_angles;
    const bool angleChange = a.empty() != oa.empty() ||
                             (!a.empty() && !oa.empty() &&
                              (std::fabs(a.front() - oa.front()) > 0.001f || std::fabs(a.back() - oa.back()) > 0.001f));
    current->mirrored = mirrored ? 1 : 0;
    current->rotation = rotation;
    if (tablesNew || (old->mirrored != 0) != mirrored || angleChange || parameters.beams != old->beams ||
        std::fabs(rotation - old->rotation) > 0.001 || parameters.height != old->height || row != m_beamRowsFrom) {
        if (!a.empty()) {
            const double b0 = a.front(), b1 = a.back();
            double f = mirrored ? kHalfPi - b0 + rotation : b0 + kHalfPi + rotation;
            const double b1p = mirrored ? b1 : -b1;
            double spread = std::fabs((kHalfPi - b1p + rotation) - f);
            if (spread == 0.0) spread = 1.0;
            while (f > kPi) f -= kTwoPi;
            while (f <= -kPi) f += kTwoPi;
            const double k = (double(parameters.beams) - 1.0) / spread;
            const size_t from = size_t(row) * size_t(n), to = from + size_t(h) * size_t(n);
            for (size_t i = from; i < to; ++i) {
                double v = double(m_angleTable[i]) - f;
                if (mirrored) v = -v;
                if (v < 0.0) v += kTwoPi;
                m_beamTable[i] = float(v * k);
            }
        } else {
            std::fill(m_beamTable.begin(), m_beamTable.end(), -1.0f);
        }
        m_beamRowsFrom = row;
        ++m_buildCount;
    }
    current->window_start = uint32_t(size_t(row) * size_t(n) + size_t(column));
    current->row_length = n;
    current->beam_map = std::move(m_beamTable);
    current->sample_map = std::move(m_sampleTable);
    m_beamTable.clear();
    m_sampleTable.clear();
    m_parametersROI = std::move(current);
}

void ImageRemapper::Remap(const SonarScan& scan, SonarScan& output) {
    const RemapParameters& p = *m_parameters;
    const bool mapsReady = p.beam_map.size() == size_t(std::max(0, p.width)) * size_t(std::max(0, p.height));
    _Apply(scan, output, p, mapsReady ? p.beam_map.data() : nullptr, mapsReady ? p.sample_map.data() : nullptr,
           size_t(std::max(0, p.width)));
}

void ImageRemapper::RemapROI(const SonarScan& scan, SonarScan& output) {
    int column = 0, row = 0;
    const RemapParametersROI& p = *m_parametersROI;
    if (!_Window(column, row) || p.row_length <= 0 || p.height != m_converter->GetImageSize() ||
        p.width != m_converter->GetImageWidth()) {
        Remap(scan, output);
        return;
    }
    const size_t start = size_t(row) * size_t(p.row_length) + size_t(column);
    const size_t end = start + (size_t(std::max(0, p.height - 1)) * size_t(p.row_length)) + size_t(std::max(0, p.width));
    if (p.beam_map.size() < end || p.sample_map.size() < end) {
        Remap(scan, output);
        return;
    }
    _Apply(scan, output, p, p.beam_map.data() + start, p.sample_map.data() + start, size_t(p.row_length));
}

void ImageRemapper::_Apply(const SonarScan& scan, SonarScan& output, const RemapParameters& p, const float* beamMap,
                           const float* sampleMap, size_t mapStep) {
    const int bps = scan.StoredBytesPerSample();
    const int w = std::max(0, p.width), h = std::max(0, p.height);
    const size_t bytes = size_t(w) * size_t(h) * size_t(bps);
    // A buffer of the same shape keeps its content while the maps stay; a new shape or new maps
    // start from zeros so that nothing of an earlier geometry remains outside the wedge.
    const bool sameShape = output.header.ping.beam_count == w && output.header.ping.sample_count == h &&
                           output.StoredBytesPerSample() == bps && output.samples.size() == bytes;
    output.header = scan.header;
    output.header.ping.beam_count = w;
    output.header.ping.sample_count = h;
    const bool cleared = !sameShape || m_appliedBuild != m_buildCount || m_appliedMap != beamMap;
    if (cleared) output.samples.assign(bytes, 0);
    SparseTiles& sparse = *m_sparse;
    const bool zeroTilesKnown = !cleared && sparse.zeroFor == output.samples.data() && sparse.zeroForSize == bytes;
    sparse.zeroFor = nullptr;
    m_appliedBuild = m_buildCount;
    m_appliedMap = beamMap;
    output.beam_angles = scan.beam_angles;

    const PingHeader& in = scan.header.ping;
    if (!beamMap || !sampleMap || w == 0 || h == 0 || in.beam_count != p.beams || in.sample_count != p.samples)
        return;
    if (bps != 1 && bps != 2) return;
    const size_t needed = size_t(std::max(0, in.beam_count)) * size_t(std::max(0, in.sample_count)) * size_t(bps);
    if (in.beam_count <= 0 || in.sample_count <= 0 || scan.samples.size() < needed) return;

    const int type = bps == 1 ? CV_8UC1 : CV_16UC1;
    const cv::Mat src(in.sample_count, in.beam_count, type, const_cast<uint8_t*>(scan.samples.data()));
    cv::Mat dst(h, w, type, output.samples.data());
    const cv::Mat mapX(h, w, CV_32FC1, const_cast<float*>(beamMap), mapStep * sizeof(float));
    const cv::Mat mapY(h, w, CV_32FC1, const_cast<float*>(sampleMap), mapStep * sizeof(float));
    const int interpolation = bps == 1 ? cv::INTER_CUBIC : cv::INTER_LINEAR;
    if (in.beam_count > SparseTiles::kLargestSide || in.sample_count > SparseTiles::kLargestSide ||
        !sparse.Prepare(beamMap, sampleMap, mapStep, w, h, in.beam_count, in.sample_count, m_buildCount)) {
        cv::remap(src, dst, mapX, mapY, interpolation, cv::BORDER_TRANSPARENT);
        return;
    }
    // Tiles that read no sample keep their value; an 8-bit scan that is mostly zeros (a motion
    // mask) also leaves the tiles that read only zeros and hold only zeros.
    const bool skipZeros = bps == 1 && sparse.Summarise(scan.samples.data());
    // Which tiles hold only zeros is carried from pass to pass (a cleared buffer holds only
    // zeros), so that a tile that reads only zeros is looked at only when it was written.
    const size_t tileCount = size_t(sparse.tileRows) * size_t(sparse.tileColumns);
    if (bps == 1 && (cleared || !zeroTilesKnown || sparse.zeroTiles.size() != tileCount))
        sparse.zeroTiles.assign(tileCount, cleared ? 1 : 0);
    const bool taps = bps == 2 && sparse.MakeTaps();
    const imaging::VectorForm form = imaging::WidestVectorForm();
#if defined(__x86_64__)
    if (taps && form == imaging::VectorForm::Avx512) {
        sparse.pairs.resize(size_t(in.beam_count) * size_t(in.sample_count - 1));
        MakePairsAvx512(reinterpret_cast<const uint16_t*>(scan.samples.data()), in.beam_count, in.sample_count,
                        sparse.pairs.data());
    }
#endif
    const TapRows tapRows{reinterpret_cast<const uint16_t*>(scan.samples.data()),
                          size_t(in.beam_count),
                          reinterpret_cast<uint16_t*>(output.samples.data()),
                          size_t(w),
                          sparse.taps.data(),
                          sparse.tapStart.data(),
                          sparse.tapFrom.data(),
                          sparse.tapTo.data(),
                          size_t(sparse.tileColumns),
                          sparse.pairs.data(),
                          form};
    const auto remapPart = [&](cv::Mat& part, const cv::Rect& rect) {
        if (taps) RemapLinear16(tapRows, rect);
        else cv::remap(src, part, sparse.fixedXY(rect), sparse.fixedFraction(rect), interpolation, cv::BORDER_TRANSPARENT);
    };
    // Runs of tiles that must be remapped, row by row of tiles; rows needed whole are joined.
    int wholeFrom = -1;
    const auto flushWhole = [&](int toRow) {
        if (wholeFrom < 0) return;
        const cv::Rect rect(0, wholeFrom * SparseTiles::kTileRows, w,
                            std::min(h, toRow * SparseTiles::kTileRows) - wholeFrom * SparseTiles::kTileRows);
        cv::Mat part = dst(rect);
        remapPart(part, rect);
        wholeFrom = -1;
    };
    std::vector<std::pair<int, int>> runs;
    for (int ty = 0; ty < sparse.tileRows; ++ty) {
        runs.clear();
        for (int tx = 0; tx < sparse.tileColumns; ++tx) {
            const size_t index = size_t(ty) * size_t(sparse.tileColumns) + size_t(tx);
            const SparseTiles::Source& tile = sparse.tiles[index];
            const cv::Rect rect = sparse.Tile(tx, ty);
            const bool readsNonZero = tile.always || (bps == 1 && sparse.ReadsNonZero(tile));
            bool needed = tile.always || (tile.row0 <= tile.row1 && (!skipZeros || readsNonZero));
            if (!needed && tile.row0 <= tile.row1) {
                // Reads only zeros: needed only where the tile still holds something.
                if (!sparse.zeroTiles[index]) sparse.zeroTiles[index] = AllZero(dst(rect));
                needed = !sparse.zeroTiles[index];
            }
            // Written below: zero again only if it reads only zeros (checked after the pass).
            if (needed && bps == 1) sparse.zeroTiles[index] = readsNonZero ? 0 : 2;
            if (!needed) continue;
            if (!runs.empty() && runs.back().second == rect.x) runs.back().second = rect.x + rect.width;
            else runs.emplace_back(rect.x, rect.x + rect.width);
        }
        if (runs.size() == 1 && runs[0].first == 0 && runs[0].second == w) {
            if (wholeFrom < 0) wholeFrom = ty;
            continue;
        }
        flushWhole(ty);
        const cv::Rect row = sparse.Tile(0, ty);
        for (const auto& run : runs) {
            const cv::Rect rect(run.first, row.y, run.second - run.first, row.height);
            cv::Mat part = dst(rect);
            remapPart(part, rect);
        }
    }
    flushWhole(sparse.tileRows);
    if (bps != 1) return;
    // Tiles written from zeros alone: those that now hold only zeros are known to.
    for (int ty = 0; ty < sparse.tileRows; ++ty)
        for (int tx = 0; tx < sparse.tileColumns; ++tx) {
            uint8_t& zero = sparse.zeroTiles[size_t(ty) * size_t(sparse.tileColumns) + size_t(tx)];
            if (zero != 2) continue;
            zero = AllZero(dst(sparse.Tile(tx, ty)));
        }
    sparse.zeroFor = output.samples.data();
    sparse.zeroForSize = bytes;
}
