#pragma once
// Median filters of integer water-column scans: along each beam over a vertical window of
// 2k + 1 samples (MedianFilterNode), and over the same sample of the last three pings
// (TemporalMedianFilterNode). Both refill and send their own scan packet; settings arrive as
// atomics from the data machine's thread.

#include "model/ProcessPacketNodeBase.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <vector>

namespace log4cpp {
class Category;
}

class MedianFilterConfig {
public:
    virtual ~MedianFilterConfig() = default;
    virtual void SetMedianFilterMaskSize(int k) = 0;
};

class TemporalMedianFilterConfig {
public:
    virtual ~TemporalMedianFilterConfig() = default;
    virtual void SetTemporalMedian(bool on) = 0;
};

class MedianFilterNode : public ProcessPacketNodeBase, public MedianFilterConfig {
public:
    void SetMedianFilterMaskSize(int k) override { m_maskSize.store(k); }
    int GetMedianFilterMaskSize() const { return m_maskSize.load(); }
    // Scans pass straight to the filter, without the base's copy.
    void ProcessScanEntry(const SCAN_PACKET& scan) override { _ProcessScan(scan); }
    // Samples the bordered buffer holds (it never shrinks).
    size_t GetBorderedCapacity() const { return m_bordered.size(); }

    static log4cpp::Category& s_log;

protected:
    void _ProcessScan(const SCAN_PACKET& packet) override;

private:
    std::atomic<int> m_maskSize{0};
    std::vector<uint8_t> m_bordered;
};

class TemporalMedianFilterNode : public ProcessPacketNodeBase, public TemporalMedianFilterConfig {
public:
    void SetTemporalMedian(bool on) override { m_enabled.store(on); }
    bool GetTemporalMedian() const { return m_enabled.load(); }
    void ProcessScanEntry(const SCAN_PACKET& scan) override { _ProcessScan(scan); }
    size_t GetHistorySize() const { return m_history.size(); }

    static log4cpp::Category& s_log;

protected:
    void _ProcessScan(const SCAN_PACKET& packet) override;
    void _ProcessSystemState(const STATE_PACKET& packet) override;

private:
    std::atomic<bool> m_enabled{false};
    std::deque<SCAN_PACKET> m_history;
};
