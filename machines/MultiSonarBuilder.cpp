/*
 * Joins the processing graphs of several heads into one shared graph that records, adapts range
 * and presents side scan. The constructor wires the shared branches, with a thread switcher ahead
 * of the recorder and another ahead of range adaptation; ConnectSonar then takes a head's own
 * counterparts out of play and feeds its nodes into the shared ones. Ending a recording is
 * asynchronous: packets queued ahead of the recorder are handed on first, and a flag shared by the
 * callbacks settles whether drain, timeout, the next start or shutdown completes it.
 */
#include "machines/MultiSonarBuilder.h"

#include "Engine/SonarDataParser.h"
#include "RecordedSession/ImageRecorder.h"
#include "imaging/ImagePresenter.h"
#include "machines/NodeFactories.h"
#include "machines/RangeRoutingGroup.h"
#include "machines/SonarBuilder.h"
#include "nodes/AccountForMasterPaddingNode.h"
#include "nodes/AdaptRangeNode.h"
#include "nodes/AdaptTxSettingsNode.h"
#include "nodes/BathymetryFilterNodes.h"
#include "nodes/BottomFollowerNode.h"
#include "nodes/SideScanBox.h"
#include "nodes/ThreadSwitcherNode.h"
#include "nodes/TrafficNode.h"

#include <QTimer>

#include <log4cpp/Category.hh>

#include <atomic>
#include <chrono>

namespace {
// Privilege of the primary head; ConnectSonar treats every other value as a secondary.
constexpr int kPrimaryPrivilege = 0;
log4cpp::Category& MultiSonarBuilderLog() { return log4cpp::Category::getInstance("MultiSonarBuilder"); }
}  // namespace

// A stop that waits for the recorder's queue; done once the recorder was stopped (or shut down).
struct MultiSonarBuilder::PendingStop {
    // Claimed with exchange, because the drain callback, the timer and a new start can race to
    // finish the same stop.
    std::atomic<bool> done{false};
};

MultiSonarBuilder::MultiSonarBuilder()
    : m_trafficFilter(CreateTrafficNode()),
      m_recorderSwitcher(CreateMultiRecorderThreadSwitcher()),
      m_recorder(CreateImageRecorder()),
      m_adaptRangeSwitcher(CreateMultiAdaptRangeThreadSwitcher()),
      m_adaptRange(CreateAdaptRangeNode()),
      m_totalRange(std::make_unique<RangeRoutingGroup>(RangeRoutingGroup::Kind::TotalRange)),
      m_transmitRange(std::make_unique<RangeRoutingGroup>(RangeRoutingGroup::Kind::AdaptTxRange)),
      m_sideScanBox(CreateSideScanBox()),
      m_presenter(CreateImagePresenter(false)),
      m_waterColumnPadding(CreateAccountForWCMasterPaddingNode()),
      m_sideScanPadding(CreateAccountForSSMasterPaddingNode()) {
    for (int32_t type : {SonarScanType, SnippetScanType, SideScanType, BathyPointsType, SonarSetupType})
        m_trafficFilter->AddPacketType(type);

    m_trafficFilter->AddOutput(m_recorderSwitcher.get());
    // Everything both heads deliver while recording belongs in the recording.
    m_recorderSwitcher->SetLossless(true);
    m_recorderSwitcher->AddOutput(m_recorder.get());
    m_recorder->SetSonarName("Multi");

    m_adaptRangeSwitcher->AddOutput(m_adaptRange.get());
    m_adaptRange->SetEnabled(true);

    m_sideScanBox->AddOutput(m_presenter.get());
    m_transmitRange->SetOutput(m_presenter.get());
}

MultiSonarBuilder::~MultiSonarBuilder() { Stop(); }

void MultiSonarBuilder::SetSideScanPaddingFlag(bool on) { m_sideScanPadding->SetPaddingFlag(on); }

bool MultiSonarBuilder::GetSideScanPaddingFlag() const { return m_sideScanPadding->GetPaddingFlag(); }

// Marking the pending stop done first turns its late callbacks into no-ops. The switcher is
// stopped before the recorder it feeds is shut down.
void MultiSonarBuilder::Stop() {
    if (m_pendingStop) m_pendingStop->done = true;  // the shutdown below ends the recording
    m_recorderSwitcher->Stop();
    m_recorder->Shutdown();
    m_adaptRangeSwitcher->Stop();
    m_sideScanBox->Stop();
}

void MultiSonarBuilder::ConnectSonar(SonarBuilder& head) {
    SonarDataParser* parser = head.GetSonarDataParser();
    const int idNumber = parser->GetSonarIdNumber();
    const int privilege = parser->GetPrivilege();

    // The pair recorder takes over, so the head's own recorder is shut down before the parser
    // feeds the shared filter.
    head.GetImageRecorder()->Shutdown();
    parser->AddOutputFirst(m_trafficFilter.get());
    head.GetBathyQualityFilterNode()->AddOutputFirst(m_adaptRangeSwitcher.get());

    // The head's own side scan chain is cut before its wedge output goes to the shared box, which
    // tells the heads apart by id number and privilege.
    head.DisconnectSideScanChain();
    TrafficNode* wedge = head.GetWedgeTrafficStopper();
    wedge->AddOutput(m_sideScanBox.get());
    m_sideScanBox->AddHead(idNumber, privilege);

    head.RemoveSingleHeadAdaptRange();
    m_totalRange->Interpose(idNumber, head.GetBottomFollowerNode());
    m_transmitRange->Interpose(idNumber, head.GetAdaptTxSettingsNode());

    // The secondary head measures its ranges, the primary cuts its records to them.
    const bool measure = privilege != kPrimaryPrivilege;
    // With privilege 0 measure is false and the head is cut; with privilege 1 it is true and the
    // head is measured. Both nodes go on the same wedge output.
    m_waterColumnPadding->Install(measure, wedge);
    m_sideScanPadding->Install(measure, wedge);
}

void MultiSonarBuilder::SetPrimaryHead(SonarCommunication* communication, int sonarIdNumber) {
    m_adaptRange->SetPrimaryToolbox(communication, sonarIdNumber);
}

void MultiSonarBuilder::AddSecondaryHead(SonarCommunication* communication, int sonarIdNumber) {
    m_adaptRange->AddToolbox(communication, sonarIdNumber);
}

void MultiSonarBuilder::ConnectToRecorder(IProcessPacketNode* node) {
    if (node)
        node->AddOutput(m_recorderSwitcher.get());
}

void MultiSonarBuilder::StartRecording(const std::vector<std::shared_ptr<ISonarSetup>>& setups, RecordingInfo info) {
    // A stop still waiting must end here, or its callback would later stop the recording about to
    // start.
    _FinishPendingStop();
    m_recorder->StartRecording(setups, std::move(info));
}

// Returns at once; the recording ends later, when the queue has drained or the timeout expires. A
// repeated call during that wait does nothing.
void MultiSonarBuilder::StopRecording() {
    if (m_pendingStop && !m_pendingStop->done) return;  // already waiting for the queue
    auto pending = std::make_shared<PendingStop>();
    m_pendingStop = pending;
    // Held weakly so that a waiting callback does not keep the recorder alive.
    const std::weak_ptr<ImageRecorder> recorder = m_recorder;
    const int timeoutMs = m_stopDrainTimeoutMs;
    auto finish = [pending, recorder, timeoutMs](bool drained) {
        // The first caller wins. If the drain finishes the stop before the timeout, the timer
        // later finds true and returns. Each stop has its own flag, so an old timer cannot end a
        // newer recording.
        if (pending->done.exchange(true)) return;
        const std::shared_ptr<ImageRecorder> r = recorder.lock();
        if (!r) return;
        if (!drained)
            MultiSonarBuilderLog().warn("The pair recorder's queue was not handed on within %d ms; the recording stops without it",
                       timeoutMs);
        r->StopRecording(false);
    };
    // Runs on the switcher's worker once everything queued before now has reached the recorder.
    m_recorderSwitcher->WhenDrained([finish, recorder] {
        // The queued call moves the finish from the switcher's worker to the recorder's thread.
        if (const std::shared_ptr<ImageRecorder> r = recorder.lock())
            QMetaObject::invokeMethod(r.get(), [finish] { finish(true); }, Qt::QueuedConnection);
    });
    // With the recorder as context object, the timeout also runs on the recorder's thread and is
    // dropped if the recorder is destroyed first.
    QTimer::singleShot(timeoutMs, m_recorder.get(), [finish] { finish(false); });
}

// Blocks the caller for up to the drain timeout, unlike StopRecording.
void MultiSonarBuilder::_FinishPendingStop() {
    if (!m_pendingStop || m_pendingStop->done) return;
    const bool drained = m_recorderSwitcher->WaitUntilDrained(std::chrono::milliseconds(m_stopDrainTimeoutMs));
    // Claimed again after the wait, since a callback may have finished the stop meanwhile.
    if (m_pendingStop->done.exchange(true)) return;
    if (!drained) MultiSonarBuilderLog().warn("The pair recorder's queue was not handed on in time; the recording stops without it");
    m_recorder->StopRecording(false);
}
void MultiSonarBuilder::UpdateCurrentSessionInfo(std::shared_ptr<SessionInfo> info) {
    m_recorder->UpdateCurrentSessionInfo(std::move(info));
}
// Tag calls go directly to the recorder, not through the switcher, so packets still queued there
// can arrive after the tag.
void MultiSonarBuilder::TagScan(TAG_INFO tag) { m_recorder->TagScan(std::move(tag)); }
void MultiSonarBuilder::ModifyTag(TAG_INFO tag) { m_recorder->ModifyTag(std::move(tag)); }
bool MultiSonarBuilder::DeleteTag(TAG_INFO tag) { return m_recorder->DeleteTag(std::move(tag)); }
ZELK_PING_TIME MultiSonarBuilder::GetCurrentPingTime() { return m_recorder->GetCurrentPingTime(); }
TagInfoSet MultiSonarBuilder::GetAllTags() { return m_recorder->GetAllTags(); }

void MultiSonarBuilder::ClearSideScan() { m_sideScanBox->ClearSideScan(); }
void MultiSonarBuilder::SetBrightnessContrast(float brightness, float contrast) {
    m_sideScanBox->SetBrightnessContrast(brightness, contrast);
}
void MultiSonarBuilder::SetGammaCorrection(double gamma) { m_sideScanBox->SetGammaCorrection(gamma); }
void MultiSonarBuilder::SetSideScanLength(double seconds) { m_sideScanBox->SetSideScanLength(seconds); }
void MultiSonarBuilder::SetTVG(bool dispTVG, bool dataTVG, float spreading, float absorption, float gain) {
    m_sideScanBox->SetTVG(dispTVG, dataTVG, spreading, absorption, gain);
}
// Colour is set on the presenter, whereas the settings above act in the side scan box that feeds
// it.
void MultiSonarBuilder::SetColorMap(const QString& name) { m_presenter->SetColorMap(name); }
