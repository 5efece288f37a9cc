#include "machines/Builder.h"

#include "imaging/ImagePresenter.h"
#include "imaging/ImageProcessor.h"
#include "imaging/LeakageDetectionNode.h"
#include "imaging/MotionDetectProcessor.h"
#include "machines/NodeFactories.h"
#include "model/PluginLibrary.h"
#include "navigation/PositionCompensationNode.h"
#include "nodes/BathymetryFilterNodes.h"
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

#include <log4cpp/Category.hh>
#include <opencv2/core/utility.hpp>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {
log4cpp::Category& BuilderLog() { return log4cpp::Category::getInstance("Builder"); }

constexpr int32_t kSonarSetupType = 1;
constexpr int32_t kSystemStateType = 3;
constexpr int32_t kSonarScanType = 0;
constexpr int32_t kBathyPointsType = 4;
constexpr int32_t kMotionQueueLimit = 2;

// Pings and pictures of a few MB are allocated and freed on every stage for every ping. glibc
// maps such blocks afresh (and unmaps them) below a threshold that moves with what was freed
// last, and gives the top of a heap back to the system beyond 128 KB: either way each new block
// can cost a page fault per 4 KB, on some runs on every ping. Fixed thresholds keep blocks below
// 8 MB in the heaps; the large long-lived states (the motion model, the sidescan picture) stay
// mapped on their own.
void KeepPingBuffersInTheHeap() {
#ifdef __GLIBC__
    mallopt(M_MMAP_THRESHOLD, 8 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
#endif
}

// Every stage of a graph runs on a thread of its own (behind a thread switcher). OpenCV's pool
// would add a worker per core to the process for its parallel routines, and its workers spin
// between calls, so OpenCV runs serially on the calling stage's thread. Set once per process,
// with the heap thresholds above.
void ConfigureProcessForGraphs() {
    static const bool once = [] {
        cv::setNumThreads(1);
        KeepPingBuffersInTheHeap();
        return true;
    }();
    (void)once;
}

void ConfigureStopper(TrafficNode& stopper) {
    stopper.SetPassAll(true);
    stopper.AddStoppedPacketType(kSonarSetupType);
    stopper.AddStoppedPacketType(kSystemStateType);
}
}  // namespace

Builder::Builder() : Builder(nullptr) {}

Builder::Builder(std::unique_ptr<ITrunk> trunk)
    : m_trunk(trunk ? std::move(trunk) : CreateTrunk(false)),
      m_pluginLibrary(CreatePluginLibrary()),
      m_medianFilter(CreateMedianFilterNode()),
      m_temporalMedianFilter(CreateTemporalMedianFilterNode()),
      m_sideLobeSuppression(CreateSideLobeSuppressionNode()),
      m_processingSwitcher(CreateProcessingThreadSwitcher()),
      m_imageProcessor(CreateImageProcessor()),
      m_presenter(CreateImagePresenter(true)),
      m_timeTrace(CreateTimeTraceProducer()),
      m_motionSwitcher(CreateMotionDetectThreadSwitcher()),
      m_motionImageProcessor(CreateImageProcessor()),
      m_motionPresenter(CreateMotionProcessPresenter()),
      m_motionDisplaySetup(CreateSonarDisplaySetupNode()),
      m_motionDetector(CreateMotionDetectProcessor()),
      m_leakageDetector(CreateLeakageDetectionNode()),
      m_motionTrafficFilter(CreateTrafficNode("MotionTrafficFilter")),
      m_threshold(CreateThresholdNode()),
      m_brightnessContrast(CreateBrightnessContrastNode()),
      m_gamma(CreateGammaFilterNode()),
      m_displayGain(CreateDisplayGain()),
      m_motionGain(CreateMotionGain()),
      m_tvg(CreateTVGNode()),
      m_ssThreshold(CreateThresholdNode()),
      m_ssBrightness(CreateBrightnessContrastNode()),
      m_ssGamma(CreateGammaFilterNode()),
      m_ssDisplayGain(CreateDisplayGain()),
      m_ssTvg(CreateTVGNode()),
      m_sideScanNode(CreateSideScanNode()),
      m_displaySetup(CreateSonarDisplaySetupNode()),
      m_convertTo32f(CreateConvertTo32f()),
      m_convertFrom32f(CreateConvertFrom32f()),
      m_ssConvertTo32f(CreateConvertTo32f()),
      m_ssConvertFrom32f(CreateConvertFrom32f()),
      m_processingTrafficFilter(CreateProcessingTrafficNode()),
      m_wedgeStopper(CreateTrafficNode("WedgeTrafficStopper")),
      m_viewStopper(CreateTrafficNode("GUITrafficStopper")),
      m_motionViewStopper(CreateTrafficNode("MotionGUITrafficStopper")),
      m_processingBandSelector(CreateMsbDisplayedDataNode()),
      m_sideScanBandSelector(CreateMsbDisplayedDataNode()) {
    ConfigureProcessForGraphs();
    ConfigureStopper(*m_wedgeStopper);
    ConfigureStopper(*m_viewStopper);
    ConfigureStopper(*m_motionViewStopper);

    m_motionSwitcher->SetQueueLimit(kMotionQueueLimit);

    m_motionTrafficFilter->AddPacketType(kSonarSetupType);
    m_motionTrafficFilter->AddPacketType(kSystemStateType);
    m_motionTrafficFilter->AddPacketType(kSonarScanType);
    m_motionTrafficFilter->AddStoppedPacketType(kSonarSetupType);
    m_motionTrafficFilter->AddStoppedPacketType(kSystemStateType);

    m_processingTrafficFilter->AddPacketType(kSonarSetupType);
    m_processingTrafficFilter->AddPacketType(kSystemStateType);
    m_processingTrafficFilter->AddPacketType(kBathyPointsType);
}

void Builder::_MakeOnlyShownImages() {
    ImagePresenter* presenter = m_presenter.get();
    m_imageProcessor->SetWanted([presenter](const SonarScan& scan) { return presenter->ClaimWaterColumn(scan); });
}

// Members go in reverse order of declaration: band selectors first, the trunk last, then the registry.
Builder::~Builder() = default;

void Builder::Stop() {
    m_processingSwitcher->Stop();
    m_motionSwitcher->Stop();
    m_connector.DisconnectAndStopAll();
}

void Builder::SetTVG(double dispTVG, double /*dataTVG*/, double spreading, double absorption, float gain) {
    const bool enabled = dispTVG != 0.0;
    m_tvg->SetTVGParameters(enabled, float(spreading), float(absorption), gain);
    m_ssTvg->SetTVGParameters(enabled, float(spreading), float(absorption), gain);
    m_displayGain->SetEnabled(enabled);
    m_ssDisplayGain->SetEnabled(enabled);
}

bool Builder::ConnectExternalBranch(IProcessingBranch* branch) {
    if (!branch)
        return false;
    const BranchAttachment attachment = branch->GetAttachment();
    if (!m_connector.HasNode(attachment.targetName)) {
        BuilderLog().error("ConnectExternalBranch(): Target source node not found");
        return false;
    }
    m_connector.AddNode(attachment.name, attachment.node);
    m_connector.Connect(attachment.targetName, attachment.name);
    return true;
}

void Builder::DisconnectExternalBranch(IProcessingBranch* branch) {
    if (!branch)
        return;
    const BranchAttachment attachment = branch->GetAttachment();
    m_connector.Disconnect(attachment.targetName, attachment.name);
    m_connector.RemoveNode(attachment.name);
}

void Builder::AttachToSource(IProcessPacketNode* node, const std::string& name) {
    m_connector.RemoveNode(name);
    if (!node)
        return;
    m_connector.AddNode(name, node);
    m_connector.Connect("SourceDataProcessor", name);
}

void Builder::SetBrightnessContrast(float brightness, float contrast) {
    m_brightnessContrast->SetBrightnessContrast(brightness, contrast);
    m_ssBrightness->SetBrightnessContrast(brightness, contrast);
}

void Builder::SetGammaCorrection(double gamma) {
    m_gamma->SetGammaCorrection(gamma);
    m_ssGamma->SetGammaCorrection(gamma);
}

void Builder::EnableMotionDetection(bool enable) {
    m_motionDetector->EnableMotionDetection(enable);
    m_motionTrafficFilter->SetStopDataFlow(!enable);
}

void Builder::RollCompensate(bool compensate) {
    if (PositionCompensationNode* node = GetPositionCompensationNode())
        node->RollCompensate(compensate);
}

void Builder::StopWedgeFlow(bool stop) {
    m_viewStopper->SetStopDataFlow(stop);
    m_motionViewStopper->SetStopDataFlow(stop);
}

PositionCompensationNode* Builder::GetPositionCompensationNode() const {
    return m_trunk ? m_trunk->GetPositionCompensationNode() : nullptr;
}

BathyQualityFilterNode* Builder::GetBathyQualityFilterNode() const {
    return m_trunk ? m_trunk->GetBathyQualityFilterNode() : nullptr;
}

IProcessPacketNode* Builder::GetNode(const std::string& name) { return m_connector.GetNode(name); }
