// Adaptive range of a single head, without a head link: the commanded gates show in the INFO
// line that stands in for the command. Adaption rate, median request, lost bottom, hold-offs.

#include "StatusTestSupport.h"
#include "TrunkTestSupport.h"

#include "nodes/AdaptRangeNodeSingleHead.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

using namespace status_test;
using trunk_test::Point;

namespace {
// The node's clock counts ticks of 100 ns, so 10,000,000 make one second.
constexpr int64_t kSecond = 10000000;

// 1 m per sample, swath direction 0, opening 2 rad, adaptive flag set.
BATHY_PACKET Ping(const std::vector<BathyPoint>& pts, int head = 0, bool adaptive = true) {
    auto b = std::make_shared<BathyPoints>();
    b->header.sound_velocity = 1500.0f;
    b->header.sample_rate = 750.0f;
    // Bit 7 is the adaptive flag and the head index starts at bit 4: head 1 with the flag set
    // gives 0x90.
    b->header.flags = uint8_t((adaptive ? 0x80 : 0) | (head << 4));
    const float dir = 0.0f, open = 2.0f;
    // Swath direction and opening are written as raw floats at byte offsets 76 and 80 of the
    // header, so a change of the header layout must be followed here.
    std::memcpy(reinterpret_cast<uint8_t*>(&b->header) + 76, &dir, 4);
    std::memcpy(reinterpret_cast<uint8_t*>(&b->header) + 80, &open, 4);
    for (const auto& p : pts) b->AddPoint(p);
    return std::make_shared<BathyPointsPacket>(b);
}
// Good bottom at 40 m over a wide swath (utilisation above one half: rate 1.1).
BATHY_PACKET Bottom40() { return Ping({Point(40, -0.8f), Point(30, 0.0f), Point(40, 0.8f)}); }
// Nothing acceptable near nadir.
BATHY_PACKET Lost() { return Ping({Point(40, 0.0f, 0, 0), Point(40, 0.1f, 0, 1)}); }

// All hint bits are set, so the node sees every field as changed. Mode 0 leads to requests for a
// stop range and mode 1 to requests for a stop depth.
SETUP_PACKET Gates(int mode, double stopRange, double stopDepth = 30.0, double sector = 120.0) {
    return SetupOf(~uint64_t(0), [&](SonarSetup& s) {
        s.SetGuiGateMode(mode);
        s.SetStartRange(0.0);
        s.SetStopRange(stopRange);
        s.SetStartDepth(0.0);
        s.SetStopDepth(stopDepth);
        s.SetViewingSector(sector);
        s.GetSetupData().roll_compensation = 0;
    });
}

// The clock lambda captures `this`, so a Fixture must stay where it was built and not be copied or
// moved.
struct Fixture {
    int64_t now = 1000 * kSecond;
    AdaptRangeNodeSingleHead node{[this] { return now; }};
    LogCapture log{"AdaptRangeNodeSingleHead"};
    // The count runs over the whole life of the fixture, so tests compare totals and not
    // increments.
    size_t Requests() { return log.Count("No sonar communicator available."); }
};
}  // namespace

TEST(AdaptRangeNodeSingleHead, MedianRequestLimitedByUpperGate) {
    // The ranges 40, 30 and 40 m have the median 40, and rate 1.1 asks for 44 m. A 50 m gate lets
    // that through, while a 40 m gate caps it at 40.
    for (auto c : {std::pair<double, const char*>{50.0, "Stop Range: 44 "}, {40.0, "Stop Range: 40 "}}) {
        Fixture f;
        f.node.ProcessPacket(Gates(0, c.first));
        f.node.ProcessPacket(Bottom40());  // flag switched on: held off 2 s
        EXPECT_EQ(f.Requests(), 0u);
        f.now += 3 * kSecond;
        f.node.ProcessPacket(Bottom40());
        EXPECT_EQ(f.Requests(), 1u);
        EXPECT_TRUE(f.log.Has(c.second)) << c.first;
        // The request holds off the next median-based one for 2 s.
        f.node.ProcessPacket(Bottom40());
        EXPECT_EQ(f.Requests(), 1u);
    }
}

TEST(AdaptRangeNodeSingleHead, AdaptionRateFollowsQualityAndUtilisation) {
    Fixture f;
    f.node.ProcessPacket(Gates(0, 100.0));
    // Narrow good swath: quality 1, utilisation well below one half.
    f.node.ProcessPacket(Ping({Point(40, -0.1f), Point(40, 0.1f)}));
    EXPECT_DOUBLE_EQ(f.node.GetAdaptionRate(), 1.5);
    EXPECT_EQ(f.log.Count("Changing adaption rate to: 1.5"), 1u);
    // Quality 0.9 switches back.
    std::vector<BathyPoint> pts;
    // Nine of ten detections have quality 3, which gives 0.9. The swath is still only 0.1 rad
    // wide, so it is the lower quality and not the utilisation that brings the rate back to 1.1.
    for (int i = 0; i < 9; ++i) pts.push_back(Point(40, 0.01f * float(i)));
    pts.push_back(Point(40, 0.1f, 0, 2));
    f.node.ProcessPacket(Ping(pts));
    EXPECT_DOUBLE_EQ(f.node.GetAdaptionRate(), 1.1);
    EXPECT_EQ(f.log.Count("Changing adaption rate to: 1.1"), 1u);
}

TEST(AdaptRangeNodeSingleHead, LostBottomOpensTheGateWithoutHoldOff) {
    struct Case {
        int mode;
        const char* text;
    } cases[] = {{0, "Stop Range: 80 "}, {1, "Stop Depth: 30"}};
    for (const auto& c : cases) {
        Fixture f;
        f.node.ProcessPacket(Gates(c.mode, 80.0, 30.0, 120.0));
        // The clock stands still here, so a request can only come from the recovery path, which
        // does not wait for the hold-off. Five lost pings give exactly one request, not one per
        // ping.
        for (int i = 0; i < 5; ++i) f.node.ProcessPacket(Lost());  // all within the 2-s hold-off
        EXPECT_TRUE(f.log.Has("We have lost the bottom, trying recovery procedure")) << c.mode;
        EXPECT_EQ(f.Requests(), 1u);
        EXPECT_TRUE(f.log.Has(c.text)) << c.mode;
    }
    // Slant range at the swath edge is depth / cos(half the sector): 30 / cos 60° = 60 m.
    EXPECT_DOUBLE_EQ(AdaptRangeNodeSingleHead::EdgeRangeForDepth(30.0, 120.0 * M_PI / 180.0), 60.0);
    // Half of a 180° sector would be 90°, where the cosine vanishes; the angle is limited to 80°,
    // giving about 57.6 m.
    EXPECT_NEAR(AdaptRangeNodeSingleHead::EdgeRangeForDepth(10.0, M_PI), 10.0 / std::cos(80.0 * M_PI / 180.0), 1e-9);
}

TEST(AdaptRangeNodeSingleHead, NoRequestNearTxChangeOrFromOtherHeads) {
    Fixture f;
    f.node.ProcessPacket(Gates(0, 80.0));
    f.node.ProcessPacket(Bottom40());
    f.node.MarkTxSettingsChanged();
    // The 2-s hold-off of the flag has passed by now, so the missing request is due to the marked
    // transmit change alone. That block still holds at 5 s and is over at 11 s.
    f.now += 5 * kSecond;
    f.node.ProcessPacket(Bottom40());
    EXPECT_EQ(f.Requests(), 0u);
    f.now += 6 * kSecond;
    f.node.ProcessPacket(Bottom40());
    EXPECT_EQ(f.Requests(), 1u);

    Fixture g;
    g.node.ProcessPacket(Gates(0, 80.0));
    g.now += 3 * kSecond;
    Sink sink;
    g.node.AddOutput(&sink);
    // Six bad pings are more than the five that start a recovery on head 0. From head 1 they must
    // neither count as a lost bottom nor cause a request, yet each is still forwarded.
    for (int i = 0; i < 6; ++i) g.node.ProcessPacket(Ping({Point(40, 0.0f, 0, 0)}, 1));
    EXPECT_EQ(g.Requests(), 0u);
    EXPECT_FALSE(g.log.Has("lost the bottom"));
    EXPECT_EQ(sink.Packets().size(), 6u);
}

TEST(AdaptRangeNodeSingleHead, Medians) {
    // An empty list gives -1, a value no range can take. The input need not be sorted, and an even
    // count averages the two middle values: (2 + 3) / 2 = 2.5.
    EXPECT_EQ(AdaptRangeNodeSingleHead::MedianOfValues({}), -1.0);
    EXPECT_EQ(AdaptRangeNodeSingleHead::MedianOfValues({3, 1, 2}), 2.0);
    EXPECT_EQ(AdaptRangeNodeSingleHead::MedianOfValues({4, 1, 2, 3}), 2.5);
}
