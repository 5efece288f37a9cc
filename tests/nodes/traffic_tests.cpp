/*
 * Feeds hand-built packets to the traffic nodes and checks which ones come out. Passing() attaches
 * a temporary Sink, sends one packet of each type in kTypes and returns the types that arrived, in
 * that order. State and setup packets play two parts: they are traffic to be gated, and they carry
 * settings that change the gate, guided by their change bits. A node keeps those settings between
 * packets, so the steps within a test build on one another.
 */
#include "NodeTestSupport.h"

#include "model/SonarSetup.h"
#include "model/SystemState.h"
#include "nodes/TrafficNode.h"

#include <gtest/gtest.h>

namespace {

// State and setup packets carry change bits of 0 here, so probing a node with them does not alter
// the settings a test has just made.
std::shared_ptr<ZELKPacket> PacketOfType(int type) {
    switch (type) {
    case SonarScanType: return ScanPacket(MakeScan(TestPing(2, 2), {1, 2, 3, 4}));
    case SonarSetupType: return std::make_shared<SonarSetupPacket>(std::make_shared<SonarSetup>(), 0);
    case SystemStateType: return std::make_shared<SystemStatePacket>(std::make_shared<SystemState>(), 0);
    case BathyPointsType: return std::make_shared<BathyPointsPacket>(std::make_shared<BathyPoints>());
    case SideScanType: return std::make_shared<SideScanPacket>(std::make_shared<SideScan>());
    default: return std::make_shared<SonarStatusPacket>(nullptr, 0);
    }
}

const std::vector<int> kTypes = {SonarScanType, SonarSetupType, SystemStateType, BathyPointsType, SideScanType,
                                 SonarStatusType};

std::vector<int> Passing(TrafficNode& node) {
    Sink sink;
    node.AddOutput(&sink);
    for (int t : kTypes) node.ProcessPacket(PacketOfType(t));
    // The sink lives only for this call while the node goes on, so it has to be detached;
    // otherwise the next probe would forward to a destroyed object.
    node.RemoveOutput(&sink);
    return sink.Types();
}

// hint holds the change bits. With hint 0 the values written by set have no effect on the gate.
STATE_PACKET TrafficState(uint64_t hint, const std::function<void(SystemState&)>& set) {
    auto state = std::make_shared<SystemState>();
    set(*state);
    return std::make_shared<SystemStatePacket>(state, hint);
}

SETUP_PACKET TxSetup(int beams, float direction, float opening) {
    auto setup = std::make_shared<SonarSetup>();
    TxSettings tx;
    tx.beams = beams;
    tx.direction = direction;
    tx.opening = opening;
    setup->SetTxSettings(tx);
    return std::make_shared<SonarSetupPacket>(setup, traffic_bits::kSetupTxSettings);
}

SCAN_PACKET ScanOfBeam(uint16_t txBeam) {
    auto scan = MakeScan(TestPing(1, 1), {5});
    scan->header.ping.tx_steering_number = txBeam;
    return ScanPacket(scan);
}

BATHY_PACKET BathyOfBeam(uint16_t txBeam) {
    auto bathy = std::make_shared<BathyPoints>();
    bathy->header.tx_steering_number = txBeam;
    return std::make_shared<BathyPointsPacket>(bathy);
}

}  // namespace

TEST(TrafficNode, GateFollowsFlagsAndSets) {
    TrafficNode node("WedgeTrafficStopper");
    EXPECT_TRUE(Passing(node).empty()) << "empty sets, flags clear: nothing passes";

    node.AddPacketType(SonarScanType);
    node.AddPacketType(BathyPointsType);
    node.AddStoppedPacketType(SonarSetupType);
    node.AddStoppedPacketType(SystemStateType);
    EXPECT_EQ(Passing(node), (std::vector<int>{SonarScanType, BathyPointsType}));

    node.SetPassAll(true);
    EXPECT_EQ(Passing(node), kTypes);

    // Stop wins over pass-all; a normal-set type is dropped too.
    node.SetStopDataFlow(true);
    EXPECT_EQ(Passing(node), (std::vector<int>{SonarSetupType, SystemStateType}));

    // Pass-all was kept while the flow was stopped, and the normal set was kept under pass-all, so
    // lifting the flags one by one brings back the earlier results.
    node.SetStopDataFlow(false);
    EXPECT_EQ(Passing(node), kTypes);
    node.SetPassAll(false);
    EXPECT_EQ(Passing(node), (std::vector<int>{SonarScanType, BathyPointsType}));
}

TEST(TrafficNode, GuiCutOffPassesOnlySetupAndState) {
    // "GUITraffic" as built: pass-all, stopped-flow set {1, 3}.
    TrafficNode gui("GUITrafficStopper");
    gui.AddStoppedPacketType(SonarSetupType);
    gui.AddStoppedPacketType(SystemStateType);
    gui.SetPassAll(true);
    EXPECT_EQ(Passing(gui), kTypes);
    gui.SetStopDataFlow(true);
    EXPECT_EQ(Passing(gui), (std::vector<int>{SonarSetupType, SystemStateType}));
}

TEST(ProcessingTrafficNode, WaterColumnFollowsDisplayState) {
    ProcessingTrafficNode node;
    for (int t : {1, 3, 4, 13}) node.AddPacketType(t);
    EXPECT_EQ(Passing(node), (std::vector<int>{SonarSetupType, SystemStateType, BathyPointsType, SonarStatusType}));

    // Sent only for its effect on the set, as no sink is attached now. front() then tells whether
    // scans pass, because kTypes starts with SonarScanType.
    node.ProcessPacket(TrafficState(traffic_bits::kStateDisplayWaterColumn, [](SystemState& s) { s.SetDisplayWaterColumn(true); }));
    EXPECT_EQ(Passing(node).front(), SonarScanType);

    // A state packet that does not flag the display keeps the set as it is.
    node.ProcessPacket(TrafficState(0, [](SystemState& s) { s.SetDisplayWaterColumn(false); }));
    EXPECT_EQ(Passing(node).front(), SonarScanType);

    node.ProcessPacket(TrafficState(SystemStatePacket::kAllChanged, [](SystemState& s) { s.SetDisplayWaterColumn(false); }));
    EXPECT_NE(Passing(node).front(), SonarScanType);
}

TEST(ProcessingTrafficNode, TransmitBeamSelection) {
    ProcessingTrafficNode node;
    for (int t : {0, 1, 3, 4}) node.AddPacketType(t);
    Sink sink;
    node.AddOutput(&sink);
    // Sends one scan and one detection packet for each of beams 0, 1 and 2, so 6 means no
    // selection and 2 means a single beam. Clearing first drops the setup and state packets
    // forwarded since the last count.
    auto countScansAndBathy = [&] {
        sink.Clear();
        for (uint16_t beam : {0, 1, 2}) {
            node.ProcessPacket(ScanOfBeam(beam));
            node.ProcessPacket(BathyOfBeam(beam));
        }
        return sink.Packets().size();
    };
    EXPECT_EQ(countScansAndBathy(), 6u) << "before any setup or state, everything passes";

    // All fields are flagged, so the water column must be switched on as well: a false value would
    // take scans out of the set and spoil the counts.
    node.ProcessPacket(TrafficState(SystemStatePacket::kAllChanged, [](SystemState& s) {
        s.SetDisplayWaterColumn(true);
        s.SetTxDisplayAll(false);
        s.SetTxDisplayBeam(1);
    }));
    // Beam 1 is selected by now, yet a single beam with direction 0 and opening 0 leaves nothing
    // to choose between, so indexes 0 and 2 pass too.
    node.ProcessPacket(TxSetup(1, 0.0f, 0.0f));
    EXPECT_EQ(countScansAndBathy(), 6u) << "one plain beam: every index passes";

    node.ProcessPacket(TxSetup(3, 10.0f, 30.0f));
    EXPECT_EQ(countScansAndBathy(), 2u) << "multi-beam: only beam 1's scan and detections";
    for (const auto& p : sink.Packets()) {
        if (p->GetType() == SonarScanType) {
            EXPECT_EQ(std::static_pointer_cast<SonarScanPacket>(p)->GetData()->header.ping.tx_steering_number, 1);
        }
    }

    // NaN compares unequal to every number, 0 included, so despite the beam count of 1 the
    // selection of beam 1 stays in force.
    node.ProcessPacket(TxSetup(1, std::nanf(""), 0.0f));
    EXPECT_EQ(countScansAndBathy(), 2u) << "a NaN direction is not a plain beam";

    node.ProcessPacket(TrafficState(traffic_bits::kStateTxDisplayAll, [](SystemState& s) { s.SetTxDisplayAll(true); }));
    EXPECT_EQ(countScansAndBathy(), 6u);
}

TEST(SideScanTrafficNode, DisplayStateAndBeam) {
    SideScanTrafficNode node;
    node.AddPacketType(SonarSetupType);
    node.AddPacketType(SystemStateType);
    EXPECT_EQ(Passing(node), (std::vector<int>{SonarSetupType, SystemStateType}));
    // Side scans enter the set through the display flag, not through AddPacketType. This packet
    // and the setup go in before the sink is attached, so they are not counted below.
    node.ProcessPacket(TrafficState(traffic_bits::kStateDisplaySideScan | traffic_bits::kStateTxDisplayBeam, [](SystemState& s) {
        s.SetDisplaySideScan(true);
        s.SetTxDisplayBeam(2);
    }));
    node.ProcessPacket(TxSetup(2, 0.0f, 20.0f));
    Sink sink;
    node.AddOutput(&sink);
    for (uint16_t beam : {1, 2}) {
        auto ss = std::make_shared<SideScan>();
        ss->header.ping.tx_steering_number = beam;
        node.ProcessPacket(std::make_shared<SideScanPacket>(ss));
    }
    ASSERT_EQ(sink.Packets().size(), 1u);
    EXPECT_EQ(std::static_pointer_cast<SideScanPacket>(sink.Packets()[0])->GetData()->header.ping.tx_steering_number, 2);
}

TEST(S7kTrafficNode, SubscriptionsRebuildTheSet) {
    S7kTrafficNode node;
    node.AddPacketType(SonarSetupType);
    node.AddPacketType(SystemStateType);
    // Sends one state with the five counters, then reads the resulting set through Passes() for
    // types 0 to 19, in ascending order.
    auto subscribe = [&](std::array<int, 5> counters) {
        node.ProcessPacket(TrafficState(traffic_bits::kStateS7kSettings, [&](SystemState& s) {
            S7kSettings k = s.GetS7kSettings();
            for (int i = 0; i < 5; ++i) k.values[i] = counters[size_t(i)];
            s.SetS7kSettings(k);
        }));
        std::vector<int> passing;
        for (int t = 0; t < 20; ++t)
            if (node.Passes(t)) passing.push_back(t);
        return passing;
    };
    struct Case {
        std::array<int, 5> counters;
        std::vector<int> passing;
    };
    // The rows share one node, so types left over from an earlier row would show up in a later
    // one. Row 4 repeats row 3 to check that the same counters leave the set unchanged.
    const Case cases[] = {
        {{0, 0, 0, 1, 0}, {1, 3, 4, 5}},          // snippets bring detections along
        {{0, 0, 0, 0, 0}, {1, 3}},                // and take them away again
        {{1, 0, 0, 0, 0}, {1, 3, 4}},
        {{1, 0, 0, 0, 0}, {1, 3, 4}},
        {{0, 1, 0, 0, 0}, {0, 1, 3, 4}},
        {{0, 0, 1, 0, 1}, {1, 3, 8, 14, 15, 16, 17}},
    };
    for (const Case& c : cases) EXPECT_EQ(subscribe(c.counters), c.passing);
}

TEST(TrafficNode, MalformedStateIsLoggedAndDropped) {
    ProcessingTrafficNode node;
    node.AddPacketType(SystemStateType);
    Sink sink;
    node.AddOutput(&sink);
    // The state type is in the set, so it is the null state that keeps this packet back. The valid
    // one after it must still get through.
    node.ProcessPacket(std::make_shared<SystemStatePacket>(nullptr, SystemStatePacket::kAllChanged));
    EXPECT_TRUE(sink.Packets().empty());
    node.ProcessPacket(TrafficState(0, [](SystemState&) {}));
    EXPECT_EQ(sink.Packets().size(), 1u);
}
