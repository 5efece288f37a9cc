#pragma once
// Trunk nodes that edit the detection lists of bathymetry in place:
// - Iss2MainNode merges the kind-3 detections into the main list, one weighted detection per
//   gap between neighbouring main detections;
// - BathyQualityFilterNode invalidates detections above the start depth of the depth gate;
// - MultidetectPointsMappingNode moves kind-1 and kind-2 detections onto the nearest main angles.

#include "model/ProcessPacketNodeBase.h"

#include <array>
#include <vector>

namespace log4cpp {
class Category;
}
struct BathyPoint;

class Iss2MainNode : public ProcessPacketNodeNoChange {
public:
    static log4cpp::Category& s_log;

    // Sorts kind3 (angle ascending, larger amplitude first on equal angles), drops the repeats of
    // an angle and appends one averaged detection per main interval to main, which is re-sorted.
    static void Merge(std::vector<BathyPoint>& main, std::vector<BathyPoint>& kind3);

protected:
    void _ProcessBathy(const BATHY_PACKET& packet) override;
};

class BathyQualityFilterNode : public ProcessPacketNodeNoChange {
public:
    BathyQualityFilterNode();
    static log4cpp::Category& s_log;

protected:
    void _ProcessSonarSetup(const SETUP_PACKET& packet) override;
    void _ProcessSystemState(const STATE_PACKET& packet) override;
    void _ProcessBathy(const BATHY_PACKET& packet) override;

private:
    double m_startDepth;
    double m_tilt = 0.0;
    bool m_depthGateOff = false;
    bool m_rollCompensation = false;
    bool m_passiveConnection = false;
};

class MultidetectPointsMappingNode : public ProcessPacketNodeNoChange {
public:
    static log4cpp::Category& s_log;

    // Maps the kind-1 and kind-2 lists of one group onto the angles of its main list (which
    // must hold at least two detections; otherwise nothing is changed).
    static void MapGroup(const std::vector<BathyPoint>& main, std::vector<BathyPoint>& points);

protected:
    void _ProcessBathy(const BATHY_PACKET& packet) override;
};
