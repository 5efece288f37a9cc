#pragma once
// The branches that hang behind "WedgeTraffic": boat positions and gridded depths for the remote
// services, the nadir depth for the status service, the rotator's pan angle for survey software.
// Each owns its nodes.

#include "machines/IProcessingBranch.h"
#include "nodes/RollChangeRateMonitor.h"
#include "remote/nodes/GridGenerator.h"

#include <cstdint>
#include <memory>

class BoatPositionCollectorNode;
class GainCompensation;
class IProcessPacketNode;
class ThreadSwitcherNode;
class TrafficNode;
class TVGNode;

class BoatPositionBranch : public IProcessingBranch {
public:
    BoatPositionBranch();
    ~BoatPositionBranch() override;
    BranchAttachment GetAttachment() override;
    BoatPositionCollectorNode* GetBoatPositionCollectorNode() const { return m_collector.get(); }

private:
    std::unique_ptr<BoatPositionCollectorNode> m_collector;
};

class GridGeneratorBranch : public IProcessingBranch {
public:
    // Throws std::runtime_error when no georeferencing node fits the parameters' settings or the
    // grid node refuses them.
    explicit GridGeneratorBranch(const GridGeneratorParams& params);
    ~GridGeneratorBranch() override;
    BranchAttachment GetAttachment() override;

    GridGeneratorNode* GetGridGeneratorNode() const { return m_grid.get(); }
    // The gain and TVG that the display chains get.
    void SetTVG(bool enable, float spreading, float absorption, float gain);

    TrafficNode* GetTrafficFilter() const { return m_traffic.get(); }
    ThreadSwitcherNode* GetThreadSwitcher() const { return m_switcher.get(); }
    GainCompensation* GetGainNode() const { return m_gain.get(); }
    TVGNode* GetTVGNode() const { return m_tvg.get(); }
    IProcessPacketNode* GetGeoReferencingNode() const { return m_geoReferencing.get(); }

private:
    std::unique_ptr<GridGeneratorParams> m_params;
    std::unique_ptr<TrafficNode> m_traffic;
    std::unique_ptr<ThreadSwitcherNode> m_switcher;
    std::unique_ptr<GainCompensation> m_gain;
    std::unique_ptr<TVGNode> m_tvg;
    std::unique_ptr<IProcessPacketNode> m_geoReferencing;
    std::unique_ptr<GridGeneratorNode> m_grid;
};

class RotatorDataOutputBranch : public IProcessingBranch {
public:
    explicit RotatorDataOutputBranch(uint16_t port);
    ~RotatorDataOutputBranch() override;
    BranchAttachment GetAttachment() override;
    RotatorDataOutputForQinsyNode* GetRotatorDataOutputNode() { return &m_output; }

private:
    RotatorDataOutputForQinsyNode m_output;
};

class NadirDepthBranch : public IProcessingBranch {
public:
    NadirDepthBranch();
    ~NadirDepthBranch() override;
    BranchAttachment GetAttachment() override;
    NadirDepthNode* GetNadirDepthNode() const { return m_node.get(); }

private:
    std::unique_ptr<NadirDepthNode> m_node;
};
