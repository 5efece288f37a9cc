// Adaptive range of a head pair without head links: target range, the non-good rule, ping mode,
// unknown heads and the read-back reply forms. Sequencing against real heads: tests/nodes/heads.

#include "StatusTestSupport.h"
#include "TrunkTestSupport.h"

#include "nodes/AdaptRangeNode.h"
#include "support/LogCapture.h"

#include <QString>

#include <gtest/gtest.h>

using namespace status_test;
using trunk_test::Point;
using zelk_gui_facade::AdaptRangeNode;

namespace {
// The device number is matched against the IDs given to SetPrimaryToolbox and AddToolbox. Range is
// sample × 1500 / (2 × 750), so sample 30 lies at 30 m.
BATHY_PACKET HeadPing(int device, const std::vector<BathyPoint>& pts) {
    auto b = std::make_shared<BathyPoints>();
    b->header.sound_velocity = 1500.0f;
    b->header.sample_rate = 750.0f;  // one metre per sample
    b->header.sonar_id_number = device;
    for (const auto& p : pts) b->AddPoint(p);
    return std::make_shared<BathyPointsPacket>(b);
}
// Hint 0x10 marks the stop range as changed, and privilege 0 marks the setup as the primary's; the
// node ignores one with privilege 1.
SETUP_PACKET PrimarySetup(double stop, double cutoff = 5.0) {
    return SetupOf(0x10, [&](SonarSetup& s) {
        s.SetStopRange(stop);
        s.GetSetupData().privilege = 0;
        s.GetSetupData().secondary_range_cutoff = cutoff;
    });
}
STATE_PACKET PingMode(int mode) {
    return State(0, [mode](SystemState& s) { s.SetPingMode(mode); });
}
}  // namespace

TEST(AdaptRangeNodePair, NonGoodRuleDoublesRangeWithinStop) {
    int64_t now = 0;
    // The node reads the clock through a reference, so a test moves time by changing `now`.
    AdaptRangeNode node([&] { return now; });
    LogCapture log("AdaptRangeNode");
    node.SetEnabled(true);
    node.SetPrimaryToolbox(nullptr, 1);
    node.AddToolbox(nullptr, 2);
    node.ProcessPacket(PingMode(3));
    node.ProcessPacket(PrimarySetup(200.0));
    // R restarts at the stop range of the newest setup that changed it (20 m).
    node.ProcessPacket(PrimarySetup(20.0));
    // This setup carries 200 m, but its hint lacks 0x10, so R must still be 20 when the ping
    // arrives.
    node.ProcessPacket(SetupOf(0x1, [](SonarSetup& s) { s.SetStopRange(200.0); }));  // no stop bit: R stays
    // Every detection not good.
    std::vector<BathyPoint> bad(10, Point(30, 0.0f, 0, 1));
    node.ProcessPacket(HeadPing(2, bad));
    EXPECT_TRUE(log.Has("DH: Too many non-good DPs. Changing range from 20 to 40 limited by 200"));
    // R moves only 5 % of the way to the new target per evaluation: 19 + 2 = 21 m, not 40 m at
    // once.
    EXPECT_NEAR(node.GetR(), 0.95 * 20 + 0.05 * 40, 1e-9);
    EXPECT_EQ(node.GetState(), 1);  // no communicator: no command, no state change
    // The ping came from device 2, so it counts for the first secondary and not for the primary.
    EXPECT_EQ(node.GetPrimary().pings, 0u);
    EXPECT_EQ(node.GetSecondaries()[0].pings, 1u);
}

TEST(AdaptRangeNodePair, GoodBottomTargetsTenPercentBeyond) {
    int64_t now = 0;
    AdaptRangeNode node([&] { return now; });
    node.SetEnabled(true);
    node.SetPrimaryToolbox(nullptr, 1);
    node.AddToolbox(nullptr, 2);
    node.ProcessPacket(PingMode(3));
    node.ProcessPacket(PrimarySetup(50.0));
    // The first ping is evaluated at once, without waiting for an interval. The bottom at 30 m
    // plus 10 % gives 33 m, below the 50 m stop range, so R becomes 47.5 + 1.65 = 49.15 m.
    node.ProcessPacket(HeadPing(1, {Point(30, 0.0f)}));  // evaluates: T = min(50, 33)
    EXPECT_NEAR(node.GetR(), 0.95 * 50 + 0.05 * 33, 1e-9);
    const double r = node.GetR();
    // One tick short of the interval must leave R alone; the single tick added below reaches it
    // exactly, and that is enough.
    now += AdaptRangeNode::kEvaluationTicks - 1;
    node.ProcessPacket(HeadPing(2, {Point(30, 0.0f)}));  // not yet 2 s later
    EXPECT_DOUBLE_EQ(node.GetR(), r);
    now += 1;
    node.ProcessPacket(HeadPing(2, {Point(30, 0.0f)}));
    // The filter continues from the previous R and not from the setup: 0.95 × 49.15 + 1.65 =
    // 48.3425 m. The evaluation interval is shared by the pair, since head 1 started it and head 2
    // ends it.
    EXPECT_NEAR(node.GetR(), 0.95 * r + 0.05 * 33, 1e-9);
}

TEST(AdaptRangeNodePair, PingModeUnknownHeadAndMissingSetup) {
    AdaptRangeNode node([] { return int64_t(0); });
    LogCapture log("AdaptRangeNode");
    node.SetEnabled(true);
    // A ping that arrives before any setup has no range to work from, so it is only reported.
    node.ProcessPacket(HeadPing(1, {Point(30, 0.0f)}));
    EXPECT_EQ(log.Count("No setup has reached this node yet"), 1u);
    // Modes 3 and 4 both count as adaptive and mode 1 does not; the later return to 3 prepares the
    // remaining steps.
    node.ProcessPacket(PingMode(3));
    EXPECT_TRUE(node.IsAdaptivePingMode());
    node.ProcessPacket(PingMode(4));
    EXPECT_TRUE(node.IsAdaptivePingMode());
    node.ProcessPacket(PingMode(1));
    EXPECT_FALSE(node.IsAdaptivePingMode());
    node.ProcessPacket(PingMode(3));
    node.SetPrimaryToolbox(nullptr, 1);
    node.ProcessPacket(PrimarySetup(50.0));
    // A secondary's setup is ignored.
    node.ProcessPacket(SetupOf(0x10, [](SonarSetup& s) {
        s.SetStopRange(10.0);
        s.GetSetupData().privilege = 1;
    }));
    // R would be 10 had the setup with privilege 1 been taken over.
    EXPECT_DOUBLE_EQ(node.GetR(), 50.0);
    // Device 7 was never registered. Its first ping logs the message and creates a secondary; the
    // second ping finds that entry, so there is one message, one secondary and two counted pings.
    node.ProcessPacket(HeadPing(7, {Point(30, 0.0f)}));
    node.ProcessPacket(HeadPing(7, {Point(30, 0.0f)}));
    EXPECT_EQ(log.Count("Looking for AdaptRangeNode::Toolbox with device ID \"7\" but found none!"), 1u);
    ASSERT_EQ(node.GetSecondaries().size(), 1u);
    EXPECT_EQ(node.GetSecondaries()[0].pings, 2u);
    // Terminal node: nothing leaves it.
    Sink sink;
    node.AddOutput(&sink);
    // Both a ping and a state packet are tried, because a node that forwards only one kind would
    // otherwise go unnoticed.
    node.ProcessPacket(HeadPing(1, {Point(30, 0.0f)}));
    node.ProcessPacket(PingMode(3));
    EXPECT_TRUE(sink.Packets().empty());
}

TEST(AdaptRangeNodePair, StopRangeOfBothReplyForms) {
    // With two numbers the second is the stop range. With four, the second is still taken, so
    // "range 1 40 2 30" gives 40 and not 30. Three numbers fit neither form and are refused, as
    // are another keyword, non-numeric values and an empty reply. Text after '#' does not count as
    // a value.
    struct Case {
        const char* reply;
        bool ok;
        double stop;
    } cases[] = {{"range 0 42.5\r\n", true, 42.5},
                 {"range 1 40 2 30\r\n", true, 40},
                 {"range 0.0 40.0 # in meter\r\n", true, 40},
                 {"range 1 40 2\r\n", false, 0},
                 {"gain 1 2\r\n", false, 0},
                 {"range a b\r\n", false, 0},
                 {"", false, 0}};
    for (const auto& c : cases) {
        double stop = 0;
        EXPECT_EQ(AdaptRangeNode::StopRangeOfReply(QString::fromLatin1(c.reply), stop), c.ok) << c.reply;
        // On failure only the return value is checked; the content of `stop` is left open.
        if (c.ok) {
            EXPECT_DOUBLE_EQ(stop, c.stop) << c.reply;
        }
    }
}
