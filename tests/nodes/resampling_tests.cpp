/*
 * Checks beam resampling in three layers, each built on the one before. A sector geometry is
 * turned into a table of target beam angles, compared here with a numpy calculation; detections
 * are then resampled to those targets; and the node does both on the pings it is given. The node
 * rewrites a ping in place and keeps its table between pings until the geometry or the roll
 * compensation changes, so the order of packets sent to one node matters.
 */
#include "TrunkTestSupport.h"
#include "support/LogCapture.h"
#include "support/RunPython.h"

#include "model/SonarSetup.h"
#include "model/SonarSetupData.h"
#include "model/SonarTypeInfo.h"
#include "nodes/BathyHeaderFields.h"
#include "nodes/EquiangularToEquidistantResampling.h"
#include "services/FeatureConstants.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>

using namespace trunk_test;
using feature_constants::ResamplingTuning;

namespace {
// The geometry stores the tilt negated, while callers pass it plain. A tilt of 0.0f is therefore
// stored as -0.0f, which matters where geometries are compared bit by bit.
SectorGeometry Geometry(int n, float lower, float upper, float tilt, int code) {
    SectorGeometry g;
    g.beamCount = n;
    g.lowerEdge = lower;
    g.upperEdge = upper;
    g.negatedTilt = -tilt;
    g.spacingCode = code;
    return g;
}

// Nine significant digits bring a float back exactly, and the np.float32 wrapper keeps the
// script's arithmetic on the edges in single precision.
std::string F32(float v) {
    char b[64];
    std::snprintf(b, sizeof b, "np.float32(%.9g)", double(v));
    return b;
}
}  // namespace

TEST(ResamplingAngles, TablesAgreeWithNumpy) {
    const std::vector<SectorGeometry> cases = {
        Geometry(300, -1.0f, 1.0f, 0.1f, 1), Geometry(257, -1.6f, 1.7f, -0.05f, 1),  // clamped at ±80°
        Geometry(300, -1.1f, 0.9f, 0.0f, 2), Geometry(256, -1.3f, 1.2f, 0.08f, 3),
        Geometry(64, 0.2f, 2.4f, 0.3f, 3),
    };
    for (const SectorGeometry& g : cases) {
        std::ostringstream py;
        py << "import numpy as np\n";
        // The minus sign written before the tilt undoes the stored negation.
        py << "N=" << g.beamCount << "; lo=" << F32(g.lowerEdge) << "; up=" << F32(g.upperEdge)
           << "; t=-" << F32(g.negatedTilt) << "; code=" << g.spacingCode << "\n";
        // Code 1 clamps both edges, taken relative to the tilt, to ±1.3962634 rad, steps evenly in
        // tangent and adds the tilt back. Code 2 steps evenly in angle. Code 3 uses the even
        // angles within 0.87266463 rad of the sector's middle and the even tangents outside it, so
        // its length can differ from N; hence the length is printed first.
        py << R"PY(lim = np.float32(1.3962634)
def equidistant():
    a = np.tan(np.float64(max(np.float32(lo - t), -lim)))
    b = np.tan(np.float64(min(np.float32(up - t), lim)))
    return np.arctan(np.linspace(a, b, N)) + np.float64(t)
def equiangular():
    return np.linspace(np.float64(lo), np.float64(up), N)
if code == 1: r = equidistant()
elif code == 2: r = equiangular()
else:
    e = equidistant(); q = equiangular()
    mid = np.float32((up + lo) * np.float32(0.5))
    l = np.float64(np.float32(mid - np.float32(0.87266463))); h = np.float64(np.float32(mid + np.float32(0.87266463)))
    ei = [i for i, x in enumerate(e) if l <= x <= h]
    qs = [x for x in q if l <= x <= h]
    r = np.concatenate([e[:ei[0]], qs, e[ei[-1] + 1:]])
print(len(r)); print(' '.join(repr(float(x)) for x in r))
)PY";
        const std::string out = RunPython(py.str(), "angles_reference.py");
        std::istringstream in(out);
        size_t n = 0;
        in >> n;
        std::vector<double> expected(n);
        for (double& v : expected) in >> v;
        // A script that printed text instead of numbers, or too few numbers, leaves the stream in
        // a failed state. The test stops here rather than compare with values that were never
        // read.
        ASSERT_TRUE(bool(in)) << out;
        const std::vector<double> table = ComputeTargetBeamAngles(g);
        ASSERT_EQ(table.size(), n) << "code " << g.spacingCode;
        for (size_t i = 0; i < n; ++i) EXPECT_NEAR(table[i], expected[i], 1e-9) << "code " << g.spacingCode << " at " << i;
        if (g.spacingCode != 3) {
            EXPECT_EQ(table.size(), size_t(g.beamCount));
        }
    }
    // Clamped edges: ±80° about the tilt, evenly spaced in tangent.
    const auto t = ComputeTargetBeamAngles(Geometry(11, -1.6f, 1.7f, 0.0f, 1));
    // The edges ask for -1.6 and 1.7 rad and both are cut to the limit, so the table comes out
    // symmetric.
    EXPECT_NEAR(t.front(), -1.3962634, 1e-7);
    EXPECT_NEAR(t.back(), 1.3962634, 1e-7);
    EXPECT_NEAR(std::tan(t[1]) - std::tan(t[0]), std::tan(t[10]) - std::tan(t[9]), 1e-9);
}

TEST(ResamplingAngles, OneBeamAndUnknownCodes) {
    struct Case {
        SectorGeometry g;
        std::vector<double> expected;
    };
    // One beam has no step to divide by, so the table holds the middle of the sector: (0.6 - 0.2)
    // / 2 = 0.2 in the second case. No beams, a negative count and spacing code 4 give an empty
    // table rather than an error.
    const std::vector<Case> cases = {
        {Geometry(1, -0.5f, 0.5f, 0.0f, 2), {0.0}},
        {Geometry(1, -0.2f, 0.6f, 0.0f, 2), {double(0.6f + -0.2f) * 0.5}},
        {Geometry(1, -0.5f, 0.5f, 0.0f, 1), {0.0}},
        {Geometry(1, -0.5f, 0.5f, 0.0f, 3), {0.0}},
        {Geometry(0, -0.5f, 0.5f, 0.0f, 2), {}},
        {Geometry(-1, -0.5f, 0.5f, 0.0f, 1), {}},
        {Geometry(100, -0.5f, 0.5f, 0.0f, 4), {}},
    };
    for (const Case& c : cases) {
        const auto t = ComputeTargetBeamAngles(c.g);
        ASSERT_EQ(t.size(), c.expected.size()) << c.g.beamCount << " " << c.g.spacingCode;
        for (size_t i = 0; i < t.size(); ++i) {
            EXPECT_TRUE(std::isfinite(t[i]));
            EXPECT_NEAR(t[i], c.expected[i], 1e-7);
        }
    }
}

namespace {
constexpr double kDepth = 1000.0;  // a flat bottom, in samples straight down

// The slant distance to a flat bottom is depth / cos(angle): at 0.5 rad it is 1000 / 0.87758,
// rounded to sample 1139. The margin on `to` keeps the last angle although repeated addition of
// `step` rounds. From -0.5 to 0.5 by 0.01 this gives 101 detections, with index 50 looking
// straight down.
std::vector<BathyPoint> FlatBottom(double from, double to, double step) {
    std::vector<BathyPoint> d;
    for (double a = from; a <= to + 1e-9; a += step)
        d.push_back(Point(uint32_t(std::lround(kDepth / std::cos(a))), float(a)));
    return d;
}

BathyHeader Header() {
    BathyHeader h;
    // Zeroed as a whole so that the fields not set below hold no random values.
    std::memset(&h, 0, sizeof h);
    h.sound_velocity = 1500.0f;
    h.sample_rate = 20000.0f;
    return h;
}
}  // namespace

// The position compensation node's use: a geometry, its table and the resampling with its own tuning.
TEST(ResampleDetections, FlatBottomIsInterpolatedAsNavigationCallsIt) {
    const auto detections = FlatBottom(-0.5, 0.5, 0.01);
    // The 41 targets span ±0.4 rad, inside the ±0.5 rad of the detections, so each target has
    // detections on both sides.
    SectorGeometry g = Geometry(41, -0.4f, 0.4f, 0.0f, 2);
    const std::vector<double> targets = ComputeTargetBeamAngles(g);
    ResamplingTuning tuning;
    const auto out = ResampleDetections(Header(), detections, targets, tuning);
    ASSERT_EQ(out.size(), targets.size());
    for (size_t i = 0; i < out.size(); ++i) {
        EXPECT_NEAR(out[i].angle, targets[i], 1e-6);
        EXPECT_NEAR(double(out[i].sample), kDepth / std::cos(targets[i]), 1.0) << i;
    }
    // A tighter tuning of the caller's: no interpolation at all, every target takes its nearest.
    tuning.maxInterpolationsPerInterval = 0;
    // The target lies 0.0049 rad from detection 51 at 0.01 and 0.0051 rad from detection 52 at
    // 0.02, so 51 is the nearest. With interpolation allowed, the result would carry the target's
    // own angle, 0.0149.
    const auto nearest = ResampleDetections(Header(), detections, {0.0149}, tuning);
    ASSERT_EQ(nearest.size(), 1u);
    EXPECT_FLOAT_EQ(nearest[0].angle, detections[51].angle);
}

TEST(ResampleDetections, WhenATargetIsInterpolatedOrCopied) {
    const ResamplingTuning tuning;
    struct Case {
        const char* name;
        std::vector<BathyPoint> d;
        std::vector<double> targets;
        std::vector<float> angles;  // of the result, sorted
        // Marks the targets whose result is blanked: sample and quality are both 0 while the angle
        // stays. The entry is kept, so there is still one result per target.
        std::vector<bool> invalid;
    };
    // In the first case 0.0302 is 0.0002 rad, about 0.011°, from the detection at 0.03. In the
    // wide gap, 0.3 is 0.2 rad from 0.5 but 0.29 rad from 0.01, so the upper one wins. In the last
    // case 0.006 and 0.008 both have 0.01 as their nearest; just the later copy stays valid, so
    // one detection does not count twice.
    const std::vector<Case> cases = {
        // Closer than 0.03° to a detection: the detection itself.
        {"on a detection", FlatBottom(0.0, 0.1, 0.01), {0.0302}, {0.03f}, {false}},
        // Gap of 0.49 rad above (0.5 × 1.2 / 3): the nearest.
        {"gap too wide", {Point(1000, 0.0f), Point(1000, 0.01f), Point(1130, 0.5f)}, {0.3}, {0.5f}, {false}},
        // Relative depth difference of about 10 %: the nearest.
        {"depth step", {Point(1000, 0.0f), Point(1100, 0.01f), Point(1100, 0.02f)}, {0.004}, {0.0f}, {false}},
        // Two interpolations per interval; the third and fourth target copy 0.01, the earlier copy is invalid.
        {"third in an interval", FlatBottom(0.0, 0.05, 0.01), {0.002, 0.004, 0.006, 0.008},
         {0.002f, 0.004f, 0.01f, 0.01f}, {false, false, true, false}},
    };
    for (const Case& c : cases) {
        const auto out = ResampleDetections(Header(), c.d, c.targets, tuning);
        ASSERT_EQ(out.size(), c.angles.size()) << c.name;
        for (size_t i = 0; i < out.size(); ++i) {
            EXPECT_FLOAT_EQ(out[i].angle, c.angles[i]) << c.name << " " << i;
            EXPECT_EQ(out[i].sample == 0 && out[i].quality == 0, bool(c.invalid[i])) << c.name << " " << i;
        }
    }
    // Without detections there is nothing to copy or interpolate, so two targets give an empty
    // result, not two blank entries.
    EXPECT_TRUE(ResampleDetections(Header(), {}, {0.1, 0.2}, tuning).empty());
}

// Node -----------------------------------------------------------------------------------------

namespace {
// A head ping of type `code` (spacing: 4 → 1, 6 → 2, 11 → 3, 0 → none) over ±0.5 rad.
std::shared_ptr<BathyPoints> TypedPing(uint8_t code, float opening = 1.0f) {
    // The 101 detections to be resampled are of kind 0. The two added below are of kinds 1 and 3,
    // with angles of their own that show whether the node leaves those kinds alone.
    std::vector<BathyPoint> pts = FlatBottom(-0.5, 0.5, 0.01);
    pts.push_back(Point(700, 0.123f, 1));
    pts.push_back(Point(800, 0.321f, 3));
    return HeadBathy(pts, [&](BathyHeader& h) {
        bathy_header::SetTypeCode(h, code);
        // Direction 0 with the default opening of 1.0 puts the edges at ±0.5 rad; an opening of
        // 0.8 puts them at ±0.4.
        bathy_header::SetSwathDirection(h, 0.0f);
        bathy_header::SetSwathOpening(h, opening);
    });
}

// The setup carries the roll value in either case; `hint` decides whether the node takes it in.
SETUP_PACKET RollSetup(int roll, uint64_t hint) {
    auto setup = std::make_shared<SonarSetup>();
    setup->GetSetupData().roll_compensation = roll;
    return std::make_shared<SonarSetupPacket>(setup, hint);
}
}  // namespace

TEST(ResamplingNode, SpacingCodeZeroAndRollCompensationPassUnchanged) {
    const ResamplingTuning tuning;
    {
        EquiangularToEquidistantResamplingNode node(300, tuning);
        auto bathy = TypedPing(0);
        // A copy by value, because the node edits the very record that the shared pointer refers
        // to.
        const BathyPoints before = *bathy;
        ASSERT_EQ(RunNode(node, BathyPacket(bathy)).size(), 1u);
        EXPECT_TRUE(SameRecord(*bathy, before));
    }
    EquiangularToEquidistantResamplingNode node(300, tuning);
    RunNode(node, RollSetup(1, 0x0000000000000008ull));  // no roll-compensation bit: ignored
    auto a = TypedPing(6);
    RunNode(node, BathyPacket(a));
    // 101 detections became 300 beams, so the ignored setup did not switch resampling off.
    EXPECT_EQ(a->points[0].size(), 300u);
    RunNode(node, RollSetup(1, 0x0000010000000000ull));
    // The node's table was filled by the ping before, so an empty one here shows that switching
    // roll compensation on discards it.
    EXPECT_TRUE(node.GetAngleTable().empty());
    auto b = TypedPing(6);
    const BathyPoints before = *b;
    RunNode(node, BathyPacket(b));
    EXPECT_TRUE(SameRecord(*b, before));
}

TEST(ResamplingNode, BeamCountAndTableFollowSettingAndGeometry) {
    const ResamplingTuning tuning;
    struct Case {
        int setting;
        uint8_t code;
        size_t beams;
    };
    const size_t typeBeams = size_t(SonarTypeInfo(6, 0, false).GetNumberOfBeams());
    // A setting of 300 is used as it is. Zero, negative settings and those above 65536 fall back
    // to the beam count of the sonar type; at 2,000,000,000 beams the table of doubles alone would
    // need 16 GB. Of the three fallback cases, just the last is logged.
    const std::vector<Case> cases = {
        {300, 4, 300}, {300, 6, 300}, {0, 6, typeBeams}, {-1, 6, typeBeams}, {2000000000, 6, typeBeams}};
    for (const Case& c : cases) {
        // Made anew for each case, so the message counts below start at zero.
        LogCapture log("EquiangularToEquidistantResamplingNode");
        EquiangularToEquidistantResamplingNode node(c.setting, tuning);
        auto bathy = TypedPing(c.code);
        ASSERT_EQ(RunNode(node, BathyPacket(bathy)).size(), 1u);
        EXPECT_EQ(node.GetAngleTable().size(), c.beams) << c.setting;
        EXPECT_EQ(log.Has("is above 65536"), c.setting > 65536) << c.setting;
        EXPECT_EQ(bathy->points[0].size(), c.beams) << c.setting;
        // Kinds 1 to 3 untouched.
        ASSERT_EQ(bathy->points[1].size(), 1u);
        EXPECT_EQ(bathy->points[1][0].angle, 0.123f);
        ASSERT_EQ(bathy->points[3].size(), 1u);
        EXPECT_EQ(bathy->points[3][0].angle, 0.321f);
        EXPECT_EQ(log.Count("Calculate angles for mode: " + std::to_string(c.code == 4 ? 1 : 2)), 1u);
        // Same geometry: the table is kept; a new opening rebuilds it.
        RunNode(node, BathyPacket(TypedPing(c.code)));
        // The message is logged when a table is built, so its count stands for the number of
        // builds.
        EXPECT_EQ(log.Count("Calculate angles for mode: "), 1u);
        RunNode(node, BathyPacket(TypedPing(c.code, 0.8f)));
        EXPECT_EQ(log.Count("Calculate angles for mode: "), 2u);
        EXPECT_NEAR(node.GetAngleTable().back(), 0.4, 1e-6);
    }
}

TEST(ResamplingNode, SectorGeometryComparesBits) {
    SectorGeometry a = Geometry(10, 0.0f, 1.0f, 0.0f, 1);
    // Geometry turned the tilt of 0.0f into -0.0f, so the positive zero is set by hand before the
    // copy.
    a.negatedTilt = 0.0f;
    SectorGeometry b = a;
    EXPECT_EQ(a, b);
    b.negatedTilt = -0.0f;
    // By value 0.0f equals -0.0f, but their bits differ, and so the geometries do.
    EXPECT_NE(a, b);
    // By value NaN is unequal even to itself. Compared by bits, two geometries with the same NaN
    // are equal, so a ping with such an edge does not force a new table each time.
    a.lowerEdge = b.lowerEdge = std::nanf("");
    b.negatedTilt = 0.0f;
    EXPECT_EQ(a, b);
}
