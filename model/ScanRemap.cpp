#include "model/ScanRemap.h"

#include <algorithm>

#include <cmath>

namespace {

bool Remap(const uint16_t* src, uint16_t* dst, int srcBeams, int srcSamples, int dstBeams, int dstSamples,
           ScanRemapWorkspace& ws, bool nearest) {
    if (srcBeams <= 0 || srcSamples <= 0 || dstBeams <= 0 || dstSamples <= 0) return false;
    if (ws.beam_map.size() != size_t(dstBeams) || ws.sample_map.size() != size_t(dstSamples)) return false;
    // Own loops rather than cv::remap: its transparent border also skips the last row and column.
    const float maxX = float(srcBeams - 1), maxY = float(srcSamples - 1);
    for (int i = 0; i < dstSamples; ++i) {
        const float y = ws.sample_map[size_t(i)];
        if (!(y >= 0.0f && y <= maxY)) continue;
        for (int j = 0; j < dstBeams; ++j) {
            const float x = ws.beam_map[size_t(j)];
            if (!(x >= 0.0f && x <= maxX)) continue;
            uint16_t& d = dst[size_t(i) * size_t(dstBeams) + size_t(j)];
            if (nearest) {
                const size_t xi = size_t(std::lround(x)), yi = size_t(std::lround(y));
                d = src[yi * size_t(srcBeams) + xi];
                continue;
            }
            const int x0 = int(x), y0 = int(y);
            const int x1 = std::min(x0 + 1, srcBeams - 1), y1 = std::min(y0 + 1, srcSamples - 1);
            const float fx = x - float(x0), fy = y - float(y0);
            const auto at = [&](int yy, int xx) { return float(src[size_t(yy) * size_t(srcBeams) + size_t(xx)]); };
            const float v = (at(y0, x0) * (1.0f - fx) + at(y0, x1) * fx) * (1.0f - fy) +
                            (at(y1, x0) * (1.0f - fx) + at(y1, x1) * fx) * fy;
            d = uint16_t(std::min(std::lround(v), 65535L));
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
