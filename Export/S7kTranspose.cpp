#include "Export/S7kTranspose.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace S7kDataDefinitions {

namespace {

// out[c][0..7] = rows 0..7 of column c. With constant bounds the compiler builds it from two dozen
// vector shuffles, several times faster than a walk down each column; inlined into the loops below
// it is split into scalar shifts instead, hence a call of its own.
__attribute__((noinline)) void Transpose8x8(const uint8_t* in, size_t stride, uint8_t* const* out, size_t at)
{
    uint16_t rows[8][8];
    for (int r = 0; r < 8; ++r)
        std::memcpy(rows[r], in + size_t(r) * stride, sizeof rows[r]);
    uint16_t columns[8][8];
    for (int c = 0; c < 8; ++c)
        for (int r = 0; r < 8; ++r)
            columns[c][r] = rows[r][c];
    for (int c = 0; c < 8; ++c)
        std::memcpy(out[c] + at, columns[c], sizeof columns[c]);
}

}  // namespace

void TransposeBeams(const uint8_t* src, size_t beams, int64_t first, const int64_t* counts, int64_t longest,
                    uint8_t* const* beamOut)
{
    // Rows per band. Within a band one group of 8 beams is finished before the next, so the
    // writes run down 8 beams at a time: with every beam's run open at once (a band of 8 rows)
    // the stores miss the cache about twice as often.
    constexpr int64_t kBand = 256;
    const size_t stride = 2 * beams;
    const size_t groups = beams / 8;
    std::vector<int64_t> shortest(groups), group(groups);
    for (size_t g = 0; g < groups; ++g) {
        const auto range = std::minmax_element(counts + 8 * g, counts + 8 * g + 8);
        shortest[g] = *range.first;
        group[g] = *range.second;
    }
    // The samples [s0, s1) of beam b one by one, where no block covers them.
    const auto single = [&](size_t b, int64_t s0, int64_t s1) {
        s1 = std::min(s1, counts[b]);
        const uint8_t* in = src + size_t(first + s0) * stride + 2 * b;
        for (int64_t s = s0; s < s1; ++s, in += stride)
            std::memcpy(beamOut[b] + 2 * size_t(s), in, 2);
    };
    const int64_t blocked = longest / 8 * 8;
    for (int64_t s = 0; s < blocked; s += kBand) {
        const int64_t end = std::min(s + kBand, blocked);
        for (size_t g = 0; g < groups; ++g) {
            const uint8_t* in = src + size_t(first + s) * stride + 16 * g;
            for (int64_t r = s; r < end; r += 8, in += 8 * stride) {
                if (shortest[g] >= r + 8) {
                    Transpose8x8(in, stride, beamOut + 8 * g, 2 * size_t(r));
                } else if (group[g] > r) {
                    // Beams of different lengths (runs cut at the bottom): the block through a
                    // buffer, each beam taking only its own samples of it.
                    uint8_t block[8][16];
                    uint8_t* const rows[8] = {block[0], block[1], block[2], block[3],
                                              block[4], block[5], block[6], block[7]};
                    Transpose8x8(in, stride, rows, 0);
                    for (size_t c = 0; c < 8; ++c) {
                        const int64_t k = std::min<int64_t>(counts[8 * g + c] - r, 8);
                        if (k > 0)
                            std::memcpy(beamOut[8 * g + c] + 2 * size_t(r), block[c], 2 * size_t(k));
                    }
                }
            }
        }
        for (size_t b = 8 * groups; b < beams; ++b)
            single(b, s, end);
    }
    for (size_t b = 0; b < beams; ++b)
        single(b, blocked, longest);
}

}  // namespace S7kDataDefinitions
