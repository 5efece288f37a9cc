/*
 * Feeds float records to a real S7KStatusNode and reads back the saturation states it leaves in
 * the StateManager. Small helpers wrap plain vectors as water column, sidescan or snippet packets,
 * and States picks the four slots that are compared. A sink after the node shows that the packets
 * are forwarded whatever their state. Without a StateManager there is nowhere to keep a state, and
 * one test expects a single warning for that.
 */
#include "NodeTestSupport.h"
#include "support/LogCapture.h"

#include "Engine/StateManager.h"
#include "nodes/S7KStatusNode.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

SCAN32F_PACKET WaterColumn(std::vector<float> v) { return FloatScanPacket(1, int(v.size()), v); }

SIDESCAN32F_PACKET SideScanFloats(std::vector<float> v) {
    return std::make_shared<SideScan32fPacket>(std::make_shared<SideScan32f>(std::make_shared<SideScan>(), std::move(v)));
}

SNIPPET32F_PACKET SnippetFloats(std::vector<float> v) {
    return std::make_shared<SnippetScan32fPacket>(
        std::make_shared<SnippetScan32f>(std::make_shared<SnippetScan>(), std::move(v)));
}

// Slots 6 to 9 follow the order of the log text: Bathy, WC, SS, SN. A slot holds 1 for normal and
// 2 for saturated.
std::vector<int> States(StateManager& m) {
    const S7kSettings s = m.GetS7kSettings();
    return {s.values[6], s.values[7], s.values[8], s.values[9]};
}

}  // namespace

TEST(S7KStatus, TracksEachStreamAndLogsChangesOnce) {
    LogCapture log("SonarStatusNode");
    StateManager manager;
    S7KStatusNode node;
    node.SetStateManager(&manager);
    Sink sink;
    node.AddOutput(&sink);

    struct Step {
        std::shared_ptr<ZELKPacket> packet;
        std::vector<int> states;
        size_t logs;  // "S7kState changed" lines so far
    } steps[] = {
        {WaterColumn({1.0f, 65535.5f}), {1, 2, 1, 1}, 1},
        {WaterColumn({70000.0f}), {1, 2, 1, 1}, 1},
        {SideScanFloats({65536.0f}), {1, 2, 2, 1}, 2},
        {WaterColumn({65535.0f}), {1, 1, 2, 1}, 3},
        {SnippetFloats({}), {1, 1, 2, 1}, 3},
        {SnippetFloats({1e6f}), {1, 1, 2, 2}, 4},
        {SideScanFloats({}), {1, 1, 1, 2}, 5},
    };
    size_t sent = 0;
    // Manager and node carry their state from step to step, so the order of the table matters:
    // 70000 logs nothing in the second step because the water column is already saturated, and the
    // empty sidescan record in the last step turns that stream back to normal.
    for (const Step& s : steps) {
        node.ProcessPacket(s.packet);
        EXPECT_EQ(States(manager), s.states);
        EXPECT_EQ(log.Count("S7KStatusNode - S7kState changed:"), s.logs);
        ASSERT_EQ(sink.Packets().size(), ++sent);
        EXPECT_EQ(sink.Packets().back().get(), s.packet.get());
    }
    EXPECT_TRUE(log.Has("\tBathy : normal\n\tWC    : normal\n\tSS    : normal\n\tSN    : saturated"));
}

TEST(S7KStatus, WithoutStateManagerWarnsOnceAndForwards) {
    LogCapture log("SonarStatusNode");
    S7KStatusNode node;
    Sink sink;
    node.AddOutput(&sink);
    node.ProcessPacket(WaterColumn({70000.0f}));
    node.ProcessPacket(WaterColumn({1.0f}));
    EXPECT_EQ(log.Count("no state manager"), 1u);
    EXPECT_EQ(sink.Packets().size(), 2u);
}

// Records longer than the check's runs: one sample above the threshold is found wherever it lies
// (first run, a later run, its last place, the tail after the last whole run); NaN and the
// threshold itself are not above it.
TEST(S7KStatus, TheSaturationCheckFindsASampleAnywhereInALongRecord) {
    // n is 1892, seven whole runs of 256 plus a tail of 100, so index 1791 is the last place of
    // the last whole run and index 1891 the last of the tail.
    const size_t n = 256 * 7 + 100;
    const struct {
        long at;  // -1: none
        float value;
        int state;
    } cases[] = {{-1, 0.0f, 1},        {0, 65536.0f, 2},   {255, 65536.0f, 2},    {1000, 65535.5f, 2},
                 {256 * 7 - 1, 7e4f, 2}, {long(n) - 1, 7e4f, 2}, {1000, 65535.0f, 1}, {1000, std::nanf(""), 1}};
    for (const auto& c : cases) {
        StateManager manager;
        S7KStatusNode node;
        node.SetStateManager(&manager);
        // Saturated first, so that each case's answer is a change the manager records.
        node.ProcessPacket(WaterColumn({1e6f}));
        node.ProcessPacket(WaterColumn({0.0f}));
        std::vector<float> v(n, 100.0f);
        if (c.at >= 0) v[size_t(c.at)] = c.value;
        node.ProcessPacket(WaterColumn(v));
        EXPECT_EQ(States(manager)[1], c.state) << c.at << " " << c.value;
    }
}
