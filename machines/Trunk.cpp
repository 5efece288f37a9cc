/*
 * Builds the processing chain by making the nodes and linking each one to the next with AddOutput,
 * so a packet enters at the smiling-bottom node and leaves behind the last node. Trunk links ten
 * nodes; SonarTrunk owns a Trunk, hooks four more nodes onto its output and forwards the input and
 * the three node getters to it. The links are raw pointers while the unique_ptr members keep
 * ownership, so a node has to be unlinked before it is deleted on its own, as RemoveAdaptRange
 * does.
 */
#include "machines/Trunk.h"

#include "navigation/PositionCompensationNode.h"
#include "nodes/AdaptRangeNodeSingleHead.h"
#include "nodes/AdaptTxSettingsNode.h"
#include "nodes/BathymetryFilterNodes.h"
#include "nodes/BeamGeometryNode.h"
#include "nodes/BeamPatternCorrectionNode.h"
#include "nodes/DestackingNode.h"
#include "nodes/EquiangularToEquidistantResampling.h"
#include "nodes/RollChangeRateMonitor.h"
#include "nodes/SideScanFromSnippetNode.h"
#include "nodes/SmilingBottomCorrectorNode.h"
#include "nodes/SonarStatusNode.h"

#include <stdexcept>

// Members are made in declaration order and, should one constructor throw, the ones already made
// are destroyed; the destructors run in reverse order (last node first).
Trunk::Trunk(bool sideScanFromSnippets)
    : m_smilingBottom(std::make_unique<SmilingBottomCorrectorNode>()),
      m_beamGeometry(std::make_unique<BeamGeometryNode>()),
      m_destacking(std::make_unique<DestackingNode>()),
      m_beamPattern(std::make_unique<BeamPatternCorrectionNode>()),
      m_sideScanFromSnippet(std::make_unique<SideScanFromSnippetNode>(sideScanFromSnippets)),
      m_iss2Main(std::make_unique<Iss2MainNode>()),
      m_resampling(std::make_unique<EquiangularToEquidistantResamplingNode>()),
      m_positionCompensation(std::make_unique<PositionCompensationNode>()),
      m_bathyQuality(std::make_unique<BathyQualityFilterNode>()),
      m_multidetectMapping(std::make_unique<MultidetectPointsMappingNode>()) {
    m_smilingBottom->AddOutput(m_beamGeometry.get());
    m_beamGeometry->AddOutput(m_destacking.get());
    m_destacking->AddOutput(m_beamPattern.get());
    m_beamPattern->AddOutput(m_sideScanFromSnippet.get());
    m_sideScanFromSnippet->AddOutput(m_iss2Main.get());
    m_iss2Main->AddOutput(m_resampling.get());
    m_resampling->AddOutput(m_positionCompensation.get());
    m_positionCompensation->AddOutput(m_bathyQuality.get());
    m_bathyQuality->AddOutput(m_multidetectMapping.get());
}

// Defaulted here because the header only forward-declares the nodes, and unique_ptr needs the
// complete types to delete them.
Trunk::~Trunk() = default;

BranchAttachment Trunk::GetAttachment() { return {m_smilingBottom.get(), std::string(), "SourceDataProcessor"}; }

// A null branch is ignored. Branches join at the last node, next to the targets given to
// ConnectOutput, so they are fed after all ten corrections.
void Trunk::AttachBranch(IProcessingBranch* branch) {
    if (branch)
        m_multidetectMapping->AddOutput(branch->GetAttachment().node);
}

void Trunk::ConnectOutput(IProcessPacketNode* target) { m_multidetectMapping->AddOutput(target); }

BeamGeometryNode* Trunk::GetBeamGeometryNode() { return m_beamGeometry.get(); }
PositionCompensationNode* Trunk::GetPositionCompensationNode() { return m_positionCompensation.get(); }
BathyQualityFilterNode* Trunk::GetBathyQualityFilterNode() { return m_bathyQuality.get(); }

SonarTrunk::SonarTrunk()
    : m_trunk(std::make_unique<Trunk>(false)),
      m_rollMonitor(std::make_unique<RollChangeRateMonitor>()),
      m_statusNode(std::make_unique<SonarStatusNode>()),
      m_adaptRange(std::make_unique<AdaptRangeNodeSingleHead>()),
      m_adaptTx(std::make_unique<AdaptTxSettingsNode>()) {
    // The four extra nodes follow the inner trunk's last node, so they come after its corrections.
    m_trunk->ConnectOutput(m_rollMonitor.get());
    m_rollMonitor->AddOutput(m_statusNode.get());
    m_statusNode->AddOutput(m_adaptRange.get());
    m_adaptRange->AddOutput(m_adaptTx.get());
}

SonarTrunk::~SonarTrunk() = default;

BranchAttachment SonarTrunk::GetAttachment() { return m_trunk->GetAttachment(); }

void SonarTrunk::AttachBranch(IProcessingBranch*) { throw std::logic_error("Not Implemented"); }

// Targets hang behind the adaptive transmit node, which stays in place when RemoveAdaptRange runs,
// so their links survive that call.
void SonarTrunk::ConnectOutput(IProcessPacketNode* target) { m_adaptTx->AddOutput(target); }

BeamGeometryNode* SonarTrunk::GetBeamGeometryNode() { return m_trunk->GetBeamGeometryNode(); }
PositionCompensationNode* SonarTrunk::GetPositionCompensationNode() { return m_trunk->GetPositionCompensationNode(); }
BathyQualityFilterNode* SonarTrunk::GetBathyQualityFilterNode() { return m_trunk->GetBathyQualityFilterNode(); }

// Does nothing once RemoveAdaptRange has deleted the node.
void SonarTrunk::SetSonarCommunication(SonarCommunication* communication) {
    if (m_adaptRange)
        m_adaptRange->SetCommunicator(communication);
}

void SonarTrunk::SetStatusCallback(std::function<void(const SonarStatus&, uint64_t)> callback) {
    m_statusNode->SetStatusCallback(std::move(callback));
}

// A second call returns at once, because the reset at the end leaves the pointer null.
void SonarTrunk::RemoveAdaptRange() {
    if (!m_adaptRange)
        return;
    // Once the status node has let go of it, no delivery runs inside the adaptive-range node.
    m_statusNode->RemoveOutput(m_adaptRange.get());
    // From the removal above until this link is made, the status node has no path to the adaptive
    // transmit node or to the targets behind it.
    m_statusNode->AddOutput(m_adaptTx.get());
    m_adaptRange->RemoveOutput(m_adaptTx.get());
    // Deleted last, since the unlinking above still needs the pointer. The null left here is what
    // SetSonarCommunication tests for.
    m_adaptRange.reset();
}
