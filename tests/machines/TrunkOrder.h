/*
 * Describes expected chains of nodes as tables of class checks and compares a real chain with
 * them. A row pairs a class name, used in failure messages, with a dynamic_cast test on the node.
 * Walk collects the nodes from a first one up to, but not including, an end node, and ExpectPath
 * holds that path against a table position by position.
 */
#pragma once
// The trunk's node classes in their chain order, and a walk along single outputs.

#include "navigation/PositionCompensationNode.h"
#include "nodes/AdaptRangeNodeSingleHead.h"
#include "nodes/AdaptTxSettingsNode.h"
#include "nodes/BathymetryFilterNodes.h"
#include "nodes/BeamGeometryNode.h"
#include "nodes/BeamPatternCorrectionNode.h"
#include "nodes/DestackingNode.h"
#include "nodes/EquiangularToEquidistantResampling.h"
#include "nodes/RollChangeRateMonitor.h"
#include "nodes/SideScanFromSnippetNode.h"
#include "nodes/SmilingBottomCorrectorNode.h"
#include "nodes/SonarStatusNode.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace trunk_order {

using Check = std::function<bool(IProcessPacketNode*)>;
// The cast also accepts classes derived from T, and a null node gives false. The compiler does not
// tie the name to T, so both have to be changed together.
template <typename T>
std::pair<std::string, Check> Is(const char* name) {
    return {name, [](IProcessPacketNode* n) { return dynamic_cast<T*>(n) != nullptr; }};
}

inline const std::vector<std::pair<std::string, Check>> kTrunkOrder = {
    Is<SmilingBottomCorrectorNode>("SmilingBottomCorrectorNode"),
    Is<BeamGeometryNode>("BeamGeometryNode"),
    Is<DestackingNode>("DestackingNode"),
    Is<BeamPatternCorrectionNode>("BeamPatternCorrectionNode"),
    Is<SideScanFromSnippetNode>("SideScanFromSnippetNode"),
    Is<Iss2MainNode>("Iss2MainNode"),
    Is<EquiangularToEquidistantResamplingNode>("EquiangularToEquidistantResamplingNode"),
    Is<PositionCompensationNode>("PositionCompensationNode"),
    Is<BathyQualityFilterNode>("BathyQualityFilterNode"),
    Is<MultidetectPointsMappingNode>("MultidetectPointsMappingNode"),
};
inline const std::vector<std::pair<std::string, Check>> kLiveOrder = {
    Is<RollChangeRateMonitor>("RollChangeRateMonitor"),
    Is<SonarStatusNode>("SonarStatusNode"),
    Is<AdaptRangeNodeSingleHead>("AdaptRangeNodeSingleHead"),
    Is<AdaptTxSettingsNode>("AdaptTxSettingsNode"),
};

// Follows single outputs from first until end; every node on the way must have exactly one output.
inline std::vector<IProcessPacketNode*> Walk(IProcessPacketNode* first, IProcessPacketNode* end) {
    std::vector<IProcessPacketNode*> path;
    // The limit of 64 ends the walk if the outputs form a loop. A node is stored before its
    // outputs are counted, so one that branches or ends the chain is still the last entry of the
    // path.
    for (IProcessPacketNode* node = first; node && node != end && path.size() < 64;) {
        path.push_back(node);
        const auto outputs = node->GetOutputs();
        if (outputs.size() != 1)
            break;
        node = outputs.front();
    }
    return path;
}

// The path must consist of the expected classes and its last node must feed end.
inline void ExpectPath(const std::vector<IProcessPacketNode*>& path, std::vector<std::pair<std::string, Check>> expected,
                       IProcessPacketNode* end) {
    // ASSERT_EQ leaves this function at a length mismatch, which keeps expected[i] in range below.
    // The table must have at least one row, because back() needs an element.
    ASSERT_EQ(path.size(), expected.size());
    EXPECT_EQ(path.back()->GetOutputs(), std::list<IProcessPacketNode*>{end});
    for (size_t i = 0; i < path.size(); ++i)
        EXPECT_TRUE(expected[i].second(path[i])) << "position " << i + 1 << " should be " << expected[i].first;
}

}  // namespace trunk_order
