#pragma once
// Selection nodes of the chains: MultiDetectFilterNode removes the multidetect points that the
// 7k output is not to carry ("md_enable_upper"/"md_enable_lower"); MsbDisplayedDataNode passes,
// of MSB data, only the signal chosen by "msb_displayed_data".

#include "model/ProcessPacketNodeBase.h"

#include <atomic>
#include <cstdint>

namespace log4cpp {
class Category;
}

class MultiDetectFilterNode : public ProcessPacketNodeNoChange {
public:
    static log4cpp::Category& s_log;

protected:
    void _ProcessSystemState(const STATE_PACKET& packet) override;
    // The record is shared with the other chains: points are removed on a copy of it.
    void _ProcessBathy(const BATHY_PACKET& packet) override;

private:
    bool m_removeUpper = false;
    bool m_removeLower = false;
};

class MsbDisplayedDataNode : public ProcessPacketNodeNoChange {
public:
    static log4cpp::Category& s_log;

    // -1 until a state packet has carried "msb_displayed_data"; MSB data passes until then.
    int GetDisplayedIndex() const { return m_displayed.load(); }

protected:
    void _ProcessSystemState(const STATE_PACKET& packet) override;
    void _ProcessScan(const SCAN_PACKET& packet) override;
    void _ProcessBathy(const BATHY_PACKET& packet) override;
    void _ProcessSideScan(const SIDESCAN_PACKET& packet) override;

private:
    bool _Passes(uint8_t flags) const;

    std::atomic<int> m_displayed{-1};
};
