#pragma once
// Head pairs share their ranges: a routing node in each head's graph takes the state packets
// that change one range quantity alone and reports the value to a processing node shared by both
// heads, which sends a fresh state packet carrying the largest of the heads' latest values to
// the downstream nodes of both heads. The emission runs on the reporting head's thread while the
// processing node's lock is held.

#include "model/ProcessPacketNodeBase.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

class RangeProcessingNode : public ProcessPacketNodeNoChange {
public:
    // Packets handed to a processing node are dropped: it only sends packets of its own.
    void ProcessPacket(const std::shared_ptr<ZELKPacket>& packet) override;

    // Stores the head's value and emits the largest of all heads' latest values.
    void Report(uint32_t headId, double range);
    // Sends a state packet carrying the range, with the mask of that quantity alone.
    virtual void EmitRange(double range) = 0;

private:
    std::mutex m_lock;
    std::map<uint32_t, double> m_latestRanges;
};

class TotalRangeProcessingNode : public RangeProcessingNode {
public:
    void EmitRange(double range) override;
};

class AdaptTxRangeProcessingNode : public RangeProcessingNode {
public:
    void EmitRange(double range) override;
};

class RangeRoutingNode : public ProcessPacketNodeNoChange {
public:
    RangeRoutingNode(uint32_t headId, std::shared_ptr<RangeProcessingNode> processing);

    // Accepted packets are reported and end here; every other packet goes to the outputs as is.
    void ProcessPacket(const std::shared_ptr<ZELKPacket>& packet) override;
    void AddOutput(IProcessPacketNode* node) override { ProcessPacketNodeNoChange::AddOutput(node); }

    virtual double GetRange(const std::shared_ptr<ZELKPacket>& packet) = 0;
    virtual bool Accepts(const std::shared_ptr<ZELKPacket>& packet) = 0;

    uint32_t GetHeadId() const { return m_headId; }

private:
    uint32_t m_headId;
    std::shared_ptr<RangeProcessingNode> m_processing;
};

class TotalRangeRoutingNode : public RangeRoutingNode {
public:
    using RangeRoutingNode::RangeRoutingNode;
    double GetRange(const std::shared_ptr<ZELKPacket>& packet) override;
    bool Accepts(const std::shared_ptr<ZELKPacket>& packet) override;
};

class AdaptTxRangeRoutingNode : public RangeRoutingNode {
public:
    using RangeRoutingNode::RangeRoutingNode;
    double GetRange(const std::shared_ptr<ZELKPacket>& packet) override;
    bool Accepts(const std::shared_ptr<ZELKPacket>& packet) override;
};

namespace range_bits {
constexpr uint64_t kStateTotalRange = 0x0000000000080000ull;
constexpr uint64_t kStateAdaptTxRange = 0x0080000000000000ull;
}  // namespace range_bits
