#pragma once
// One factory per node type: each makes the node with the listed arguments and hands it over
// uniquely owned. A constructor that throws releases the memory and the exception passes on.

#include <memory>
#include <string>

class BrightnessContrastNode;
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

std::unique_ptr<BrightnessContrastNode> CreateBrightnessContrastNode();
std::unique_ptr<ConvertFrom32f> CreateConvertFrom32f();
std::unique_ptr<ConvertTo32f> CreateConvertTo32f();
std::unique_ptr<DisplayGain> CreateDisplayGain();
std::unique_ptr<GammaFilterNode> CreateGammaFilterNode();
// frameRateLimited: the presenter limits its output to its frame rates (the shared presenter of a head pair does not).
std::unique_ptr<ImagePresenter> CreateImagePresenter(bool frameRateLimited = true);
std::unique_ptr<ImageProcessor> CreateImageProcessor();
std::unique_ptr<LeakageDetectionNode> CreateLeakageDetectionNode();
std::unique_ptr<MedianFilterNode> CreateMedianFilterNode();
std::unique_ptr<MotionDetectProcessor> CreateMotionDetectProcessor();
std::unique_ptr<MotionGain> CreateMotionGain();
std::unique_ptr<MotionProcessPresenter> CreateMotionProcessPresenter();
std::unique_ptr<MsbDisplayedDataNode> CreateMsbDisplayedDataNode();
std::unique_ptr<PluginLibrary> CreatePluginLibrary();
std::unique_ptr<ProcessingTrafficNode> CreateProcessingTrafficNode();
std::unique_ptr<S7kTrafficNode> CreateS7kTrafficNode();
std::unique_ptr<SideLobeSuppressionNode> CreateSideLobeSuppressionNode();
std::unique_ptr<SideScanNode> CreateSideScanNode();
std::unique_ptr<SonarDisplaySetupNode> CreateSonarDisplaySetupNode();
std::unique_ptr<TemporalMedianFilterNode> CreateTemporalMedianFilterNode();
std::unique_ptr<ThresholdNode> CreateThresholdNode();
std::unique_ptr<TimeTraceProducer> CreateTimeTraceProducer();
std::unique_ptr<TVGNode> CreateTVGNode();

// Thread switchers: one per literal thread name, plus one taking a composed name.
std::unique_ptr<ThreadSwitcherNode> CreateProcessingThreadSwitcher();
std::unique_ptr<ThreadSwitcherNode> CreateMotionDetectThreadSwitcher();
std::unique_ptr<ThreadSwitcherNode> CreateThreadSwitcherNode(const std::string& threadName);

// The log name is "TrafficNode" when none is given.
std::unique_ptr<TrafficNode> CreateTrafficNode(const std::string& logName = "TrafficNode");
