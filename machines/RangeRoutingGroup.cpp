/*
 * Splices routing nodes into an existing graph and ties them to one processing node made in the
 * constructor. Interpose moves a node's outputs to a new routing node; SetOutput then gives the
 * shared node a single target.
 */
#include "machines/RangeRoutingGroup.h"

#include "machines/NodeFactories.h"
#include "nodes/RangeRoutingNodes.h"

RangeRoutingGroup::RangeRoutingGroup(Kind kind) : m_kind(kind) {
    if (kind == Kind::TotalRange)
        m_processing = std::make_shared<TotalRangeProcessingNode>();
    else
        m_processing = std::make_shared<AdaptTxRangeProcessingNode>();
}

RangeRoutingGroup::~RangeRoutingGroup() = default;

void RangeRoutingGroup::Interpose(int headNumber, IProcessPacketNode* node) {
    std::unique_ptr<RangeRoutingNode> routing;
    // The cast holds because the constructor chose the processing type by the same kind.
    if (m_kind == Kind::TotalRange)
        routing = CreateTotalRangeRoutingNode(headNumber, std::static_pointer_cast<TotalRangeProcessingNode>(m_processing));
    else
        routing =
            CreateAdaptTxRangeRoutingNode(headNumber, std::static_pointer_cast<AdaptTxRangeProcessingNode>(m_processing));
    for (IProcessPacketNode* output : node->GetOutputs()) {
        routing->AddOutput(output);
        if (m_feedShared)
            m_processing->AddOutput(output);
        node->RemoveOutput(output);
    }
    node->AddOutput(routing.get());
    m_routing.push_back(std::move(routing));
}

// Clearing the flag makes this lasting: a later Interpose rewires its own node but adds nothing to
// the shared one.
void RangeRoutingGroup::SetOutput(IProcessPacketNode* node) {
    m_feedShared = false;
    for (IProcessPacketNode* output : m_processing->GetOutputs())
        m_processing->RemoveOutput(output);
    m_processing->AddOutput(node);
}
