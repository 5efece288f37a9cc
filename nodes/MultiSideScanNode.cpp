/*
 * Splits float sidescan scans by head and joins the resulting pictures again. A packet enters at
 * MultiSideScanNode and goes through the router to the head's SideScanNode; that node's pictures
 * go to the aggregator, and the merged picture leaves by the aggregator's outputs. AddHead makes
 * these links, so it has to run before a head's scans can be routed. The routes, the latest
 * pictures and the list of nodes each have their own lock, which is released before packets are
 * sent on.
 */
#include "nodes/MultiSideScanNode.h"

#include "model/SideScan.h"
#include "nodes/ImageMerger.h"
#include "nodes/PictureStages.h"
#include "nodes/SideScanNode.h"

// Router --------------------------------------------------------------------------------------

void MultiSideScanRouter::AddRoute(int32_t sonarIdNumber, const std::shared_ptr<SideScanNode>& node) {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_routes[sonarIdNumber] = node;
    }
    AddOutput(node.get());
}

std::vector<int32_t> MultiSideScanRouter::RouteIds() {
    std::lock_guard<std::mutex> lock(m_lock);
    std::vector<int32_t> ids;
    for (const auto& r : m_routes) ids.push_back(r.first);
    return ids;
}

void MultiSideScanRouter::_ProcessSideScan32f(const SIDESCAN32F_PACKET& packet) {
    if (!packet || !packet->GetData() || !packet->GetData()->scan) return;
    std::shared_ptr<SideScanNode> node;
    {
        // The pointer is copied under the lock and used after it, so the node stays alive while it
        // works and AddRoute need not wait for it. The lookup adds an empty entry for an unknown
        // id, which is why RouteIds lists such ids.
        std::lock_guard<std::mutex> lock(m_lock);
        node = m_routes[packet->GetData()->scan->header.sonar_id_number];
    }
    if (node) node->ProcessPacket(packet);
}

// Aggregator ----------------------------------------------------------------------------------

MultiSideScanAggregator::MultiSideScanAggregator(std::unique_ptr<AImageMerger> merger)
    : m_merger(merger ? std::move(merger) : std::make_unique<DualImageMerger>()) {}

MultiSideScanAggregator::~MultiSideScanAggregator() = default;

void MultiSideScanAggregator::AddHead(int32_t sonarIdNumber, int32_t role) {
    std::lock_guard<std::mutex> lock(m_lock);
    // The empty slot makes the aggregator wait for this head before the next merge.
    m_latest[sonarIdNumber].reset();
    m_roles[sonarIdNumber] = role;
}

void MultiSideScanAggregator::_ProcessMassSideScan32f(const MASS_SIDESCAN32F_PACKET& packet) {
    if (!packet) return;
    std::shared_ptr<MassSideScan32fPacket> merged;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // A newer picture replaces one still waiting: with heads 1 and 2, the sequence 1a, 1b, 2a
        // merges 1b with 2a.
        m_latest[packet->sonar_id_number] = packet;
        AImageMerger::Images byRole;
        for (const auto& entry : m_latest) {
            if (!entry.second) return;
            const auto role = m_roles.find(entry.first);
            byRole[role == m_roles.end() ? 0 : role->second] = entry.second;
        }
        const SideScanPicture<float> picture = m_merger->Merge(byRole);
        for (auto& entry : m_latest) entry.second.reset();
        merged = MakeMassSideScanPacket<StagedSideScan32fPacket>(picture, -1);
    }
    SendToOutputs(merged);
}

// Node ----------------------------------------------------------------------------------------

MultiSideScanNode::MultiSideScanNode()
    : m_router(std::make_unique<MultiSideScanRouter>()), m_aggregator(std::make_unique<MultiSideScanAggregator>()) {}

MultiSideScanNode::~MultiSideScanNode() {
    // The heads' nodes first, then the aggregator, then the router.
    {
        std::lock_guard<std::mutex> lock(m_nodesLock);
        m_nodes.clear();
    }
    m_aggregator.reset();
    m_router.reset();
}

void MultiSideScanNode::ProcessPacket(const std::shared_ptr<ZELKPacket>& packet) { m_router->ProcessPacket(packet); }

void MultiSideScanNode::AddOutput(IProcessPacketNode* node) { m_aggregator->AddOutput(node); }

std::vector<std::shared_ptr<SideScanNode>> MultiSideScanNode::Nodes() {
    std::lock_guard<std::mutex> lock(m_nodesLock);
    return m_nodes;
}

void MultiSideScanNode::SetSideScanLength(double seconds) {
    // Stored before the nodes are listed, while AddHead lists its node before it reads the length;
    // a head added meanwhile gets the new length one way or the other.
    m_length.store(seconds);
    for (const auto& node : Nodes()) node->SetSideScanLength(m_length.load());
}

void MultiSideScanNode::ClearSideScan() {
    for (const auto& node : Nodes()) node->ClearSideScan();
}

void MultiSideScanNode::AddHead(int32_t sonarIdNumber, int32_t role, const std::shared_ptr<SideScanNode>& node) {
    if (!node) return;
    {
        std::lock_guard<std::mutex> lock(m_nodesLock);
        m_nodes.push_back(node);
    }
    m_router->AddRoute(sonarIdNumber, node);
    m_aggregator->AddHead(sonarIdNumber, role);
    node->AddOutput(m_aggregator.get());
    node->SetSideScanLength(m_length.load());
}
