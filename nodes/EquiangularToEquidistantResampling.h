#pragma once
// Re-grids the main detections of bathymetry onto a table of target beam angles chosen by the
// sonar type's beam spacing (1 equidistant on a flat bottom, 2 equiangular, 3 mixed). Between two
// good detections that span a target the new detection lies on the straight line between them;
// elsewhere the nearest detection is taken. The two free functions serve the position
// compensation node as well.

#include "model/ProcessPacketNodeBase.h"

#include <cstdint>
#include <vector>

namespace log4cpp {
class Category;
}
namespace feature_constants {
struct ResamplingTuning;
}
struct BathyHeader;
struct BathyPoint;

// The inputs of a target angle table. Equality compares every field bit for bit.
struct SectorGeometry {
    int32_t beamCount = 0;
    float upperEdge = 0.0f;    // rad
    float lowerEdge = 0.0f;    // rad
    float negatedTilt = 0.0f;  // rad, minus the tilt angle
    int32_t spacingCode = 0;   // 1 equidistant, 2 equiangular, 3 mixed

    bool operator==(const SectorGeometry& other) const;
    bool operator!=(const SectorGeometry& other) const { return !(*this == other); }
};

// Target beam angles (rad, ascending) for the geometry's spacing code; empty for an unknown code
// or a beam count below 1. A beam count of 1 gives the middle of the table's range.
std::vector<double> ComputeTargetBeamAngles(const SectorGeometry& geometry);

// The detections resampled onto the target angles, one per target, sorted by angle; of two
// neighbours with equal angles the earlier is made invalid. Detections must be in angle order.
std::vector<BathyPoint> ResampleDetections(const BathyHeader& header, const std::vector<BathyPoint>& detections,
                                           const std::vector<double>& targets,
                                           const feature_constants::ResamplingTuning& tuning);

class EquiangularToEquidistantResamplingNode : public ProcessPacketNodeNoChange {
public:
    // Reads "equiangular_to_equidistant_no_points" and uses feature_constants::Resampling().
    EquiangularToEquidistantResamplingNode();
    EquiangularToEquidistantResamplingNode(int beamCountSetting, const feature_constants::ResamplingTuning& tuning);
    ~EquiangularToEquidistantResamplingNode() override;

    const std::vector<double>& GetAngleTable() const { return m_angles; }
    const SectorGeometry& GetAngleKey() const { return m_key; }

    static log4cpp::Category& s_log;

protected:
    void _ProcessSonarSetup(const SETUP_PACKET& packet) override;
    void _ProcessBathy(const BATHY_PACKET& packet) override;

private:
    bool m_rollCompensation = false;
    int m_beamCountSetting = -1;
    SectorGeometry m_key;
    std::vector<double> m_angles;
    const feature_constants::ResamplingTuning& m_tuning;
};
