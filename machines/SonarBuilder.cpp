/*
 * Builds and wires the packet graph of one live head. The constructor makes this class's own nodes
 * and sets their queue limits and pass lists; CreateNodes then registers them, together with the
 * nodes held by the base, under text names, and ConnectNodes joins those names into chains, so
 * CreateNodes has to run first. Packets start at the parser, which feeds the recorder, and the
 * trunk hands its output to "WedgeTraffic", from where four chains branch off. The later setters
 * act on single nodes, directly or through the trunk, and those that need a SonarTrunk do nothing
 * when the trunk is of another kind.
 */
#include "machines/SonarBuilder.h"

#include "Engine/SonarDataParser.h"
#include "Export/S7kExportNode.h"
#include "Export/S7kNavigationRecords.h"
#include "Export/server/S7kServerNode.h"
#include "RecordedSession/RecordingRecords.h"
#include "RecordedSession/ImageRecorder.h"
#include "imaging/ImagePresenter.h"
#include "imaging/ImageProcessor.h"
#include "imaging/LeakageDetectionNode.h"
#include "imaging/MotionDetectProcessor.h"
#include "machines/NodeFactories.h"
#include "machines/Trunk.h"
#include "navigation/S7kINSNode.h"
#include "nodes/AdaptRangeNodeSingleHead.h"
#include "nodes/AdaptTxSettingsNode.h"
#include "nodes/AdaptWCNode.h"
#include "nodes/BeamGeometryNode.h"
#include "nodes/BottomFollowerNode.h"
#include "nodes/BrightnessContrastNode.h"
#include "nodes/ConvertFrom32f.h"
#include "nodes/ConvertTo32f.h"
#include "nodes/GainCompensation.h"
#include "nodes/GammaFilterNode.h"
#include "nodes/MedianFilterNodes.h"
#include "nodes/MultiDetectFilterNodes.h"
#include "nodes/RollChangeRateMonitor.h"
#include "nodes/S7KStatusNode.h"
#include "nodes/SideLobeSuppressionNode.h"
#include "nodes/SideScanNode.h"
#include "nodes/SonarDisplaySetupNode.h"
#include "nodes/TVGNode.h"
#include "nodes/ThreadSwitcherNode.h"
#include "nodes/ThresholdNode.h"
#include "nodes/TrafficNode.h"
#include "views/timetrace/TimeTraceProducer.h"

#include <initializer_list>

namespace {
constexpr int32_t kLiveSonarSetupType = 1;
constexpr int32_t kLiveSystemStateType = 3;
constexpr int32_t kSonarStatusType = 13;
// The same bound goes to both switchers this class owns, the sidescan one and the 7k one.
constexpr int32_t kLiveQueueLimit = 25;
}  // namespace

// The trunk goes to the base constructor, so it exists before the members below are made. The
// privilege is appended to the thread names: with privilege 1 they are "SideScanThread#1" and
// "S7kServerThread#1".
SonarBuilder::SonarBuilder(int sonarIdNumber, int privilege)
    : Builder(CreateSonarTrunk()),
      m_parser(CreateSonarDataParser(sonarIdNumber, privilege)),
      m_recorder(CreateImageRecorder()),
      m_sideScanTrafficFilter(CreateSideScanTrafficNode()),
      m_sideScanSwitcher(CreateThreadSwitcherNode("SideScanThread#" + std::to_string(privilege))),
      m_bottomFollower(CreateBottomFollowerNode()),
      m_s7kTrafficFilter(CreateS7kTrafficNode()),
      m_s7kSwitcher(CreateThreadSwitcherNode("S7kServerThread#" + std::to_string(privilege))),
      m_s7kMultiDetectFilter(CreateMultiDetectFilterNode()),
      m_s7kTo32f(CreateS7kConvertTo32f()),
      m_s7kGain(CreateS7KGain()),
      m_s7kTvg(CreateTVGNode()),
      m_s7kStatus(CreateS7KStatusNode()),
      m_s7kFrom32f(CreateConvertFrom32f()),
      m_s7kServer(CreateS7kServerNode()),
      m_adaptWC(CreateAdaptWCNode()),
      m_s7kExport(CreateS7kRealTimeExportNode()),
      m_s7kINS(CreateS7kINSNode()) {
    m_sideScanSwitcher->SetQueueLimit(kLiveQueueLimit);
    m_s7kSwitcher->SetQueueLimit(kLiveQueueLimit);

    // This filter belongs to the base, so the status type is added to whatever the base lets
    // through; the two filters below are this class's own.
    m_processingTrafficFilter->AddPacketType(kSonarStatusType);
    m_sideScanTrafficFilter->AddPacketType(kLiveSystemStateType);
    m_sideScanTrafficFilter->AddPacketType(kLiveSonarSetupType);
    // With pass-all off, the 7k chain is held to the types added below. SetS7kRealTimeExport
    // switches the same flag, so this list is what applies again once the export is turned off.
    m_s7kTrafficFilter->SetPassAll(false);
    m_s7kTrafficFilter->AddPacketType(kLiveSystemStateType);
    m_s7kTrafficFilter->AddPacketType(kLiveSonarSetupType);
}

// Own members go first, in reverse order; the base members follow.
SonarBuilder::~SonarBuilder() = default;

// The names given here are the ones ConnectNodes looks up, and a node of the graph can also be
// fetched by name from outside, as "ImageRecorder" is. Renaming an entry means changing each place
// that uses the text, since the compiler cannot check it.
void SonarBuilder::CreateNodes() {
    // The table holds borrowed pointers; ownership stays with the unique_ptr members, so those
    // must not be reset or replaced while the connector knows the nodes.
    const std::initializer_list<std::pair<const char*, IProcessPacketNode*>> nodes = {
        {"SourceDataProcessor", m_parser.get()},
        {"ImageRecorder", m_recorder.get()},
        {"SonarDisplaySetupNode", m_displaySetup.get()},
        {"WedgeTraffic", m_wedgeStopper.get()},
        {"GUITraffic", m_viewStopper.get()},
        {"MotionGUITraffic", m_motionViewStopper.get()},
        {"MotionTrafficFilter", m_motionTrafficFilter.get()},
        {"MotionThreadSwitcher", m_motionSwitcher.get()},
        {"MotionDetectProcessor", m_motionDetector.get()},
        {"MotionDisplaySetup", m_motionDisplaySetup.get()},
        {"MotionImageProcessor", m_motionImageProcessor.get()},
        {"MotionProcessPresenter", m_motionPresenter.get()},
        {"SideScanTrafficFilter", m_sideScanTrafficFilter.get()},
        {"SideScanMsbDisplayedData", m_sideScanBandSelector.get()},
        {"SideScanThreadSwitcher", m_sideScanSwitcher.get()},
        {"SSConvertTo32f", m_ssConvertTo32f.get()},
        {"SSGain", m_ssDisplayGain.get()},
        {"SideScanNode", m_sideScanNode.get()},
        {"SSTVG", m_ssTvg.get()},
        {"SS32fToU16Threshold", m_ssThreshold.get()},
        {"SSBrightness", m_ssBrightness.get()},
        {"SSConvertFrom32f", m_ssConvertFrom32f.get()},
        {"SSGamma", m_ssGamma.get()},
        {"ProcessingTrafficFilter", m_processingTrafficFilter.get()},
        {"ProcessingMsbDisplayedData", m_processingBandSelector.get()},
        {"ProcessingThreadSwitcher", m_processingSwitcher.get()},
        {"ConvertTo32f", m_convertTo32f.get()},
        {"GainCompensationNode", m_displayGain.get()},
        {"MotionGainNode", m_motionGain.get()},
        {"TVGNode", m_tvg.get()},
        {"SideLobeSuppressionNode", m_sideLobeSuppression.get()},
        {"32fToU16Threshold", m_threshold.get()},
        {"BrightnessContrastNode", m_brightnessContrast.get()},
        {"ConvertFrom32f", m_convertFrom32f.get()},
        {"GammaFilterNode", m_gamma.get()},
        {"MedianFilterNode", m_medianFilter.get()},
        {"TemporalMedianFilterNode", m_temporalMedianFilter.get()},
        {"TimeTraceProducer", m_timeTrace.get()},
        {"LeakageDetectionNode", m_leakageDetector.get()},
        {"BottomFollowerNode", m_bottomFollower.get()},
        {"ImageProcessor", m_imageProcessor.get()},
        {"ImagePresenter", m_presenter.get()},
        {"S7kTrafficFilter", m_s7kTrafficFilter.get()},
        {"S7kServerThread", m_s7kSwitcher.get()},
        {"S7kMultiDetectFilter", m_s7kMultiDetectFilter.get()},
        {"S7kTo32f", m_s7kTo32f.get()},
        {"S7kGainNode", m_s7kGain.get()},
        {"S7kTVG", m_s7kTvg.get()},
        {"S7KStatus", m_s7kStatus.get()},
        {"S7kFrom32f", m_s7kFrom32f.get()},
        {"S7kServerNode", m_s7kServer.get()},
        {"AdaptWC", m_adaptWC.get()},
        {"S7kINSNode", m_s7kINS.get()},
        {"S7kExportNode", m_s7kExport.get()},
    };
    for (const auto& entry : nodes)
        m_connector.AddNode(entry.first, entry.second);
    // The leakage node gets a plain pointer to a node of the motion chain. Stop clears it again.
    m_leakageDetector->SetMotionDetector(m_motionDetector.get());
}


// Joins registered nodes by name. A chain links each name to the one after it, so the order of the
// names is the order in which a packet is processed.
void SonarBuilder::ConnectNodes() {
    // The recorder hangs directly on the parser, ahead of the traffic filters and thread
    // switchers, so neither a pass list nor a queue limit further down affects what it is given.
    m_connector.Connect("SourceDataProcessor", "ImageRecorder");

    // The trunk says which registered node it hangs on and which of its own nodes is the entry.
    // Its other end is then joined to "WedgeTraffic", the common start of the four chains below.
    const BranchAttachment trunk = m_trunk->GetAttachment();
    m_connector.GetNode(trunk.targetName)->AddOutput(trunk.node);
    m_trunk->ConnectOutput(m_connector.GetNode("WedgeTraffic"));

    m_motionTrafficFilter->SetFlag(true);
    m_connector.ConnectChain({"WedgeTraffic", "MotionTrafficFilter", "MotionThreadSwitcher", "MotionGainNode",
                        "MotionDetectProcessor", "MotionDisplaySetup", "MotionImageProcessor", "MotionGUITraffic",
                        "LeakageDetectionNode", "MotionProcessPresenter"});

    m_sideScanTrafficFilter->SetFlag(true);
    // The filter stands before the thread switcher, so a packet it holds back takes no place in
    // the queue. Gain, TVG, threshold and brightness lie between the two 32f conversions; a new
    // stage that works on 32f data belongs between them too.
    m_connector.ConnectChain({"WedgeTraffic", "SideScanTrafficFilter", "SideScanMsbDisplayedData", "SideScanThreadSwitcher",
                        "SSConvertTo32f", "SSGain", "SideScanNode", "SSTVG", "SS32fToU16Threshold", "SSBrightness",
                        "SSConvertFrom32f", "SSGamma", "GUITraffic"});

    m_processingTrafficFilter->SetFlag(true);
    m_connector.ConnectChain({"WedgeTraffic", "ProcessingTrafficFilter", "ProcessingMsbDisplayedData",
                        "ProcessingThreadSwitcher", "ConvertTo32f", "GainCompensationNode", "TVGNode",
                        "SideLobeSuppressionNode", "32fToU16Threshold", "BrightnessContrastNode", "ConvertFrom32f",
                        "GammaFilterNode", "TemporalMedianFilterNode", "MedianFilterNode", "BottomFollowerNode"});
    // A side branch: the time trace gets the same median-filtered packets as the bottom follower.
    m_connector.Connect("MedianFilterNode", "TimeTraceProducer");
    // "GUITraffic" has two inputs, the sidescan chain above and the image processor here. The link
    // from it to "ImagePresenter" is made once, in this chain, and serves both, so taking it out
    // would also cut sidescan from the presenter.
    m_connector.ConnectChain({"BottomFollowerNode", "SonarDisplaySetupNode", "ImageProcessor", "GUITraffic", "ImagePresenter"});
    _MakeOnlyShownImages();

    // Server and export stand at the end of one chain, so both come after the same gain, TVG and
    // navigation stages, the export behind the server.
    m_connector.ConnectChain({"WedgeTraffic", "S7kTrafficFilter", "S7kServerThread", "S7kMultiDetectFilter", "AdaptWC",
                        "S7kTo32f", "S7kGainNode", "S7kTVG", "S7KStatus", "S7kFrom32f", "S7kINSNode",
                        "S7kServerNode", "S7kExportNode"});
}

IProcessPacketNode* SonarBuilder::GetSourceNode() { return m_parser.get(); }

void SonarBuilder::Stop() {
    m_sideScanSwitcher->Stop();
    m_s7kSwitcher->Stop();
    // Undoes the link made in CreateNodes before the base takes the rest of the graph down.
    m_leakageDetector->SetMotionDetector(nullptr);
    Builder::Stop();
}

// For the 7k chain dataTVG works as a switch: 0.0 turns TVG and gain off, and other values turn
// both on. Spreading, absorption and gain are shared with the display and are passed on even when
// the chain is off.
void SonarBuilder::SetTVG(double dispTVG, double dataTVG, double spreading, double absorption, float gain) {
    Builder::SetTVG(dispTVG, dataTVG, spreading, absorption, gain);
    const bool enabled = dataTVG != 0.0;
    m_s7kTvg->SetTVGParameters(enabled, float(spreading), float(absorption), gain);
    m_s7kGain->SetEnabled(enabled);
}

void SonarBuilder::SetStatusCallback(std::function<void(const SonarStatus&, uint64_t)> callback) {
    if (SonarTrunk* trunk = _SonarTrunk())
        trunk->SetStatusCallback(std::move(callback));
}

// The cast gives null both for a missing trunk and for one of another kind, which is why the
// callers test the result.
SonarTrunk* SonarBuilder::_SonarTrunk() const { return dynamic_cast<SonarTrunk*>(m_trunk.get()); }

// The node stays owned by the trunk. Do not hold on to the pointer across
// RemoveSingleHeadAdaptRange, which deletes the node.
AdaptRangeNodeSingleHead* SonarBuilder::GetAdaptRangeNode() const {
    SonarTrunk* trunk = _SonarTrunk();
    return trunk ? trunk->GetAdaptRangeNode() : nullptr;
}

AdaptTxSettingsNode* SonarBuilder::GetAdaptTxSettingsNode() const {
    SonarTrunk* trunk = _SonarTrunk();
    return trunk ? trunk->GetAdaptTxSettingsNode() : nullptr;
}

RollChangeRateMonitor* SonarBuilder::GetRollChangeRateMonitor() const {
    SonarTrunk* trunk = _SonarTrunk();
    return trunk ? trunk->GetRollChangeRateMonitor() : nullptr;
}

void SonarBuilder::SetAdaptRangeTarget(SonarCommunication* target) {
    if (SonarTrunk* trunk = _SonarTrunk())
        trunk->SetSonarCommunication(target);
}

void SonarBuilder::RemoveSingleHeadAdaptRange() {
    if (SonarTrunk* trunk = _SonarTrunk())
        trunk->RemoveAdaptRange();
}

// Goes through the base's trunk type, so unlike the calls above it also works with a trunk that is
// not a SonarTrunk, provided that it has a beam-geometry node.
void SonarBuilder::SetBeamGeometryFlag(bool transpose) {
    if (BeamGeometryNode* node = m_trunk->GetBeamGeometryNode())
        node->SetTransposeSnippets(transpose);
}

void SonarBuilder::SetS7kRealTimeExport(bool on) {
    m_s7kTrafficFilter->SetPassAll(on);
    m_s7kExport->SetEnabled(on);
    // The export is disabled before its file is closed, so the node is already off when the file
    // goes.
    if (!on)
        m_s7kExport->CloseFile();
}

// The profile's text is parsed once and the result serves both users. Without a profile the
// server's copy is cleared and the export is left alone.
void SonarBuilder::SetSoundVelocityProfile(std::shared_ptr<ZqmFile::SoundVelocityProfile> profile) {
    if (!profile) {
        m_s7kServer->SetSoundVelocityProfile(nullptr);
        return;
    }
    std::shared_ptr<S7kDataDefinitions::SoundVelocityProfile> parsed = CreateSoundVelocityProfile(profile->text);
    // Written before the move below, which leaves the local pointer empty.
    m_s7kExport->WriteRecord(*parsed);
    m_s7kServer->SetSoundVelocityProfile(std::move(parsed));
}

// Cuts the first link of the chain. The nodes behind it stay created, registered and joined to
// each other, and Stop still stops their switcher.
void SonarBuilder::DisconnectSideScanChain() { m_connector.Disconnect("WedgeTraffic", "SideScanTrafficFilter"); }
