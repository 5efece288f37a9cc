// Adaptive transmit settings: the largest acceptable range of a 5-s period is announced once,
// empty periods announce nothing, the collection is capped and the toggle gates it all.

#include "StatusTestSupport.h"
#include "TrunkTestSupport.h"

#include "model/SystemState.h"
#include "nodes/AdaptTxSettingsNode.h"

#include <gtest/gtest.h>

using namespace status_test;
using trunk_test::Point;

namespace {
// 1500 m/s at 750 Hz: one sample is one metre.
BATHY_PACKET Ping(std::vector<BathyPoint> pts) {
    auto b = std::make_shared<BathyPoints>();
    b->header.sound_velocity = 1500.0f;
    b->header.sample_rate = 750.0f;
    for (const auto& p : pts) b->AddPoint(p);
    return std::make_shared<BathyPointsPacket>(b);
}
SETUP_PACKET Toggle(bool on) {
    return SetupOf(0x10000, [on](SonarSetup& s) { s.GetSetupData().toggle_auto_bandwidth = on; });
}
std::vector<double> Emitted(Sink& sink) {
    std::vector<double> v;
    for (const auto& p : sink.Packets())
        if (p->GetType() == SystemStateType) {
            const auto s = std::static_pointer_cast<SystemStatePacket>(p);
            EXPECT_EQ(s->GetHint(), AdaptTxSettingsNode::kAdaptTxRangeBit);
            v.push_back(s->GetData()->GetAdaptTxRange());
        }
    return v;
}
}  // namespace

TEST(AdaptTxSettingsNode, LargestOfPeriodIsAnnouncedOnce) {
    int64_t now = 1000;
    AdaptTxSettingsNode node([&] { return now; });
    Sink sink;
    node.AddOutput(&sink);
    node.ProcessPacket(Toggle(true));
    now += 1;
    node.ProcessPacket(Ping({Point(10, 0.0f)}));  // first record after the switch emits at once
    EXPECT_EQ(Emitted(sink), std::vector<double>{10.0});
    sink.Clear();
    for (uint32_t r : {20u, 35u, 30u}) {
        now += 10000000;
        node.ProcessPacket(Ping({Point(r, 0.0f, 0, 2), Point(r + 50, 0.0f, 0, 1), Point(r + 60, 0.0f, 1, 3)}));
    }
    EXPECT_TRUE(Emitted(sink).empty());
    now += 30000000;  // past the period
    node.ProcessPacket(Ping({}));
    EXPECT_EQ(Emitted(sink), std::vector<double>{35.0});
    EXPECT_TRUE(node.GetCollectedRanges().empty());

    // A period made only of pings without acceptable detections announces nothing.
    sink.Clear();
    now += 60000000;
    node.ProcessPacket(Ping({Point(80, 0.0f, 0, 1)}));
    EXPECT_TRUE(Emitted(sink).empty());
    EXPECT_EQ(sink.Packets().size(), 1u);  // the ping itself passes
}

TEST(AdaptTxSettingsNode, CollectionIsCappedAndToggleOffStops) {
    int64_t now = 0;
    AdaptTxSettingsNode node([&] { return now; });
    Sink sink;
    node.AddOutput(&sink);
    node.ProcessPacket(Toggle(true));
    node.ProcessPacket(Ping({Point(5, 0.0f)}));  // now == next emission: not later, no emission
    for (uint32_t i = 0; i < 250; ++i) node.ProcessPacket(Ping({Point(i == 10 ? 999 : 7, 0.0f)}));
    EXPECT_EQ(node.GetCollectedRanges().size(), AdaptTxSettingsNode::kMaxRanges);
    now += 1;
    node.ProcessPacket(Ping({Point(8, 0.0f)}));
    EXPECT_EQ(Emitted(sink), std::vector<double>{8.0});  // the 999 of ping 10 fell out of the newest 200

    node.ProcessPacket(Toggle(false));
    sink.Clear();
    now += 100000000;
    node.ProcessPacket(Ping({Point(9, 0.0f)}));
    EXPECT_TRUE(Emitted(sink).empty());
    EXPECT_EQ(sink.Types(), std::vector<int>{BathyPointsType});
    EXPECT_TRUE(node.GetCollectedRanges().empty());
}
