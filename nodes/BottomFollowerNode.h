#pragma once
// Keeps the displayed range on the seabed: from each bathymetry record it estimates the
// bottom (95th percentile of the detection ranges) at most every 5 seconds, keeps a band from
// 60 % to 125 % of the estimate and, when an estimate leaves the band, announces a new total
// range (1.25 × the estimate) downstream in a system-state packet.

#include "model/ProcessPacketNodeBase.h"

#include <QObject>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

class BathyPoints;
class ISonarSetup;
class SystemState;

namespace log4cpp {
class Category;
}

class BottomFollowerNode : public QObject, public ProcessPacketNodeNoChange {
    Q_OBJECT
public:
    // Seconds since 1970; the system clock when not given.
    using Clock = std::function<int64_t()>;
    explicit BottomFollowerNode(Clock clock = Clock());

    void SetEnabled(bool on);
    bool IsEnabled() const { return m_enabled.load(); }

    // 95th percentile of the detection ranges in metres; throws std::out_of_range for a
    // record without points.
    static double EstimateBottom(const BathyPoints& bathy);

    double GetTarget() const { return m_target; }
    double GetMin() const { return m_min; }
    double GetMax() const { return m_max; }
    int64_t GetLastRefresh() const { return m_lastRefresh; }
    const std::shared_ptr<SystemState>& GetSystemState() const { return m_state; }

    static log4cpp::Category& s_log;

protected:
    void _ProcessSonarSetup(const SETUP_PACKET& packet) override;
    void _ProcessSystemState(const STATE_PACKET& packet) override;
    void _ProcessBathy(const BATHY_PACKET& packet) override;

private:
    void _Refresh(const BathyPoints& bathy);
    void _ResetBand(double target);

    Clock m_clock;
    double m_target = 0.0;
    double m_max = 0.0;
    double m_min = 0.0;
    int64_t m_lastRefresh = 0;
    std::atomic<bool> m_enabled{false};
    std::shared_ptr<SystemState> m_state;
    std::shared_ptr<ISonarSetup> m_setup;
};
