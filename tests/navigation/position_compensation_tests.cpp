#include "navigation/PositionCompensationNode.h"

#include "FakePosData.h"
#include "model/NodePackets.h"
#include "model/SonarSetup.h"
#include "model/SonarStatus.h"
#include "nodes/NodeTestSupport.h"
#include "nodes/ThreadSwitcherNode.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double kT0 = 1000.0;
constexpr float kRate = 20000.0f;

struct Fixture {
    double now = kT0 + 5.0;
    PositionCompensationNode node{[this] { return now; }};
    Sink sink;
    Fixture()
    {
        node.AddOutput(&sink);
        node.RollCompensate(true);
    }
    // An attitude record whose roll the node takes negated.
    void Roll(double time, double roll, double pitch = 0.0)
    {
        FakePosData::Values v;
        v.time = time;
        v.roll = -roll;
        v.pitch = pitch;
        node.ProcessPacket(std::make_shared<PosDataPacket>(FakePosData::Make(FakePosData::kAttitude, v)));
    }
    std::vector<std::shared_ptr<BathyPoints>> Bathy()
    {
        std::vector<std::shared_ptr<BathyPoints>> out;
        for (const auto& p : sink.Packets())
            if (p->GetType() == BathyPointsType)
                out.push_back(std::static_pointer_cast<BathyPointsPacket>(p)->GetData());
        return out;
    }
    std::vector<int> States()
    {
        std::vector<int> out;
        for (const auto& p : sink.Packets())
            if (p->GetType() == SonarStatusType)
                out.push_back(int(std::static_pointer_cast<SonarStatusPacket>(p)->GetData()->GetValue32(
                    SonarStatus::NavigationValue)));
        return out;
    }
};

// A 512-beam equiangular ping (type 6) whose detections lie at sample indices first..first+n-1
// step `step`, angles spread over ±60°, plus one detection of kind 1 and one of kind 3.
std::shared_ptr<BathyPoints> Ping(int number, double receiveTime, uint32_t first = 2000, uint32_t step = 2,
                                  int n = 600)
{
    auto ping = std::make_shared<BathyPoints>();
    BathyHeader& h = ping->header;
    h.sample_rate = kRate;
    h.sound_velocity = 1500.0f;
    h.ping_number = number;
    h.ping_time = kT0;
    h.receive_time = receiveTime;
    h.flags = 6;
    const float width = float(130.0 * M_PI / 180.0);
    std::memcpy(reinterpret_cast<uint8_t*>(&h) + 80, &width, 4);
    for (int i = 0; i < n; ++i) {
        BathyPoint p{};
        p.sample = first + uint32_t(i) * step;
        p.angle = float((-60.0 + 120.0 * i / (n - 1)) * M_PI / 180.0);
        p.quality = 3;
        p.intensity = 1.0f;
        ping->points[0].push_back(p);
    }
    BathyPoint k1{};
    k1.sample = first;
    k1.angle = 0.1f;
    k1.point_flags = 1 << 9;
    ping->points[1].push_back(k1);
    BathyPoint k3 = k1;
    k3.point_flags = 3 << 9;
    k3.sample = 77;
    ping->points[3].push_back(k3);
    return ping;
}

double DetectionTime(uint32_t sample) { return double(float(sample) / kRate) + kT0; }

}  // namespace

TEST(PositionCompensationNodeTest, CompensationStateFollowsAttitudeCoverage)
{
    // Detections span samples 2000..3198: 0.1 s to 0.16 s after the ping.
    const double first = DetectionTime(2000), last = DetectionTime(3198);
    const double span = last - first;
    struct Case {
        const char* name;
        std::vector<double> rollTimes;
        int state;
    } cases[] = {
        {"no history", {}, PositionCompensationNode::TooLate},
        {"all before", {last + 0.01, last + 0.02}, PositionCompensationNode::TooSoon},
        {"11 % before", {first + 0.11 * span, last + 0.01}, PositionCompensationNode::AlmostTooSoon},
        {"covered", {first - 0.01, last + 0.01}, PositionCompensationNode::Normal},
        {"20 % after", {first - 0.2, first + 0.8 * span}, PositionCompensationNode::AlmostTooLate},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        for (double t : c.rollTimes)
            f.Roll(t, 0.05);
        // An old receive stamp: compensated at once, covered or not.
        f.node.ProcessPacket(std::make_shared<BathyPointsPacket>(Ping(1, f.now - 1.0)));
        ASSERT_EQ(f.Bathy().size(), 1u);
        EXPECT_EQ(f.node.GetCompensationState(), c.state);
        if (c.state != PositionCompensationNode::Normal) {
            EXPECT_EQ(f.States(), std::vector<int>{c.state});
        } else {
            EXPECT_TRUE(f.States().empty());
        }
    }
}

TEST(PositionCompensationNodeTest, RotatesByRollAndLeavesEachPingInItsOwnRecord)
{
    Fixture f;
    f.Roll(kT0, 0.05, 0.02);
    f.Roll(kT0 + 1.0, 0.05, 0.02);
    const auto in1 = Ping(1, f.now);
    const auto in2 = Ping(2, f.now, 3000, 3);
    in2->points[3][0].sample = 99;
    const auto before = in1->points;

    ThreadSwitcherNode switcher("switch");
    Sink late;
    f.node.AddOutput(&switcher);
    switcher.AddOutput(&late);
    f.node.ProcessPacket(std::make_shared<BathyPointsPacket>(in1));
    f.node.ProcessPacket(std::make_shared<BathyPointsPacket>(in2));
    ASSERT_TRUE(late.WaitFor(2));
    switcher.Stop();

    const auto out = f.Bathy();
    ASSERT_EQ(out.size(), 2u);
    EXPECT_NE(out[0], in1);
    EXPECT_NE(out[0], out[1]);
    // The incoming record is untouched.
    EXPECT_EQ(in1->points[0][0].angle, before[0][0].angle);
    EXPECT_EQ(in1->angle_offset, 0.0);
    for (int i = 0; i < 2; ++i) {
        const BathyPoints& ping = *out[std::size_t(i)];
        EXPECT_EQ(ping.GetPingNumber(), i + 1);
        EXPECT_NEAR(ping.angle_offset, 0.05, 1e-9);
        EXPECT_NEAR(ping.compensation_value, 0.02, 1e-9);
        ASSERT_EQ(ping.processed_points[1].size(), 1u);
        EXPECT_NEAR(ping.processed_points[1][0].angle, 0.15, 1e-6);
        EXPECT_NEAR(ping.points[1][0].angle, 0.1, 1e-6);
        EXPECT_EQ(ping.processed_points[0].size(), 512u);
        // Kind 3 comes from the ping itself, in both sets.
        ASSERT_EQ(ping.points[3].size(), 1u);
        EXPECT_EQ(ping.points[3][0].sample, i == 0 ? 77u : 99u);
        EXPECT_TRUE(std::is_sorted(ping.points[0].begin(), ping.points[0].end(),
                                   [](const BathyPoint& a, const BathyPoint& b) { return a.angle < b.angle; }));
    }
    // The packets behind the thread switcher are the ones sent, each with its own detections.
    const auto queued = late.Packets();
    EXPECT_EQ(std::static_pointer_cast<BathyPointsPacket>(queued[0])->GetData()->GetPingNumber(), 1);
    EXPECT_EQ(std::static_pointer_cast<BathyPointsPacket>(queued[1])->GetData()->GetPingNumber(), 2);
    EXPECT_EQ(std::static_pointer_cast<BathyPointsPacket>(queued[1])->GetData()->points[3][0].sample, 99u);
}

TEST(PositionCompensationNodeTest, FreshPingWaitsForAttitude)
{
    struct Case {
        double stampAge;
        bool sentAtIntake;
    } cases[] = {{0.0, false}, {0.2, true}};
    for (const auto& c : cases) {
        Fixture f;
        f.Roll(kT0 - 1.0, 0.0);
        f.node.ProcessPacket(std::make_shared<BathyPointsPacket>(Ping(1, f.now - c.stampAge)));
        EXPECT_EQ(f.Bathy().size(), c.sentAtIntake ? 1u : 0u) << c.stampAge;
        f.Roll(kT0 + 1.0, 0.0);  // covers the detections: the queue drains
        EXPECT_EQ(f.Bathy().size(), 1u);
        EXPECT_EQ(f.node.GetCompensationState(), c.sentAtIntake ? PositionCompensationNode::TooLate
                                                                 : PositionCompensationNode::Normal);
    }
}

// The end of a stream (an export's last frame): a ping still waiting for attitude that will not
// come leaves with what the history holds, once.
TEST(PositionCompensationNodeTest, FlushSendsTheWaitingPings)
{
    Fixture f;
    f.Roll(kT0 - 1.0, 0.0);
    f.node.ProcessPacket(std::make_shared<BathyPointsPacket>(Ping(1, f.now)));
    f.node.ProcessPacket(std::make_shared<BathyPointsPacket>(Ping(2, f.now)));
    ASSERT_TRUE(f.Bathy().empty());
    f.node.Flush();
    const auto out = f.Bathy();
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0]->GetPingNumber(), 1);
    EXPECT_EQ(out[1]->GetPingNumber(), 2);
    EXPECT_EQ(out[1]->processed_points[0].size(), 512u);
    f.node.Flush();
    EXPECT_EQ(f.Bathy().size(), 2u);
}

TEST(PositionCompensationNodeTest, SmallPingsAndDisabledNodePassThrough)
{
    Fixture f;
    const auto small = Ping(1, f.now, 2000, 2, 100);
    f.node.ProcessPacket(std::make_shared<BathyPointsPacket>(small));
    ASSERT_EQ(f.Bathy().size(), 1u);
    EXPECT_EQ(f.Bathy()[0], small);

    f.node.RollCompensate(false);
    f.Roll(kT0, 0.0, 0.03);
    f.node.ProcessPacket(std::make_shared<BathyPointsPacket>(Ping(2, f.now)));
    ASSERT_EQ(f.Bathy().size(), 2u);
    EXPECT_NEAR(f.Bathy()[1]->compensation_value, 0.03, 1e-12);
    EXPECT_TRUE(f.Bathy()[1]->processed_points[0].empty());
}

TEST(PositionCompensationNodeTest, RollLimitDeadline)
{
    Fixture f;
    const double roll = 11.0 * M_PI / 180.0;
    f.Roll(kT0, roll);
    EXPECT_EQ(f.States(), std::vector<int>{PositionCompensationNode::RollExceedsLimits});
    f.now += 6.0;
    f.Roll(kT0 + 0.1, roll);  // restarts the deadline
    f.now += 9.0;
    f.Roll(kT0 + 0.2, 0.0);
    EXPECT_EQ(f.node.GetCompensationState(), PositionCompensationNode::RollExceedsLimits);
    // A compensated ping does not change the state while the limit holds.
    f.node.ProcessPacket(std::make_shared<BathyPointsPacket>(Ping(1, f.now - 1.0)));
    EXPECT_EQ(f.node.GetCompensationState(), PositionCompensationNode::RollExceedsLimits);
    f.now += 1.5;
    f.Roll(kT0 + 0.3, 0.0);
    EXPECT_EQ(f.States(),
              (std::vector<int>{PositionCompensationNode::RollExceedsLimits, PositionCompensationNode::Normal}));

    // An incoming position status supplies another state and ends the limit.
    f.Roll(kT0 + 0.4, roll);
    auto status = std::make_shared<SonarStatus>();
    status->SetValue32(SonarStatus::NavigationValue, 2);
    status->codes[SonarStatus::NavigationData] = 1;
    f.node.ProcessPacket(std::make_shared<SonarStatusPacket>(status, SonarStatus::kNavigationDataBit));
    EXPECT_EQ(f.node.GetCompensationState(), 2);
    f.now += 20.0;
    f.Roll(kT0 + 0.5, 0.0);
    EXPECT_EQ(f.node.GetCompensationState(), 2);
}

TEST(PositionCompensationNodeTest, ReadOuts)
{
    Fixture f;
    double value = 0.0;
    EXPECT_FALSE(f.node.GetPitchDegrees(value));
    f.node.SetPitchStabilization(true);
    f.Roll(f.now - 0.6, 0.02, 0.1);
    ASSERT_TRUE(f.node.GetPitchDegrees(value));
    EXPECT_NEAR(value, -5.7296, 1e-4);
    f.node.SetReversePitch(false);
    ASSERT_TRUE(f.node.GetPitchDegrees(value));
    EXPECT_NEAR(value, 5.7296, 1e-4);

    // The fake's receive time equals its record time.
    LogCapture log("PositionCompensationNode");
    EXPECT_FALSE(f.node.GetRollDegreesAt(f.now, value));
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_NE(log.Lines()[0].message.find("Too old POS data (600"), std::string::npos) << log.Lines()[0].message;
    f.Roll(f.now - 0.2, 0.04);
    ASSERT_TRUE(f.node.GetRollDegreesAt(f.now, value));
    // Line through (now-0.6, 0.02) and (now-0.2, 0.04), at now.
    EXPECT_NEAR(value, 0.05 * 180.0 / M_PI, 1e-9);
    EXPECT_FALSE(f.node.GetRollDegreesAt(f.now - 1.0, value));
    f.node.RollCompensate(false);
    EXPECT_FALSE(f.node.GetRollDegreesAt(f.now, value));
}

TEST(PositionCompensationNodeTest, ScanStopRangeCutAndRoll)
{
    Fixture f;
    auto setup = std::make_shared<SonarSetup>();
    setup->GetSetupData().roll_compensation = 1;
    setup->SetStopRange(15.0);  // stored only outside depth gating
    setup->SetGuiGateMode(2);
    ASSERT_EQ(setup->GetGuiGateMode(), 2);
    ASSERT_EQ(setup->GetStopRange(), 15.0);
    f.node.ProcessPacket(std::make_shared<SonarSetupPacket>(setup, 0));
    f.Roll(kT0, 0.03);
    f.Roll(kT0 + 1.0, 0.03);
    struct Case {
        int testPoint;
        int samples;
        int expected;
    } cases[] = {
        // s = 1500 / (2 × 20000) = 0.0375 m: 15 m is 400 samples.
        {11, 1000, 400},
        {11, 300, 300},
        // k = 8: s = 0.009375 m, 1600 samples.
        {37, 2000, 1600},
    };
    for (const auto& c : cases) {
        PingHeader h = TestPing(4, c.samples, 0);
        h.test_point = c.testPoint;
        h.ping_time = kT0 + 0.1;
        auto scan = MakeScan(h, std::vector<int>(std::size_t(4 * c.samples), 1));
        f.node.ProcessPacket(std::make_shared<SonarScanPacket>(scan));
        EXPECT_EQ(scan->header.ping.sample_count, c.expected) << c.testPoint;
        EXPECT_EQ(scan->samples.size(), std::size_t(4 * c.expected));
        EXPECT_NEAR(scan->GetAngleOffset(), 0.03, 1e-9);
    }
}

namespace {
SIDESCAN_PACKET Sidescan(int number, int samples)
{
    auto ss = std::make_shared<SideScan>();
    std::memset(&ss->header, 0, sizeof(ss->header));
    ss->header.ping = TestPing(2, samples, 0);
    ss->header.ping.ping_number = number;
    return std::make_shared<SideScanPacket>(ss);
}
SETUP_PACKET SidescanMode(int mode)
{
    auto setup = std::make_shared<SonarSetup>();
    setup->GetSetupData().roll_compensation = 1;
    setup->GetSetupData().sidescan_mode = mode;
    return std::make_shared<SonarSetupPacket>(setup, uint64_t(0x8000) << 32);
}
std::vector<std::pair<int, int>> SentSidescans(Sink& sink)
{
    std::vector<std::pair<int, int>> out;
    for (const auto& p : sink.Packets())
        if (p->GetType() == SideScanType) {
            const auto& h = std::static_pointer_cast<SideScanPacket>(p)->GetData()->header.ping;
            out.emplace_back(h.ping_number, h.sample_count);
        }
    return out;
}
}  // namespace

TEST(PositionCompensationNodeTest, SidescanWaitsForItsBathymetryRange)
{
    Fixture f;
    f.node.ProcessPacket(SidescanMode(9));
    f.Roll(kT0 - 1.0, 0.0);
    f.Roll(kT0 + 1.0, 0.0);
    // Held until ping 1's bathymetry says how far it reaches.
    f.node.ProcessPacket(Sidescan(1, 10000));
    EXPECT_TRUE(SentSidescans(f.sink).empty());
    f.node.ProcessPacket(std::make_shared<BathyPointsPacket>(Ping(1, f.now)));
    ASSERT_EQ(SentSidescans(f.sink).size(), 1u);
    const int cut = SentSidescans(f.sink)[0].second;
    EXPECT_GT(cut, 3000);
    EXPECT_LT(cut, 3300);  // the largest resampled sample index, at the same rate

    // Thirteen without bathymetry: the lowest goes out cut at the last associated range, with a message.
    LogCapture log("PositionCompensationNode");
    for (int n = 10; n < 23; ++n)
        f.node.ProcessPacket(Sidescan(n, 10000));
    ASSERT_EQ(SentSidescans(f.sink).size(), 2u);
    EXPECT_EQ(SentSidescans(f.sink)[1], std::make_pair(10, cut));
    ASSERT_FALSE(log.Lines().empty());
    EXPECT_EQ(log.Lines()[0].message, "SS ping 10 not associated with bathy ping");

    // Entries older than 5 s are dropped; leaving mode 9 drops the rest.
    f.now += 6.0;
    f.node.ProcessPacket(Sidescan(30, 100));  // thirteen again: 11 goes, then the stale entries go
    ASSERT_EQ(SentSidescans(f.sink).size(), 3u);
    EXPECT_EQ(SentSidescans(f.sink)[2], std::make_pair(11, cut));
    f.node.ProcessPacket(Sidescan(31, 100));  // waits alone, with 30
    f.node.ProcessPacket(SidescanMode(0));    // drops 30 and 31
    f.node.ProcessPacket(Sidescan(40, 100));  // passes
    EXPECT_EQ(SentSidescans(f.sink),
              (std::vector<std::pair<int, int>>{{1, cut}, {10, cut}, {11, cut}, {40, 100}}));
}

// On a recording the clock is the recording's own time, however far the computer's clock lies
// from it: a waiting ping leaves once later data was read or its attitude was read past it, the
// roll limit lasts ten seconds of the recording, and the pings without attitude are counted.
TEST(PositionCompensationNodeTest, OnARecordingTheClockIsTheRecordingsOwn)
{
    Fixture f;
    f.now = kT0 - 3600.0;  // the recording lies an hour ahead of the computer's clock
    f.node.FollowRecordingTime();
    f.Roll(kT0 - 1.0, 0.0);
    f.node.ProcessPacket(std::make_shared<BathyPointsPacket>(Ping(1, kT0 + 5.0)));
    EXPECT_TRUE(f.Bathy().empty()) << "a fresh ping waits for attitude";
    f.node.ProcessPacket(std::make_shared<BathyPointsPacket>(Ping(2, kT0 + 5.2)));
    ASSERT_EQ(f.Bathy().size(), 1u) << "the later ping ends the first one's wait";
    EXPECT_EQ(f.Bathy()[0]->GetPingNumber(), 1);
    f.node.RecordingReadTo(kT0 + 1.0);  // past ping 2's detections: no attitude will come for it
    ASSERT_EQ(f.Bathy().size(), 2u);
    EXPECT_EQ(f.node.GetUncompensatedCount(), 2);
    f.node.ResetUncompensatedCount();
    f.Roll(kT0 + 0.05, 0.0);
    f.Roll(kT0 + 0.5, 0.0);
    f.node.ProcessPacket(std::make_shared<BathyPointsPacket>(Ping(3, kT0 + 5.3)));
    EXPECT_EQ(f.Bathy().size(), 3u) << "covered: leaves at once";
    EXPECT_EQ(f.node.GetUncompensatedCount(), 0);

    const double roll = 11.0 * M_PI / 180.0;
    f.Roll(kT0 + 6.0, roll);
    EXPECT_EQ(f.node.GetCompensationState(), PositionCompensationNode::RollExceedsLimits);
    f.now += 100.0;
    f.Roll(kT0 + 7.0, 0.0);
    EXPECT_EQ(f.node.GetCompensationState(), PositionCompensationNode::RollExceedsLimits);
    f.Roll(kT0 + 16.5, 0.0);
    EXPECT_EQ(f.node.GetCompensationState(), PositionCompensationNode::Normal);
    // A seek back (a ping far before the last one): the recording's time starts there again; a
    // running roll limit lasts its ten seconds from there.
    f.Roll(kT0 + 20.0, roll);
    f.node.ProcessPacket(std::make_shared<BathyPointsPacket>(Ping(4, kT0 - 100.0)));
    f.Roll(kT0 - 100.0 + 5.0, 0.0);
    EXPECT_EQ(f.node.GetCompensationState(), PositionCompensationNode::RollExceedsLimits);
    f.Roll(kT0 - 100.0 + 10.5, 0.0);
    EXPECT_EQ(f.node.GetCompensationState(), PositionCompensationNode::Normal);

    EXPECT_EQ(PositionCompensationNode::UncompensatedText(0), "");
    EXPECT_EQ(PositionCompensationNode::UncompensatedText(1), "1 ping without attitude, not roll-compensated");
    EXPECT_EQ(PositionCompensationNode::UncompensatedText(12), "12 pings without attitude, not roll-compensated");
}
