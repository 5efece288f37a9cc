#pragma once
// Builds a two-sided sidescan line out of one ping's snippets: every beam window is laid onto a
// common sample axis, port below the split direction and starboard above, the larger value
// winning where windows overlap. Every packet passes on unchanged; the lines are added.

#include "model/ProcessPacketNodeBase.h"
#include "nodes/PingPacketBuffer.h"

#include <vector>

namespace log4cpp {
class Category;
}

class SnippetScan;
struct BathyPoint;

class SideScanFromSnippetNode : public ProcessPacketNodeNoChange {
public:
    explicit SideScanFromSnippetNode(bool active, TickClock clock = SystemClockTicks);

    bool IsActive() const { return m_active; }
    float GetSplitDirection() const { return m_splitDirection; }

    static log4cpp::Category& s_log;

protected:
    void _ProcessSonarSetup(const SETUP_PACKET& packet) override;
    void _ProcessSystemState(const STATE_PACKET& packet) override;
    void _ProcessBathy(const BATHY_PACKET& packet) override;
    void _ProcessSnippet(const SNIPPET_PACKET& packet) override;

private:
    void _Drain();
    bool _BuildLine(const SnippetScan& snippets, const std::vector<BathyPoint>& detections);

    bool m_active;
    PingPacketBuffer m_buffer;
    SIDESCAN_PACKET m_output;
    float m_splitDirection = 0.0f;
    int m_headId = -1;
    // Per beam of the line being built: the index of its first sample in the line's pairs and
    // the number of its samples that lie in the line.
    std::vector<size_t> m_firstPair;
    std::vector<size_t> m_taken;
    std::vector<uint16_t> m_columns;  // 8 beams' windows, beam after beam
};
