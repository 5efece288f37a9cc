#pragma once
// Float records back to integer records: the samples are rounded to nearest (a half to the
// even neighbour) and saturated to the source record's 8-bit or 16-bit range. The source
// record's buffers move into the node's own output record, which is refilled per input.

#include "model/ProcessPacketNodeBase.h"
#include "nodes/PictureStages.h"

#include <memory>
#include <vector>

namespace log4cpp {
class Category;
}

class ConvertFrom32f : public ProcessPacketNodeNoChange, public PictureStageReader {
public:
    ConvertFrom32f();

    static log4cpp::Category& s_log;

protected:
    void _ProcessScan32f(const SCAN32F_PACKET& packet) override;
    void _ProcessSideScan32f(const SIDESCAN32F_PACKET& packet) override;
    void _ProcessSnippet32f(const SNIPPET32F_PACKET& packet) override;
    void _ProcessMassSideScan32f(const MASS_SIDESCAN32F_PACKET& packet) override;

private:
    // A deferred record: its source samples are converted, put through its stages and written back
    // as integers into the output's own buffer in one pass; the source and the record stay as
    // they are.
    void _ConvertDeferred(SonarScan32f& in, SonarScan& source);

    SCAN_PACKET m_scan;
    std::vector<float> m_work;
    SIDESCAN_PACKET m_sideScan;
    SNIPPET_PACKET m_snippet;
    // Shared by every 16-bit picture sent; grows, never shrinks.
    std::shared_ptr<std::vector<unsigned short>> m_massBuffer;
};
