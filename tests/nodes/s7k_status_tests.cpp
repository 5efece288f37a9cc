#include "NodeTestSupport.h"
#include "support/LogCapture.h"

#include "Engine/StateManager.h"
#include "nodes/S7KStatusNode.h"

#include <gtest/gtest.h>

namespace {

SCAN32F_PACKET WaterColumn(std::vector<float> v) { return FloatScanPacket(1, int(v.size()), v); }

SIDESCAN32F_PACKET SideScanFloats(std::vector<float> v) {
    return std::make_shared<SideScan32fPacket>(std::make_shared<SideScan32f>(std::make_shared<SideScan>(), std::move(v)));
}

SNIPPET32F_PACKET SnippetFloats(std::vector<float> v) {
    return std::make_shared<SnippetScan32fPacket>(
        std::make_shared<SnippetScan32f>(std::make_shared<SnippetScan>(), std::move(v)));
}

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
