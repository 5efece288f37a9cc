#pragma once
// While the automatic bandwidth toggle is on, collects the farthest acceptable detection range
// of each ping and every 5 s announces the largest as the adaptive transmit range downstream, in
// a system-state packet whose only change bit is that range's. Forwards every packet unchanged.

#include "model/MovingAverage.h"
#include "model/ProcessPacketNodeBase.h"

#include <vector>

class BathyPoints;

class AdaptTxSettingsNode : public ProcessPacketNodeNoChange {
public:
    static constexpr uint64_t kAdaptTxRangeBit = 0x0080000000000000ull;
    static constexpr size_t kMaxRanges = 200;
    static constexpr int64_t kPeriodTicks = 50000000;  // 5 s

    explicit AdaptTxSettingsNode(TickClock clock = SystemClockTicks);

    bool IsEnabled() const { return m_enabled; }
    const std::vector<double>& GetCollectedRanges() const { return m_ranges; }

    // Largest range among the primary detections of quality above 1; -1 when there is none.
    static double FarthestAcceptableRange(const BathyPoints& bathy);

protected:
    void _ProcessSonarSetup(const SETUP_PACKET& packet) override;
    void _ProcessBathy(const BATHY_PACKET& packet) override;

private:
    void _CollectRange(const BathyPoints& bathy);
    void _EmitAdaptTxRange();

    TickClock m_clock;
    std::vector<double> m_ranges;
    bool m_enabled = false;
    int64_t m_nextEmission;
};
