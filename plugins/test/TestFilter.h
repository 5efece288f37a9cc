#pragma once
// Sets every 8-bit sample above the threshold to 0 in the scans passing through.

#include "model/ProcessPacketNodeBase.h"

#include <atomic>
#include <cstdint>

class TestFilter : public ProcessPacketNodeBase {
public:
    TestFilter() = default;
    ~TestFilter() override = default;

    // Hands the scan packet straight to the handler, without the base's copy.
    void ProcessScanEntry(const SCAN_PACKET& scan) override;

    void SetThreshold(int32_t value) { m_threshold.exchange(value); }
    int32_t GetThreshold() const { return m_threshold.load(); }

protected:
    void _ProcessScan(const SCAN_PACKET& packet) override;

private:
    std::atomic<int32_t> m_threshold {0};
};
