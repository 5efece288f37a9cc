/*
 * Joins the heads' graphs at one range quantity. A routing node tests a packet with Accepts, reads
 * its value with GetRange and hands it to Report on the shared processing node. Report updates
 * that head's entry and calls EmitRange, where the subclass chooses the mask and setter for the
 * new state packet.
 */
#include "nodes/RangeRoutingNodes.h"

#include "model/SystemState.h"

namespace {
// The state of a packet of type 3 whose mask is exactly `mask`, or null.
const SystemState* StateWithMask(const std::shared_ptr<ZELKPacket>& packet, uint64_t mask) {
    if (!packet || packet->GetType() != SystemStateType) return nullptr;
    const auto& state = static_cast<const SystemStatePacket&>(*packet);
    // Equality rather than a bit test: a packet that changes further quantities as well is not
    // taken, so it travels on whole and those changes are not lost.
    if (state.GetHint() != mask) return nullptr;
    // The pointer is borrowed from the packet and must not outlive it. A packet without data also
    // gives null and is therefore forwarded.
    return state.GetData().get();
}

void Emit(ProcessPacketNodeBase& node, uint64_t mask, void (SystemState::*set)(double), double range) {
    auto state = std::make_shared<SystemState>();
    (state.get()->*set)(range);
    node.SendToOutputs(std::make_shared<SystemStatePacket>(state, mask));
}
}  // namespace

// Processing ------------------------------------------------------------------------------------

void RangeProcessingNode::ProcessPacket(const std::shared_ptr<ZELKPacket>&) {}

void RangeProcessingNode::Report(uint32_t headId, double range) {
    // Held until the emission returns, so packets leave in the order of the reports. A downstream
    // node must not call Report on this node from within the emission, as the mutex is not
    // recursive.
    std::lock_guard<std::mutex> lock(m_lock);
    m_latestRanges[headId] = range;
    // The map holds at least the value just stored, so the first element exists. If head 0 last
    // reported 50 and head 1 reports 80, 80 is sent; when head 1 then reports 30, 50 is sent.
    auto it = m_latestRanges.begin();
    double largest = it->second;
    for (++it; it != m_latestRanges.end(); ++it)
        if (it->second > largest) largest = it->second;
    EmitRange(largest);
}

void TotalRangeProcessingNode::EmitRange(double range) {
    Emit(*this, range_bits::kStateTotalRange, &SystemState::SetTotalRange, range);
}

void AdaptTxRangeProcessingNode::EmitRange(double range) {
    Emit(*this, range_bits::kStateAdaptTxRange, &SystemState::SetAdaptTxRange, range);
}

// Routing ---------------------------------------------------------------------------------------

RangeRoutingNode::RangeRoutingNode(uint32_t headId, std::shared_ptr<RangeProcessingNode> processing)
    : m_headId(headId), m_processing(std::move(processing)) {}

void RangeRoutingNode::ProcessPacket(const std::shared_ptr<ZELKPacket>& packet) {
    if (Accepts(packet)) {
        // Without a processing node an accepted packet still ends here, unreported.
        if (m_processing) m_processing->Report(m_headId, GetRange(packet));
        return;
    }
    SendToOutputs(packet);
}

bool TotalRangeRoutingNode::Accepts(const std::shared_ptr<ZELKPacket>& packet) {
    return StateWithMask(packet, range_bits::kStateTotalRange) != nullptr;
}

double TotalRangeRoutingNode::GetRange(const std::shared_ptr<ZELKPacket>& packet) {
    const SystemState* s = StateWithMask(packet, range_bits::kStateTotalRange);
    // ProcessPacket calls Accepts first, so the 0.0 only answers a direct call with a packet of
    // another kind.
    return s ? s->GetTotalRange() : 0.0;
}

bool AdaptTxRangeRoutingNode::Accepts(const std::shared_ptr<ZELKPacket>& packet) {
    return StateWithMask(packet, range_bits::kStateAdaptTxRange) != nullptr;
}

double AdaptTxRangeRoutingNode::GetRange(const std::shared_ptr<ZELKPacket>& packet) {
    const SystemState* s = StateWithMask(packet, range_bits::kStateAdaptTxRange);
    return s ? s->GetAdaptTxRange() : 0.0;
}
