/*
 * Assembles three processing graphs for recorded data: one for playback on screen, one for
 * exporting images and one for exporting 7k files. In each, CreateNodes registers the nodes under
 * names and ConnectNodes then links them by those names, so creation has to run first and the
 * spelling must match in both. Packets enter at the node GetSourceNode returns, pass the trunk and
 * run down a chain to a presenter or the export node. The builders keep ownership of their nodes;
 * the connector is handed raw pointers.
 */
#include "machines/PlaybackBuilder.h"

#include "Export/S7kExportNode.h"
#include "imaging/ImagePresenter.h"
#include "imaging/ImageProcessor.h"
#include "imaging/LeakageDetectionNode.h"
#include "imaging/MotionDetectProcessor.h"
#include "machines/RecordedImageProducer.h"
#include "machines/NodeFactories.h"
#include "machines/Trunk.h"
#include "model/PluginLibrary.h"
#include "navigation/PositionCompensationNode.h"
#include "navigation/S7kINSNode.h"
#include "nodes/AdaptWCNode.h"
#include "nodes/BathymetryFilterNodes.h"
#include "nodes/BrightnessContrastNode.h"
#include "nodes/ConvertFrom32f.h"
#include "nodes/ConvertTo32f.h"
#include "nodes/GainCompensation.h"
#include "nodes/GammaFilterNode.h"
#include "nodes/MedianFilterNodes.h"
#include "nodes/MultiDetectFilterNodes.h"
#include "nodes/SideLobeSuppressionNode.h"
#include "nodes/SonarDisplaySetupNode.h"
#include "nodes/TVGNode.h"
#include "nodes/ThreadSwitcherNode.h"
#include "nodes/ThresholdNode.h"
#include "nodes/TrafficNode.h"
#include "views/timetrace/TimeTraceProducer.h"

#include <string>
#include <vector>

namespace {
constexpr int32_t kPlaybackSonarScanType = 0;
constexpr int kBestImageQuality = 1;

}  // namespace

// The base constructor has already run when the body starts, so the filters and switchers it uses
// exist; the source and the noise threshold node are made here.
PlaybackBuilder::PlaybackBuilder()
    : m_source(std::make_unique<RecordedImageProducer>()), m_noiseThreshold(std::make_unique<NoiseThresholdNode>()) {
    GetPositionCompensationNode()->FollowRecordingTime();
    m_processingTrafficFilter->AddPacketType(kPlaybackSonarScanType);
    // Every node before the switchers (the source, the trunk, the traffic and band filters)
    // changes a scan or bathymetry record only before handing it on, and the source reads a new
    // record for every frame it sends: the switchers may hold the records they are given and
    // clone only what they hand on.
    m_processingSwitcher->SetCloneOnHandOver(true);
    m_motionSwitcher->SetCloneOnHandOver(true);
}

// The noise threshold node goes first, then the source, then the base members.
PlaybackBuilder::~PlaybackBuilder() = default;

// Registration links nothing, so the order of these calls does not set the order of processing;
// ConnectNodes does that.
void PlaybackBuilder::CreateNodes() {
    ProcessingConnector& c = m_connector;
    c.AddNode("SourceDataProcessor", m_source.get());
    c.AddNode("WedgeTraffic", m_wedgeStopper.get());
    c.AddNode("GUITraffic", m_viewStopper.get());
    c.AddNode("MotionGUITraffic", m_motionViewStopper.get());
    c.AddNode("SonarDisplaySetupNode", m_displaySetup.get());
    c.AddNode("TimeTraceProducer", m_timeTrace.get());
    c.AddNode("MedianFilterNode", m_medianFilter.get());
    c.AddNode("NoiseThresholdNode", m_noiseThreshold.get());
    c.AddNode("32fToU16Threshold", m_threshold.get());
    c.AddNode("BrightnessContrastNode", m_brightnessContrast.get());
    c.AddNode("GammaFilterNode", m_gamma.get());
    c.AddNode("TemporalMedianFilterNode", m_temporalMedianFilter.get());
    c.AddNode("SideLobeSuppressionNode", m_sideLobeSuppression.get());
    c.AddNode("ImageProcessor", m_imageProcessor.get());
    c.AddNode("ImagePresenter", m_presenter.get());
    c.AddNode("ProcessingTrafficFilter", m_processingTrafficFilter.get());
    c.AddNode("ProcessingMsbDisplayedData", m_processingBandSelector.get());
    c.AddNode("ProcessingThreadSwitcher", m_processingSwitcher.get());
    c.AddNode("GainCompensationNode", m_displayGain.get());
    c.AddNode("MotionGainNode", m_motionGain.get());
    c.AddNode("TVGNode", m_tvg.get());
    c.AddNode("ConvertTo32f", m_convertTo32f.get());
    c.AddNode("ConvertFrom32f", m_convertFrom32f.get());
    c.AddNode("MotionTrafficFilter", m_motionTrafficFilter.get());
    c.AddNode("MotionImageProcessor", m_motionImageProcessor.get());
    c.AddNode("MotionProcessPresenter", m_motionPresenter.get());
    c.AddNode("MotionDetectProcessor", m_motionDetector.get());
    c.AddNode("MotionDisplaySetup", m_motionDisplaySetup.get());
    c.AddNode("MotionThreadSwitcher", m_motionSwitcher.get());
    c.AddNode("LeakageDetectionNode", m_leakageDetector.get());
    for (PluginWrapper* plugin : m_pluginLibrary->GetPlugins()) {
        // The descriptor is a local that goes at the end of each turn while the connector is left
        // with a raw pointer, so the plugin itself has to keep its node alive for as long as the
        // graph runs.
        const PluginDescriptor descriptor = plugin->GetDescriptor();
        c.AddNode(descriptor.name, descriptor.node.get());
    }
}

void PlaybackBuilder::ConnectNodes() {
    ProcessingConnector& c = m_connector;
    // Navigation packets go no further than the trunk.
    m_trunk->GetBathyQualityFilterNode()->SetFlag(true);
    const BranchAttachment trunk = m_trunk->GetAttachment();
    // The trunk names the node it wants to hang behind, and the result of the lookup is used
    // unchecked, so that name must be among those registered in CreateNodes.
    c.GetNode(trunk.targetName)->AddOutput(trunk.node);
    m_trunk->ConnectOutput(m_wedgeStopper.get());

    // The wedge stopper is the fork of the graph: this chain leads to the sonar image, the next
    // one to motion detection. Each has its own filter and thread switcher near the front, so the
    // heavier nodes come after the change of thread and the branches do not wait for each other
    // there.
    c.ConnectChain({"WedgeTraffic", "ProcessingTrafficFilter", "ProcessingMsbDisplayedData", "ProcessingThreadSwitcher",
              "ConvertTo32f", "GainCompensationNode", "TVGNode"});
    // The motion branch leaves before the conversion to float and the display gain, so settings of
    // the image branch such as TVG or brightness do not reach it.
    c.ConnectChain({"WedgeTraffic", "MotionTrafficFilter", "MotionThreadSwitcher", "MotionGainNode", "MotionDetectProcessor",
              "MotionDisplaySetup", "MotionImageProcessor", "MotionGUITraffic", "LeakageDetectionNode",
              "MotionProcessPresenter"});

    // The plugins are strung between the TVG and the noise threshold in library order, with end
    // naming the last node so far. Plugins A and B give TVGNode, A, B, NoiseThresholdNode; without
    // plugins the TVG feeds the noise threshold directly. A plugin has to report the same name
    // here as it did in CreateNodes.
    std::string end = "TVGNode";
    for (PluginWrapper* plugin : m_pluginLibrary->GetPlugins()) {
        const std::string name = plugin->GetDescriptor().name;
        c.Connect(end, name);
        end = name;
    }
    c.ConnectChain({end, "NoiseThresholdNode", "SideLobeSuppressionNode", "32fToU16Threshold", "BrightnessContrastNode",
              "ConvertFrom32f", "GammaFilterNode", "TemporalMedianFilterNode", "MedianFilterNode",
              "SonarDisplaySetupNode", "ImageProcessor", "GUITraffic", "ImagePresenter"});
    // A second output beside the display setup: the time trace sees the filtered data before it is
    // prepared for drawing.
    c.Connect("MedianFilterNode", "TimeTraceProducer");
    _MakeOnlyShownImages();
}

// The recorded image producer starts the graph; the trunk is attached behind the node it names.
IProcessPacketNode* PlaybackBuilder::GetSourceNode() { return m_source.get(); }

ExportBuilder::ExportBuilder() {
    m_presenter->SetCounted(false);
    // Each exported frame is drawn with its own ping's bottom: no bathymetry record is skipped.
    m_presenter->SetBathyRateLimited(false);
    m_imageProcessor->SetImageQuality(kBestImageQuality);
}

// The chain has no thread switcher, traffic filter, view stopper or plugin of its own, unlike
// playback; a plugin's effect therefore does not appear in exported images.
void ExportBuilder::CreateNodes() {
    ProcessingConnector& c = m_connector;
    c.AddNode("NoiseThresholdNode", m_noiseThreshold.get());
    c.AddNode("ConvertTo32f", m_convertTo32f.get());
    c.AddNode("GainCompensationNode", m_displayGain.get());
    c.AddNode("TVGNode", m_tvg.get());
    c.AddNode("SideLobeSuppressionNode", m_sideLobeSuppression.get());
    c.AddNode("32fToU16Threshold", m_threshold.get());
    c.AddNode("BrightnessContrastNode", m_brightnessContrast.get());
    c.AddNode("ConvertFrom32f", m_convertFrom32f.get());
    c.AddNode("GammaFilterNode", m_gamma.get());
    c.AddNode("MedianFilterNode", m_medianFilter.get());
    c.AddNode("SonarDisplaySetupNode", m_displaySetup.get());
    c.AddNode("ImageProcessor", m_imageProcessor.get());
    c.AddNode("ImagePresenter", m_presenter.get());
}

void ExportBuilder::ConnectNodes() {
    ProcessingConnector& c = m_connector;
    m_trunk->GetBathyQualityFilterNode()->SetFlag(true);
    // The trunk hangs behind the noise threshold node whatever target it names.
    const BranchAttachment trunk = m_trunk->GetAttachment();
    // Linked by pointer, since the trunk's nodes are not registered under names here. The
    // threshold thus works on data ahead of the trunk and the gain, whereas in playback it comes
    // after the TVG and the plugins.
    m_noiseThreshold->AddOutput(trunk.node);
    m_trunk->ConnectOutput(m_convertTo32f.get());
    c.ConnectChain({"ConvertTo32f", "GainCompensationNode", "TVGNode", "SideLobeSuppressionNode", "32fToU16Threshold",
              "BrightnessContrastNode", "ConvertFrom32f", "GammaFilterNode", "MedianFilterNode",
              "SonarDisplaySetupNode", "ImageProcessor", "ImagePresenter"});
}

// Frames to export are fed into the noise threshold node, which passes them on to the trunk.
IProcessPacketNode* ExportBuilder::GetSourceNode() { return m_noiseThreshold.get(); }

// The 7k graph's trunk also turns snippets into sidescans.
S7kExportBuilder::S7kExportBuilder()
    : Builder(CreateTrunk(true)),
      m_convertTo32f7k(std::make_unique<S7kConvertTo32f>()),
      m_gain7k(std::make_unique<S7KGain>()),
      m_exportNode(std::make_unique<S7kFromZqmExportNode>()),
      m_adaptWC(std::make_unique<AdaptWCNode>()),
      m_insNode(std::make_unique<S7kINSNode>()) {
    GetPositionCompensationNode()->FollowRecordingTime();
}

// The INS node, the adaptive water column, the export node, the gain, the conversion; then the base.
S7kExportBuilder::~S7kExportBuilder() = default;

// The TVG and the conversion back from float are the builder's general nodes, registered under 7k
// names; the conversion to float, the gain and the remaining nodes are this class's own.
void S7kExportBuilder::CreateNodes() {
    ProcessingConnector& c = m_connector;
    c.AddNode("S7kTo32f", m_convertTo32f7k.get());
    c.AddNode("S7kGainNode", m_gain7k.get());
    c.AddNode("S7kTVG", m_tvg.get());
    c.AddNode("S7kFrom32f", m_convertFrom32f.get());
    c.AddNode("AdaptWC", m_adaptWC.get());
    c.AddNode("S7kINSNode", m_insNode.get());
    c.AddNode("S7kExportNode", m_exportNode.get());
}

void S7kExportBuilder::ConnectNodes() {
    m_trunk->ConnectOutput(m_adaptWC.get());
    // Gain and TVG work on float data, so they sit between the two conversions. The export node
    // comes last and receives what all the others have done to a packet.
    m_connector.ConnectChain({"AdaptWC", "S7kTo32f", "S7kGainNode", "S7kTVG", "S7kFrom32f", "S7kINSNode", "S7kExportNode"});
}

// There is no node ahead of the trunk in this graph, so its own entry node is the source and the
// target name in the attachment goes unused.
IProcessPacketNode* S7kExportBuilder::GetSourceNode() { return m_trunk->GetAttachment().node; }

// The same flag goes to the TVG and to the 7k gain node, so the two are switched together; setting
// one alone would leave the exported samples with half of the compensation. The three parameters
// are handed over even when the flag is off.
void S7kExportBuilder::SetTVG(bool dataTVG, float spreading, float absorption, float gain) {
    m_tvg->SetTVGParameters(dataTVG, spreading, absorption, gain);
    m_gain7k->SetEnabled(dataTVG);
}
