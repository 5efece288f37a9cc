#pragma once
// Corrects amplitudes for the transmit beam pattern: integer scans, sidescans and snippets and
// the amplitudes of the main detections are multiplied by 1 / cos(steering angle * coefficient).
// Records are changed in place.

#include "model/ProcessPacketNodeBase.h"

#include <cstdint>
#include <vector>

namespace log4cpp {
class Category;
}

class BeamPatternCorrectionNode : public ProcessPacketNodeNoChange {
public:
    // Reads "beam_pattern_correction_param" (default 5).
    BeamPatternCorrectionNode();
    explicit BeamPatternCorrectionNode(double coefficient);

    double GetCoefficient() const { return m_coefficient; }

    static log4cpp::Category& s_log;

protected:
    void _ProcessScan(const SCAN_PACKET& packet) override;
    void _ProcessSideScan(const SIDESCAN_PACKET& packet) override;
    void _ProcessSnippet(const SNIPPET_PACKET& packet) override;
    void _ProcessBathy(const BATHY_PACKET& packet) override;

private:
    // The factor for a steering angle; false (after one warning) when it is not finite and positive.
    bool _Factor(float steering, const char* what, float& factor) const;
    void _CorrectSamples(std::vector<uint8_t>& samples, int64_t beams, int64_t count, int bytesPerSample,
                         float steering, const char* what);

    double m_coefficient;
    std::vector<float> m_work;
};
