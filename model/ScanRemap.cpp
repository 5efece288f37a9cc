#include "model/ScanRemap.h"

#include <algorithm>

#include <cmath>
#include <vector>

namespace {

// std::lround for 0 <= v < 2^23 (always so here: weighted means of 16-bit samples), without the
// library call: v - trunc(v) is exact in that range, so the half-way test is the library's.
inline long RoundNonNegative(float v) {
    const long r = long(v);
    return v - float(r) >= 0.5f ? r + 1 : r;
}

struct Column {
    int x0, x1;       // the two source beams
    float fx, wx0;    // their weights: fx and 1 - fx
    size_t nearest;   // the nearest source beam
    size_t offset;    // the destination beam
};

bool Remap(const uint16_t* src, uint16_t* dst, int srcBeams, int srcSamples, int dstBeams, int dstSamples,
           ScanRemapWorkspace& ws, bool nearest) {
    if (srcBeams <= 0 || srcSamples <= 0 || dstBeams <= 0 || dstSamples <= 0) return false;
    if (ws.beam_map.size() != size_t(dstBeams) || ws.sample_map.size() != size_t(dstSamples)) return false;
    // Own loops rather than cv::remap: its transparent border also skips the last row and column.
    const float maxX = float(srcBeams - 1), maxY = float(srcSamples - 1);
    // The beam map is the same for every row: the columns inside the source, worked out once.
    std::vector<Column> columns;
    columns.reserve(size_t(dstBeams));
    for (int j = 0; j < dstBeams; ++j) {
        const float x = ws.beam_map[size_t(j)];
        if (!(x >= 0.0f && x <= maxX)) continue;
        Column c;
        c.x0 = int(x);
        c.x1 = std::min(c.x0 + 1, srcBeams - 1);
        c.fx = x - float(c.x0);
        c.wx0 = 1.0f - c.fx;
        c.nearest = size_t(std::lround(x));
        c.offset = size_t(j);
        columns.push_back(c);
    }
    for (int i = 0; i < dstSamples; ++i) {
        const float y = ws.sample_map[size_t(i)];
        if (!(y >= 0.0f && y <= maxY)) continue;
        uint16_t* row = dst + size_t(i) * size_t(dstBeams);
        if (nearest) {
            const uint16_t* from = src + size_t(std::lround(y)) * size_t(srcBeams);
            for (const Column& c : columns) row[c.offset] = from[c.nearest];
            continue;
        }
        const int y0 = int(y);
        const int y1 = std::min(y0 + 1, srcSamples - 1);
        const float fy = y - float(y0), wy0 = 1.0f - fy;
        const uint16_t* r0 = src + size_t(y0) * size_t(srcBeams);
        const uint16_t* r1 = src + size_t(y1) * size_t(srcBeams);
        for (const Column& c : columns) {
            const float v = (float(r0[c.x0]) * c.wx0 + float(r0[c.x1]) * c.fx) * wy0 +
                            (float(r1[c.x0]) * c.wx0 + float(r1[c.x1]) * c.fx) * fy;
            row[c.offset] = uint16_t(std::min(RoundNonNegative(v), 65535L));
        }
    }
    return true;
}

}  // namespace

bool RemapScanLinear(const uint16_t* src, uint16_t* dst, int srcBeams, int srcSamples, int dstBeams,
                     int dstSamples, ScanRemapWorkspace& ws) {
    return Remap(src, dst, srcBeams, srcSamples, dstBeams, dstSamples, ws, false);
}

bool RemapScanNearest(const uint16_t* src, uint16_t* dst, int srcBeams, int srcSamples, int dstBeams,
                      int dstSamples, ScanRemapWorkspace& ws) {
    return Remap(src, dst, srcBeams, srcSamples, dstBeams, dstSamples, ws, true);
}
