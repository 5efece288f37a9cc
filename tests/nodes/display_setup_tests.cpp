// Display setup node: beam-angle fill, adaptive sector and gate, blank scan.

#include "nodes/SonarDisplaySetupNode.h"
#include "nodes/NodeTestSupport.h"

#include "model/SonarSetup.h"
#include "model/SystemState.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
constexpr double kPi = 3.141592653589793;

// Sector 30 to 150 degrees, range gate 0 to 20 m, bathymetry mode.
std::shared_ptr<SonarSetup> SectorSetup(double start = 0.0, double stop = 20.0) {
    auto s = std::make_shared<SonarSetup>();
    SonarSetupData& d = s->GetSetupData();
    d.mode = 1;
    d.end_angle = 150.0f;
    d.start_angle = 30.0f;
    d.start_scan = start;
    d.stop_scan = stop;
    d.gui_gate_mode = 0;
    d.trigger_mode = 0;
    return s;
}

// A scan of the gate start..stop (1500 m/s, 0.1 m per sample) with angles from a to b degrees.
SCAN_PACKET Scan(int beams, double start, double stop, double a, double b) {
    PingHeader h = TestPing(beams, int(std::lround((stop - start) * 10)));
    h.sample_rate = 7500.0f;
    h.t0 = int32_t(std::lround(start * 10));
    auto scan = MakeScan(h, std::vector<int>(size_t(beams) * size_t(h.sample_count), 0));
    for (int i = 0; i < beams; ++i)
        scan->beam_angles[size_t(i)] = float(((a + (b - a) * i / (beams - 1)) - 90.0) * kPi / 180.0);
    return ScanPacket(scan);
}

struct Node {
    SonarDisplaySetupNode node{true};
    Sink sink;
    explicit Node(std::shared_ptr<SonarSetup> setup = SectorSetup()) {
        node.AddOutput(&sink);
        node.ProcessPacket(std::make_shared<SonarSetupPacket>(setup, 1));
        sink.Clear();
    }
    size_t Setups() {
        size_t n = 0;
        for (int t : sink.Types()) n += t == SonarSetupType;
        return n;
    }
};

TEST(DisplaySetup, FlatAnglesAreSpreadOverTheSector) {
    Node n;
    auto scan = Scan(5, 0, 20, 90, 90);
    n.node.ProcessPacket(scan);
    const auto& a = scan->GetData()->beam_angles;
    ASSERT_EQ(a.size(), 5u);
    EXPECT_NEAR(a.front(), -60.0 * kPi / 180.0, 1e-6);
    EXPECT_NEAR(a[2], 0.0, 1e-6);
    EXPECT_NEAR(a.back(), 60.0 * kPi / 180.0, 1e-6);
    EXPECT_EQ(n.Setups(), 0u);
}

TEST(DisplaySetup, SectorChangesOnTheEleventhMismatchInARow) {
    Node n;
    for (int i = 0; i < 10; ++i) n.node.ProcessPacket(Scan(64, 0, 20, 26, 154));
    EXPECT_EQ(n.node.GetMismatchCount(), 10);
    n.node.ProcessPacket(Scan(64, 0, 20, 30, 150));  // a matching scan resets the count
    EXPECT_EQ(n.node.GetMismatchCount(), 0);
    for (int i = 0; i < 10; ++i) n.node.ProcessPacket(Scan(64, 0, 20, 26, 154));
    EXPECT_EQ(n.Setups(), 0u);
    n.node.ProcessPacket(Scan(64, 0, 20, 26, 154));
    ASSERT_EQ(n.Setups(), 1u);
    EXPECT_NEAR(n.node.GetSetup()->GetSetupData().end_angle, 154.0, 1e-3);
    EXPECT_NEAR(n.node.GetSetup()->GetSetupData().start_angle, 26.0, 1e-3);
    // The setup packet comes before the scan that caused it, with every bit set.
    const auto types = n.sink.Types();
    EXPECT_EQ(types[types.size() - 2], SonarSetupType);
    auto sp = std::static_pointer_cast<SonarSetupPacket>(n.sink.Packets()[types.size() - 2]);
    EXPECT_EQ(sp->GetHint(), ~uint64_t(0));
}

TEST(DisplaySetup, StopScanThresholdsAndBlockers) {
    struct Case {
        double stop;   // scan stop range, setup stop 20 m
        bool adopted;
    } cases[] = {{19.0, false}, {17.0, true}, {20.1, true}, {20.04, false}};
    for (const Case& c : cases) {
        Node n;
        n.node.ProcessPacket(Scan(64, 0, c.stop, 30, 150));
        EXPECT_EQ(n.Setups(), c.adopted ? 1u : 0u) << c.stop;
        EXPECT_NEAR(n.node.GetSetup()->GetSetupData().stop_scan, c.adopted ? c.stop : 20.0, 0.051) << c.stop;
    }
    // Head pair, third gate mode or trigger mode 3: the stop never adapts, the start still does.
    for (int blocker = 0; blocker < 3; ++blocker) {
        auto s = SectorSetup();
        if (blocker == 0) s->GetSetupData().primary_of_pair = true;
        if (blocker == 1) s->GetSetupData().gui_gate_mode = 2;
        if (blocker == 2) s->GetSetupData().trigger_mode = 3;
        Node n(s);
        n.node.ProcessPacket(Scan(64, 2, 15, 30, 150));
        EXPECT_NEAR(n.node.GetSetup()->GetSetupData().stop_scan, 20.0, 1e-9) << blocker;
        EXPECT_NEAR(n.node.GetSetup()->GetSetupData().start_scan, 2.0, 1e-6) << blocker;
        EXPECT_NEAR(n.node.GetSetup()->GetOldStartScan(), 0.0, 1e-9) << blocker;
    }
}

TEST(DisplaySetup, BlankScanOnlyWhenTheWaterColumnIsSwitchedOff) {
    Node n;
    auto state = std::make_shared<SystemState>();
    state->SetDisplayWaterColumn(true);
    n.node.ProcessPacket(std::make_shared<SystemStatePacket>(state, 1ull << 37));
    EXPECT_EQ(n.sink.Types(), (std::vector<int>{SystemStateType}));
    state->SetDisplayWaterColumn(false);
    n.node.ProcessPacket(std::make_shared<SystemStatePacket>(state, 1ull << 2));
    n.node.ProcessPacket(std::make_shared<SystemStatePacket>(state, 1ull << 37));
    ASSERT_EQ(n.sink.Types(), (std::vector<int>{SystemStateType, SystemStateType, SonarScanType, SystemStateType}));
    const SonarScan& blank = *std::static_pointer_cast<SonarScanPacket>(n.sink.Packets()[2])->GetData();
    EXPECT_EQ(blank.header.ping.beam_count, 100);
    EXPECT_EQ(blank.samples.size(), 100u * 100u);
    EXPECT_NEAR(blank.MaxRange(), 20.0, 1e-3);  // 100 samples cover the gate
    EXPECT_NEAR(blank.beam_angles.front(), -60.0 * kPi / 180.0, 1e-6);
    EXPECT_EQ(blank.GetPingNumber(), 1 + 1);
}

TEST(DisplaySetup, BathyScalerLeavesOtherKindsAlone) {
    BathyScalerNode node;
    auto b = std::make_shared<BathyPoints>();
    BathyPoint p{};
    p.sample = 1000;
    b->points[0].push_back(p);
    b->points[1].push_back(p);
    b->points[4].push_back(p);
    node.ProcessPacket(std::make_shared<BathyPointsPacket>(b));
    EXPECT_EQ(b->points[0][0].sample, uint32_t(1000 * node.GetFactor()));
    EXPECT_EQ(b->points[1][0].sample, 1000u);
    EXPECT_EQ(b->points[4][0].sample, 1000u);
}

}  // namespace
