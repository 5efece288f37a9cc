#include "TrunkTestSupport.h"

#include "model/SystemState.h"
#include "nodes/MultiDetectFilterNodes.h"

#include <gtest/gtest.h>

using namespace trunk_test;

namespace {
constexpr uint64_t kS7kBit = 0x0000000020000000ull;
constexpr uint64_t kMsbBit = 0x4000000000000000ull;

STATE_PACKET S7kState(bool upper, bool lower, uint64_t hint = kS7kBit) {
    auto state = std::make_shared<SystemState>();
    S7kSettings s;
    s.md_enable_upper = upper;
    s.md_enable_lower = lower;
    state->SetS7kSettings(s);
    return std::make_shared<SystemStatePacket>(state, hint);
}

STATE_PACKET MsbState(int index, uint64_t hint = kMsbBit) {
    auto state = std::make_shared<SystemState>();
    state->SetMsbDisplayedData(index);
    return std::make_shared<SystemStatePacket>(state, hint);
}

std::shared_ptr<BathyPoints> MultiPing() {
    auto b = HeadBathy({Point(1000, 0.0f), Point(900, 0.1f, 1), Point(1100, 0.1f, 2), Point(1200, 0.2f, 3)});
    b->processed_points[1] = {Point(900, 0.1f, 1)};
    b->processed_points[2] = {Point(1100, 0.1f, 2)};
    return b;
}
}  // namespace

TEST(MultiDetectFilter, RemovesTheDisabledKindsOnItsOwnCopy) {
    struct Case {
        const char* name;
        std::vector<STATE_PACKET> states;
        size_t upper, lower;  // points left of kinds 1 and 2, in each set
    };
    const std::vector<Case> cases = {
        {"no state yet", {}, 1, 1},
        {"upper off", {S7kState(false, true)}, 0, 1},
        {"lower off", {S7kState(true, false)}, 1, 0},
        {"both off", {S7kState(false, false)}, 0, 0},
        {"full refresh", {S7kState(false, true, ~uint64_t(0))}, 0, 1},
        // A state without the 7k bit keeps the flags, even when it carries other changes.
        {"other bits only", {S7kState(false, false), S7kState(true, true, ~kS7kBit)}, 0, 0},
        {"switched back on", {S7kState(false, false), S7kState(true, true)}, 1, 1},
    };
    for (const Case& c : cases) {
        MultiDetectFilterNode node;
        for (const auto& s : c.states) ASSERT_EQ(RunNode(node, s).size(), 1u);
        auto shared = MultiPing();
        const BathyPoints before = *shared;
        const auto out = RunNode(node, BathyPacket(shared));
        ASSERT_EQ(out.size(), 1u) << c.name;
        const BathyPoints& b = BathyOf(out[0]);
        EXPECT_EQ(b.points[1].size(), c.upper) << c.name;
        EXPECT_EQ(b.processed_points[1].size(), c.upper) << c.name;
        EXPECT_EQ(b.points[2].size(), c.lower) << c.name;
        EXPECT_EQ(b.processed_points[2].size(), c.lower) << c.name;
        EXPECT_EQ(b.points[0].size(), 1u);
        EXPECT_EQ(b.points[3].size(), 1u);
        // The other chains' record is never changed.
        EXPECT_TRUE(SameRecord(*shared, before)) << c.name;
    }
}

TEST(MsbDisplayedData, PassesOnlyTheChosenSignal) {
    struct Case {
        uint8_t flags;
        bool passes;
    };
    // Displayed index 1: 0x50 is MSB index 1, 0x60 MSB index 2, 0x20 index 2 without the MSB bit.
    const Case cases[] = {{0x50, true}, {0x60, false}, {0x20, true}, {0x40, false}, {0x00, true}, {0x5F, true}};
    MsbDisplayedDataNode node;
    RunNode(node, MsbState(1));
    EXPECT_EQ(node.GetDisplayedIndex(), 1);
    for (const Case& c : cases) {
        auto scan = MakeScan(TestPing(1, 1), {5});
        scan->header.ping.flags = c.flags;
        EXPECT_EQ(RunNode(node, ScanPacket(scan)).size(), c.passes ? 1u : 0u) << int(c.flags);
        auto side = std::make_shared<SideScan>();
        side->header.ping.flags = c.flags;
        EXPECT_EQ(RunNode(node, std::make_shared<SideScanPacket>(side)).size(), c.passes ? 1u : 0u) << int(c.flags);
        // Bathymetry carries its flag byte at 38; byte 128 of a scan header means nothing here.
        auto bathy = HeadBathy({Point(1000, 0.0f)}, [&](BathyHeader& h) { h.flags = c.flags; });
        EXPECT_EQ(RunNode(node, BathyPacket(bathy)).size(), c.passes ? 1u : 0u) << int(c.flags);
    }
    // A state without the MSB bit keeps the index.
    RunNode(node, MsbState(2, ~kMsbBit));
    EXPECT_EQ(node.GetDisplayedIndex(), 1);
}

TEST(MsbDisplayedData, EverythingPassesBeforeTheFirstChoice) {
    MsbDisplayedDataNode node;
    RunNode(node, MsbState(3, 0x4));  // a state without the MSB bit: still no choice
    for (const uint8_t flags : {0x40, 0x50, 0x60, 0x70}) {
        auto scan = MakeScan(TestPing(1, 1), {5});
        scan->header.ping.flags = flags;
        EXPECT_EQ(RunNode(node, ScanPacket(scan)).size(), 1u) << int(flags);
    }
    RunNode(node, MsbState(3));
    auto scan = MakeScan(TestPing(1, 1), {5});
    scan->header.ping.flags = 0x40;
    EXPECT_TRUE(RunNode(node, ScanPacket(scan)).empty());
}
