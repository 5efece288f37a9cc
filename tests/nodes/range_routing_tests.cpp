// Range routing of a head pair: the largest of the heads' latest ranges reaches both graphs.
#include "NodeTestSupport.h"

#include "model/SystemState.h"
#include "nodes/RangeRoutingNodes.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// Each hint is a single bit, bit 19 here and bit 55 below. A routing node takes a state when the
// hint equals its own bit exactly.
constexpr uint64_t kTotal = 0x0000000000080000ull;
constexpr uint64_t kAdaptTx = 0x0080000000000000ull;

// Both ranges are filled in whatever the mask says, so a node has to go by the hint to know which
// one changed.
STATE_PACKET RangeState(uint64_t mask, double total, double adaptTx) {
    auto s = std::make_shared<SystemState>();
    s->SetTotalRange(total);
    s->SetAdaptTxRange(adaptTx);
    return std::make_shared<SystemStatePacket>(s, mask);
}

// The cast is unchecked, so the caller must pass a packet known to be a system state.
const SystemStatePacket& StateOf(const std::shared_ptr<ZELKPacket>& p) { return static_cast<const SystemStatePacket&>(*p); }

// One head's graph: target → routing node → downstream, and the processing node also feeding
// downstream (as the installer links it).
template <typename Routing>
struct Head {
    Sink downstream;
    std::unique_ptr<Routing> routing;
    Head(uint32_t id, const std::shared_ptr<RangeProcessingNode>& processing) {
        routing = std::make_unique<Routing>(id, processing);
        routing->AddOutput(&downstream);
        processing->AddOutput(&downstream);
    }
};

}  // namespace

TEST(RangeRouting, BothHeadsGetTheLargestLatestRange) {
    struct Quantity {
        const char* what;
        uint64_t mask;
        std::shared_ptr<RangeProcessingNode> processing;
        bool total;
    };
    Quantity quantities[] = {{"total range", kTotal, std::make_shared<TotalRangeProcessingNode>(), true},
                             {"adaptive transmit range", kAdaptTx, std::make_shared<AdaptTxRangeProcessingNode>(), false}};
    for (Quantity& q : quantities) {
        SCOPED_TRACE(q.what);
        // Both routing nodes share one processing node, which keeps the latest range of each id.
        // The ids must differ, or the heads would overwrite each other's value.
        std::unique_ptr<RangeRoutingNode> r1, r2;
        Sink down1, down2;
        if (q.total) {
            r1 = std::make_unique<TotalRangeRoutingNode>(1, q.processing);
            r2 = std::make_unique<TotalRangeRoutingNode>(2, q.processing);
        } else {
            r1 = std::make_unique<AdaptTxRangeRoutingNode>(1, q.processing);
            r2 = std::make_unique<AdaptTxRangeRoutingNode>(2, q.processing);
        }
        // Each sink listens to a routing node and to the processing node. A routing node that also
        // passed on the packet it takes would add a second packet per step, so the counts below
        // prove that the taken packet ends there.
        r1->AddOutput(&down1);
        r2->AddOutput(&down2);
        q.processing->AddOutput(&down1);
        q.processing->AddOutput(&down2);

        auto value = [&](const std::shared_ptr<ZELKPacket>& p) {
            const SystemState& s = *StateOf(p).GetData();
            return q.total ? s.GetTotalRange() : s.GetAdaptTxRange();
        };
        struct Step {
            RangeRoutingNode* node;
            double range;
            double emitted;
        };
        // Each emission is the maximum of the heads' latest ranges, not of all ranges seen. After
        // 50 and 30 it is 50; when head 1 drops to 20, max(20, 30) gives 30; then 60 wins. The
        // first step emits 50 although head 2 has not reported yet.
        const Step steps[] = {{r1.get(), 50, 50}, {r2.get(), 30, 50}, {r1.get(), 20, 30}, {r2.get(), 60, 60}};
        size_t n = 0;
        for (const Step& s : steps) {
            s.node->ProcessPacket(RangeState(q.mask, s.range, s.range));
            ++n;
            ASSERT_EQ(down1.Packets().size(), n);
            ASSERT_EQ(down2.Packets().size(), n);
            EXPECT_EQ(value(down1.Packets().back()), s.emitted);
            // The sinks hold the same object, so a change made to it downstream of one head would
            // show at the other.
            EXPECT_EQ(down1.Packets().back(), down2.Packets().back()) << "one packet to both heads";
            EXPECT_EQ(StateOf(down1.Packets().back()).GetHint(), q.mask);
        }

        // The emitted state has defaults everywhere but the quantity.
        const SystemState defaults;
        const SystemState& e = *StateOf(down1.Packets().back()).GetData();
        // The last input state held 60 in both ranges. A default in the other range therefore
        // shows that the emitted state is built afresh, not copied from the input.
        EXPECT_EQ(q.total ? e.GetAdaptTxRange() : e.GetTotalRange(),
                  q.total ? defaults.GetAdaptTxRange() : defaults.GetTotalRange());
        EXPECT_EQ(e.GetBrightness(), defaults.GetBrightness());
        EXPECT_EQ(e.GetGamma(), defaults.GetGamma());
        EXPECT_EQ(e.GetSideScanFps(), defaults.GetSideScanFps());
        EXPECT_EQ(e.GetDisplaySideScan(), defaults.GetDisplaySideScan());
        EXPECT_EQ(e.GetPlaying(), defaults.GetPlaying());
    }
}

TEST(RangeRouting, OnlyASingleBitChangeIsTaken) {
    auto processing = std::make_shared<TotalRangeProcessingNode>();
    Sink emitted;
    processing->AddOutput(&emitted);
    TotalRangeRoutingNode routing(4, processing);
    Sink down;
    routing.AddOutput(&down);

    // An extra bit, another bit, all bits, and a packet that is no state: each of the four goes
    // through and leaves the processing node idle.
    const auto both = RangeState(kTotal | 0x4ull, 40, 0);
    const auto other = RangeState(kAdaptTx, 40, 40);
    const auto full = RangeState(~uint64_t(0), 40, 40);
    auto scan = ScanPacket(MakeScan(TestPing(2, 2), {1, 2, 3, 4}));
    for (const auto& p : std::vector<std::shared_ptr<ZELKPacket>>{both, other, full, scan}) routing.ProcessPacket(p);
    EXPECT_TRUE(emitted.Packets().empty());
    const auto passed = down.Packets();
    ASSERT_EQ(passed.size(), 4u);
    EXPECT_EQ(passed[0], both);
    EXPECT_EQ(passed[1], other);
    EXPECT_EQ(passed[2], full);
    EXPECT_EQ(passed[3], scan) << "passed on without a copy";

    // A packet handed straight to a processing node produces nothing.
    processing->ProcessPacket(RangeState(kTotal, 40, 0));
    // The right mask alone is not enough: a range counts when a routing node reports it under its
    // id.
    EXPECT_TRUE(emitted.Packets().empty());

    // A state of type 3 without its record is not taken.
    auto empty = std::make_shared<SystemStatePacket>(nullptr, kTotal);
    // The hint matches, yet there is no record to read a range from, so the packet is passed
    // through like a foreign one.
    routing.ProcessPacket(empty);
    EXPECT_EQ(down.Packets().back(), empty);
}

TEST(RangeRouting, TwoHeadThreadsReportIntoOneNode) {
    auto processing = std::make_shared<TotalRangeProcessingNode>();
    Sink down;
    // The routing nodes have no outputs in this test, so the sink counts emissions alone.
    processing->AddOutput(&down);
    TotalRangeRoutingNode head1(1, processing), head2(2, processing);
    // Storing, taking the maximum and emitting have to be one step across both threads. Otherwise
    // head 2 could work out 1500, be overtaken while head 1 stores and emits 1999, and then emit
    // its stale 1500 last, which the final check would catch.
    constexpr int kReports = 2000;
    // Head 1 counts up to 1999, head 2 down to 0. Every report gives one emission; the last one
    // comes after head 1's 1999 was stored, so it carries 1999 whichever head made it.
    std::thread a([&] {
        for (int i = 0; i < kReports; ++i) head1.ProcessPacket(RangeState(kTotal, i, 0));
    });
    std::thread b([&] {
        for (int i = kReports - 1; i >= 0; --i) head2.ProcessPacket(RangeState(kTotal, i, 0));
    });
    a.join();
    b.join();
    const auto packets = down.Packets();
    // Two threads of 2000 reports give 4000 packets, because a report that leaves the maximum
    // unchanged is emitted as well.
    ASSERT_EQ(packets.size(), size_t(2 * kReports));
    for (const auto& p : packets) {
        // The maximum of two values from 0 to 1999 stays in that range; anything else would be a
        // value neither head reported.
        const double v = StateOf(p).GetData()->GetTotalRange();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, kReports - 1);
    }
    EXPECT_EQ(StateOf(packets.back()).GetData()->GetTotalRange(), kReports - 1);
}
