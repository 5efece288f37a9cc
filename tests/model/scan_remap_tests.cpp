// The 16-bit scan remaps: bilinear values rounded half away from zero, nearest lookups, and
// destination points outside the source left as they were.
#include "model/ScanRemap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

// One destination point as the remap defines it, written out on its own.
bool Reference(const std::vector<uint16_t>& src, int beams, int samples, float x, float y, bool nearest,
               uint16_t& out)
{
    // The comparisons are negated as a whole so that a NaN position also counts as outside. Both
    // ends are inclusive. On false, out is not written, and callers rely on this by loading it
    // with the fill value first.
    if (!(x >= 0.0f && x <= float(beams - 1)) || !(y >= 0.0f && y <= float(samples - 1)))
        return false;
    // Rows are samples and columns are beams, so one step in sample moves by the full beam count.
    const auto at = [&](int s, int b) { return float(src[size_t(s) * size_t(beams) + size_t(b)]); };
    if (nearest) {
        // lround takes a half away from zero, so position 2.5 reads index 3. The bounds check
        // above keeps the result within the last index.
        out = uint16_t(at(int(std::lround(y)), int(std::lround(x))));
        return true;
    }
    // Truncation equals floor here because negative positions have already been turned away.
    const int x0 = int(x), y0 = int(y);
    // On the last beam or sample the next neighbour would lie past the data. The clamp reads the
    // edge value again, and as the fraction there is 0 it adds nothing.
    const int x1 = std::min(x0 + 1, beams - 1), y1 = std::min(y0 + 1, samples - 1);
    const float fx = x - float(x0), fy = y - float(y0);
    // Results are compared without tolerance, so the float type and the order of these sums are
    // part of the definition: changing either can move a sum across a half and alter the rounded
    // value.
    const float v = (at(y0, x0) * (1.0f - fx) + at(y0, x1) * fx) * (1.0f - fy) +
                    (at(y1, x0) * (1.0f - fx) + at(y1, x1) * fx) * fy;
    // A value of 65536 would wrap to 0 in the cast, hence the cap. The L suffix matches the long
    // that lround returns, which std::min needs.
    out = uint16_t(std::min(std::lround(v), 65535L));
    return true;
}

std::vector<uint16_t> RemapInto(const std::vector<uint16_t>& src, int beams, int samples, ScanRemapWorkspace& ws,
                                bool nearest, uint16_t fill)
{
    // The maps alone set the destination size: one column for each beam_map entry and one row for
    // each sample_map entry. Points that the remap skips keep the fill value, which lets callers
    // check them too.
    std::vector<uint16_t> dst(ws.beam_map.size() * ws.sample_map.size(), fill);
    const int dstBeams = int(ws.beam_map.size()), dstSamples = int(ws.sample_map.size());
    const bool ok = nearest ? RemapScanNearest(src.data(), dst.data(), beams, samples, dstBeams, dstSamples, ws)
                            : RemapScanLinear(src.data(), dst.data(), beams, samples, dstBeams, dstSamples, ws);
    EXPECT_TRUE(ok);
    return dst;
}

TEST(ScanRemap, RoundsHalfAwayFromZeroAndNotJustBelow)
{
    // Two beams, one sample: the value is the beam weight between the two samples.
    struct Case {
        uint16_t left, right;
        float x;
        uint16_t expected;
    };
    // The values just below a half catch rounding done by adding 0.5 and truncating: in float,
    // 0.49999997 + 0.5 becomes 1.0, which would give 1 instead of 0.
    const Case cases[] = {
        {0, 1, 0.5f, 1},                // 0.5 exactly
        {2, 3, 0.5f, 3},                // 2.5 exactly (not to even)
        {0, 1, 0.49999997f, 0},         // the float just below one half
        {0, 2, 0.75f, 2},               // 1.5
        {0, 2, 0.7499999f, 1},          // just below 1.5
        {65535, 65535, 0.3f, 65535},    // the top of the range
        {100, 200, 1.0f, 200},          // the last beam exactly
    };
    for (const Case& c : cases) {
        const std::vector<uint16_t> src{c.left, c.right};
        ScanRemapWorkspace ws;
        ws.beam_map = {c.x};
        ws.sample_map = {0.0f};
        // The fill of 7 is not among the expected values, so a point left unwritten fails in every
        // case.
        EXPECT_EQ(RemapInto(src, 2, 1, ws, false, 7).at(0), c.expected) << c.left << " " << c.right << " at " << c.x;
    }
}

TEST(ScanRemap, MatchesThePointDefinitionOnRandomMaps)
{
    // The fixed seed repeats the same engine sequence on each run, so a failure can be reproduced.
    std::mt19937 random(93);
    const int beams = 37, samples = 53;
    std::vector<uint16_t> src(size_t(beams) * size_t(samples));
    for (uint16_t& v : src)
        v = uint16_t(random() % 65536);
    // The last valid beam is 36 and the last valid sample 52, so these ranges reach past both ends
    // and leave some points unmapped.
    std::uniform_real_distribution<float> beam(-2.0f, float(beams) + 1.0f), sample(-2.0f, float(samples) + 1.0f);
    ScanRemapWorkspace ws;
    // Every seventh beam sits exactly on a half, such as 7.5, where nearest lookup has to choose
    // between two neighbours.
    for (int j = 0; j < 29; ++j)
        ws.beam_map.push_back(j % 7 == 0 ? float(j % beams) + 0.5f : beam(random));
    // Every ninth row lies wholly outside the source and must come back untouched.
    for (int i = 0; i < 41; ++i)
        ws.sample_map.push_back(i % 9 == 0 ? -1.0f : sample(random));
    for (const bool nearest : {false, true}) {
        const uint16_t fill = 4242;
        const std::vector<uint16_t> dst = RemapInto(src, beams, samples, ws, nearest, fill);
        for (size_t i = 0; i < ws.sample_map.size(); ++i)
            for (size_t j = 0; j < ws.beam_map.size(); ++j) {
                // Reference leaves this at the fill value for an outside point, so the one
                // comparison covers mapped and unmapped points alike.
                uint16_t expected = fill;
                Reference(src, beams, samples, ws.beam_map[j], ws.sample_map[i], nearest, expected);
                ASSERT_EQ(dst[i * ws.beam_map.size() + j], expected)
                    << (nearest ? "nearest" : "linear") << " at sample " << i << " beam " << j;
            }
    }
}

// Maps inside the source over whole rows, as the water-column re-gridding gives them: the rows are
// written as one run, 16 points a step on wide processors, beams close together or far apart. The values are chosen so that sums fall
// on and beside the rounding half and at the top of the range.
TEST(ScanRemap, RunsOfWholeRowsMatchThePointDefinition)
{
    std::mt19937 random(102);
    const int beams = 67, samples = 29;
    std::vector<uint16_t> src(size_t(beams) * size_t(samples));
    // Every fifth value is 65535, 65534 or 65533, so that blends also come close to the 16-bit
    // limit.
    for (size_t k = 0; k < src.size(); ++k)
        src[k] = k % 5 == 0 ? uint16_t(65535 - k % 3) : uint16_t(random() % 65536);
    const float maxX = float(beams - 1), maxY = float(samples - 1);
    // Each case has to stay within beam 66 and sample 28. The half steps end there exactly, as 133
    // beams give 132 * 0.5 = 66, and the widest spacing stops at 0.2 + 25 * 2.5 = 62.7. Two cases
    // set their last point to the maximum itself, since a rounding error above it would put the
    // point outside.
    struct Case {
        const char* what;
        int dstBeams, dstSamples;
        // Plain function pointers suffice because the lambdas capture nothing; the limits come in
        // as arguments.
        float (*beam)(int j, int n, float maxX);
        float (*sample)(int i, int n, float maxY);
    } cases[] = {
        {"same grid", beams, samples, [](int j, int, float) { return float(j); }, [](int i, int, float) { return float(i); }},
        {"beams spread to the last one, same rows", 53, samples,
         [](int j, int n, float m) { return j == n - 1 ? m : float(j) * m / float(n - 1); },
         [](int i, int, float) { return float(i); }},
        {"half steps both ways", 2 * beams - 1, 2 * samples - 1, [](int j, int, float) { return float(j) * 0.5f; },
         [](int i, int, float) { return float(i) * 0.5f; }},
        {"fewer rows to the last one", 40, 11, [](int j, int, float) { return 0.3f + float(j) * 1.37f; },
         [](int i, int n, float m) { return i == n - 1 ? m : float(i) * 2.6f + 0.125f; }},
        {"beams far apart", 26, samples, [](int j, int, float) { return 0.2f + float(j) * 2.5f; },
         [](int i, int, float) { return float(i); }},
    };
    for (const Case& c : cases)
        for (const bool nearest : {false, true}) {
            // The maps are filled by push_back, so a workspace kept from the previous pass would
            // grow instead of being replaced.
            ScanRemapWorkspace ws;
            for (int j = 0; j < c.dstBeams; ++j) ws.beam_map.push_back(c.beam(j, c.dstBeams, maxX));
            for (int i = 0; i < c.dstSamples; ++i) ws.sample_map.push_back(c.sample(i, c.dstSamples, maxY));
            const std::vector<uint16_t> dst = RemapInto(src, beams, samples, ws, nearest, 4242);
            for (size_t i = 0; i < ws.sample_map.size(); ++i)
                for (size_t j = 0; j < ws.beam_map.size(); ++j) {
                    uint16_t expected = 4242;
                    // This also guards the cases themselves: a map that strays outside the source
                    // fails here instead of passing on the fill value.
                    ASSERT_TRUE(Reference(src, beams, samples, ws.beam_map[j], ws.sample_map[i], nearest, expected));
                    ASSERT_EQ(dst[i * ws.beam_map.size() + j], expected)
                        << c.what << (nearest ? ", nearest" : ", linear") << " at sample " << i << " beam " << j;
                }
        }
}

// A buffer holding anything, its unmapped points zeroed, then remapped: what the remap gives a
// zeroed buffer.
TEST(ScanRemap, ZeroingTheUnmappedPointsIsZeroingAllFirst)
{
    std::mt19937 random(7);
    const int beams = 11, samples = 13;
    std::vector<uint16_t> src(size_t(beams) * size_t(samples));
    // The source holds no zeros, so a zero in the result can only be a point that was not mapped.
    for (uint16_t& v : src)
        v = uint16_t(1 + random() % 65535);
    std::uniform_real_distribution<float> beam(-1.5f, float(beams) + 0.5f), sample(-1.5f, float(samples) + 0.5f);
    struct Case {
        const char* what;
        bool beamsOutside, samplesOutside;
    } cases[] = {{"inside", false, false}, {"samples outside", false, true}, {"beams outside", true, false},
                 {"both outside", true, true}};
    for (const Case& c : cases) {
        ScanRemapWorkspace ws;
        // The regular positions stay inside, at most 8.25 of 10 for beams and 9 of 12 for samples.
        // Only the random ones can fall outside.
        for (int j = 0; j < 9; ++j)
            ws.beam_map.push_back(c.beamsOutside && j % 3 == 0 ? beam(random) : float(j % beams) + 0.25f);
        for (int i = 0; i < 15; ++i)
            ws.sample_map.push_back(c.samplesOutside && i % 4 == 0 ? sample(random) : float(i % samples) * 0.75f);
        for (const bool nearest : {false, true}) {
            const std::vector<uint16_t> zeroed = RemapInto(src, beams, samples, ws, nearest, 0);
            std::vector<uint16_t> reused(zeroed.size(), 0xBEEF);
            // An unmapped point missed here keeps 0xBEEF and shows up in the comparison. Mapped
            // points are overwritten by the remap that follows, so whatever this call does to them
            // is not seen.
            ZeroUnmappedPoints(reused.data(), beams, samples, 9, 15, ws);
            if (nearest)
                RemapScanNearest(src.data(), reused.data(), beams, samples, 9, 15, ws);
            else
                RemapScanLinear(src.data(), reused.data(), beams, samples, 9, 15, ws);
            EXPECT_EQ(reused, zeroed) << c.what << (nearest ? ", nearest" : ", linear");
            // A buffer whose last rows are zero already: only the rows before them are touched.
            for (const int zeroFrom : {0, 6, 15}) {
                std::vector<uint16_t> grown(zeroed.size(), 0xBEEF);
                // Rows are 9 points wide, so zeroFrom 6 clears from index 54 on. With 0 the whole
                // buffer is zero beforehand, and with 15 none of it is.
                std::fill(grown.begin() + 9 * zeroFrom, grown.end(), uint16_t(0));
                ZeroUnmappedPoints(grown.data(), beams, samples, 9, 15, ws, zeroFrom);
                if (nearest)
                    RemapScanNearest(src.data(), grown.data(), beams, samples, 9, 15, ws);
                else
                    RemapScanLinear(src.data(), grown.data(), beams, samples, 9, 15, ws);
                EXPECT_EQ(grown, zeroed) << c.what << (nearest ? ", nearest" : ", linear") << ", zero from row "
                                         << zeroFrom;
            }
        }
    }
    // Sizes that do not fit the maps: everything zero.
    ScanRemapWorkspace ws;
    // The maps describe 2 by 1 points while the call asks for 2 by 2. A remap refuses such sizes,
    // so no point counts as mapped and all four are cleared.
    ws.beam_map = {0.0f, 1.0f};
    ws.sample_map = {0.0f};
    std::vector<uint16_t> dst(4, 0xBEEF);
    ZeroUnmappedPoints(dst.data(), 2, 2, 2, 2, ws);
    EXPECT_EQ(dst, std::vector<uint16_t>(4, 0));
}

TEST(ScanRemap, RefusesMapsThatDoNotFit)
{
    const std::vector<uint16_t> src(4, 1);
    std::vector<uint16_t> dst(4, 0);
    ScanRemapWorkspace ws;
    ws.beam_map = {0.0f, 1.0f};
    ws.sample_map = {0.0f};
    // Two destination rows are asked for, but sample_map has one entry.
    EXPECT_FALSE(RemapScanLinear(src.data(), dst.data(), 2, 2, 2, 2, ws));
    // Here the maps fit the 2 by 1 destination, and it is the source with no beams that is
    // refused.
    EXPECT_FALSE(RemapScanNearest(src.data(), dst.data(), 0, 2, 2, 1, ws));
}

}  // namespace
