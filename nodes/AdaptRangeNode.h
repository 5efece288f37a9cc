#pragma once
// Adapts the stop range of both heads of a dual-head system together while the pair pings in the
// adaptive mode: the primary gets R, every secondary R - secondary_range_cutoff. A rise commands
// the primary first and the secondaries once the primary confirmed by read-back; a fall commands
// the secondaries first. A terminal node: it forwards nothing.

#include "model/MovingAverage.h"
#include "model/ProcessPacketNodeBase.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

class BathyPoints;
class ISonarSetup;
class SonarCommunication;
class QString;

namespace log4cpp {
class Category;
}

namespace zelk_gui_facade {

class AdaptRangeNode : public ProcessPacketNodeNoChange {
public:
    struct Toolbox {
        SonarCommunication* communicator = nullptr;
        int deviceId = 0;
        uint64_t pings = 0;
        uint64_t confirmedAt = 0;
        uint64_t checkAt = 0;
        double farthestAcceptableRange = -1.0;
        uint64_t validPoints = 0;
        uint64_t nonGoodPoints = 0;

        void Update(const BathyPoints& bathy);
    };

    static constexpr int64_t kEvaluationTicks = 20000000;  // 2 s

    explicit AdaptRangeNode(TickClock clock = SystemClockTicks);

    void SetEnabled(bool on) { m_enabled.store(on); }
    void SetPrimaryToolbox(SonarCommunication* communicator, int deviceId);
    void AddToolbox(SonarCommunication* communicator, int deviceId);

    int GetState() const { return m_state.load(); }
    double GetR() const { return m_R; }
    bool IsAdaptivePingMode() const { return m_adaptivePingMode; }
    Toolbox GetPrimary() const;
    std::vector<Toolbox> GetSecondaries() const;

    // The stop range of a bare "range" reply: two values (gate modes 0 and 1) or four (mode 2),
    // the stop range second in both. False for any other reply.
    static bool StopRangeOfReply(const QString& reply, double& stop);

    static log4cpp::Category& s_log;

protected:
    void _ProcessSystemState(const STATE_PACKET& packet) override;
    void _ProcessSonarSetup(const SETUP_PACKET& packet) override;
    void _ProcessBathy(const BATHY_PACKET& packet) override;

private:
    Toolbox& _FindToolbox(int deviceId);
    double _ComputeTargetRange();
    void _Command(Toolbox& head, double stopRange);
    bool _ReadBack(Toolbox& head, double expected);

    std::atomic<bool> m_enabled{false};
    bool m_adaptivePingMode = false;
    std::shared_ptr<ISonarSetup> m_setup;
    mutable std::recursive_mutex m_lock;
    Toolbox m_primary;
    double m_R = 0.0;
    double m_previousR = 0.0;
    std::vector<Toolbox> m_secondaries;
    std::atomic<int> m_state{1};  // read by GetState without the lock
    TickClock m_clock;
    int64_t m_nextEvaluation;
};

}  // namespace zelk_gui_facade
