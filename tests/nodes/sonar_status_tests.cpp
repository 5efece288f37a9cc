// The sonar status node: stream time-out chain, bottom-detection status near nadir, snippet and
// sidescan expectations, upstream POS merge and the sound-velocity warning.

#include "StatusTestSupport.h"
#include "TrunkTestSupport.h"

#include "model/SonarScan.h"
#include "model/SonarStatus.h"
#include "nodes/SonarStatusNode.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace status_test;
using trunk_test::Point;

namespace {

// One status as it stood when it was published. The status is held by value, so later updates in
// the node cannot change what a test has recorded.
struct Published {
    uint64_t hint;
    SonarStatus status;
};

// Tests feed packets straight into the node; the sink's callback records each status that comes
// out, and With() picks them by hint. GetStatus() shows only the latest codes, while the recorded
// list also keeps the steps in between.
class StatusFixture : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        sink.onPacket = [this](const std::shared_ptr<ZELKPacket>& p) {
            // Scans pass through the node to the same sink, so other packet types have to be
            // skipped before the cast.
            if (p->GetType() != SonarStatusType) return;
            const auto s = std::static_pointer_cast<SonarStatusPacket>(p);
            published.push_back({s->GetHint(), *s->GetData()});
        };
    }
    // Replaces the node, so a second call within a test starts again from fresh status and
    // smoothing. The published list is not cleared here.
    void Make(double threshold = -1.0, SonarStatusNode::WarningPresenter presenter = {}) {
        node.reset(new SonarStatusNode(threshold, std::move(presenter), 30, 30, 30));
        node->AddOutput(&sink);
    }
    // Reports a playing system. With wc left on, the water column code becomes 2, the state before
    // the first scan arrives.
    void Start(uint64_t extra = 0, bool wc = true) {
        node->ProcessPacket(State(0x4 | 0x8000 | extra, [&](SystemState& s) {
            s.SetPlaying(true);
            s.SetWaterColumnStreaming(wc);
        }));
    }
    // Returns copies in publishing order, so a result stays valid after published.clear().
    std::vector<Published> With(uint64_t hint) const {
        std::vector<Published> v;
        for (const auto& p : published)
            if (p.hint == hint) v.push_back(p);
        return v;
    }
    // The ping time and sound velocity only matter to the sound-velocity test, which passes its
    // own; the other tests use the defaults.
    static BATHY_PACKET Bathy(const std::vector<BathyPoint>& pts, double time = 1.7e9, float c = 1500.0f) {
        auto b = std::make_shared<BathyPoints>();
        b->header.sound_velocity = c;
        b->header.sample_rate = 20000.0f;
        b->header.ping_time = time;
        for (const auto& p : pts) b->AddPoint(p);
        return std::make_shared<BathyPointsPacket>(b);
    }
    Sink sink;
    std::vector<Published> published;
    // Declared last and so destroyed first, while the sink it points to and the list the callback
    // fills still exist.
    std::unique_ptr<SonarStatusNode> node;
};

// An empty scan is enough: its arrival alone marks the water column stream as running.
SCAN_PACKET Scan() { return std::make_shared<SonarScanPacket>(std::make_shared<SonarScan>()); }

}  // namespace

TEST_F(StatusFixture, WaterColumnTimesOutThenDisconnectsAndRecovers) {
    Make();
    Start();
    EXPECT_EQ(node->GetStatus().codes[SonarStatus::WaterColumnStream], 2);
    node->ProcessPacket(Scan());
    EXPECT_EQ(node->GetStatus().codes[SonarStatus::WaterColumnStream], 1);
    // Drops the statuses from the start-up, so that the count below covers the time-out steps
    // alone.
    published.clear();
    // The wait ends at 4, by which time the 3 before it has been overwritten in the node; only the
    // published list can prove that both steps were reported, in that order.
    ASSERT_TRUE(RunUntil([&] { return node->GetStatus().codes[SonarStatus::WaterColumnStream] == 4; }));
    const auto wc = With(8);
    ASSERT_EQ(wc.size(), 2u);
    EXPECT_EQ(wc[0].status.codes[SonarStatus::WaterColumnStream], 3);
    EXPECT_EQ(wc[1].status.codes[SonarStatus::WaterColumnStream], 4);
    published.clear();
    node->ProcessPacket(Scan());
    ASSERT_EQ(With(8).size(), 1u);
    EXPECT_EQ(With(8)[0].status.codes[SonarStatus::WaterColumnStream], 1);
    // Scans go on passing down the graph.
    EXPECT_EQ(sink.Types().back(), SonarScanType);
}

TEST_F(StatusFixture, SnippetStreamingTakesOverFromSidescan) {
    Make();
    Start(0x2000000);
    node->ProcessPacket(State(0x2000000, [](SystemState& s) { s.SetSideScanStreaming(true); }));
    EXPECT_EQ(node->GetStatus().codes[SonarStatus::SideScanStream], 2);
    published.clear();
    // Sidescan streaming is still on in this state, yet its code must fall to 0 once snippets
    // stream. The two changes go out as separate statuses, sidescan off first and then snippets
    // waiting at 2.
    node->ProcessPacket(State(0x10000000, [](SystemState& s) {
        s.SetSideScanStreaming(true);
        s.SetSnippetStreaming(true);
    }));
    ASSERT_EQ(published.size(), 2u);
    EXPECT_EQ(published[0].hint, 4u);
    EXPECT_EQ(published[0].status.codes[SonarStatus::SideScanStream], 0);
    EXPECT_EQ(published[1].hint, 32u);
    EXPECT_EQ(published[1].status.codes[SonarStatus::SnippetStream], 2);
}

TEST_F(StatusFixture, PointStatusWindowAndSmoothing) {
    // 130° pointed at 0°: the window is -20..20°; points outside it do not count.
    Make();
    node->ProcessPacket(SetupOf(0x60, [](SonarSetup& s) {
        s.SetTriggerMode(3);
        s.SetViewingSector(130);
        s.SetDirection(0);
    }));
    const float in = float(10.0 / 57.29578), out = float(40.0 / 57.29578);
    // The bad point at 40° is there to spoil the fraction: if it counted, only half the points
    // would be good and the status could not settle at 1.
    for (int i = 0; i < 200; ++i) node->ProcessPacket(Bathy({Point(100, in, 0, 3), Point(100, out, 0, 0)}));
    EXPECT_EQ(node->GetStatus().codes[SonarStatus::BathyPointStatus], 1);
    // Records without primary detections leave the smoothed value as it was (no NaN).
    const double before = node->GetSmoothedFraction();
    node->ProcessPacket(Bathy({}));
    node->ProcessPacket(Bathy({Point(100, in, 1, 3)}));
    EXPECT_DOUBLE_EQ(node->GetSmoothedFraction(), before);
    // A run of bad ones turns it to Searching.
    while (node->GetSmoothedFraction() > 0.95) node->ProcessPacket(Bathy({Point(100, in, 0, 0)}));
    EXPECT_EQ(node->GetStatus().codes[SonarStatus::BathyPointStatus], 2);

    // 30°: the whole swath is used, so a point at 14° counts and one at 16° does not.
    Make();
    // Half of 30° is 15°, which lies between the two test points.
    node->ProcessPacket(SetupOf(0x60, [](SonarSetup& s) {
        s.SetTriggerMode(3);
        s.SetViewingSector(30);
        s.SetDirection(0);
    }));
    node->ProcessPacket(Bathy({Point(100, float(14 / 57.29578), 0, 3), Point(100, float(16 / 57.29578), 0, 0)}));
    // A fresh node starts at zero and one fully good record lifts it to 0.05. Counting the bad
    // point at 16° too would halve the fraction and give 0.025.
    EXPECT_NEAR(node->GetSmoothedFraction(), 0.05, 1e-12);
}

TEST_F(StatusFixture, UpstreamConfigStateIsMergedAndRepublished) {
    Make();
    auto up = std::make_shared<SonarStatus>();
    // Three different non-zero values go in, so the result shows which were taken over: only the
    // configuration status, 5, gets through, while the 9 and the 3 do not. The hint is passed on
    // unchanged.
    up->codes[SonarStatus::NavigationConfigStatus] = 5;
    up->codes[SonarStatus::NavigationConfigWarning] = 9;
    up->codes[SonarStatus::NavigationData] = 3;
    node->ProcessPacket(std::make_shared<SonarStatusPacket>(up, 0x80));
    ASSERT_EQ(published.size(), 1u);
    EXPECT_EQ(published[0].hint, 0x80u);
    EXPECT_EQ(published[0].status.codes[SonarStatus::NavigationConfigStatus], 5);
    EXPECT_EQ(published[0].status.codes[SonarStatus::NavigationConfigWarning], 0);
    EXPECT_EQ(published[0].status.codes[SonarStatus::NavigationData], 0);
    EXPECT_EQ(sink.Packets().size(), 1u);  // the upstream packet itself is not forwarded
    EXPECT_STREQ(SonarStatusNode::SocketStateName(5), "Connection refused");
    EXPECT_STREQ(SonarStatusNode::StreamStateName(7), "");
}

TEST_F(StatusFixture, PosDataNormalThenTimesOut) {
    Make();
    Start();
    // Turning roll compensation on makes the node expect navigation data: the code goes to 2, then
    // to 1 with the first attitude packet, and to 5 when no more follow.
    node->ProcessPacket(SetupOf(0x0000010000000000ull, [](SonarSetup& s) { s.GetSetupData().roll_compensation = 1; }));
    EXPECT_EQ(node->GetStatus().codes[SonarStatus::NavigationData], 2);
    node->ProcessPacket(Attitude(0.0, 1.0));
    EXPECT_EQ(node->GetStatus().codes[SonarStatus::NavigationData], 1);
    EXPECT_EQ(node->GetStatus().codes[SonarStatus::NavigationDataSeen], 1);
    ASSERT_TRUE(RunUntil([&] { return node->GetStatus().codes[SonarStatus::NavigationData] == 5; }));
    EXPECT_EQ(With(16).back().status.codes[SonarStatus::NavigationData], 5);
}

TEST_F(StatusFixture, SoundVelocityWarnsCancelsRewarnsAndResets) {
    int warnings = 0;
    SonarStatusNode::Answer pending;
    // The presenter keeps the answer callback instead of calling it, so the test decides when the
    // user replies and can feed records while the warning is still open.
    Make(5.0, [&](SonarStatusNode::Answer a) {
        ++warnings;
        pending = std::move(a);
    });
    const auto sv = node->GetSoundVelocity();
    double t = 1000.0;
    // Each record is stamped one second after the last, so the 31 records of the first loop run
    // from 1000 to 1030.
    auto feed = [&](float c) { node->ProcessPacket(Bathy({Point(100, 0.0f)}, t++, c)); };
    for (int i = 0; i < 31; ++i) feed(1480.0f);  // first prune: reference = 1480
    EXPECT_EQ(warnings, 0);
    EXPECT_NEAR(sv->reference, 1480.0, 1e-9);
    // The step from 1480 to 1490 is twice the threshold of 5. The loop stops at the first warning,
    // so the five records after it test that an open warning is not repeated.
    for (int i = 0; i < 40 && warnings == 0; ++i) feed(1490.0f);
    ASSERT_EQ(warnings, 1);
    for (int i = 0; i < 5; ++i) feed(1490.0f);
    EXPECT_EQ(warnings, 1);  // warned once
    pending(false);          // Cancel: warn again after the re-warning delay
    ASSERT_TRUE(RunUntil([&] {
        // The state is read under its own mutex, and the lock ends with each check, so it is not
        // held while waiting or during the next feed.
        std::lock_guard<std::mutex> l(sv->mutex);
        return sv->warningState == 1;
    }));
    // The velocity has not changed since the cancelled warning, so one more record is enough to
    // raise the second.
    feed(1490.0f);
    EXPECT_EQ(warnings, 2);
    // Accepting moves the reference to the current mean, so the next 1490 is no longer a deviation
    // and must not warn.
    pending(true);  // RESET: re-armed on the current mean
    {
        std::lock_guard<std::mutex> l(sv->mutex);
        EXPECT_EQ(sv->warningState, 0);
        EXPECT_NEAR(sv->reference, sv->Mean(), 1e-9);
    }
    feed(1490.0f);
    EXPECT_EQ(warnings, 2);
    // Out-of-range values never enter the history.
    const size_t n = sv->samples.size();
    feed(1700.0f);
    EXPECT_EQ(sv->samples.size(), n);
}
