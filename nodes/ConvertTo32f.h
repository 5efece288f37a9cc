#pragma once
// Integer records to float records: SonarScan, SideScan and SnippetScan become SonarScan32f,
// SideScan32f and SnippetScan32f over the incoming record (no copy). Each node refills and
// sends the same output packet for every input.

#include "model/ProcessPacketNodeBase.h"

namespace log4cpp {
class Category;
}

class ConvertTo32f : public ProcessPacketNodeNoChange {
public:
    ConvertTo32f();

    static log4cpp::Category& s_log;

protected:
    void _ProcessScan(const SCAN_PACKET& packet) override;
    void _ProcessSideScan(const SIDESCAN_PACKET& packet) override;
    void _ProcessSnippet(const SNIPPET_PACKET& packet) override;

    // Fills the own float snippet packet; false when the record could not be converted.
    bool _FillSnippet(const SNIPPET_PACKET& packet);

    SCAN32F_PACKET m_scan32f;
    SIDESCAN32F_PACKET m_sideScan32f;
    SNIPPET32F_PACKET m_snippet32f;
};

// For the 7k chain: every snippet also leaves as a backscatter record (float packet first), and
// water-column scans leave deferred (converted when read, together with the per-row stages the
// gain and TVG nodes add), so the chain makes one pass over the samples.
class S7kConvertTo32f : public ConvertTo32f {
public:
    S7kConvertTo32f();

protected:
    void _ProcessScan(const SCAN_PACKET& packet) override;
    void _ProcessSnippet(const SNIPPET_PACKET& packet) override;

private:
    SNIPPETBS_PACKET m_snippetBS;
};
