#pragma once
// Base of every graph builder: owns the nodes every graph has, configures their packet filters,
// registers and wires nodes by name (in the concrete builders) and attaches branches.

#include "machines/IProcessingBranch.h"
#include "model/ProcessingConnector.h"

#include <memory>
#include <string>

class BathyQualityFilterNode;
class BrightnessContrastNode;
class ConvertFrom32f;
class ConvertTo32f;
class DisplayGain;
class GammaFilterNode;
class ImagePresenter;
class ImageProcessor;
class IProcessPacketNode;
class LeakageDetectionNode;
class MedianFilterNode;
class MotionDetectProcessor;
class MotionGain;
class MotionProcessPresenter;
class MsbDisplayedDataNode;
class PluginLibrary;
class PositionCompensationNode;
class ProcessingTrafficNode;
class SideLobeSuppressionNode;
class SideScanNode;
class SonarDisplaySetupNode;
class TemporalMedianFilterNode;
class ThreadSwitcherNode;
class ThresholdNode;
class TimeTraceProducer;
class TrafficNode;
class TVGNode;

class Builder {
public:
    // The graph's trunk is a Trunk without sidescan from snippets.
    Builder();
    virtual ~Builder();
    Builder(const Builder&) = delete;
    Builder& operator=(const Builder&) = delete;

    virtual void CreateNodes() = 0;
    virtual void ConnectNodes() = 0;
    virtual IProcessPacketNode* GetSourceNode() = 0;
    // Joins the thread switchers, then empties every registered node's outputs and stops each.
    virtual void Stop();
    virtual void SetTVG(double dispTVG, double dataTVG, double spreading, double absorption, float gain);

    // Registers the branch behind its target; an unregistered target is logged, not thrown.
    bool ConnectExternalBranch(IProcessingBranch* branch);
    void DisconnectExternalBranch(IProcessingBranch* branch);
    // Replaces the node registered under name (none: only removes it) and connects it behind "SourceDataProcessor".
    void AttachToSource(IProcessPacketNode* node, const std::string& name);

    void SetBrightnessContrast(float brightness, float contrast);
    void SetGammaCorrection(double gamma);
    void EnableMotionDetection(bool enable);
    void RollCompensate(bool compensate);
    void StopWedgeFlow(bool stop);

    ImagePresenter* GetImagePresenter() const { return m_presenter.get(); }
    MedianFilterNode* GetMedianFilterNode() const { return m_medianFilter.get(); }
    TemporalMedianFilterNode* GetTemporalMedianFilterNode() const { return m_temporalMedianFilter.get(); }
    SideLobeSuppressionNode* GetSideLobeSuppressionNode() const { return m_sideLobeSuppression.get(); }
    ImageProcessor* GetImageProcessor() const { return m_imageProcessor.get(); }
    TimeTraceProducer* GetTimeTraceProducer() const { return m_timeTrace.get(); }
    MotionProcessPresenter* GetMotionProcessPresenter() const { return m_motionPresenter.get(); }
    MotionDetectProcessor* GetMotionDetectProcessor() const { return m_motionDetector.get(); }
    LeakageDetectionNode* GetLeakageDetectionNode() const { return m_leakageDetector.get(); }
    SideScanNode* GetSideScanNode() const { return m_sideScanNode.get(); }
    TrafficNode* GetWedgeTrafficStopper() const { return m_wedgeStopper.get(); }
    PluginLibrary* GetPluginLibrary() const { return m_pluginLibrary.get(); }
    PositionCompensationNode* GetPositionCompensationNode() const;
    BathyQualityFilterNode* GetBathyQualityFilterNode() const;
    IProcessPacketNode* GetNode(const std::string& name);
    ITrunk* GetTrunk() const { return m_trunk.get(); }
    // The registered nodes with their outputs (for inspection).
    std::vector<ProcessingConnector::NodeView> GetGraphView() { return m_connector.GetView(); }

protected:
    // For builders with a trunk of their own kind (none: the default Trunk).
    explicit Builder(std::unique_ptr<ITrunk> trunk);
    // For builders that connect the image processor to the presenter with nothing else taking
    // its images: the processor makes only the images the presenter will show.
    void _MakeOnlyShownImages();

    ProcessingConnector m_connector;
    std::unique_ptr<ITrunk> m_trunk;
    std::unique_ptr<PluginLibrary> m_pluginLibrary;
    std::unique_ptr<MedianFilterNode> m_medianFilter;
    std::unique_ptr<TemporalMedianFilterNode> m_temporalMedianFilter;
    std::unique_ptr<SideLobeSuppressionNode> m_sideLobeSuppression;
    std::unique_ptr<ThreadSwitcherNode> m_processingSwitcher;
    std::unique_ptr<ImageProcessor> m_imageProcessor;
    std::unique_ptr<ImagePresenter> m_presenter;
    std::unique_ptr<TimeTraceProducer> m_timeTrace;
    std::unique_ptr<ThreadSwitcherNode> m_motionSwitcher;
    std::unique_ptr<ImageProcessor> m_motionImageProcessor;
    std::unique_ptr<MotionProcessPresenter> m_motionPresenter;
    std::unique_ptr<SonarDisplaySetupNode> m_motionDisplaySetup;
    std::unique_ptr<MotionDetectProcessor> m_motionDetector;
    std::unique_ptr<LeakageDetectionNode> m_leakageDetector;
    std::unique_ptr<TrafficNode> m_motionTrafficFilter;
    std::unique_ptr<ThresholdNode> m_threshold;
    std::unique_ptr<BrightnessContrastNode> m_brightnessContrast;
    std::unique_ptr<GammaFilterNode> m_gamma;
    std::unique_ptr<DisplayGain> m_displayGain;
    std::unique_ptr<MotionGain> m_motionGain;
    std::unique_ptr<TVGNode> m_tvg;
    std::unique_ptr<ThresholdNode> m_ssThreshold;
    std::unique_ptr<BrightnessContrastNode> m_ssBrightness;
    std::unique_ptr<GammaFilterNode> m_ssGamma;
    std::unique_ptr<DisplayGain> m_ssDisplayGain;
    std::unique_ptr<TVGNode> m_ssTvg;
    std::unique_ptr<SideScanNode> m_sideScanNode;
    std::unique_ptr<SonarDisplaySetupNode> m_displaySetup;
    std::unique_ptr<ConvertTo32f> m_convertTo32f;
    std::unique_ptr<ConvertFrom32f> m_convertFrom32f;
    std::unique_ptr<ConvertTo32f> m_ssConvertTo32f;
    std::unique_ptr<ConvertFrom32f> m_ssConvertFrom32f;
    std::unique_ptr<ProcessingTrafficNode> m_processingTrafficFilter;
    std::unique_ptr<TrafficNode> m_wedgeStopper;
    std::unique_ptr<TrafficNode> m_viewStopper;
    std::unique_ptr<TrafficNode> m_motionViewStopper;
    std::unique_ptr<MsbDisplayedDataNode> m_processingBandSelector;
    std::unique_ptr<MsbDisplayedDataNode> m_sideScanBandSelector;
};
