#pragma once
// The fixed chain of correction nodes between a graph's source and its "WedgeTraffic" stopper.
// Trunk: the ten bathymetry and water-column corrections; SonarTrunk: a Trunk followed by the
// four nodes of a live head (roll-rate watch, status, adaptive range, adaptive transmit settings).

#include "machines/IProcessingBranch.h"

#include <cstdint>
#include <functional>
#include <memory>

class AdaptRangeNodeSingleHead;
class AdaptTxSettingsNode;
class BeamPatternCorrectionNode;
class DestackingNode;
class EquiangularToEquidistantResamplingNode;
class Iss2MainNode;
class MultidetectPointsMappingNode;
class RollChangeRateMonitor;
class SideScanFromSnippetNode;
class SmilingBottomCorrectorNode;
class SonarCommunication;
class SonarStatusNode;
struct SonarStatus;

class Trunk : public ITrunk {
public:
    // sideScanFromSnippets: handed to the snippet-to-sidescan node.
    explicit Trunk(bool sideScanFromSnippets);
    ~Trunk() override;
    Trunk(const Trunk&) = delete;
    Trunk& operator=(const Trunk&) = delete;

    BranchAttachment GetAttachment() override;
    void AttachBranch(IProcessingBranch* branch) override;
    void ConnectOutput(IProcessPacketNode* target) override;
    BeamGeometryNode* GetBeamGeometryNode() override;
    PositionCompensationNode* GetPositionCompensationNode() override;
    BathyQualityFilterNode* GetBathyQualityFilterNode() override;

    // The chain's last node.
    MultidetectPointsMappingNode* GetMultidetectPointsMappingNode() const { return m_multidetectMapping.get(); }

private:
    std::unique_ptr<SmilingBottomCorrectorNode> m_smilingBottom;
    std::unique_ptr<BeamGeometryNode> m_beamGeometry;
    std::unique_ptr<DestackingNode> m_destacking;
    std::unique_ptr<BeamPatternCorrectionNode> m_beamPattern;
    std::unique_ptr<SideScanFromSnippetNode> m_sideScanFromSnippet;
    std::unique_ptr<Iss2MainNode> m_iss2Main;
    std::unique_ptr<EquiangularToEquidistantResamplingNode> m_resampling;
    std::unique_ptr<PositionCompensationNode> m_positionCompensation;
    std::unique_ptr<BathyQualityFilterNode> m_bathyQuality;
    std::unique_ptr<MultidetectPointsMappingNode> m_multidetectMapping;
};

class SonarTrunk : public ITrunk {
public:
    SonarTrunk();
    ~SonarTrunk() override;
    SonarTrunk(const SonarTrunk&) = delete;
    SonarTrunk& operator=(const SonarTrunk&) = delete;

    BranchAttachment GetAttachment() override;
    // Branches of the live graph hang behind "WedgeTraffic"; always throws std::logic_error.
    void AttachBranch(IProcessingBranch* branch) override;
    void ConnectOutput(IProcessPacketNode* target) override;
    BeamGeometryNode* GetBeamGeometryNode() override;
    PositionCompensationNode* GetPositionCompensationNode() override;
    BathyQualityFilterNode* GetBathyQualityFilterNode() override;

    RollChangeRateMonitor* GetRollChangeRateMonitor() const { return m_rollMonitor.get(); }
    SonarStatusNode* GetSonarStatusNode() const { return m_statusNode.get(); }
    // None once RemoveAdaptRange has run.
    AdaptRangeNodeSingleHead* GetAdaptRangeNode() const { return m_adaptRange.get(); }
    AdaptTxSettingsNode* GetAdaptTxSettingsNode() const { return m_adaptTx.get(); }
    Trunk* GetInnerTrunk() const { return m_trunk.get(); }

    // The command link the adaptive-range node sends its ranges through.
    void SetSonarCommunication(SonarCommunication* communication);
    // Takes the adaptive-range node out of the chain (status node -> adaptive TX directly) and deletes it.
    void RemoveAdaptRange();
    // Hands the callback (may be empty) to the status node.
    void SetStatusCallback(std::function<void(const SonarStatus&, uint64_t)> callback);

private:
    std::unique_ptr<Trunk> m_trunk;
    std::unique_ptr<RollChangeRateMonitor> m_rollMonitor;
    std::unique_ptr<SonarStatusNode> m_statusNode;
    std::unique_ptr<AdaptRangeNodeSingleHead> m_adaptRange;
    std::unique_ptr<AdaptTxSettingsNode> m_adaptTx;
};
