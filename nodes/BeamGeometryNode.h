#pragma once
// Puts the beams of every ping into ascending angle order: water-column scans whose angles
// descend are reversed, snippet beams are sorted (optionally transposed from beam-major first),
// and the main detections of bathymetry are sorted. Bathymetry without main detections is dropped.
// Records are changed in place.

#include "model/ProcessPacketNodeBase.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace log4cpp {
class Category;
}

class BeamGeometryNode : public ProcessPacketNodeNoChange {
public:
    void SetTransposeSnippets(bool transpose) { m_transposeSnippets.store(transpose); }
    bool GetTransposeSnippets() const { return m_transposeSnippets.load(); }

    static log4cpp::Category& s_log;

protected:
    void _ProcessScan(const SCAN_PACKET& packet) override;
    void _ProcessSnippet(const SNIPPET_PACKET& packet) override;
    void _ProcessBathy(const BATHY_PACKET& packet) override;

private:
    std::atomic<bool> m_transposeSnippets{false};
    std::vector<uint8_t> m_work;
};
