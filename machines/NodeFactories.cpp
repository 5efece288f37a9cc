/*
 * Makes the processing nodes and their helpers on the heap and passes each to the caller as a
 * unique_ptr, keeping no reference and no state between calls. The concrete headers are gathered
 * here, so code that merely calls a factory gets by with the forward declarations of its header.
 * Code that destroys a returned pointer still needs the complete type, because the default deleter
 * does. Nodes come back unconnected; joining them into a graph is the work of the builders.
 */
#include "machines/NodeFactories.h"

#include "Engine/SonarDataParser.h"
#include "Export/S7kExportNode.h"
#include "Export/S7kNavigationRecords.h"
#include "Export/server/S7kServerNode.h"
#include "RecordedSession/ImageRecorder.h"
#include "imaging/ImagePresenter.h"
#include "machines/Trunk.h"
#include "imaging/ImageProcessor.h"
#include "imaging/LeakageDetectionNode.h"
#include "imaging/MotionDetectProcessor.h"
#include "model/PluginLibrary.h"
#include "navigation/S7kINSNode.h"
#include "nodes/AccountForMasterPaddingNode.h"
#include "nodes/AdaptRangeNode.h"
#include "nodes/AdaptWCNode.h"
#include "nodes/BottomFollowerNode.h"
#include "nodes/RangeRoutingNodes.h"
#include "nodes/S7KStatusNode.h"
#include "nodes/SideScanBox.h"
#include "nodes/BrightnessContrastNode.h"
#include "nodes/ConvertFrom32f.h"
#include "nodes/ConvertTo32f.h"
#include "nodes/GainCompensation.h"
#include "nodes/GammaFilterNode.h"
#include "nodes/MedianFilterNodes.h"
#include "nodes/MultiDetectFilterNodes.h"
#include "nodes/SideLobeSuppressionNode.h"
#include "nodes/SideScanNode.h"
#include "nodes/SonarDisplaySetupNode.h"
#include "nodes/TVGNode.h"
#include "nodes/ThreadSwitcherNode.h"
#include "nodes/ThresholdNode.h"
#include "nodes/TrafficNode.h"
#include "views/timetrace/TimeTraceProducer.h"

#include <sstream>

// The two padding factories return unrelated pointer types, so a sidescan padding node cannot be
// stored where the water column one belongs.
std::unique_ptr<AccountForSSMasterPaddingNode> CreateAccountForSSMasterPaddingNode() {
    return std::make_unique<AccountForSSMasterPaddingNode>();
}
std::unique_ptr<AccountForWCMasterPaddingNode> CreateAccountForWCMasterPaddingNode() {
    return std::make_unique<AccountForWCMasterPaddingNode>();
}
// This node type lives in zelk_gui_facade while the other node types here are global, so the
// qualification is needed in both the return type and the call.
std::unique_ptr<zelk_gui_facade::AdaptRangeNode> CreateAdaptRangeNode() {
    return std::make_unique<zelk_gui_facade::AdaptRangeNode>();
}
// The head number is cast to unsigned, so a negative one would wrap: -1 becomes 4294967295. The
// caller must number heads from zero up. The processing node is taken by value and moved on, which
// leaves the caller's own shared_ptr intact; passing the same one for every head is what makes
// them share it.
std::unique_ptr<AdaptTxRangeRoutingNode> CreateAdaptTxRangeRoutingNode(int headNumber,
                                                                       std::shared_ptr<AdaptTxRangeProcessingNode> shared) {
    return std::make_unique<AdaptTxRangeRoutingNode>(uint32_t(headNumber), std::move(shared));
}
// Follows the same rule for the head number and the shared node as the transmit range factory, but
// with its own processing type, so the two shared nodes cannot be mixed up.
std::unique_ptr<TotalRangeRoutingNode> CreateTotalRangeRoutingNode(int headNumber,
                                                                   std::shared_ptr<TotalRangeProcessingNode> shared) {
    return std::make_unique<TotalRangeRoutingNode>(uint32_t(headNumber), std::move(shared));
}
std::unique_ptr<AdaptWCNode> CreateAdaptWCNode() { return std::make_unique<AdaptWCNode>(); }
std::unique_ptr<BottomFollowerNode> CreateBottomFollowerNode() { return std::make_unique<BottomFollowerNode>(); }
std::unique_ptr<BrightnessContrastNode> CreateBrightnessContrastNode() { return std::make_unique<BrightnessContrastNode>(); }
std::unique_ptr<ConvertFrom32f> CreateConvertFrom32f() { return std::make_unique<ConvertFrom32f>(); }
std::unique_ptr<ConvertTo32f> CreateConvertTo32f() { return std::make_unique<ConvertTo32f>(); }
std::unique_ptr<DisplayGain> CreateDisplayGain() { return std::make_unique<DisplayGain>(); }
std::unique_ptr<GammaFilterNode> CreateGammaFilterNode() { return std::make_unique<GammaFilterNode>(); }
// The result can be assigned straight to a shared_ptr, as the members of MultiSonarBuilder for the
// presenter and the recorder require; the ownership then moves over and the unique_ptr is left
// empty.
std::unique_ptr<ImagePresenter> CreateImagePresenter(bool frameRateLimited) {
    return std::make_unique<ImagePresenter>(frameRateLimited);
}
std::unique_ptr<ImageProcessor> CreateImageProcessor() { return std::make_unique<ImageProcessor>(); }
std::unique_ptr<ImageRecorder> CreateImageRecorder() { return std::make_unique<ImageRecorder>(); }
std::unique_ptr<LeakageDetectionNode> CreateLeakageDetectionNode() { return std::make_unique<LeakageDetectionNode>(); }
std::unique_ptr<MedianFilterNode> CreateMedianFilterNode() { return std::make_unique<MedianFilterNode>(); }
std::unique_ptr<MotionDetectProcessor> CreateMotionDetectProcessor() { return std::make_unique<MotionDetectProcessor>(); }
std::unique_ptr<MotionGain> CreateMotionGain() { return std::make_unique<MotionGain>(); }
std::unique_ptr<MotionProcessPresenter> CreateMotionProcessPresenter() {
    return std::make_unique<MotionProcessPresenter>();
}
std::unique_ptr<MsbDisplayedDataNode> CreateMsbDisplayedDataNode() { return std::make_unique<MsbDisplayedDataNode>(); }
std::unique_ptr<MultiDetectFilterNode> CreateMultiDetectFilterNode() { return std::make_unique<MultiDetectFilterNode>(); }
std::unique_ptr<PluginLibrary> CreatePluginLibrary() { return std::make_unique<PluginLibrary>(); }
std::unique_ptr<ProcessingTrafficNode> CreateProcessingTrafficNode() { return std::make_unique<ProcessingTrafficNode>(); }
// A type separate from ConvertTo32f, used by the 7k export graph in its place; neither factory can
// stand in for the other.
std::unique_ptr<S7kConvertTo32f> CreateS7kConvertTo32f() { return std::make_unique<S7kConvertTo32f>(); }
std::unique_ptr<S7kFromZqmExportNode> CreateS7kFromZqmExportNode() { return std::make_unique<S7kFromZqmExportNode>(); }
std::unique_ptr<S7KGain> CreateS7KGain() { return std::make_unique<S7KGain>(); }
std::unique_ptr<S7kINSNode> CreateS7kINSNode() { return std::make_unique<S7kINSNode>(); }
std::unique_ptr<S7kRealTimeExportNode> CreateS7kRealTimeExportNode() { return std::make_unique<S7kRealTimeExportNode>(); }
std::unique_ptr<S7kServerNode> CreateS7kServerNode() { return std::make_unique<S7kServerNode>(); }
std::unique_ptr<S7KStatusNode> CreateS7KStatusNode() { return std::make_unique<S7KStatusNode>(); }
std::unique_ptr<SideScanBox> CreateSideScanBox() { return std::make_unique<SideScanBox>(); }
std::unique_ptr<SideScanTrafficNode> CreateSideScanTrafficNode() { return std::make_unique<SideScanTrafficNode>(); }
// Both arguments are plain ints, so the compiler will not notice if a caller swaps them: the sonar
// id comes first, the privilege second.
std::unique_ptr<SonarDataParser> CreateSonarDataParser(int sonarIdNumber, int privilege) {
    return std::make_unique<SonarDataParser>(sonarIdNumber, privilege);
}
// The stream is a local and ends with this call, so the profile has to read everything it needs
// inside its constructor and must not keep a reference to the stream. An empty text gives a stream
// that is at its end from the first read.
std::unique_ptr<S7kDataDefinitions::SoundVelocityProfile> CreateSoundVelocityProfile(const std::string& text) {
    std::istringstream stream(text);
    return std::make_unique<S7kDataDefinitions::SoundVelocityProfile>(stream);
}
std::unique_ptr<S7kTrafficNode> CreateS7kTrafficNode() { return std::make_unique<S7kTrafficNode>(); }
std::unique_ptr<SideLobeSuppressionNode> CreateSideLobeSuppressionNode() {
    return std::make_unique<SideLobeSuppressionNode>();
}
std::unique_ptr<SideScanNode> CreateSideScanNode() { return std::make_unique<SideScanNode>(); }
std::unique_ptr<SonarDisplaySetupNode> CreateSonarDisplaySetupNode() { return std::make_unique<SonarDisplaySetupNode>(); }
std::unique_ptr<TemporalMedianFilterNode> CreateTemporalMedianFilterNode() {
    return std::make_unique<TemporalMedianFilterNode>();
}
std::unique_ptr<ThresholdNode> CreateThresholdNode() { return std::make_unique<ThresholdNode>(); }
std::unique_ptr<TimeTraceProducer> CreateTimeTraceProducer() { return std::make_unique<TimeTraceProducer>(); }
std::unique_ptr<TVGNode> CreateTVGNode() { return std::make_unique<TVGNode>(); }
// Returned through the interface, so the trunk is later deleted through an ITrunk pointer and the
// destructor of ITrunk has to be virtual. The flag has no default here: each caller decides, and
// the 7k export graph passes true.
std::unique_ptr<ITrunk> CreateTrunk(bool sideScanFromSnippets) { return std::make_unique<Trunk>(sideScanFromSnippets); }
// Returned as the concrete type, unlike CreateTrunk, so callers can reach members that ITrunk does
// not offer.
std::unique_ptr<SonarTrunk> CreateSonarTrunk() { return std::make_unique<SonarTrunk>(); }

// The named switchers all go through CreateThreadSwitcherNode, so a change in how a switcher is
// made belongs there. The name is fixed per factory: two calls give two separate nodes that carry
// the same thread name.
std::unique_ptr<ThreadSwitcherNode> CreateProcessingThreadSwitcher() { return CreateThreadSwitcherNode("ProcessingThread"); }
std::unique_ptr<ThreadSwitcherNode> CreateMotionDetectThreadSwitcher() {
    return CreateThreadSwitcherNode("MotionDetectThread");
}
std::unique_ptr<ThreadSwitcherNode> CreateMultiRecorderThreadSwitcher() { return CreateThreadSwitcherNode("MultiRecorderThread"); }
std::unique_ptr<ThreadSwitcherNode> CreateMultiAdaptRangeThreadSwitcher() {
    return CreateThreadSwitcherNode("MultiAdaptRangeThread");
}
// For names put together at run time, for example one that contains a head number.
std::unique_ptr<ThreadSwitcherNode> CreateThreadSwitcherNode(const std::string& threadName) {
    return std::make_unique<ThreadSwitcherNode>(threadName);
}

// The default log name stands in the header declaration alone; C++ does not allow it to be
// repeated here.
std::unique_ptr<TrafficNode> CreateTrafficNode(const std::string& logName) { return std::make_unique<TrafficNode>(logName); }
