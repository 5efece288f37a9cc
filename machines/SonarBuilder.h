#pragma once
// Processing graph of one live head: the decoder as source, the recorder beside the trunk, and
// behind "WedgeTraffic" the motion, sidescan, processing and live 7k chains.

#include "machines/Builder.h"

#include <cstdint>
#include <functional>

class AdaptRangeNodeSingleHead;
class AdaptTxSettingsNode;
class AdaptWCNode;
class BottomFollowerNode;
class ImageRecorder;
class MultiDetectFilterNode;
class RollChangeRateMonitor;
class S7kConvertTo32f;
class S7KGain;
class S7kINSNode;
class S7kRealTimeExportNode;
class S7kServerNode;
class S7KStatusNode;
class S7kTrafficNode;
class SideScanTrafficNode;
class SonarCommunication;
class SonarDataParser;
class SonarTrunk;
struct SonarStatus;
namespace ZqmFile {
struct SoundVelocityProfile;
}

class SonarBuilder : public Builder {
public:
    // sonarIdNumber and privilege go to the decoder; the privilege also numbers the builder's threads.
    SonarBuilder(int sonarIdNumber, int privilege);
    ~SonarBuilder() override;

    void CreateNodes() override;
    void ConnectNodes() override;
    IProcessPacketNode* GetSourceNode() override;
    // Joins the sidescan and 7k switchers and unhooks the leakage node's detector before the base stops the rest.
    void Stop() override;
    // Display TVG steers the processing and sidescan chains (base), data TVG the 7k chain.
    void SetTVG(double dispTVG, double dataTVG, double spreading, double absorption, float gain) override;

    SonarDataParser* GetSonarDataParser() const { return m_parser.get(); }
    ImageRecorder* GetImageRecorder() const { return m_recorder.get(); }
    BottomFollowerNode* GetBottomFollowerNode() const { return m_bottomFollower.get(); }
    S7kTrafficNode* GetS7kTrafficFilter() const { return m_s7kTrafficFilter.get(); }
    S7KStatusNode* GetS7KStatusNode() const { return m_s7kStatus.get(); }
    S7kServerNode* GetS7kServerNode() const { return m_s7kServer.get(); }
    S7kRealTimeExportNode* GetS7kRealTimeExportNode() const { return m_s7kExport.get(); }
    SideScanTrafficNode* GetSideScanTrafficFilter() const { return m_sideScanTrafficFilter.get(); }
    ThreadSwitcherNode* GetSideScanThreadSwitcher() const { return m_sideScanSwitcher.get(); }
    ThreadSwitcherNode* GetS7kThreadSwitcher() const { return m_s7kSwitcher.get(); }

    // The live trunk's nodes; none when the trunk is of another kind (or the node was removed).
    AdaptRangeNodeSingleHead* GetAdaptRangeNode() const;
    AdaptTxSettingsNode* GetAdaptTxSettingsNode() const;
    RollChangeRateMonitor* GetRollChangeRateMonitor() const;
    // Installs the callback (may be empty) in the live trunk's status node; other trunks ignore it.
    void SetStatusCallback(std::function<void(const SonarStatus&, uint64_t)> callback);
    // The command link the trunk's adaptive-range node sends its ranges through.
    void SetAdaptRangeTarget(SonarCommunication* target);
    // Takes the single-head adaptive-range node out of the trunk and deletes it (head pairs steer the range themselves).
    void RemoveSingleHeadAdaptRange();
    // The trunk's beam-geometry transpose flag.
    void SetBeamGeometryFlag(bool transpose);
    // On: the 7k filter passes every type and the live export is enabled; off: back to the filter's
    // own pass set, export disabled and its file closed.
    void SetS7kRealTimeExport(bool on);
    // A profile (may be none) is written into the live 7k export's open file and then kept by the
    // 7k server; none clears the server's profile.
    void SetSoundVelocityProfile(std::shared_ptr<ZqmFile::SoundVelocityProfile> profile);
    // The head joins a pair: the pair's sidescan box takes over the head's sidescan.
    void DisconnectSideScanChain();

private:
    SonarTrunk* _SonarTrunk() const;

    std::unique_ptr<SonarDataParser> m_parser;
    std::unique_ptr<ImageRecorder> m_recorder;
    std::unique_ptr<SideScanTrafficNode> m_sideScanTrafficFilter;
    std::unique_ptr<ThreadSwitcherNode> m_sideScanSwitcher;
    std::unique_ptr<BottomFollowerNode> m_bottomFollower;
    std::unique_ptr<S7kTrafficNode> m_s7kTrafficFilter;
    std::unique_ptr<ThreadSwitcherNode> m_s7kSwitcher;
    std::unique_ptr<MultiDetectFilterNode> m_s7kMultiDetectFilter;
    std::unique_ptr<S7kConvertTo32f> m_s7kTo32f;
    std::unique_ptr<S7KGain> m_s7kGain;
    std::unique_ptr<TVGNode> m_s7kTvg;
    std::unique_ptr<S7KStatusNode> m_s7kStatus;
    std::unique_ptr<ConvertFrom32f> m_s7kFrom32f;
    std::unique_ptr<S7kServerNode> m_s7kServer;
    std::unique_ptr<AdaptWCNode> m_adaptWC;
    std::unique_ptr<S7kRealTimeExportNode> m_s7kExport;
    std::unique_ptr<S7kINSNode> m_s7kINS;
};
