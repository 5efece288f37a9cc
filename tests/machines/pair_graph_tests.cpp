// A head pair: two live graphs spliced into the pair's shared nodes, compared with the live
// tables and the splicing steps, and fed with head packets through the real decoders.

#include "Engine/PacketBuilder.h"
#include "GraphTables.h"
#include "ProbeNodes.h"
#include "Engine/SonarDataParser.h"
#include "RecordedSession/ImageRecorder.h"
#include "imaging/ImagePresenter.h"
#include "machines/MultiSonarBuilder.h"
#include "machines/RangeRoutingGroup.h"
#include "machines/SonarBuilder.h"
#include "machines/Trunk.h"
#include "model/BathyPoints.h"
#include "model/SonarSetup.h"
#include "nodes/AdaptRangeNode.h"
#include "nodes/AdaptTxSettingsNode.h"
#include "nodes/BathymetryFilterNodes.h"
#include "nodes/BottomFollowerNode.h"
#include "nodes/RangeRoutingNodes.h"
#include "nodes/SideScanBox.h"
#include "nodes/SonarStatusNode.h"
#include "nodes/ThreadSwitcherNode.h"
#include "nodes/TrafficNode.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

using namespace test_packets;

// Copies the bytes, so a packet built as a temporary can be passed in directly.
QByteArray Bytes(const std::vector<uint8_t>& v) { return QByteArray(reinterpret_cast<const char*>(v.data()), int(v.size())); }

// Two complete head graphs, with ids 11 and 12 and indices 0 and 1, joined by one
// MultiSonarBuilder. The tests read the wiring through node outputs or feed the heads' parsers and
// watch what arrives at the pair's nodes.
class PairGraph : public ::testing::Test {
protected:
    PairGraph() : heads{std::make_unique<SonarBuilder>(11, 0), std::make_unique<SonarBuilder>(12, 1)} {}
    // A head's own nodes must exist and be connected before ConnectSonar, which rewires those
    // connections. The heads are joined in index order, and the tests count on it when they take
    // routing node h for head h.
    void SetUp() override {
        for (auto& head : heads) {
            head->CreateNodes();
            head->ConnectNodes();
        }
        pair = std::make_unique<MultiSonarBuilder>();
        for (auto& head : heads)
            pair->ConnectSonar(*head);
    }
    // The heads stop before the pair goes, because their graphs still point at the pair's nodes
    // and a running head could send a packet into a destroyed one.
    void TearDown() override {
        for (auto& head : heads)
            head->Stop();
        pair.reset();
    }
    static SonarTrunk& Trunk(SonarBuilder& head) { return *dynamic_cast<SonarTrunk*>(head.GetTrunk()); }

    // Names of a node's outputs: the head's registered names, the pair's nodes and labels.
    std::vector<std::string> Outputs(SonarBuilder& head, IProcessPacketNode* node,
                                     const std::map<IProcessPacketNode*, std::string>& labels = {}) {
        // Later entries overwrite earlier ones: a name registered in the head replaces a label for
        // the same node, and a pair name replaces both. Labels are therefore only needed for nodes
        // that neither table knows.
        std::map<IProcessPacketNode*, std::string> names = labels;
        for (const auto& entry : head.GetGraphView())
            names[entry.node] = entry.name;
        names[pair->GetTrafficFilter()] = "Pair.TrafficFilter";
        names[pair->GetRecorderThreadSwitcher()] = "Pair.RecorderThread";
        names[pair->GetImageRecorder().get()] = "Pair.Recorder";
        names[pair->GetAdaptRangeThreadSwitcher()] = "Pair.AdaptRangeThread";
        names[pair->GetAdaptRangeNode()] = "Pair.AdaptRange";
        names[pair->GetSideScanBox()] = "Pair.SideScanBox";
        names[pair->GetImagePresenter().get()] = "Pair.Presenter";
        std::vector<std::string> result;
        // An output without a name becomes "?" instead of being dropped, so an unexpected
        // connection still makes the comparison fail. The order of the outputs is kept and is part
        // of what the tests check.
        for (IProcessPacketNode* output : node->GetOutputs())
            result.push_back(names.count(output) ? names[output] : "?");
        return result;
    }

    Probe recorded;  // outlives the pair, whose recorder switcher it may follow
    std::unique_ptr<SonarBuilder> heads[2];
    std::unique_ptr<MultiSonarBuilder> pair;
};

TEST_F(PairGraph, EachHeadIsSplicedIntoThePairsNodes) {
    using V = std::vector<std::string>;
    // The outputs each registered node has in a single live head, by name. The lookup below yields
    // an empty list for a name not in the table, so such a node must have no outputs to pass.
    auto live = graph_tables::OutputsOf(graph_tables::LiveChains());
    for (size_t h = 0; h < 2; ++h) {
        SonarBuilder& head = *heads[h];
        SCOPED_TRACE("head " + std::to_string(h));
        SonarTrunk& trunk = Trunk(head);
        const std::map<IProcessPacketNode*, std::string> trunkLabels = {
            {trunk.GetAttachment().node, "<trunk>"},
            {trunk.GetInnerTrunk()->GetMultidetectPointsMappingNode(), "MultidetectPointsMapping"},
            {trunk.GetAdaptTxSettingsNode(), "AdaptTxSettings"}};

        // The pair's traffic filter comes first at the decoder.
        EXPECT_EQ(Outputs(head, head.GetSourceNode(), trunkLabels), (V{"Pair.TrafficFilter", "ImageRecorder", "<trunk>"}));
        EXPECT_EQ(Outputs(head, trunk.GetBathyQualityFilterNode(), trunkLabels),
                  (V{"Pair.AdaptRangeThread", "MultidetectPointsMapping"}));
        // No single-head adaptive range: status node straight to the adaptive TX node, then the transmit routing.
        EXPECT_EQ(head.GetAdaptRangeNode(), nullptr);
        EXPECT_EQ(Outputs(head, trunk.GetSonarStatusNode(), trunkLabels), (V{"AdaptTxSettings"}));
        // at(h) throws if the pair has made no routing node for this head, so a missing splice
        // ends the test rather than reading past the end.
        RangeRoutingNode* txRouting = pair->GetTransmitRangeGroup()->GetRoutingNodes().at(h).get();
        RangeRoutingNode* totalRouting = pair->GetTotalRangeGroup()->GetRoutingNodes().at(h).get();
        EXPECT_EQ(txRouting->GetHeadId(), h == 0 ? 11u : 12u);
        EXPECT_NE(dynamic_cast<AdaptTxRangeRoutingNode*>(txRouting), nullptr);
        EXPECT_NE(dynamic_cast<TotalRangeRoutingNode*>(totalRouting), nullptr);
        // The routing nodes belong to the pair's range groups and are in neither name table, so
        // each call labels the one it expects; without the label the output would read "?".
        EXPECT_EQ(Outputs(head, trunk.GetAdaptTxSettingsNode(), {{txRouting, "TxRouting"}}), (V{"TxRouting"}));
        EXPECT_EQ(Outputs(head, txRouting), (V{"WedgeTraffic"}));
        EXPECT_EQ(Outputs(head, head.GetBottomFollowerNode(), {{totalRouting, "TotalRouting"}}), (V{"TotalRouting"}));
        EXPECT_EQ(Outputs(head, totalRouting), (V{"SonarDisplaySetupNode"}));

        // Sidescan padding first, then water-column padding, then the stopper's former outputs
        // without the head's own sidescan chain and with the pair's sidescan box.
        const auto wedge = head.GetWedgeTrafficStopper()->GetOutputs();
        // The two padding nodes are not registered by name and can only be reached by walking the
        // outputs from the stopper. The size checks must be fatal, since front() on an empty list
        // is undefined.
        ASSERT_EQ(wedge.size(), 1u);
        const auto ssPadding = wedge.front()->GetOutputs();
        ASSERT_EQ(ssPadding.size(), 1u);
        EXPECT_EQ(Outputs(head, ssPadding.front()),
                  (V{"MotionTrafficFilter", "ProcessingTrafficFilter", "S7kTrafficFilter", "Pair.SideScanBox"}));

        // Every other registered node keeps its live outputs.
        for (const auto& node : head.GetGraphView()) {
            // The splice changes the outputs of these three, which were compared above; the live
            // table no longer holds for them.
            if (node.name == "SourceDataProcessor" || node.name == "WedgeTraffic" || node.name == "BottomFollowerNode")
                continue;
            EXPECT_EQ(Outputs(head, node.node), live[node.name]) << node.name;
        }
    }

    // The head passed here only supplies names. The nodes asked about belong to the pair and lead
    // to pair nodes, so either head would give the same answer.
    EXPECT_EQ(Outputs(*heads[0], pair->GetTrafficFilter()), (V{"Pair.RecorderThread"}));
    EXPECT_EQ(Outputs(*heads[0], pair->GetRecorderThreadSwitcher()), (V{"Pair.Recorder"}));
    EXPECT_EQ(Outputs(*heads[0], pair->GetAdaptRangeThreadSwitcher()), (V{"Pair.AdaptRange"}));
    EXPECT_EQ(Outputs(*heads[0], pair->GetSideScanBox()), (V{"Pair.Presenter"}));
    EXPECT_EQ(Outputs(*heads[0], pair->GetTransmitRangeGroup()->GetProcessingNode()), (V{"Pair.Presenter"}));
    // The total range reaches both heads' display set-ups.
    const auto totalOutputs = pair->GetTotalRangeGroup()->GetProcessingNode()->GetOutputs();
    // Compared by pointer because both heads register this node under the same name, so names
    // could not show that each head is reached once and in the order of joining.
    EXPECT_EQ(std::vector<IProcessPacketNode*>(totalOutputs.begin(), totalOutputs.end()),
              (std::vector<IProcessPacketNode*>{heads[0]->GetNode("SonarDisplaySetupNode"),
                                                heads[1]->GetNode("SonarDisplaySetupNode")}));

    // Goes through the type ids one by one, so a type wrongly let through fails as well as one
    // wrongly stopped: 8 must pass, 9 must not.
    for (int type = 0; type <= 17; ++type)
        EXPECT_EQ(pair->GetTrafficFilter()->Passes(type), std::set<int>({0, 1, 4, 5, 8}).count(type) == 1) << type;
    EXPECT_EQ(pair->GetTrafficFilter()->GetName(), "TrafficNode");
    EXPECT_EQ(pair->GetRecorderThreadSwitcher()->GetName(), "MultiRecorderThread");
    EXPECT_EQ(pair->GetAdaptRangeThreadSwitcher()->GetName(), "MultiAdaptRangeThread");
}

TEST_F(PairGraph, PairRecorderGetsBothHeadsAndTheHeadSidescanChainNothing) {
    // Each probe is held by pointer so that its address stays the same when the vector grows; the
    // head's graph keeps referring to it until it is disconnected.
    std::vector<std::unique_ptr<ProbeBranch>> sideScanProbes;
    for (auto& head : heads) {
        sideScanProbes.push_back(std::make_unique<ProbeBranch>("SideScanProbe", "SideScanTrafficFilter"));
        ASSERT_TRUE(head->ConnectExternalBranch(sideScanProbes.back().get()));
    }
    // The probe hangs on the shared switcher, beside the pair's recorder, and so sees the packets
    // of both heads.
    pair->GetRecorderThreadSwitcher()->AddOutput(&recorded);

    // Three beams of four 16-bit samples make 3 * 4 * 2 = 24 bytes of data; the sidescan packet
    // has two beams, so 16 bytes.
    const int B = 3, S = 4;
    for (uint32_t h = 0; h < 2; ++h) {
        SonarDataParser* parser = heads[h]->GetSonarDataParser();
        // The setup counts as a packet too: with water column, snippets, sidescan and bathymetry
        // it makes the five awaited per head.
        parser->OnSonarSetupChanged(std::make_shared<SonarSetup>(), 0);
        parser->OnSonarWaterData(
            Bytes(WaterColumn(Ping(B, S, 1), std::vector<uint8_t>(B * S * 2, 5), std::vector<float>(B, 0.f))));
        parser->OnSonarSnippetData(Bytes(
            Snippets(Ping(B, S, 1), std::vector<uint8_t>(B * S * 2, 7), std::vector<float>(B, 0.f), {1, 2, 3}, {4, 5, 6})));
        parser->OnSideScanData(Bytes(test_packets::SideScanPacket(Ping(2, S, 1), std::vector<uint8_t>(2 * S * 2, 6))));
        BathyPoint point{100, 0.f, 0.f, 1.f, 0, 3, 0};
        parser->OnSonarBathyData(Bytes(Bathy(1, {point, point})));
        // The recorder switcher keeps at most 8 packets: let it take one head's five before the next.
        ASSERT_TRUE(recorded.WaitFor(5 * (h + 1)));
    }
    const bool all = recorded.WaitFor(10);
    // A multiset ignores the order of arrival but keeps duplicates; a plain set would look
    // complete even if one head had delivered nothing.
    std::multiset<int> types;
    for (int type : recorded.Types())
        types.insert(type);
    EXPECT_TRUE(all);
    EXPECT_EQ(types, (std::multiset<int>{0, 0, 1, 1, 4, 4, 5, 5, 8, 8}));
    // Sidescan data went into both heads and reached the recorder, so an empty probe shows that
    // the head's own sidescan filter is cut off, not that data was lacking.
    for (auto& probe : sideScanProbes)
        EXPECT_TRUE(probe->probe.Types().empty());

    // The probes die at the end of this test while the heads live on until the fixture goes, so
    // they must be detached first.
    for (size_t h = 0; h < 2; ++h)
        heads[h]->DisconnectExternalBranch(sideScanProbes[h].get());
}

}  // namespace
