#pragma once
// Turns the good main detections of each bathymetry ping into UTM points with a vertical
// coordinate, from the navigation records on the same input. Each ping waits until the
// navigation covers it, or until it is 0.1 s old by the workstation clock.

#include "model/ProcessPacketNodeBase.h"
#include "services/GeoreferencingSettings.h"

#include <deque>
#include <fstream>
#include <functional>
#include <memory>

namespace log4cpp {
class Category;
}

template <class AttitudeRole, class PositionRole, class DatumRole, class RotatorRole>
class GeoReferencingNode : public ProcessPacketNodeNoChange {
public:
    // Wall-clock seconds since 1970.
    using Clock = std::function<double()>;
    explicit GeoReferencingNode(const GeoreferencingSettings& settings, Clock clock = {});
    ~GeoReferencingNode() override;

protected:
    void _ProcessBathy(const BATHY_PACKET& packet) override;
    void _ProcessPosData(const POSDATA_PACKET& packet) override;

private:
    void _ProcessQueue();
    void _Georeference(const std::shared_ptr<BathyPoints>& ping);

    AttitudeRole m_attitude;
    PositionRole m_position;
    DatumRole m_datum;
    RotatorRole m_rotator;
    std::deque<std::shared_ptr<BathyPoints>> m_pending;
    double m_lastPingTime = 0.0;
    GeoreferencingSettings m_settings;
    std::ofstream m_dump;
    Clock m_clock;
    static int s_rayTraceFailures;
};

log4cpp::Category& GeoReferencingNodeLog();

// The instance the settings select; throws std::runtime_error when none fits.
std::unique_ptr<IProcessPacketNode> CreateGeoReferencingNode(const GeoreferencingSettings& settings,
                                                             std::function<double()> clock = {});
