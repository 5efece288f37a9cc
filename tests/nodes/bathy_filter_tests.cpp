/*
 * Checks three nodes that edit a bathymetry ping in place: one merges kind-3 detections into the
 * main list, one gates by depth and quality, one snaps multidetect angles to main angles. A test
 * builds a ping from Point values, sends it through a node with RunNode and then reads the lists
 * of that same record; the number of packets returned tells whether the ping was passed on. The
 * main detections are points[0], and processed_points holds the compensated lists. The quality
 * filter remembers setup and state packets, so these must be sent before the ping they are to
 * affect.
 */
#include "TrunkTestSupport.h"
#include "support/LogCapture.h"

#include "model/SonarSetup.h"
#include "model/SonarSetupData.h"
#include "model/SystemState.h"
#include "nodes/BathymetryFilterNodes.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace trunk_test;

// Iss2Main -----------------------------------------------------------------------------------

TEST(Iss2Main, MergesOneWeightedDetectionPerInterval) {
    struct Case {
        const char* name;
        std::vector<BathyPoint> main, kind3;
        std::vector<float> mainAngles;     // after the merge
        std::vector<uint32_t> mainSamples;
        size_t kind3Left;
    };
    // In the first case the interval 0.0 to 0.2 has its middle at 0.1 and a half width of 0.1. The
    // kind-3 detection at 0.05 is half of that away from the middle, weight 0.5, and being alone
    // it gives its own sample 1005 to the new detection. In the last case the distance equals the
    // half width, so the weight falls to 0.
    const std::vector<Case> cases = {
        // One kind-3 detection inside [lo, hi]: a detection at the middle angle with its sample.
        {"one inside", {Point(1000, 0.0f), Point(1010, 0.2f)}, {Point(1005, 0.05f, 3)}, {0.0f, 0.1f, 0.2f},
         {1000, 1005, 1010}, 1},
        // Samples outside [lo, hi]: nothing added.
        {"outside", {Point(1000, 0.0f), Point(1010, 0.2f)}, {Point(900, 0.05f, 3), Point(1100, 0.15f, 3)},
         {0.0f, 0.2f}, {1000, 1010}, 2},
        // A main detection with sample 0 is no interval end: the interval runs from 0.0 to 0.4.
        {"zero skipped", {Point(1000, 0.0f), Point(0, 0.15f, 0, 0), Point(1020, 0.4f)}, {Point(1010, 0.3f, 3)},
         {0.0f, 0.15f, 0.2f, 0.4f}, {1000, 0, 1010, 1020}, 1},
        // A single main detection: the kind-3 list is sorted and cleared of repeats, nothing merged.
        {"single main", {Point(1000, 0.0f)}, {Point(1005, 0.3f, 3), Point(1004, 0.1f, 3), Point(1003, 0.1f, 3, 3, 500.f)},
         {0.0f}, {1000}, 2},
        // Every weight 0 (the only detection lies exactly at an interval end): nothing added.
        {"weights zero", {Point(1000, 0.0f), Point(1010, 0.2f)}, {Point(1000, 0.0f, 3)}, {0.0f, 0.2f}, {1000, 1010}, 1},
    };
    for (const Case& c : cases) {
        std::vector<BathyPoint> pts = c.main;
        pts.insert(pts.end(), c.kind3.begin(), c.kind3.end());
        auto bathy = HeadBathy(pts);
        ASSERT_TRUE(bathy);
        Iss2MainNode node;
        ASSERT_EQ(RunNode(node, BathyPacket(bathy)).size(), 1u) << c.name;
        // Exact float comparison holds because a middle is a halved end here: 0.2f / 2 is exactly
        // 0.1f.
        EXPECT_EQ(Angles(bathy->points[0]), c.mainAngles) << c.name;
        EXPECT_EQ(Samples(bathy->points[0]), c.mainSamples) << c.name;
        // Merging does not consume the kind-3 detections. Only repeats of an angle leave the list,
        // as in the single-main case, where 0.1 occurs twice and two of three remain.
        EXPECT_EQ(bathy->points[3].size(), c.kind3Left) << c.name;
    }
}

TEST(Iss2Main, EqualAnglesKeepTheLargerAmplitudeAndMeansAreWeighted) {
    BathyPoint a = Point(1002, 0.05f, 3, 3, 10.0f);
    a.uncertainty = 0.5f;
    BathyPoint b = Point(1006, 0.15f, 3, 1, 30.0f);
    b.uncertainty = 1.5f;
    BathyPoint dup = Point(1009, 0.05f, 3, 3, 20.0f);  // same angle as a, larger amplitude
    dup.uncertainty = 0.5f;
    // The weaker a stands before dup, so keeping the first of two equal angles would fail below:
    // the merged sample would be 1004 instead of 1008 and the amplitude 20 instead of 25.
    auto bathy = HeadBathy({Point(1000, 0.0f), Point(1010, 0.2f), a, b, dup});
    Iss2MainNode node;
    RunNode(node, BathyPacket(bathy));
    ASSERT_EQ(bathy->points[3].size(), 2u);
    EXPECT_EQ(bathy->points[3][0].intensity, 20.0f);
    ASSERT_EQ(bathy->points[0].size(), 3u);
    const BathyPoint& m = bathy->points[0][1];
    // mid 0.1, half 0.1: both at |0.05| from mid have weight 0.5.
    EXPECT_FLOAT_EQ(m.angle, 0.1f);
    // 1007.5 is a tie, which lround takes away from zero to 1008.
    EXPECT_EQ(m.sample, uint32_t(std::lround((1009 + 1006) / 2.0f)));
    EXPECT_NEAR(m.intensity, 25.0f, 1e-4);
    EXPECT_NEAR(m.uncertainty, 1.0f, 1e-6);
    EXPECT_EQ(m.quality, 2);  // lroundf(2.0)
    // Flags are not averaged but taken over whole from one detection: b, which has the larger
    // amplitude of the two and is also the last by angle.
    EXPECT_EQ(m.point_flags, b.point_flags);
    EXPECT_EQ(m.quality_aux, 0);
}

// Quality filter -----------------------------------------------------------------------------

namespace {
// Builds a setup packet whose hint has all 64 bits set, so no field counts as unchanged. The node
// keeps what it reads from it for the pings that follow.
SETUP_PACKET GateSetup(double startDepth, int gateMode, float tiltDegrees, int roll) {
    auto setup = std::make_shared<SonarSetup>();
    setup->SetGuiGateMode(gateMode);
    setup->SetStartDepth(startDepth);
    setup->SetTiltAngle(tiltDegrees);
    setup->GetSetupData().roll_compensation = roll;
    return std::make_shared<SonarSetupPacket>(setup, ~uint64_t(0));
}
STATE_PACKET State(bool passive) {
    auto state = std::make_shared<SystemState>();
    state->SetUsePassiveConnection(passive);
    return std::make_shared<SystemStatePacket>(state, ~uint64_t(0));
}
}  // namespace

TEST(BathyQualityFilter, GatesByStartDepth) {
    // 1500 m/s at 20 kHz: 0.0375 m per sample. 800 samples straight down: 30 m.
    struct Case {
        const char* name;
        double startDepth;
        int gateMode;
        int roll;
        std::vector<uint32_t> main, compensated;
    };
    // With a start depth of 20 m, sample 400 (15 m) is rejected and sample 800 (30 m) stays. A
    // rejected detection keeps its place with sample 0, so the list length does not change. Sample
    // 1 with quality 0 is zeroed even when the depth gate is off, while sample 5 with quality 0
    // goes only when the gate runs on the main list. Roll compensation moves the gate to the
    // compensated list and leaves the main list the quality rule.
    const std::vector<Case> cases = {
        {"gate on", 20.0, 1, 0, {0, 800, 0, 0}, {400, 800}},
        {"gate mode 0", 20.0, 0, 0, {400, 800, 0, 5}, {400, 800}},
        {"roll compensation gates the compensated list", 20.0, 1, 1, {400, 800, 0, 5}, {0, 800}},
    };
    for (const Case& c : cases) {
        BathyQualityFilterNode node;
        auto setup = GateSetup(c.startDepth, c.gateMode, 0.0f, c.roll);
        ASSERT_EQ(setup->GetData()->GetGuiGateMode(), c.gateMode);
        RunNode(node, setup);
        auto bathy = HeadBathy({Point(400, 0.0f), Point(800, 0.0f), Point(1, 0.1f, 0, 0), Point(5, 0.2f, 0, 0)});
        // The compensated list holds the same two depths as the main list, so the results differ
        // only by which list was gated.
        bathy->processed_points[0] = {Point(400, 0.0f), Point(800, 0.0f)};
        ASSERT_EQ(RunNode(node, BathyPacket(bathy)).size(), 1u) << c.name;
        EXPECT_EQ(Samples(bathy->points[0]), c.main) << c.name;
        EXPECT_EQ(Samples(bathy->processed_points[0]), c.compensated) << c.name;
    }
}

TEST(BathyQualityFilter, TiltEntersTheDepth) {
    BathyQualityFilterNode node;
    RunNode(node, GateSetup(20.0, 1, 60.0f, 0));  // cos(0 + 60°) × 30 m = 15 m: above 20 m
    // The second beam points to -60°, which the tilt of 60° turns straight down: cos(0) × 30 m =
    // 30 m, deeper than 20 m, so it stays.
    auto bathy = HeadBathy({Point(800, 0.0f), Point(800, -1.0472f)});
    RunNode(node, BathyPacket(bathy));
    EXPECT_EQ(Samples(bathy->points[0]), (std::vector<uint32_t>{0, 800}));
}

TEST(BathyQualityFilter, PassiveConnectionAndNoSetupLeaveThePingAlone) {
    // Both detections would change in an active filter: sample 1 by the quality rule, and sample
    // 10, at 0.375 m, by a 20 m gate.
    auto ping = [] { return HeadBathy({Point(1, 0.0f, 0, 0), Point(10, 0.1f)}); };
    {
        BathyQualityFilterNode node;  // no setup yet: no depth gate; quality-0 sample 1 becomes 0
        auto bathy = ping();
        RunNode(node, BathyPacket(bathy));
        EXPECT_EQ(Samples(bathy->points[0]), (std::vector<uint32_t>{0, 10}));
    }
    BathyQualityFilterNode node;
    RunNode(node, GateSetup(20.0, 1, 0.0f, 0));
    RunNode(node, State(true));
    auto bathy = ping();
    // A copy of the record, since the node would write into the one bathy points to.
    const BathyPoints before = *bathy;
    ASSERT_EQ(RunNode(node, BathyPacket(bathy)).size(), 1u);
    EXPECT_TRUE(SameRecord(*bathy, before));
}

TEST(BathyQualityFilter, EmptyMainListUnderActiveGateIsDropped) {
    LogCapture log("BathyQualityFilterNode");
    BathyQualityFilterNode node;
    RunNode(node, GateSetup(20.0, 1, 0.0f, 0));
    // The one detection is of kind 1, so the record is not empty, but its main list is.
    auto bathy = HeadBathy({Point(800, 0.0f, 1)});
    EXPECT_TRUE(RunNode(node, BathyPacket(bathy)).empty());
    EXPECT_TRUE(log.Has("Bathy contains no DPs"));
}

// Multidetect mapping ------------------------------------------------------------------------

TEST(MultidetectMapping, KindsOneAndTwoMoveToTheNearestMainAngle) {
    struct Case {
        const char* name;
        std::vector<float> main, kind1, expected;
    };
    // Angles beyond the ends take the end value: -0.3 becomes 0.0 and 0.9 becomes 0.4. The third
    // case has its kinds in falling order, and they keep that order after the mapping.
    const std::vector<Case> cases = {
        {"halfway takes the upper", {0.0f, 0.2f, 0.4f}, {0.1f}, {0.2f}},
        {"below and above", {0.0f, 0.2f, 0.4f}, {-0.3f, 0.05f, 0.35f, 0.9f}, {0.0f, 0.0f, 0.4f, 0.4f}},
        {"two main detections", {0.0f, 0.2f}, {0.15f, 0.01f}, {0.2f, 0.0f}},
        {"one main detection: not mapped", {0.1f}, {0.3f}, {0.3f}},
    };
    for (const Case& c : cases) {
        std::vector<BathyPoint> pts;
        for (float a : c.main) pts.push_back(Point(1000, a));
        for (float a : c.kind1) pts.push_back(Point(900, a, 1));
        // Kind 2 gets the same angles as kind 1, so one expected list serves both.
        for (float a : c.kind1) pts.push_back(Point(1100, a, 2));
        auto bathy = HeadBathy(pts);
        MultidetectPointsMappingNode node;
        ASSERT_EQ(RunNode(node, BathyPacket(bathy)).size(), 1u);
        EXPECT_EQ(Angles(bathy->points[1]), c.expected) << c.name;
        EXPECT_EQ(Angles(bathy->points[2]), c.expected) << c.name;
    }
}

TEST(MultidetectMapping, CompensatedGroupIsMappedOnItsOwnMainAngles) {
    auto bathy = HeadBathy({Point(1000, 0.0f), Point(1000, 0.2f)});
    bathy->processed_points[0] = {Point(1000, 0.5f), Point(1000, 0.7f)};
    // 0.58 is 0.08 from 0.5 and 0.12 from 0.7. Mapped on the uncompensated main angles it would
    // become 0.2.
    bathy->processed_points[1] = {Point(900, 0.58f, 1)};
    MultidetectPointsMappingNode node;
    RunNode(node, BathyPacket(bathy));
    EXPECT_EQ(Angles(bathy->processed_points[1]), (std::vector<float>{0.5f}));
}
