/*
 * Runs pan moves and sector scans as chains of callbacks, without waiting. MoveAction sends a
 * target and, once it is acknowledged, watches the shared state until the pan stops moving.
 * ScanningAction takes targets from SectorIterator, runs one MoveAction for each, pauses on a
 * single-shot timer and then steps on or finishes. The communicator, state and speed map are
 * borrowed and must outlive the actions.
 */
#include "SettingsPanelControls/PeripheralControl/RotatorActions.h"

#include <QTimer>

#include <algorithm>

SectorIterator::SectorIterator(const Rotator::ScanningParams& params, double overlap)
    : m_continuous(params.continuous)
{
    // Centres lie half a sector inside the limits. For 0 to 100 with sector 40 and overlap 0 they
    // run from 20 to 80 in steps of 40; for 100 to 0 the direction is -1 and they run from 80 to
    // 20.
    const double s = params.sectorSize;
    m_direction = params.stopAngle - params.startAngle >= 0 ? 1.0 : -1.0;
    m_firstCentre = params.startAngle + m_direction * s / 2;
    m_lastCentre = params.stopAngle - m_direction * s / 2;
    m_step = (1.0 - overlap) * s;
}

double SectorIterator::Next()
{
    ++m_index;
    const double candidate = m_firstCentre + m_index * m_direction * m_step;
    // A candidate at or past the last centre is replaced by it: 20, 60, then 80 instead of 100. A
    // range narrower than one sector gives a single position, its middle: 0 to 30 with sector 40
    // gives 10.
    if (candidate != m_lastCentre && (m_lastCentre - candidate) * m_direction > 0) return candidate;
    // The next call increments this to 0, so a continuous scan jumps back to the first centre and
    // repeats in the same direction.
    if (m_continuous)
        m_index = -1;
    else
        m_finished = true;
    return m_lastCentre;
}

namespace Rotator {

MoveAction::MoveAction(IRotatorCommunicator* communicator, ObservedState* state, double targetDegrees,
                       Callback acknowledged, Callback arrived)
    : m_communicator(communicator),
      m_state(state),
      m_acknowledged(std::move(acknowledged)),
      m_arrived(std::move(arrived)),
      m_target(targetDegrees)
{
}

MoveAction::~MoveAction()
{
    m_unsubscribe();
    Callback::Disarm(m_command);  // a late reply then calls nothing
}

void MoveAction::Start()
{
    m_command = m_communicator->MoveTo(m_target, Callback([this](const CallbackParams& p) { _OnAcknowledged(p); }));
}

void MoveAction::_OnAcknowledged(const CallbackParams& params)
{
    if (params.error) {
        Callback arrived = std::move(m_arrived);
        m_arrived = {};
        arrived(CallbackParams::Error(params.error));
        return;
    }
    m_unsubscribe = m_state->AddCallback([this](const State& s) { _OnState(s); });
    // _OnState takes pan_moving false as arrival, so the pan must be marked as moving before later
    // state updates are judged.
    m_state->SetPanMoving(true);
    m_acknowledged();
}

void MoveAction::_OnState(const State& state)
{
    // An emptied m_arrived marks the move as reported, so further state changes do not report it
    // again.
    if (state.pan_moving || m_arrived.IsEmpty()) return;
    Callback arrived = std::move(m_arrived);
    m_arrived = {};
    CallbackParams p;
    p.pan = state.pan;
    p.tilt = state.tilt;
    arrived(p);  // may delete this action: nothing of it is touched afterwards
}

ScanningAction::ScanningAction(IRotatorCommunicator* communicator, ObservedState* state,
                               const std::map<int, double>* speedMap, double overlap, const ScanningParams& params,
                               Callback started, Callback finished)
    : m_communicator(communicator),
      m_state(state),
      m_speedMap(speedMap),
      m_params(params),
      m_started(std::move(started)),
      m_finished(std::move(finished)),
      m_sectors(params, overlap)
{
}

ScanningAction::~ScanningAction()
{
    // The timer and the move go before the scanning flag changes, so neither can react to that
    // change. The callbacks are dropped uncalled: a scan destroyed early does not report that it
    // finished.
    if (m_dwell) m_dwell->stop();
    m_move.reset();
    m_state->SetScanning(false);
    m_started = {};
    m_finished = {};
    m_dwell.reset();
}

void ScanningAction::Start()
{
    m_state->SetScanning(true);
    _Step();
}

void ScanningAction::_Step()
{
    const double target = m_sectors.Next();
    Callback acknowledged = std::move(m_started);  // fires once, at the first acknowledgement
    m_started = {};
    // Deleting the old move is possible here because _Step is entered from Start or the timer, not
    // from a callback of that move.
    m_move.reset();
    m_move = std::make_unique<MoveAction>(m_communicator, m_state, target, std::move(acknowledged),
                                          Callback([this](const CallbackParams& p) { _OnArrived(p); }));
    m_move->Start();
}

void ScanningAction::_OnArrived(const CallbackParams& params)
{
    if (params.error) return;  // the scan stops moving; it stays "scanning" until replaced
    if (!m_dwell) {
        m_dwell = std::make_unique<QTimer>();
        m_dwell->setSingleShot(true);
        // Truncated to whole milliseconds; the speed was checked against the map before the start.
        const double ms = m_speedMap->at(m_params.speed) * 1000.0;
        // Capped at the largest int so the conversion cannot overflow; 0.25 in the map gives 250
        // ms. Even an interval of 0 returns to the event loop first, which lets _OnArrived leave
        // the move before _Step deletes it.
        m_dwell->setInterval(ms > 0 ? int(std::min(ms, 2147483647.0)) : 0);
        QObject::connect(m_dwell.get(), &QTimer::timeout, m_dwell.get(), [this] { _Step(); });
    }
    if (m_sectors.IsFinished()) {
        // The last move is deleted by the finish step: this call comes from inside it.
        QObject::disconnect(m_dwell.get(), nullptr, nullptr, nullptr);
        QObject::connect(m_dwell.get(), &QTimer::timeout, m_dwell.get(), [this] { _Finish(); });
    }
    m_dwell->start();
}

void ScanningAction::_Finish()
{
    m_move.reset();
    m_state->SetScanning(false);
    // Moved to a local and called last, so the callback may delete this action.
    Callback finished = std::move(m_finished);
    m_finished = {};
    finished();
}

}  // namespace Rotator
