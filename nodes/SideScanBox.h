#pragma once
// The sidescan chain of a head pair as one node: traffic gate, worker thread
// "SideScanBoxThread", float conversion, display gain, the multi-head sidescan node (one
// sidescan node per head, merged pictures), TVG, threshold, brightness and contrast,
// conversion back to 16 bit and gamma. Outputs are those of the gamma node.

#include "model/MovingAverage.h"
#include "model/ProcessPacketNodeBase.h"

#include <cstdint>
#include <memory>
#include <mutex>

class SideScanTrafficNode;
class ThreadSwitcherNode;
class ConvertTo32f;
class DisplayGain;
class MultiSideScanNode;
class TVGNode;
class ThresholdNode;
class BrightnessContrastNode;
class ConvertFrom32f;
class GammaFilterNode;

class SideScanBox : public IProcessPacketNode {
public:
    // clock: the clock of the heads' sidescan nodes.
    explicit SideScanBox(TickClock clock = SystemClockTicks);
    // Stops the worker, then destroys the nodes from the gamma node back to the traffic node.
    ~SideScanBox() override;
    SideScanBox(const SideScanBox&) = delete;
    SideScanBox& operator=(const SideScanBox&) = delete;

    // Every head of the pair feeds the box from its own thread: one packet at a time passes the
    // traffic gate (its type set and transmit-beam choice change with the packets) to the worker.
    void ProcessPacket(const std::shared_ptr<ZELKPacket>& packet) override;
    void ProcessScanEntry(const SCAN_PACKET& scan) override;
    void AddOutput(IProcessPacketNode* node) override;
    void RemoveOutput(IProcessPacketNode* node) override;
    void AddOutputFirst(IProcessPacketNode* node) override;
    void RemoveOutput2(IProcessPacketNode* node) override;
    std::list<IProcessPacketNode*> GetOutputs() override;
    // Stops the inner nodes in chain order; only the worker's stop has an effect.
    void Stop() override;

    // A new sidescan node for the head with this sonar id number and role (0 primary, 1 secondary).
    void AddHead(int32_t sonarIdNumber, int32_t role);
    void SetBrightnessContrast(float brightness, float contrast);
    void SetGammaCorrection(double gamma);
    void SetSideScanLength(double seconds);
    void ClearSideScan();
    // The display-TVG flag switches TVG and the display gain; the data-TVG flag is not used.
    void SetTVG(bool displayTvg, bool dataTvg, float spreading, float absorption, float gain);

    SideScanTrafficNode& Traffic() { return *m_traffic; }
    ThreadSwitcherNode& Switcher() { return *m_switcher; }
    DisplayGain& Gain() { return *m_gain; }
    MultiSideScanNode& MultiSideScan() { return *m_multi; }
    TVGNode& Tvg() { return *m_tvg; }
    BrightnessContrastNode& Brightness() { return *m_brightness; }
    GammaFilterNode& Gamma() { return *m_gamma; }

private:
    TickClock m_clock;
    // Held while a packet goes through the traffic gate into the worker's queue.
    std::mutex m_entryLock;
    std::unique_ptr<SideScanTrafficNode> m_traffic;
    std::unique_ptr<ThreadSwitcherNode> m_switcher;
    std::unique_ptr<ConvertTo32f> m_toFloat;
    std::unique_ptr<DisplayGain> m_gain;
    std::unique_ptr<MultiSideScanNode> m_multi;
    std::unique_ptr<TVGNode> m_tvg;
    std::unique_ptr<ThresholdNode> m_threshold;
    std::unique_ptr<BrightnessContrastNode> m_brightness;
    std::unique_ptr<ConvertFrom32f> m_fromFloat;
    std::unique_ptr<GammaFilterNode> m_gamma;
};
