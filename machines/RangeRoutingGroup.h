#pragma once
// Routing nodes of one range kind, one per head of a pair, and the processing node they share.

#include <memory>
#include <vector>

class IProcessPacketNode;
class RangeProcessingNode;
class RangeRoutingNode;

class RangeRoutingGroup {
public:
    enum class Kind { TotalRange, AdaptTxRange };

    explicit RangeRoutingGroup(Kind kind);
    ~RangeRoutingGroup();
    RangeRoutingGroup(const RangeRoutingGroup&) = delete;
    RangeRoutingGroup& operator=(const RangeRoutingGroup&) = delete;

    // Puts a new routing node for the head behind node: node's current outputs follow the
    // routing node (and the shared processing node too, until SetOutput was called).
    void Interpose(int headNumber, IProcessPacketNode* node);
    // The shared processing node feeds node alone from now on.
    void SetOutput(IProcessPacketNode* node);

    RangeProcessingNode* GetProcessingNode() const { return m_processing.get(); }
    const std::vector<std::unique_ptr<RangeRoutingNode>>& GetRoutingNodes() const { return m_routing; }

private:
    Kind m_kind;
    std::vector<std::unique_ptr<RangeRoutingNode>> m_routing;
    std::shared_ptr<RangeProcessingNode> m_processing;
    bool m_feedShared = true;
};
