#pragma once
// Follows the seabed with the head's range gate while the head marks its bathymetry as adaptive:
// from each ping it measures the good part of the swath and keeps the farthest good detections,
// and every few seconds commands a stop range (or stop depth) of 1.1 to 1.5 times their median,
// clipped to the gates; when the bottom is lost near nadir it opens the gate to its maximum.
// Forwards every packet unchanged.

#include "model/MovingAverage.h"
#include "model/ProcessPacketNodeBase.h"

#include <map>
#include <vector>

class BathyPoints;
class SonarCommunication;

namespace log4cpp {
class Category;
}

class AdaptRangeNodeSingleHead : public ProcessPacketNodeNoChange {
public:
    // Lower and upper limit, metres of slant range along the beam.
    using Gates = std::pair<double, double>;

    explicit AdaptRangeNodeSingleHead(TickClock clock = SystemClockTicks);

    void SetCommunicator(SonarCommunication* communicator) { m_communicator = communicator; }
    // The transmit settings were changed from the range: no range change for the next 10 s.
    void MarkTxSettingsChanged();

    double GetAdaptionRate() const { return m_adaptionRate; }
    const std::vector<double>& GetRangeHistory() const { return m_rangeHistory; }

    // 1.5 when the swath quality is at least 0.95 and under half the swath is used, else 1.1.
    static double SelectAdaptionRate(double quality, double utilisation);
    // -1 when empty; the mean of the two middle values for an even count.
    static double MedianOfValues(std::vector<double> values);
    // The slant range of the swath edge for a stop depth (sector in radians, edge at most 80°).
    static double EdgeRangeForDepth(double stopDepth, double sector);

    static log4cpp::Category& s_log;

protected:
    void _ProcessSonarSetup(const SETUP_PACKET& packet) override;
    void _ProcessBathy(const BATHY_PACKET& packet) override;
    void _ProcessPosData(const POSDATA_PACKET& packet) override;

private:
    void _AddRollSample(double time, double roll);
    double _RollAt(double time) const;
    Gates _GatesAt(double angle, double roll) const;
    void _Evaluate(const BathyPoints& bathy);
    void _ApplyRange(double range);

    bool m_adaptive = false;
    double m_lastTxSettingsChange = 0.0;
    TickClock m_clock;
    int64_t m_holdOffUntil;
    SonarCommunication* m_communicator = nullptr;
    std::map<double, double> m_rollHistory;
    std::vector<double> m_rangeHistory;
    std::vector<double> m_nadirHistory;
    int m_gateMode = 0;
    double m_startRange = 0.0, m_stopRange = 0.0, m_startDepth = 0.0, m_stopDepth = 0.0;
    double m_viewingSector = 0.0;
    double m_rollMargin = 0.0;
    double m_adaptionRate = 1.1;
};
