// Roll change-rate monitor (gate presets), nadir depth rate limit and the rotator sentence text.

#include "StatusTestSupport.h"
#include "TrunkTestSupport.h"

#include "nodes/RollChangeRateMonitor.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace status_test;
using trunk_test::Point;

namespace {
// The thresholds are in degrees per second, while the rates come from roll in radians: 5 deg/s is
// about 0.087 rad/s.
STATE_PACKET Gates(bool enabled, int window, double upperDeg, double lowerDeg) {
    return State(0x0001000000000000ull, [&](SystemState& s) {
        s.SetAutoAdaptiveGates(AutoAdaptiveGates{window, upperDeg, lowerDeg});
        s.SetAutoAdaptiveGatesEnabled(enabled);
    });
}
}  // namespace

TEST(RollChangeRateMonitor, RmsOverWindowAndPresetSwitching) {
    App();
    RollChangeRateMonitor m;
    std::vector<int> presets;
    QObject::connect(&m, &RollChangeRateMonitor::AutomaticGatePresetChange, [&](int p) { presets.push_back(p); });
    Sink sink;
    m.AddOutput(&sink);
    m.ProcessPacket(Gates(true, 1, 5.0, 2.0));
    m.ProcessPacket(Attitude(0.0, 0.0));
    m.ProcessPacket(Attitude(0.1, 1.0));
    EXPECT_EQ(m.GetRateCount(), 1u);  // span 0 s: nothing judged yet
    EXPECT_TRUE(presets.empty());
    m.ProcessPacket(Attitude(0.3, 2.0));
    // The rates are 0.1 and (0.3 - 0.1) / 1 s = 0.2 rad/s. Both count in the RMS, sqrt(0.025) =
    // 0.158, since the older one leaves the one-second window after the judging.
    EXPECT_NEAR(m.GetLastRms(), std::sqrt((0.01 + 0.04) / 2), 1e-12);
    EXPECT_EQ(m.GetRateCount(), 1u);  // the rate 0.1 left the list
    EXPECT_EQ(presets, std::vector<int>{1});  // 0.158 rad/s > 5 deg/s: Wide
    EXPECT_EQ(sink.Packets().size(), 4u);     // everything passes
}

TEST(RollChangeRateMonitor, PresetTableAndSwitchingOff) {
    App();
    struct Case {
        double rate;
        int preset;
    } cases[] = {{0.1, 1}, {0.05, 2}, {0.01, 3}};
    // In degrees the rates are 5.73, 2.86 and 0.57 per second, against limits of 5 and 2: above
    // the upper one, between them, below the lower one.
    for (const auto& c : cases) {
        RollChangeRateMonitor m;
        int emitted = 0;
        QObject::connect(&m, &RollChangeRateMonitor::AutomaticGatePresetChange, [&](int) { ++emitted; });
        m.ProcessPacket(Gates(false, 0, 5.0, 2.0));
        m.ProcessPacket(Attitude(0.0, 10.0));
        m.ProcessPacket(Attitude(c.rate, 11.0));
        EXPECT_EQ(m.GetLastPreset(), c.preset) << c.rate;
        EXPECT_EQ(m.GetRateCount(), 0u);  // window 0: judged alone and removed
        EXPECT_EQ(emitted, 0);            // switching off: computed only
        // The computed preset is kept apart from the one in force, which stays at 0 while
        // switching is off.
        EXPECT_EQ(m.GetCurrentPreset(), 0);
        m.ProcessPacket(Gates(true, 0, 5.0, 2.0));
        // Going from roll c.rate to 2 * c.rate in one second repeats the same rate. The same
        // preset is judged, and now it differs from the current 0 and is emitted.
        m.ProcessPacket(Attitude(2 * c.rate, 12.0));
        EXPECT_EQ(emitted, 1);
        EXPECT_EQ(m.GetCurrentPreset(), c.preset);
    }
}

TEST(RollChangeRateMonitor, SameTimeSkippedBackwardTimeResets) {
    App();
    LogCapture log("RollChangeRateMonitor");
    RollChangeRateMonitor m;
    m.ProcessPacket(Gates(true, 5, 5.0, 2.0));
    m.ProcessPacket(Attitude(0.0, 1.0));
    m.ProcessPacket(Attitude(0.1, 2.0));
    m.ProcessPacket(Attitude(0.2, 2.0));  // same time: no infinite rate
    EXPECT_EQ(m.GetRateCount(), 1u);
    // A rate over zero seconds would be infinite and make the sum of squares useless.
    EXPECT_TRUE(std::isfinite(m.GetSumOfSquares()));
    m.ProcessPacket(NoAttitude());
    m.ProcessPacket(Pan(1.0));
    EXPECT_EQ(m.GetRateCount(), 1u);
    // 1.5 lies before 2.0, so the rates and their sum are dropped. This sample is not kept as a
    // predecessor either, or the one at 1.6 would give a rate.
    m.ProcessPacket(Attitude(0.2, 1.5));  // backwards
    EXPECT_EQ(m.GetRateCount(), 0u);
    EXPECT_EQ(m.GetSumOfSquares(), 0.0);
    EXPECT_TRUE(log.Has("New timestamp is older than previous, resetting node."));
    m.ProcessPacket(Attitude(0.2, 1.6));  // first after the reset only stores
    EXPECT_EQ(m.GetRateCount(), 0u);
}

TEST(NadirDepthNode, OneSignalPerPeriodWithTheLastDepth) {
    App();
    NadirDepthNode node(40);
    std::vector<double> depths;
    QObject::connect(&node, &NadirDepthNode::NadirDepth, [&](double d) { depths.push_back(d); });
    // No records, no signal: wait out a few periods.
    bool waited = false;
    QTimer::singleShot(130, [&] { waited = true; });
    ASSERT_TRUE(RunUntil([&] { return waited; }));
    EXPECT_TRUE(depths.empty());
    // No event loop runs between the five pings, so they fall into one period and the last one's
    // depth is reported.
    for (uint32_t s : {100u, 200u, 300u, 400u, 500u}) {
        auto b = std::make_shared<BathyPoints>();
        b->header.sound_velocity = 0.0f;  // 1500 m/s
        b->header.sample_rate = 1500.0f;
        b->AddPoint(Point(s, 0.0f));
        node.ProcessPacket(std::make_shared<BathyPointsPacket>(b));
    }
    ASSERT_TRUE(RunUntil([&] { return !depths.empty(); }));
    // A few more periods pass without a ping, to show that a depth already reported is not sent
    // again.
    waited = false;
    QTimer::singleShot(130, [&] { waited = true; });
    ASSERT_TRUE(RunUntil([&] { return waited; }));
    ASSERT_EQ(depths.size(), 1u);
    // The last ping's 500 samples at 1500 per second take a third of a second there and back: 500
    // / 1500 * 1500 / 2 = 250 m.
    EXPECT_NEAR(depths[0], 250.0, 1e-9);
}

TEST(RotatorDataOutputForQinsyNode, SentenceText) {
    // The number is rounded to two decimals, always signed and padded on the left to six
    // characters. With the five of "$KVD," and the newline that makes 12. The value is printed as
    // given, with no change of unit.
    EXPECT_EQ(RotatorDataOutputForQinsyNode::Sentence(0.5236), "$KVD, +0.52\n");
    EXPECT_EQ(RotatorDataOutputForQinsyNode::Sentence(-3.14159), "$KVD, -3.14\n");
    EXPECT_EQ(RotatorDataOutputForQinsyNode::Sentence(12.3456), "$KVD,+12.35\n");
    EXPECT_EQ(RotatorDataOutputForQinsyNode::Sentence(0.5236).size(), 12u);
}
