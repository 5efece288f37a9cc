#pragma once
// Long-running rotator operations: one move with its arrival, and a sector scan made of moves
// with a dwell at each sector. Actions are made, started and deleted on the rotator thread.

#include "SettingsPanelControls/PeripheralControl/IRotatorCommunicator.h"
#include "SettingsPanelControls/PeripheralControl/RotatorState.h"
#include "SettingsPanelControls/PeripheralControl/RotatorTypes.h"

#include <functional>
#include <map>
#include <memory>

class QTimer;

// The sector centres of a scan: from start + S/2 towards stop - S/2 in steps of (1 - overlap) x S.
class SectorIterator {
public:
    SectorIterator(const Rotator::ScanningParams& params, double overlap);
    double Next();
    bool IsFinished() const { return m_finished; }

private:
    bool m_continuous = false;
    bool m_finished = false;
    int m_index = -1;
    double m_direction = 1.0;
    double m_firstCentre = 0.0;
    double m_lastCentre = 0.0;
    double m_step = 0.0;
};

namespace Rotator {

class IAction {
public:
    virtual ~IAction() = default;
    virtual void Start() = 0;
};

// Sends the move; on its acknowledgement marks the pan moving and waits for the state to report
// it still; then reports arrival once, with the position.
class MoveAction : public IAction {
public:
    MoveAction(IRotatorCommunicator* communicator, ObservedState* state, double targetDegrees, Callback acknowledged,
               Callback arrived);
    ~MoveAction() override;
    void Start() override;

private:
    void _OnAcknowledged(const CallbackParams& params);
    void _OnState(const State& state);

    IRotatorCommunicator* m_communicator;
    ObservedState* m_state;
    Callback m_acknowledged;
    Callback m_arrived;
    double m_target;
    IRotatorCommunicator::CallbackRef m_command;
    std::function<void()> m_unsubscribe = [] {};
};

class ScanningAction : public IAction {
public:
    ScanningAction(IRotatorCommunicator* communicator, ObservedState* state, const std::map<int, double>* speedMap,
                   double overlap, const ScanningParams& params, Callback started, Callback finished);
    ~ScanningAction() override;
    void Start() override;

private:
    void _Step();
    void _OnArrived(const CallbackParams& params);
    void _Finish();

    IRotatorCommunicator* m_communicator;
    ObservedState* m_state;
    const std::map<int, double>* m_speedMap;
    std::unique_ptr<MoveAction> m_move;
    std::unique_ptr<QTimer> m_dwell;
    ScanningParams m_params;
    Callback m_started;
    Callback m_finished;
    SectorIterator m_sectors;
};

}  // namespace Rotator
