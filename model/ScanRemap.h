#pragma once
// Re-gridding of 16-bit sample matrices (beam index fastest, one row per sample) onto new beam
// and sample positions given by the workspace's 1-D maps.

#include <cstdint>
#include <vector>

struct ScanRemapWorkspace {
    std::vector<float> beam_map;    // per destination beam: fractional source beam
    std::vector<float> sample_map;  // per destination sample: fractional source sample (-1: none)
};

// Destination (beam j, sample i) takes the source at (beam_map[j], sample_map[i]), bilinear;
// points outside the source keep their value. Returns false on sizes that do not fit the maps.
bool RemapScanLinear(const uint16_t* src, uint16_t* dst, int srcBeams, int srcSamples, int dstBeams,
                     int dstSamples, ScanRemapWorkspace& ws);
// Zeroes the dstBeams x dstSamples points that either remap leaves as they are: rows and columns
// whose map lies outside the source, every point when the sizes do not fit the maps. Rows from
// zeroFromRow on are zero already (a buffer grown by a zero fill) and are left alone.
void ZeroUnmappedPoints(uint16_t* dst, int srcBeams, int srcSamples, int dstBeams, int dstSamples,
                        const ScanRemapWorkspace& ws, int zeroFromRow = INT32_MAX);
// The same with nearest-neighbour lookup (integer beam map, sample map 0 .. K-1 for a plain copy).
bool RemapScanNearest(const uint16_t* src, uint16_t* dst, int srcBeams, int srcSamples, int dstBeams,
                      int dstSamples, ScanRemapWorkspace& ws);
