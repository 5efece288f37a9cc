#pragma once
// The live graph as its builder is meant to make it: the registration order and the chains,
// each chain a row of names joined by arrows, in the order they are wired. Outputs keep the
// order in which they were added, so the expected output lists follow from these rows.

#include <map>
#include <string>
#include <vector>

namespace graph_tables {

inline const std::vector<std::string>& LiveRegistration() {
    static const std::vector<std::string> names = {
        "SourceDataProcessor", "ImageRecorder", "SonarDisplaySetupNode", "WedgeTraffic", "GUITraffic",
        "MotionGUITraffic", "MotionTrafficFilter", "MotionThreadSwitcher", "MotionDetectProcessor",
        "MotionDisplaySetup", "MotionImageProcessor", "MotionProcessPresenter", "SideScanTrafficFilter",
        "SideScanMsbDisplayedData", "SideScanThreadSwitcher", "SSConvertTo32f", "SSGain", "SideScanNode", "SSTVG",
        "SS32fToU16Threshold", "SSBrightness", "SSConvertFrom32f", "SSGamma", "ProcessingTrafficFilter",
        "ProcessingMsbDisplayedData", "ProcessingThreadSwitcher", "ConvertTo32f", "GainCompensationNode",
        "MotionGainNode", "TVGNode", "SideLobeSuppressionNode", "32fToU16Threshold", "BrightnessContrastNode",
        "ConvertFrom32f", "GammaFilterNode", "MedianFilterNode", "TemporalMedianFilterNode", "TimeTraceProducer",
        "LeakageDetectionNode", "BottomFollowerNode", "ImageProcessor", "ImagePresenter", "S7kTrafficFilter",
        "S7kServerThread", "S7kMultiDetectFilter", "S7kTo32f", "S7kGainNode", "S7kTVG", "S7KStatus", "S7kFrom32f",
        "S7kServerNode", "AdaptWC", "S7kINSNode", "S7kExportNode"};
    return names;
}

// "<trunk>" stands for the trunk's first node, "<trunk end>" for its last one.
inline const std::vector<std::vector<std::string>>& LiveChains() {
    static const std::vector<std::vector<std::string>> chains = {
        {"SourceDataProcessor", "ImageRecorder"},
        {"SourceDataProcessor", "<trunk>"},
        {"<trunk end>", "WedgeTraffic"},
        {"WedgeTraffic", "MotionTrafficFilter", "MotionThreadSwitcher", "MotionGainNode", "MotionDetectProcessor",
         "MotionDisplaySetup", "MotionImageProcessor", "MotionGUITraffic", "LeakageDetectionNode",
         "MotionProcessPresenter"},
        {"WedgeTraffic", "SideScanTrafficFilter", "SideScanMsbDisplayedData", "SideScanThreadSwitcher", "SSConvertTo32f",
         "SSGain", "SideScanNode", "SSTVG", "SS32fToU16Threshold", "SSBrightness", "SSConvertFrom32f", "SSGamma",
         "GUITraffic"},
        {"WedgeTraffic", "ProcessingTrafficFilter", "ProcessingMsbDisplayedData", "ProcessingThreadSwitcher",
         "ConvertTo32f", "GainCompensationNode", "TVGNode", "SideLobeSuppressionNode", "32fToU16Threshold",
         "BrightnessContrastNode", "ConvertFrom32f", "GammaFilterNode", "TemporalMedianFilterNode", "MedianFilterNode",
         "BottomFollowerNode"},
        {"MedianFilterNode", "TimeTraceProducer"},
        {"BottomFollowerNode", "SonarDisplaySetupNode", "ImageProcessor", "GUITraffic", "ImagePresenter"},
        {"WedgeTraffic", "S7kTrafficFilter", "S7kServerThread", "S7kMultiDetectFilter", "AdaptWC", "S7kTo32f",
         "S7kGainNode", "S7kTVG", "S7KStatus", "S7kFrom32f", "S7kINSNode", "S7kServerNode", "S7kExportNode"},
    };
    return chains;
}

// Output lists (by name) that the chains give, for every node that appears in them.
inline std::map<std::string, std::vector<std::string>> OutputsOf(const std::vector<std::vector<std::string>>& chains) {
    std::map<std::string, std::vector<std::string>> outputs;
    for (const auto& chain : chains)
        for (size_t i = 0; i < chain.size(); ++i) {
            outputs[chain[i]];
            if (i + 1 < chain.size())
                outputs[chain[i]].push_back(chain[i + 1]);
        }
    return outputs;
}

}  // namespace graph_tables
