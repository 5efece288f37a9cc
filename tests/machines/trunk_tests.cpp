// The processing trunk: node order from the source to the trunk's output, removing the adaptive
// range node, and branch attachment.

#include "TrunkOrder.h"
#include "machines/Builder.h"
#include "machines/Trunk.h"
#include "model/SonarStatus.h"
#include "nodes/AdaptTxSettingsNode.h"
#include "nodes/BathymetryFilterNodes.h"
#include "nodes/BeamGeometryNode.h"
#include "nodes/SonarStatusNode.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace trunk_order;

// Follows the output links of Trunk and SonarTrunk from the source node and sends status packets
// through them, to show that the nodes are chained in the expected order and that a packet reaches
// the end exactly once. A CountingNode, connected as the output or held by an attached branch,
// closes the path and counts arrivals. ConnectOutput has to come before Walk, which is given that
// end node. The expected order is kTrunkOrder, followed by kLiveOrder for the live trunk.
class TrunkForwardNode : public ProcessPacketNodeNoChange {};

// Counts a packet and then hands it to the base class, so it still behaves as a pass-through node.
struct CountingNode : ProcessPacketNodeNoChange {
    void ProcessPacket(const std::shared_ptr<ZELKPacket>& packet) override {
        ++count;
        ProcessPacketNodeNoChange::ProcessPacket(packet);
    }
    int count = 0;
};

// A default status is enough to travel the chain. The second argument is the hint that the status
// callback receives, here 0.
std::shared_ptr<ZELKPacket> TrunkStatusPacket() { return std::make_shared<SonarStatusPacket>(std::make_shared<SonarStatus>(), 0); }

TEST(Trunk, ChainsItsTenNodesFromTheSourceToItsOutput) {
    Trunk trunk(false);
    const BranchAttachment attachment = trunk.GetAttachment();
    EXPECT_EQ(attachment.name, "");
    EXPECT_EQ(attachment.targetName, "SourceDataProcessor");

    CountingNode end;
    trunk.ConnectOutput(&end);
    ExpectPath(Walk(attachment.node, &end), kTrunkOrder, &end);
    // Index 1 is the node right behind the source. The cast gives null if a node of another type
    // stands there, and the comparison then fails against a real node.
    EXPECT_EQ(trunk.GetBeamGeometryNode(), dynamic_cast<BeamGeometryNode*>(Walk(attachment.node, &end)[1]));
    EXPECT_NE(trunk.GetPositionCompensationNode(), nullptr);
    EXPECT_NE(trunk.GetBathyQualityFilterNode(), nullptr);

    attachment.node->ProcessPacket(TrunkStatusPacket());
    EXPECT_EQ(end.count, 1);
}

TEST(Trunk, AttachBranchHangsTheBranchBehindTheLastNode) {
    // Declared before the trunk, so the node outlives the trunk that is linked to it.
    struct Branch : IProcessingBranch {
        BranchAttachment GetAttachment() override { return {&node, "B", "WedgeTraffic"}; }
        CountingNode node;
    } branch;
    Trunk trunk(true);
    trunk.AttachBranch(&branch);
    // No output is connected in this test, so the packet can reach the branch only through the
    // link made by AttachBranch.
    trunk.GetAttachment().node->ProcessPacket(TrunkStatusPacket());
    EXPECT_EQ(branch.node.count, 1);
}

TEST(SonarTrunk, AppendsTheFourLiveNodesAndFeedsItsOutputLast) {
    SonarTrunk trunk;
    CountingNode end;
    trunk.ConnectOutput(&end);
    const BranchAttachment attachment = trunk.GetAttachment();
    EXPECT_EQ(attachment.targetName, "SourceDataProcessor");
    // A copy, so appending the live nodes leaves the shared kTrunkOrder as it is.
    auto expected = kTrunkOrder;
    expected.insert(expected.end(), kLiveOrder.begin(), kLiveOrder.end());
    ExpectPath(Walk(attachment.node, &end), expected, &end);
    // The live trunk has no entry of its own: packets enter at the inner trunk's source, and the
    // getters below return the inner trunk's nodes.
    EXPECT_EQ(trunk.GetInnerTrunk()->GetAttachment().node, attachment.node);
    EXPECT_EQ(trunk.GetBeamGeometryNode(), trunk.GetInnerTrunk()->GetBeamGeometryNode());
    EXPECT_EQ(trunk.GetBathyQualityFilterNode(), trunk.GetInnerTrunk()->GetBathyQualityFilterNode());
    EXPECT_EQ(trunk.GetPositionCompensationNode(), trunk.GetInnerTrunk()->GetPositionCompensationNode());

    attachment.node->ProcessPacket(TrunkStatusPacket());
    EXPECT_EQ(end.count, 1);
}

TEST(SonarTrunk, RemoveAdaptRangeLinksTheStatusNodeToTheAdaptiveTxNode) {
    SonarTrunk trunk;
    CountingNode end;
    trunk.ConnectOutput(&end);
    trunk.RemoveAdaptRange();
    EXPECT_EQ(trunk.GetAdaptRangeNode(), nullptr);
    const auto statusOutputs = trunk.GetSonarStatusNode()->GetOutputs();
    // An ASSERT, because front() on an empty list would be undefined. A size of one also shows
    // that the link to the removed node is gone.
    ASSERT_EQ(statusOutputs.size(), 1u);
    EXPECT_EQ(statusOutputs.front(), trunk.GetAdaptTxSettingsNode());

    auto expected = kTrunkOrder;
    // Index 2, the adaptive range node, is left out: the status node at 1 is followed directly by
    // the adaptive transmit node at 3.
    expected.insert(expected.end(), {kLiveOrder[0], kLiveOrder[1], kLiveOrder[3]});
    ExpectPath(Walk(trunk.GetAttachment().node, &end), expected, &end);
    trunk.GetAttachment().node->ProcessPacket(TrunkStatusPacket());
    EXPECT_EQ(end.count, 1);
    // Removing it a second time, when the getter already returns null, must do nothing.
    EXPECT_NO_THROW(trunk.RemoveAdaptRange());
}

TEST(SonarTrunk, AttachBranchIsNotImplementedAndChangesNothing) {
    struct Branch : IProcessingBranch {
        BranchAttachment GetAttachment() override { return {&node, "B", "WedgeTraffic"}; }
        TrunkForwardNode node;
    } branch;
    SonarTrunk trunk;
    try {
        trunk.AttachBranch(&branch);
        // Reached only if AttachBranch returns normally. FAIL leaves the test by returning, not by
        // throwing, so the handler below does not catch it.
        FAIL() << "no exception";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "Not Implemented");
    }
    // No output was connected, so a link found here could only come from the refused attachment.
    EXPECT_TRUE(trunk.GetAdaptTxSettingsNode()->GetOutputs().empty());
    EXPECT_TRUE(trunk.GetInnerTrunk()->GetMultidetectPointsMappingNode()->GetOutputs().size() == 1);
}

TEST(Trunk, BuilderOwnsAPlainTrunkByDefault) {
    // Overrides only what is needed to create a Builder and leaves GetTrunk alone, so the base
    // class's own trunk is the one examined.
    struct Bare : Builder {
        void CreateNodes() override {}
        void ConnectNodes() override {}
        IProcessPacketNode* GetSourceNode() override { return nullptr; }
    } builder;
    auto* trunk = dynamic_cast<Trunk*>(builder.GetTrunk());
    ASSERT_NE(trunk, nullptr);
    EXPECT_EQ(builder.GetPositionCompensationNode(), trunk->GetPositionCompensationNode());
    EXPECT_EQ(builder.GetBathyQualityFilterNode(), trunk->GetBathyQualityFilterNode());
}

}  // namespace

TEST(SonarTrunk, StatusCallbackHearsEveryPublishedStatusUntilRemoved) {
    SonarTrunk trunk;
    CountingNode end;
    trunk.ConnectOutput(&end);
    std::vector<uint64_t> hints;
    // The callback runs within ProcessPacket, which is why hints can be checked straight after
    // each call. The hint must arrive unchanged.
    trunk.SetStatusCallback([&](const SonarStatus& status, uint64_t hint) {
        EXPECT_EQ(status.codes[SonarStatus::NavigationConfigStatus], 4);
        hints.push_back(hint);
    });
    auto up = std::make_shared<SonarStatus>();
    up->codes[SonarStatus::NavigationConfigStatus] = 4;
    trunk.GetAttachment().node->ProcessPacket(std::make_shared<SonarStatusPacket>(up, 0x80));
    EXPECT_EQ(hints, std::vector<uint64_t>({0x80}));
    // An empty function removes the callback; the same packet sent again then leaves the count at
    // 1.
    trunk.SetStatusCallback({});
    trunk.GetAttachment().node->ProcessPacket(std::make_shared<SonarStatusPacket>(up, 0x80));
    EXPECT_EQ(hints.size(), 1u);
}
