/*
 * Wires ten processing nodes into one straight chain and forwards the box's calls to its ends.
 * Packets enter at the traffic node under one lock and wait at the switcher, whose worker carries
 * them through the float stages to the gamma node, where the outputs hang. The setters act
 * directly on the inner node concerned, without the entry lock.
 */
#include "nodes/SideScanBox.h"

#include "nodes/BrightnessContrastNode.h"
#include "nodes/ConvertFrom32f.h"
#include "nodes/ConvertTo32f.h"
#include "nodes/GainCompensation.h"
#include "nodes/GammaFilterNode.h"
#include "nodes/MultiSideScanNode.h"
#include "nodes/SideScanNode.h"
#include "nodes/TVGNode.h"
#include "nodes/ThreadSwitcherNode.h"
#include "nodes/ThresholdNode.h"
#include "nodes/TrafficNode.h"

SideScanBox::SideScanBox(TickClock clock)
    : m_clock(std::move(clock)),
      m_traffic(std::make_unique<SideScanTrafficNode>()),
      m_switcher(std::make_unique<ThreadSwitcherNode>("SideScanBoxThread")),
      m_toFloat(std::make_unique<ConvertTo32f>()),
      m_gain(std::make_unique<DisplayGain>()),
      m_multi(std::make_unique<MultiSideScanNode>()),
      m_tvg(std::make_unique<TVGNode>()),
      m_threshold(std::make_unique<ThresholdNode>()),
      m_brightness(std::make_unique<BrightnessContrastNode>()),
      m_fromFloat(std::make_unique<ConvertFrom32f>()),
      m_gamma(std::make_unique<GammaFilterNode>()) {
    // State packets are admitted beside the scans because SideScanNode reads its display switch,
    // play state and frame rate from them.
    m_traffic->AddPacketType(SystemStateType);
    m_traffic->AddPacketType(SonarSetupType);
    m_traffic->AddPacketType(SideScanType);
    m_switcher->SetQueueLimit(30);
    // The links are raw pointers into nodes the box owns, so a node must not deliver once its
    // successor is gone. The stages from the gain to the brightness node sit between the two
    // conversions.
    m_traffic->AddOutput(m_switcher.get());
    m_switcher->AddOutput(m_toFloat.get());
    m_toFloat->AddOutput(m_gain.get());
    m_gain->AddOutput(m_multi.get());
    m_multi->AddOutput(m_tvg.get());
    m_tvg->AddOutput(m_threshold.get());
    m_threshold->AddOutput(m_brightness.get());
    m_brightness->AddOutput(m_fromFloat.get());
    m_fromFloat->AddOutput(m_gamma.get());
}

SideScanBox::~SideScanBox() {
    // The worker delivers into the nodes behind it: it leaves before any of them goes.
    try {
        m_switcher->Stop();
    } catch (const std::exception&) {
        // Destroyed from its own worker: the switcher's destructor detaches it.
    }
    // Each node goes before the one that feeds it, which then still holds a pointer to it; this
    // order needs the worker to have stopped delivering.
    m_gamma.reset();
    m_fromFloat.reset();
    m_brightness.reset();
    m_threshold.reset();
    m_tvg.reset();
    m_multi.reset();
    m_gain.reset();
    m_toFloat.reset();
    m_switcher.reset();
    m_traffic.reset();
}

void SideScanBox::ProcessPacket(const std::shared_ptr<ZELKPacket>& packet) {
    // Shared with ProcessScanEntry, so the two entries exclude each other as well.
    const std::lock_guard<std::mutex> lock(m_entryLock);
    m_traffic->ProcessPacket(packet);
}

void SideScanBox::ProcessScanEntry(const SCAN_PACKET& scan) {
    const std::lock_guard<std::mutex> lock(m_entryLock);
    m_traffic->ProcessScanEntry(scan);
}

// Outputs belong to the last node, so the worker calls them, not the thread that fed the box.
void SideScanBox::AddOutput(IProcessPacketNode* node) { m_gamma->AddOutput(node); }
void SideScanBox::RemoveOutput(IProcessPacketNode* node) { m_gamma->RemoveOutput(node); }
void SideScanBox::AddOutputFirst(IProcessPacketNode* node) { m_gamma->AddOutputFirst(node); }
void SideScanBox::RemoveOutput2(IProcessPacketNode* node) { m_gamma->RemoveOutput2(node); }
std::list<IProcessPacketNode*> SideScanBox::GetOutputs() { return m_gamma->GetOutputs(); }

void SideScanBox::Stop() {
    m_traffic->Stop();
    m_switcher->Stop();
    m_toFloat->Stop();
    m_gain->Stop();
    m_multi->Stop();
    m_tvg->Stop();
    m_threshold->Stop();
    m_brightness->Stop();
    m_fromFloat->Stop();
    m_gamma->Stop();
}

// Each call makes a new node, which gets a copy of the box's clock.
void SideScanBox::AddHead(int32_t sonarIdNumber, int32_t role) {
    m_multi->AddHead(sonarIdNumber, role, std::make_shared<SideScanNode>(m_clock));
}

void SideScanBox::SetBrightnessContrast(float brightness, float contrast) {
    m_brightness->SetBrightnessContrast(brightness, contrast);
}

void SideScanBox::SetGammaCorrection(double gamma) { m_gamma->SetGammaCorrection(gamma); }

void SideScanBox::SetSideScanLength(double seconds) { m_multi->SetSideScanLength(seconds); }

void SideScanBox::ClearSideScan() { m_multi->ClearSideScan(); }

// The three TVG values are handed on even when the flag is off.
void SideScanBox::SetTVG(bool displayTvg, bool /*dataTvg*/, float spreading, float absorption, float gain) {
    m_tvg->SetTVGParameters(displayTvg, spreading, absorption, gain);
    m_gain->SetEnabled(displayTvg);
}
