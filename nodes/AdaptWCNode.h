#pragma once
// Holds back the records of one 7k ping until it is complete, then emits them in ping order with
// the water column re-gridded to one beam per primary detection and the snippets reduced to the
// nearest snippet beam per detection.

#include "model/ProcessPacketNodeBase.h"
#include "model/PingHeader.h"
#include "model/ScanRemap.h"
#include "model/SystemStateRecords.h"
#include "nodes/PingPacketBuffer.h"

#include <vector>

class SnippetScan;

namespace log4cpp {
class Category;
}

class AdaptWCNode : public ProcessPacketNodeNoChange {
public:
    explicit AdaptWCNode(TickClock clock = SystemClockTicks);

    // Requirements straight into the buffer, bypassing the own demands (the 7k exporter's call).
    void SetRequirements(const S7kSettings& requirements) { m_buffer.SetRequirements(requirements); }
    S7kSettings GetRequirements() const { return m_buffer.GetRequirements(); }
    size_t BufferedPings() const { return m_buffer.Size(); }
    // Passes every held ping on, in key order, as it is: the end of the stream.
    void Flush();

    static log4cpp::Category& s_log;

protected:
    void _ProcessScan(const SCAN_PACKET& packet) override;
    void _ProcessBathy(const BATHY_PACKET& packet) override;
    void _ProcessSnippet(const SNIPPET_PACKET& packet) override;
    void _ProcessSideScan(const SIDESCAN_PACKET& packet) override;
    void _ProcessSonarSetup(const SETUP_PACKET& packet) override;
    void _ProcessSystemState(const STATE_PACKET& packet) override;

private:
    void _DrainReady();
    void _EmitPing(PingPackets& ping);
    void _AdaptScan(const SCAN_PACKET& packet, const std::vector<float>& angles, double sidescanRange);
    void _AdaptSnippet(const SNIPPET_PACKET& packet, const std::vector<float>& angles);
    void _BuildBeamMap(const std::vector<float>& sourceAngles, const std::vector<float>& angles);
    bool _BuildSampleMap(const PingHeader& source, PingHeader& out);
    void _MatchSnippetBeams(const std::vector<float>& sourceAngles, const std::vector<float>& angles);
    void _RemapBeamVectors(const SnippetScan& source, std::vector<uint16_t>& windowStart,
                           std::vector<uint16_t>& bottomSample) const;
    void _UpdateRequirements();

    PingPacketBuffer m_buffer;
    S7kSettings m_ownDemands{};
    S7kSettings m_state{};
    float m_fullSampleRate = 78125.0f;
    SNIPPET_PACKET m_ownSnippet;
    ScanRemapWorkspace m_wcRemap;
    // The sample buffer of another size, kept for when pings of that size come back.
    std::vector<uint8_t> m_spareSamples;
    ScanRemapWorkspace m_snippetRemap;
    std::vector<int> m_snippetBeams;
};
