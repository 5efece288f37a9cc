/*
 * Calls the action, when the predicate holds, before the base class handles the packet; an
 * exception from either stops it there.
 */
#include "nodes/ConditionalProcessingNode.h"

ConditionalProcessingNode::ConditionalProcessingNode(Predicate predicate, Action action)
    : m_predicate(std::move(predicate)), m_action(std::move(action)) {}

void ConditionalProcessingNode::ProcessPacket(const std::shared_ptr<ZELKPacket>& packet) {
    if (m_predicate(packet)) m_action(packet);
    ProcessPacketNodeBase::ProcessPacket(packet);
}
