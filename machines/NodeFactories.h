#pragma once
// One factory per node type: each makes the node with the listed arguments and hands it over
// uniquely owned. A constructor that throws releases the memory and the exception passes on.

#include <memory>
#include <string>

class AccountForSSMasterPaddingNode;
class AccountForWCMasterPaddingNode;
class AdaptTxRangeProcessingNode;
class AdaptTxRangeRoutingNode;
class AdaptWCNode;
class BottomFollowerNode;
class BrightnessContrastNode;
class ImageRecorder;
class MultiDetectFilterNode;
class S7kConvertTo32f;
class S7kFromZqmExportNode;
class S7KGain;
class S7kINSNode;
class S7kRealTimeExportNode;
class S7kServerNode;
class S7KStatusNode;
class SideScanBox;
class SideScanTrafficNode;
class SonarDataParser;
class TotalRangeProcessingNode;
class TotalRangeRoutingNode;
namespace S7kDataDefinitions {
class SoundVelocityProfile;
}
namespace zelk_gui_facade {
class AdaptRangeNode;
}
class ConvertFrom32f;
class ConvertTo32f;
class DisplayGain;
class GammaFilterNode;
class ImagePresenter;
class ImageProcessor;
class LeakageDetectionNode;
class MedianFilterNode;
class MotionDetectProcessor;
class MotionGain;
class MotionProcessPresenter;
class MsbDisplayedDataNode;
class PluginLibrary;
class ProcessingTrafficNode;
class S7kTrafficNode;
class SideLobeSuppressionNode;
class SideScanNode;
class SonarDisplaySetupNode;
class TemporalMedianFilterNode;
class ThreadSwitcherNode;
class ThresholdNode;
class TimeTraceProducer;
class TrafficNode;
class TVGNode;
class ITrunk;
class SonarTrunk;

std::unique_ptr<AccountForSSMasterPaddingNode> CreateAccountForSSMasterPaddingNode();
std::unique_ptr<AccountForWCMasterPaddingNode> CreateAccountForWCMasterPaddingNode();
std::unique_ptr<zelk_gui_facade::AdaptRangeNode> CreateAdaptRangeNode();
// Routing nodes of a head pair: the head's number and the processing node the pair shares.
std::unique_ptr<AdaptTxRangeRoutingNode> CreateAdaptTxRangeRoutingNode(int headNumber,
                                                                       std::shared_ptr<AdaptTxRangeProcessingNode> shared);
std::unique_ptr<TotalRangeRoutingNode> CreateTotalRangeRoutingNode(int headNumber,
                                                                   std::shared_ptr<TotalRangeProcessingNode> shared);
std::unique_ptr<AdaptWCNode> CreateAdaptWCNode();
std::unique_ptr<BottomFollowerNode> CreateBottomFollowerNode();
std::unique_ptr<BrightnessContrastNode> CreateBrightnessContrastNode();
std::unique_ptr<ConvertFrom32f> CreateConvertFrom32f();
std::unique_ptr<ConvertTo32f> CreateConvertTo32f();
std::unique_ptr<DisplayGain> CreateDisplayGain();
std::unique_ptr<GammaFilterNode> CreateGammaFilterNode();
// frameRateLimited: the presenter limits its output to its frame rates (the shared presenter of a head pair does not).
std::unique_ptr<ImagePresenter> CreateImagePresenter(bool frameRateLimited = true);
std::unique_ptr<ImageProcessor> CreateImageProcessor();
std::unique_ptr<ImageRecorder> CreateImageRecorder();
std::unique_ptr<LeakageDetectionNode> CreateLeakageDetectionNode();
std::unique_ptr<MedianFilterNode> CreateMedianFilterNode();
std::unique_ptr<MotionDetectProcessor> CreateMotionDetectProcessor();
std::unique_ptr<MotionGain> CreateMotionGain();
std::unique_ptr<MotionProcessPresenter> CreateMotionProcessPresenter();
std::unique_ptr<MsbDisplayedDataNode> CreateMsbDisplayedDataNode();
std::unique_ptr<MultiDetectFilterNode> CreateMultiDetectFilterNode();
std::unique_ptr<PluginLibrary> CreatePluginLibrary();
std::unique_ptr<ProcessingTrafficNode> CreateProcessingTrafficNode();
std::unique_ptr<S7kConvertTo32f> CreateS7kConvertTo32f();
// The 7k file export node of the 7k export graph.
std::unique_ptr<S7kFromZqmExportNode> CreateS7kFromZqmExportNode();
std::unique_ptr<S7KGain> CreateS7KGain();
std::unique_ptr<S7kINSNode> CreateS7kINSNode();
std::unique_ptr<S7kRealTimeExportNode> CreateS7kRealTimeExportNode();
std::unique_ptr<S7kServerNode> CreateS7kServerNode();
std::unique_ptr<S7KStatusNode> CreateS7KStatusNode();
std::unique_ptr<S7kTrafficNode> CreateS7kTrafficNode();
std::unique_ptr<SideScanBox> CreateSideScanBox();
std::unique_ptr<SideScanTrafficNode> CreateSideScanTrafficNode();
std::unique_ptr<SonarDataParser> CreateSonarDataParser(int sonarIdNumber, int privilege);
// Parses a sound-velocity text; a text that does not parse throws.
std::unique_ptr<S7kDataDefinitions::SoundVelocityProfile> CreateSoundVelocityProfile(const std::string& text);
std::unique_ptr<SideLobeSuppressionNode> CreateSideLobeSuppressionNode();
std::unique_ptr<SideScanNode> CreateSideScanNode();
std::unique_ptr<SonarDisplaySetupNode> CreateSonarDisplaySetupNode();
std::unique_ptr<TemporalMedianFilterNode> CreateTemporalMedianFilterNode();
std::unique_ptr<ThresholdNode> CreateThresholdNode();
std::unique_ptr<TimeTraceProducer> CreateTimeTraceProducer();
std::unique_ptr<TVGNode> CreateTVGNode();
// sideScanFromSnippets: handed to the trunk's snippet-to-sidescan node.
std::unique_ptr<ITrunk> CreateTrunk(bool sideScanFromSnippets);
std::unique_ptr<SonarTrunk> CreateSonarTrunk();

// Thread switchers: one per literal thread name, plus one taking a composed name.
std::unique_ptr<ThreadSwitcherNode> CreateProcessingThreadSwitcher();
std::unique_ptr<ThreadSwitcherNode> CreateMotionDetectThreadSwitcher();
std::unique_ptr<ThreadSwitcherNode> CreateMultiRecorderThreadSwitcher();
std::unique_ptr<ThreadSwitcherNode> CreateMultiAdaptRangeThreadSwitcher();
std::unique_ptr<ThreadSwitcherNode> CreateThreadSwitcherNode(const std::string& threadName);

// The log name is "TrafficNode" when none is given.
std::unique_ptr<TrafficNode> CreateTrafficNode(const std::string& logName = "TrafficNode");
