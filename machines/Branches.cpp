/*
 * Builds the node chains of the branches and hands out each head node with the names needed to
 * attach it behind WedgeTraffic. The pointer in an attachment is borrowed.
 * Builder::DisconnectExternalBranch asks for the attachment again, so a branch has to live until
 * it is detached and must keep returning the same names. The grid branch chains several nodes:
 * traffic filter, optional thread switcher, gain, TVG, georeferencing, grid.
 */
#include "machines/Branches.h"

#include "navigation/GeoReferencingNode.h"
#include "nodes/GainCompensation.h"
#include "nodes/TVGNode.h"
#include "nodes/ThreadSwitcherNode.h"
#include "nodes/TrafficNode.h"
#include "remote/nodes/BoatPositionCollectorNode.h"

namespace {
const char* const kWedgeTraffic = "WedgeTraffic";
constexpr int32_t kBranchBathyPointsType = 4;
constexpr int32_t kPositionDataType = 14;
}  // namespace

BoatPositionBranch::BoatPositionBranch() : m_collector(std::make_unique<BoatPositionCollectorNode>()) {}

BoatPositionBranch::~BoatPositionBranch() { m_collector->Stop(); }

BranchAttachment BoatPositionBranch::GetAttachment() {
    return {m_collector.get(), "BoatPositionCollector", kWedgeTraffic};
}

// Members are built in the order the header declares them, so m_params is filled before the
// georeferencing and grid nodes are made from it. Being a copy, it does not depend on the caller's
// object.
GridGeneratorBranch::GridGeneratorBranch(const GridGeneratorParams& params)
    : m_params(std::make_unique<GridGeneratorParams>(params)),
      m_traffic(std::make_unique<TrafficNode>("GridGeneratorBranchTrafficFilter")),
      m_switcher(std::make_unique<ThreadSwitcherNode>("GridGeneratorBranchThreadSwitcher")),
      m_gain(std::make_unique<GainCompensation>()),
      m_tvg(std::make_unique<TVGNode>()),
      m_geoReferencing(CreateGeoReferencingNode(m_params->georeferencing)),
      m_grid(std::make_unique<GridGeneratorNode>(*m_params)) {
    if (m_params->own_thread) {
        m_traffic->AddOutput(m_switcher.get());
        m_switcher->AddOutput(m_gain.get());
    } else {
        m_traffic->AddOutput(m_gain.get());
    }
    m_gain->AddOutput(m_tvg.get());
    m_tvg->AddOutput(m_geoReferencing.get());
    if (m_params->own_thread)
        m_geoReferencing->AddOutput(m_grid.get());
    else
        m_geoReferencing->AddOutputFirst(m_grid.get());
    m_traffic->AddPacketType(kBranchBathyPointsType);
    m_traffic->AddPacketType(kPositionDataType);
}

// Both possible routes out of the filter are unlinked, whichever one the constructor built, and
// the switcher is stopped before the first node goes.
GridGeneratorBranch::~GridGeneratorBranch() {
    m_traffic->RemoveOutput(m_switcher.get());
    m_switcher->RemoveOutput(m_gain.get());
    m_traffic->RemoveOutput(m_gain.get());
    m_gain->RemoveOutput(m_tvg.get());
    m_tvg->RemoveOutput(m_geoReferencing.get());
    m_geoReferencing->RemoveOutput(m_grid.get());
    m_switcher->Stop();
    m_grid->Cleanup();
    // release() gives up ownership first, so that only Qt deletes the node, once the event loop of
    // its thread gets to it.
    m_grid.release()->deleteLater();
    m_geoReferencing.reset();
    m_tvg.reset();
    m_gain.reset();
    m_switcher.reset();
    m_traffic.reset();
    m_params.reset();
}

BranchAttachment GridGeneratorBranch::GetAttachment() {
    return {m_traffic.get(), "GridGeneratorBranchTrafficFilter", kWedgeTraffic};
}

// The gain node takes only the switch; the three numbers go to the TVG node alone.
void GridGeneratorBranch::SetTVG(bool enable, float spreading, float absorption, float gain) {
    m_gain->SetEnabled(enable);
    m_tvg->SetTVGParameters(enable, spreading, absorption, gain);
}

RotatorDataOutputBranch::RotatorDataOutputBranch(uint16_t port) : m_output(port) {}

RotatorDataOutputBranch::~RotatorDataOutputBranch() = default;

BranchAttachment RotatorDataOutputBranch::GetAttachment() {
    return {&m_output, "RotatorDataOutputForQinsyNode", kWedgeTraffic};
}

NadirDepthBranch::NadirDepthBranch() : m_node(std::make_unique<NadirDepthNode>()) {}

NadirDepthBranch::~NadirDepthBranch() = default;

BranchAttachment NadirDepthBranch::GetAttachment() { return {m_node.get(), "NadirDepthNode", kWedgeTraffic}; }
