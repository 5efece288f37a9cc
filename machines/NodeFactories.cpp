#include "machines/NodeFactories.h"

#include "imaging/ImagePresenter.h"
#include "imaging/ImageProcessor.h"
#include "imaging/LeakageDetectionNode.h"
#include "imaging/MotionDetectProcessor.h"
#include "model/PluginLibrary.h"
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

std::unique_ptr<BrightnessContrastNode> CreateBrightnessContrastNode() { return std::make_unique<BrightnessContrastNode>(); }
std::unique_ptr<ConvertFrom32f> CreateConvertFrom32f() { return std::make_unique<ConvertFrom32f>(); }
std::unique_ptr<ConvertTo32f> CreateConvertTo32f() { return std::make_unique<ConvertTo32f>(); }
std::unique_ptr<DisplayGain> CreateDisplayGain() { return std::make_unique<DisplayGain>(); }
std::unique_ptr<GammaFilterNode> CreateGammaFilterNode() { return std::make_unique<GammaFilterNode>(); }
std::unique_ptr<ImagePresenter> CreateImagePresenter(bool frameRateLimited) {
    return std::make_unique<ImagePresenter>(frameRateLimited);
}
std::unique_ptr<ImageProcessor> CreateImageProcessor() { return std::make_unique<ImageProcessor>(); }
std::unique_ptr<LeakageDetectionNode> CreateLeakageDetectionNode() { return std::make_unique<LeakageDetectionNode>(); }
std::unique_ptr<MedianFilterNode> CreateMedianFilterNode() { return std::make_unique<MedianFilterNode>(); }
std::unique_ptr<MotionDetectProcessor> CreateMotionDetectProcessor() { return std::make_unique<MotionDetectProcessor>(); }
std::unique_ptr<MotionGain> CreateMotionGain() { return std::make_unique<MotionGain>(); }
std::unique_ptr<MotionProcessPresenter> CreateMotionProcessPresenter() {
    return std::make_unique<MotionProcessPresenter>();
}
std::unique_ptr<MsbDisplayedDataNode> CreateMsbDisplayedDataNode() { return std::make_unique<MsbDisplayedDataNode>(); }
std::unique_ptr<PluginLibrary> CreatePluginLibrary() { return std::make_unique<PluginLibrary>(); }
std::unique_ptr<ProcessingTrafficNode> CreateProcessingTrafficNode() { return std::make_unique<ProcessingTrafficNode>(); }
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

std::unique_ptr<ThreadSwitcherNode> CreateProcessingThreadSwitcher() { return CreateThreadSwitcherNode("ProcessingThread"); }
std::unique_ptr<ThreadSwitcherNode> CreateMotionDetectThreadSwitcher() {
    return CreateThreadSwitcherNode("MotionDetectThread");
}
std::unique_ptr<ThreadSwitcherNode> CreateThreadSwitcherNode(const std::string& threadName) {
    return std::make_unique<ThreadSwitcherNode>(threadName);
}

std::unique_ptr<TrafficNode> CreateTrafficNode(const std::string& logName) { return std::make_unique<TrafficNode>(logName); }
