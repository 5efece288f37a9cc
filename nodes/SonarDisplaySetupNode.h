#pragma once
// Keeps the display's own copy of the sonar setup in step with the scans that arrive: fills
// missing beam angles, follows the sector and range gate the head really sends (when the
// adaptive wedge is allowed) and announces each change with a setup packet; injects a blank
// scan when the water-column display is switched off.
// BathyScalerNode is a test node that scales detection ranges by a drifting random factor.

#include "model/ProcessPacketNodeBase.h"

#include <cstdint>
#include <memory>

class SonarScan;
class SonarSetup;

namespace log4cpp {
class Category;
}

class SonarDisplaySetupNode : public ProcessPacketNodeNoChange {
public:
    // Reads "Gui"/"allow_adaptive_wedge" once.
    SonarDisplaySetupNode();
    explicit SonarDisplaySetupNode(bool allowAdaptiveWedge);

    const std::shared_ptr<SonarSetup>& GetSetup() const { return m_setup; }
    int32_t GetPingCounter() const { return m_pingCounter; }
    int32_t GetMismatchCount() const { return m_mismatchCount; }

    // Angle tolerance in degrees for a scan of this many beams.
    static double AngleTolerance(int beams);

    static log4cpp::Category& s_log;

protected:
    void _ProcessSonarSetup(const SETUP_PACKET& packet) override;
    void _ProcessScan(const SCAN_PACKET& packet) override;
    void _ProcessSystemState(const STATE_PACKET& packet) override;

private:
    void _FillBeamAngles(SonarScan& scan) const;
    void _AdaptSetup(const SonarScan& scan);
    std::shared_ptr<SonarScan> _MakeBlankScan();

    std::shared_ptr<SonarSetup> m_setup;
    bool m_allowAdaptiveWedge;
    int32_t m_pingCounter = 1;
    int32_t m_mismatchCount = 0;
};

class BathyScalerNode : public ProcessPacketNodeNoChange {
public:
    BathyScalerNode();
    double GetFactor() const { return m_factor; }

protected:
    void _ProcessBathy(const BATHY_PACKET& packet) override;

private:
    double m_factor = 1.0;
};
