#include "TrunkTestSupport.h"
#include "support/LogCapture.h"
#include "support/RunPython.h"

#include "nodes/DestackingNode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

using namespace trunk_test;

namespace {
DestackerSettings On(int flen = 23, float power = 0.0008f) {
    DestackerSettings s;
    s.enabled = true;
    s.flen = flen;
    s.power = power;
    return s;
}

std::vector<BathyPoint> Main(const std::vector<uint32_t>& samples) {
    std::vector<BathyPoint> v;
    for (size_t i = 0; i < samples.size(); ++i) v.push_back(Point(samples[i], -1.0f + 0.01f * float(i)));
    return v;
}

// The whole destacking in numpy/scipy: Hamming window over symmetric padding and a centred
// median over reflect padding. Prints the new samples, then the qualities.
std::string Reference(const std::vector<uint32_t>& samples, int flen, float power) {
    std::ostringstream s;
    s << "import numpy as np\nfrom scipy.ndimage import median_filter\n";
    s << "s = np.array([";
    for (uint32_t v : samples) s << v << ",";
    s << "], dtype=np.float64)\nflen = " << flen << "\npower = " << double(power) << "\n";
    s << R"PY(n = len(s); h = flen // 2
w = np.hamming(flen); w /= w.sum()
m = np.convolve(np.pad(s, h, mode='symmetric'), w, mode='valid')[:n]
d = np.diff(s); d = np.append(d, d[-1])
with np.errstate(divide='ignore', invalid='ignore'):
    r = np.where(s == 0, np.inf, np.abs(d / np.where(s == 0, 1, s)))
W = h if h % 2 == 1 else h + 1
q = median_filter(r, size=W, mode='reflect')
q = np.maximum(q, power / 2)
v = power / q
v[v < 0.5] = 0; v[v > 1] = 1; v[s == 0] = 0
new = (1 - v) * s + v * m
qual = np.where((s != 0) & (np.abs(s - new) / np.where(s == 0, 1, s) > 0.02), 0, 3)
print(' '.join(str(int(np.floor(x + 0.5))) for x in new))
print(' '.join(str(int(x)) for x in qual))
)PY";
    return RunPython(s.str(), "destack_reference.py");
}
}  // namespace

TEST(Destacking, MatchesTheNumpyScipyReference) {
    // A stacked slope, a real 10 % step, a detection at sample 0 and a jump of more than 2 %.
    std::vector<uint32_t> samples;
    for (int i = 0; i < 60; ++i) samples.push_back(uint32_t(2000 + i / 3));
    for (int i = 0; i < 40; ++i) samples.push_back(uint32_t(2220 + (i % 2)));
    samples[75] = 0;
    for (int i = 0; i < 40; ++i) samples.push_back(uint32_t(2222 + (i % 3 == 0 ? 1 : 0)));
    samples[120] = 2300;
    for (const int flen : {23, 8, 5}) {
        const std::string out = Reference(samples, flen, 0.0008f);
        std::istringstream in(out);
        std::vector<long> expected(samples.size()), quality(samples.size());
        for (auto& v : expected) in >> v;
        for (auto& v : quality) in >> v;
        ASSERT_TRUE(bool(in)) << out;

        DestackingNode node(On(flen));
        auto bathy = HeadBathy(Main(samples));
        ASSERT_EQ(RunNode(node, BathyPacket(bathy)).size(), 1u);
        const auto& main = bathy->points[0];
        for (size_t k = 0; k < samples.size(); ++k) {
            EXPECT_NEAR(double(main[k].sample), double(expected[k]), 1.0) << "flen " << flen << " at " << k;
            EXPECT_EQ(main[k].quality, quality[k]) << "flen " << flen << " at " << k;
        }
        EXPECT_EQ(main[75].sample, 0u);  // an infinite step: weight 0, never NaN
    }
}

TEST(Destacking, StackingIsSmoothedAndRealStepsAreKept) {
    DestackingNode node(On());
    std::vector<uint32_t> flat, step;
    for (int i = 0; i < 60; ++i) flat.push_back(2000 + uint32_t(i % 2));
    for (int i = 0; i < 60; ++i) step.push_back(i % 2 ? 2000 : 2200);  // 10 % steps everywhere
    auto a = HeadBathy(Main(flat));
    RunNode(node, BathyPacket(a));
    for (const auto& p : a->points[0]) {
        EXPECT_EQ(p.sample, 2000u + (p.sample > 2000 ? 1u : 0u));
        EXPECT_EQ(p.quality, 3);
    }
    // The middle of the flat run is the window mean, 2000.5: never more than one sample away.
    EXPECT_NEAR(double(a->points[0][30].sample), 2000.5, 0.5);
    auto b = HeadBathy(Main(step));
    RunNode(node, BathyPacket(b));
    for (size_t k = 0; k < 60; ++k) EXPECT_EQ(b->points[0][k].sample, step[k]) << k;
}

TEST(Destacking, ShortListsDisabledAndUnusableSettingsPassUnchanged) {
    struct Case {
        const char* name;
        DestackerSettings settings;
        std::vector<uint32_t> samples;
        bool warns;
    };
    DestackerSettings off;
    const std::vector<Case> cases = {
        {"disabled", off, std::vector<uint32_t>(40, 2000), false},
        {"one detection", On(), {2000}, false},
        {"shorter than the pad", On(), {2000, 2001, 2000, 2001, 2000, 2001, 2000, 2001, 2000, 2001}, false},
        {"flen 1", On(1), {2000, 2001, 2000, 2001}, true},
        {"flen 0", On(0), {2000, 2001, 2000, 2001}, true},
    };
    for (const Case& c : cases) {
        LogCapture log("DestackingNode");
        DestackingNode node(c.settings);
        auto bathy = HeadBathy(Main(c.samples));
        const BathyPoints before = *bathy;
        ASSERT_EQ(RunNode(node, BathyPacket(bathy)).size(), 1u) << c.name;
        EXPECT_TRUE(SameRecord(*bathy, before)) << c.name;
        EXPECT_EQ(log.Has("Destacking disabled"), c.warns) << c.name;
    }
    DestackingNode fromSettings;  // the stored default: off
    EXPECT_FALSE(fromSettings.IsEnabled());
}

TEST(Destacking, WindowIsANormalisedHamming) {
    DestackingNode node(On(5));
    const auto& w = node.GetWindow();
    ASSERT_EQ(w.size(), 5u);
    const double raw[5] = {0.08, 0.54, 1.0, 0.54, 0.08};
    for (size_t i = 0; i < 5; ++i) EXPECT_NEAR(w[i], raw[i] / 2.24, 1e-6);
}
