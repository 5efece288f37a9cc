#pragma once
// The shared nodes of a head pair: one recorder for both heads, one sidescan box, one
// adaptive-range node steering both heads and shared range processing feeding one presenter.
// Each head's live graph is spliced in once it is built.

#include "RecordedSession/RecordingInfo.h"
#include "RecordedSession/TagInfo.h"

#include <QString>

#include <memory>
#include <vector>

class AccountForSSMasterPaddingNode;
class AccountForWCMasterPaddingNode;
class IProcessPacketNode;
class ImagePresenter;
class ImageRecorder;
class ISonarSetup;
class RangeRoutingGroup;
class SessionInfo;
class SideScanBox;
class SonarBuilder;
class SonarCommunication;
class ThreadSwitcherNode;
class TrafficNode;
namespace zelk_gui_facade {
class AdaptRangeNode;
}

class MultiSonarBuilder {
public:
    MultiSonarBuilder();
    // Joins the pair's threads and shuts the pair recorder down before the nodes go.
    virtual ~MultiSonarBuilder();
    MultiSonarBuilder(const MultiSonarBuilder&) = delete;
    MultiSonarBuilder& operator=(const MultiSonarBuilder&) = delete;

    // Ends the pair's threads and shuts the pair recorder down; the nodes stay.
    void Stop();

    // Splices one head's built and wired graph into the pair.
    void ConnectSonar(SonarBuilder& head);
    void SetPrimaryHead(SonarCommunication* communication, int sonarIdNumber);
    void AddSecondaryHead(SonarCommunication* communication, int sonarIdNumber);
    // The recorder's thread switcher becomes an output of node (none: nothing happens).
    void ConnectToRecorder(IProcessPacketNode* node);

    std::shared_ptr<ImagePresenter> GetImagePresenter() const { return m_presenter; }
    std::shared_ptr<ImageRecorder> GetImageRecorder() const { return m_recorder; }

    void StartRecording(const std::vector<std::shared_ptr<ISonarSetup>>& setups, RecordingInfo info);
    // Returns at once: the recorder stops on its thread once the packets both heads queued
    // before the call have reached it, or after drainTimeout with a warning.
    void StopRecording();
    void SetStopDrainTimeout(int ms) { m_stopDrainTimeoutMs = ms; }
    static constexpr int kDefaultStopDrainTimeoutMs = 10000;
    void UpdateCurrentSessionInfo(std::shared_ptr<SessionInfo> info);
    void TagScan(TAG_INFO tag);
    void ModifyTag(TAG_INFO tag);
    bool DeleteTag(TAG_INFO tag);
    ZELK_PING_TIME GetCurrentPingTime();
    TagInfoSet GetAllTags();

    void ClearSideScan();
    void SetBrightnessContrast(float brightness, float contrast);
    void SetGammaCorrection(double gamma);
    void SetSideScanLength(double seconds);
    // dataTVG is ignored by the sidescan box.
    void SetTVG(bool dispTVG, bool dataTVG, float spreading, float absorption, float gain);
    void SetColorMap(const QString& name);

    TrafficNode* GetTrafficFilter() const { return m_trafficFilter.get(); }
    ThreadSwitcherNode* GetRecorderThreadSwitcher() const { return m_recorderSwitcher.get(); }
    ThreadSwitcherNode* GetAdaptRangeThreadSwitcher() const { return m_adaptRangeSwitcher.get(); }
    zelk_gui_facade::AdaptRangeNode* GetAdaptRangeNode() const { return m_adaptRange.get(); }
    RangeRoutingGroup* GetTotalRangeGroup() const { return m_totalRange.get(); }
    RangeRoutingGroup* GetTransmitRangeGroup() const { return m_transmitRange.get(); }
    SideScanBox* GetSideScanBox() const { return m_sideScanBox.get(); }
    void SetSideScanPaddingFlag(bool on);
    bool GetSideScanPaddingFlag() const;

private:
    struct PendingStop;
    // Stops the recorder now for a stop still waiting for the queue (after a bounded wait).
    void _FinishPendingStop();

    std::shared_ptr<PendingStop> m_pendingStop;
    int m_stopDrainTimeoutMs = kDefaultStopDrainTimeoutMs;
    std::unique_ptr<TrafficNode> m_trafficFilter;
    std::unique_ptr<ThreadSwitcherNode> m_recorderSwitcher;
    std::shared_ptr<ImageRecorder> m_recorder;
    std::unique_ptr<ThreadSwitcherNode> m_adaptRangeSwitcher;
    std::unique_ptr<zelk_gui_facade::AdaptRangeNode> m_adaptRange;
    std::unique_ptr<RangeRoutingGroup> m_totalRange;
    std::unique_ptr<RangeRoutingGroup> m_transmitRange;
    std::unique_ptr<SideScanBox> m_sideScanBox;
    std::shared_ptr<ImagePresenter> m_presenter;
    std::unique_ptr<AccountForWCMasterPaddingNode> m_waterColumnPadding;
    std::unique_ptr<AccountForSSMasterPaddingNode> m_sideScanPadding;
};
