/*
 * Runs pings and snippets through the whole chain of bathymetry nodes and checks what arrives at
 * its end. Trunk links the nodes in a row: a packet enters at smile, passes from node to node and
 * is kept by sink. The expected values therefore show the combined effect of the nodes, not that
 * of one alone.
 */
#include "TrunkTestSupport.h"

#include "model/SonarSetup.h"
#include "nodes/BathyHeaderFields.h"
#include "nodes/BathymetryFilterNodes.h"
#include "nodes/BeamGeometryNode.h"
#include "nodes/BeamPatternCorrectionNode.h"
#include "nodes/DestackingNode.h"
#include "nodes/EquiangularToEquidistantResampling.h"
#include "nodes/SmilingBottomCorrectorNode.h"
#include "services/FeatureConstants.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

using namespace trunk_test;

namespace {
// The bathymetry nodes of the trunk in their order.
struct Trunk {
    SmilingBottomCorrectorNode smile;
    BeamGeometryNode geometry;
    DestackingNode destack;
    BeamPatternCorrectionNode pattern{5.0};
    Iss2MainNode iss2main;
    // Has to stand before resample, whose initializer uses it: members are built in order of
    // declaration.
    feature_constants::ResamplingTuning tuning;
    EquiangularToEquidistantResamplingNode resample{101, tuning};
    BathyQualityFilterNode quality;
    MultidetectPointsMappingNode mapping;
    Sink sink;

    explicit Trunk(const DestackerSettings& d) : destack(d) {
        IProcessPacketNode* chain[] = {&smile, &geometry, &destack, &pattern, &iss2main, &resample, &quality, &mapping, &sink};
        // Nine entries make eight links, so the bound must change along with the list. The links
        // are addresses of this object's own members, so a Trunk must stay where it was built.
        for (size_t i = 0; i + 1 < 9; ++i) chain[i]->AddOutput(chain[i + 1]);
    }
};
}  // namespace

TEST(TrunkChain, DecodedPingLeavesSortedResampledAndMapped) {
    DestackerSettings d;
    d.enabled = true;
    Trunk trunk(d);
    auto setup = std::make_shared<SonarSetup>();
    setup->SetGuiGateMode(1);
    setup->SetStartDepth(5.0);  // 0.0375 m per sample: 133 samples straight down
    trunk.smile.ProcessPacket(std::make_shared<SonarSetupPacket>(setup, ~uint64_t(0)));

    // Main detections in descending order over a flat bottom of 2000 samples, with stacking.
    std::vector<BathyPoint> pts;
    for (int i = 0; i < 81; ++i) {
        // The angles fall from 0.8 to -0.8, and dividing by the cosine keeps the bottom flat: i =
        // 40 looks straight down at 2000 samples, or 75 m. Odd i come out one sample longer.
        const float a = 0.8f - 0.02f * float(i);
        pts.push_back(Point(uint32_t(std::lround(2000.0 / std::cos(a))) + uint32_t(i % 2), a));
    }
    pts.push_back(Point(100, 0.0f));  // 3.75 m down: above the start depth
    for (int i = 0; i < 9; ++i) pts.push_back(Point(1900, -0.7f + 0.15f * float(i) + 0.003f, 1 + i % 2));
    pts.push_back(Point(2001, 0.011f, 3));
    auto bathy = HeadBathy(pts, [](BathyHeader& h) {
        h.tx_steering_angle = 0.01f;
        bathy_header::SetTypeCode(h, 6);  // equiangular
        bathy_header::SetSwathDirection(h, 0.0f);
        bathy_header::SetSwathOpening(h, 1.6f);
    });
    ASSERT_TRUE(bathy);
    trunk.smile.ProcessPacket(BathyPacket(bathy));
    ASSERT_EQ(trunk.sink.Types(), (std::vector<int>{SonarSetupType, BathyPointsType}));
    const BathyPoints& out = BathyOf(trunk.sink.Packets()[1]);
    const auto& main = out.points[0];
    ASSERT_EQ(main.size(), 101u);
    EXPECT_TRUE(std::is_sorted(main.begin(), main.end(),
                               [](const BathyPoint& a, const BathyPoint& b) { return a.angle < b.angle; }));
    // The lookup is exact, so a mapped point must carry the angle of a main point bit for bit.
    std::set<float> mainAngles;
    for (const auto& p : main) mainAngles.insert(p.angle);
    for (int k : {1, 2}) {
        ASSERT_FALSE(out.points[size_t(k)].empty());
        for (const auto& p : out.points[size_t(k)]) EXPECT_EQ(mainAngles.count(p.angle), 1u) << p.angle;
    }
    // Nothing above the start depth is left valid.
    for (const auto& p : main)
        if (p.sample != 0) {
            EXPECT_GT(std::cos(p.angle) * p.sample * 0.0375, 5.0);
        }
    // Amplitudes of the main detections corrected by 1 / cos(0.05).
    EXPECT_NEAR(main[50].intensity, 100.0 / std::cos(0.05), 1e-3);
}

TEST(TrunkChain, DecodedSnippetsSortedAndCorrected) {
    PingHeader h = test_packets::Ping(3, 2, 9, 0);
    // Five times this angle is pi / 3, whose cosine is 0.5, and dividing by it doubles the
    // samples.
    h.tx_steering_angle = float(M_PI / 3.0 / 5.0);  // factor 2
    const std::vector<uint8_t> samples = {1, 2, 3, 4, 5, 6};
    const auto packet = test_packets::Snippets(h, samples, {0.3f, -0.2f, 0.1f}, {10, 20, 30}, {11, 21, 31});
    SonarPacketDecoder decoder;
    std::vector<std::shared_ptr<SnippetScan>> decoded;
    size_t consumed = 0;
    decoder.SplitSnippets(decoded, packet.data(), packet.size(), consumed);
    ASSERT_EQ(decoded.size(), 1u);
    Trunk trunk(DestackerSettings{});
    trunk.smile.ProcessPacket(std::make_shared<SnippetScanPacket>(decoded[0]));
    ASSERT_EQ(trunk.sink.Types(), std::vector<int>{SnippetScanType});
    // The nodes work on the scan in place, so the object handed in holds the result.
    const SnippetScan& s = *decoded[0];
    EXPECT_EQ(s.beam_angles, (std::vector<float>{-0.2f, 0.1f, 0.3f}));
    EXPECT_EQ(s.window_start, (std::vector<uint16_t>{20, 30, 10}));
    // Samples lie in rows across the three beams: {1, 2, 3} and {4, 5, 6}. Sorting by angle takes
    // the beams in the order 1, 2, 0, which gives {2, 3, 1} and {5, 6, 4}, and these are doubled.
    EXPECT_EQ(s.samples, (std::vector<uint8_t>{4, 6, 2, 10, 12, 8}));
}
