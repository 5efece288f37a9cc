#pragma once
// Sidescan of a head pair: the router hands each float sidescan scan to its head's sidescan
// node (by the sonar id number in the scan), and the aggregator merges the heads' latest
// pictures once every head has delivered a new one. The merged picture carries sonar id -1.

#include "model/ProcessPacketNodeBase.h"
#include "nodes/SideScanFilterConfig.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

class AImageMerger;
class SideScanNode;

class MultiSideScanRouter : public ProcessPacketNodeBase {
public:
    // Routes the id's float scans to the node (replacing an earlier node of the id) and makes the
    // node an output, so that every other packet reaches it too.
    void AddRoute(int32_t sonarIdNumber, const std::shared_ptr<SideScanNode>& node);
    // Ids looked up so far, with or without a node.
    std::vector<int32_t> RouteIds();

protected:
    // Scans of an id without a node are dropped silently.
    void _ProcessSideScan32f(const SIDESCAN32F_PACKET& packet) override;

private:
    std::mutex m_lock;
    std::map<int32_t, std::shared_ptr<SideScanNode>> m_routes;
};

class MultiSideScanAggregator : public ProcessPacketNodeBase {
public:
    // Merges with a DualImageMerger unless another merger is given.
    explicit MultiSideScanAggregator(std::unique_ptr<AImageMerger> merger = nullptr);
    ~MultiSideScanAggregator() override;

    // Registers a head: no picture yet, and its role (0 primary, 1 secondary).
    void AddHead(int32_t sonarIdNumber, int32_t role);

protected:
    // Keeps the picture as its head's latest; once every head has one, merges them, empties the
    // latest pictures and sends the merged picture. A failed merge throws to the caller and
    // keeps the pictures.
    void _ProcessMassSideScan32f(const MASS_SIDESCAN32F_PACKET& packet) override;

private:
    std::unique_ptr<AImageMerger> m_merger;
    std::mutex m_lock;
    std::map<int32_t, std::shared_ptr<MassSideScan32fPacket>> m_latest;
    std::map<int32_t, int32_t> m_roles;
};

class MultiSideScanNode : public ProcessPacketNodeBase, public SideScanFilterConfig {
public:
    MultiSideScanNode();
    ~MultiSideScanNode() override;

    // Every packet goes to the router.
    void ProcessPacket(const std::shared_ptr<ZELKPacket>& packet) override;
    // Outputs follow the aggregator.
    void AddOutput(IProcessPacketNode* node) override;

    void SetSideScanLength(double seconds) override;
    void ClearSideScan() override;

    // Registers a head's node under its sonar id number and role; the node starts with the
    // length last set.
    void AddHead(int32_t sonarIdNumber, int32_t role, const std::shared_ptr<SideScanNode>& node);

    MultiSideScanRouter& Router() { return *m_router; }
    MultiSideScanAggregator& Aggregator() { return *m_aggregator; }
    std::vector<std::shared_ptr<SideScanNode>> Nodes();

private:
    std::unique_ptr<MultiSideScanRouter> m_router;
    std::unique_ptr<MultiSideScanAggregator> m_aggregator;
    std::mutex m_nodesLock;
    std::vector<std::shared_ptr<SideScanNode>> m_nodes;
    std::atomic<double> m_length{0.0};
};
