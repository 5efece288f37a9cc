// The sidescan box of a head pair: two heads' scans through the box's own worker to one
// merged 16-bit picture.
#include "NodeTestSupport.h"
#include "support/LogCapture.h"

#include "model/SystemState.h"
#include "nodes/BrightnessContrastNode.h"
#include "nodes/GainCompensation.h"
#include "nodes/GammaFilterNode.h"
#include "nodes/MultiSideScanNode.h"
#include "nodes/SideScanBox.h"
#include "nodes/SideScanNode.h"
#include "nodes/TVGNode.h"
#include "nodes/ThreadSwitcherNode.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

constexpr int64_t kTick = 10000000;

// A 16-bit sidescan scan of two channels of 8 samples, every sample = value.
SIDESCAN_PACKET Scan(int sonarId, double stamp, uint16_t value) {
    auto scan = std::make_shared<SideScan>();
    scan->header.ping = TestPing(2, 8, 2);
    scan->header.ping.ping_rate = 10.0f;
    scan->header.receive_time = stamp;
    scan->header.sonar_id_number = sonarId;
    scan->samples.resize(32);
    for (size_t i = 0; i < 16; ++i) std::memcpy(scan->samples.data() + 2 * i, &value, 2);
    return std::make_shared<SideScanPacket>(scan);
}

// The box's worker has handled everything queued before this call once the marker (a bathy
// packet would be stopped, so a state packet of no bits is used) has passed every head's node.
struct Box {
    std::atomic<int64_t> now{int64_t(1.7e9 * kTick)};
    SideScanBox box{[this] { return now.load(); }};
    Sink out;
    Box() {
        box.AddOutput(&out);
        box.SetSideScanLength(30.0);
    }
    void Send(int sonarId, uint16_t value) {
        now += kTick / 10;
        box.ProcessPacket(Scan(sonarId, double(now.load()) / kTick, value));
    }
    // Waits for the worker to empty its queue (a guard against a hang, not a timing).
    void Drain() {
        for (int i = 0; i < 20000 && box.Switcher().QueuedCount() > 0; ++i) std::this_thread::yield();
        // One more packet through the worker: the state packet ends in the heads' nodes.
        Sink marker;
        box.Switcher().AddOutput(&marker);
        box.ProcessPacket(std::make_shared<SystemStatePacket>(std::make_shared<SystemState>(), 0));
        marker.WaitFor(1);
        box.Switcher().RemoveOutput(&marker);
    }
};

}  // namespace

TEST(SideScanBox, TwoHeadsGiveAMergedPicture) {
    Box b;
    EXPECT_EQ(b.box.Switcher().GetName(), "SideScanBoxThread");
    EXPECT_EQ(b.box.Switcher().GetQueueLimit(), 30);
    b.box.AddHead(3, 0);
    b.box.AddHead(7, 1);
    b.Send(3, 1000);
    b.Send(7, 9000);
    ASSERT_TRUE(b.out.WaitFor(1));
    b.Drain();
    const auto packets = b.out.Packets();
    ASSERT_EQ(packets.size(), 1u);
    ASSERT_EQ(packets[0]->GetType(), MassSideScan16uType);
    const auto& merged = static_cast<const MassSideScan16uPacket&>(*packets[0]);
    EXPECT_EQ(merged.sonar_id_number, -1);
    ASSERT_EQ(merged.width, 1600);
    ASSERT_EQ(merged.height, 800);
    // Port half from head 3, starboard half from head 7 (display gain and TVG are off; the one
    // line of each head is the top of a taller raw image, so the cubic resize lifts both alike).
    const double port = (*merged.image)[200], starboard = (*merged.image)[1400];
    EXPECT_NEAR(port, 1000, 150);
    EXPECT_NEAR(starboard / port, 9.0, 0.02);

    // Clearing empties both heads: the next merged picture needs a new picture from each.
    b.box.ClearSideScan();
    for (const auto& node : b.box.MultiSideScan().Nodes()) EXPECT_EQ(node->Accumulator32f().LineCount(), 0u);
    b.Send(3, 1000);
    b.Drain();
    EXPECT_EQ(b.out.Packets().size(), 1u);
    b.Send(7, 9000);
    ASSERT_TRUE(b.out.WaitFor(2));
}

TEST(SideScanBox, GatesPacketsAndDropsUnregisteredHeads) {
    Box b;
    b.box.AddHead(3, 0);
    b.box.AddHead(7, 1);
    b.Send(5, 1000);  // never registered: passes the gate and the worker, ends in the router
    b.box.ProcessPacket(ScanPacket(MakeScan(TestPing(2, 2), {1, 2, 3, 4})));
    b.box.ProcessPacket(std::make_shared<BathyPointsPacket>(std::make_shared<BathyPoints>()));
    b.Drain();
    EXPECT_TRUE(b.out.Packets().empty());
    EXPECT_EQ(b.box.MultiSideScan().Router().RouteIds(), (std::vector<int32_t>{3, 5, 7}));
    for (const auto& node : b.box.MultiSideScan().Nodes()) EXPECT_EQ(node->Accumulator32f().LineCount(), 0u);

    // "display_sidescan" off closes the gate for sidescan scans.
    auto off = std::make_shared<SystemState>();
    off->SetDisplaySideScan(false);
    b.box.ProcessPacket(std::make_shared<SystemStatePacket>(off, 0x0000080000000000ull));
    b.Send(3, 1000);
    b.Drain();
    for (const auto& node : b.box.MultiSideScan().Nodes()) EXPECT_EQ(node->Accumulator32f().LineCount(), 0u);
}

TEST(SideScanBox, SettersReachTheInnerNodes) {
    Box b;
    b.box.SetTVG(true, false, 20.0f, 30.0f, 6.0f);
    EXPECT_TRUE(b.box.Tvg().Member(0).IsEnabled());
    EXPECT_EQ(b.box.Tvg().Member(0).GetSpreading(), 20.0f);
    EXPECT_EQ(b.box.Tvg().Member(0).GetAbsorption(), 30.0f);
    EXPECT_EQ(b.box.Tvg().Member(0).GetGain(), 6.0f);
    b.box.SetTVG(false, true, 20.0f, 30.0f, 6.0f);
    EXPECT_FALSE(b.box.Tvg().Member(0).IsEnabled()) << "the data-TVG flag is not used";
    b.box.SetBrightnessContrast(1.5f, 0.5f);
    EXPECT_EQ(b.box.Brightness().GetBrightness(), 1.5f);
    EXPECT_EQ(b.box.Brightness().GetContrast(), 0.5f);
    b.box.SetSideScanLength(12.0);
    b.box.AddHead(1, 0);
    EXPECT_EQ(b.box.MultiSideScan().Nodes().at(0)->Accumulator32f().GetLength(), 12.0);

    Sink extra;
    b.box.AddOutputFirst(&extra);
    EXPECT_EQ(b.box.GetOutputs(), (std::list<IProcessPacketNode*>{&extra, &b.out}));
    b.box.RemoveOutput(&extra);
    EXPECT_EQ(b.box.GetOutputs(), (std::list<IProcessPacketNode*>{&b.out}));
}

TEST(SideScanBox, MergeErrorsAreLoggedByTheWorker) {
    LogCapture log("ThreadSwitcherNode");
    Box b;
    b.box.AddHead(3, 0);
    b.box.AddHead(7, 0);  // same role twice
    b.Send(3, 1000);
    b.Send(7, 9000);
    b.Drain();
    EXPECT_TRUE(log.Has("images must contain exactly 2 items"));
    EXPECT_TRUE(b.out.Packets().empty());
    b.box.Stop();
}
