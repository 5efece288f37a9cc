/*
 * Turns transmit statuses into register checks and, where needed, a timed recovery of the module.
 * OnTransmitStatus moves to the object's thread, drops repeats and queues _Evaluate, which leads
 * through _CheckVexa to _ReprogramResetVexa. Recovery runs in steps on single-shot timers: reload
 * and a first SetTx, then the full resend, then the release of m_recoveryInProgress, which blocks
 * a second recovery meanwhile. Link and state manager are fetched from the machine anew at each
 * step, and a step that finds one it needs missing does nothing.
 */
#include "machines/VexaReprogrammerHack.h"

#include "Engine/SonarCommunication.h"
#include "Engine/SonarStateManager.h"
#include "machines/SonarDataMachine.h"
#include "model/TxPulseSettings.h"

#include <QPointer>
#include <QStringList>
#include <QThread>
#include <log4cpp/Category.hh>

namespace {
log4cpp::Category& VexaReprogrammerHackLog() { return log4cpp::Category::getInstance("VexaReprogrammerHack"); }
const char* kSteerRegister = "STEER_OFFSET";
}  // namespace

VexaReprogrammerHack::VexaReprogrammerHack(SonarDataMachine* machine)
    : VexaReprogrammerHack(machine, Intervals()) {}

VexaReprogrammerHack::VexaReprogrammerHack(SonarDataMachine* machine, const Intervals& intervals)
    : m_machine(machine), m_holdOffTimer(this), m_intervals(intervals) {
    m_holdOffTimer.setSingleShot(true);
    m_holdOffTimer.setInterval(m_intervals.holdOffMs);
    // Forgetting the transmit flag makes the next transmit status count as a change, so the
    // registers are checked again during a long transmission.
    connect(&m_holdOffTimer, &QTimer::timeout, this, [this] { m_lastTransmitFlag = false; });
}

std::function<void(bool, bool)> VexaReprogrammerHack::GetTransmitStatusEntry() {
    // The returned function may outlive this object: QPointer turns null on destruction and later
    // calls then do nothing.
    QPointer<VexaReprogrammerHack> self(this);
    return [self](bool transmitting, bool check) {
        if (self)
            self->OnTransmitStatus(transmitting, check);
    };
}

void VexaReprogrammerHack::OnTransmitStatus(bool transmitting, bool check) {
    // The flags and the timer below are worked on in the object's own thread; a call from another
    // thread is queued and enters this method again there.
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(this, [this, transmitting, check] { OnTransmitStatus(transmitting, check); },
                                  Qt::QueuedConnection);
        return;
    }
    const bool previousTransmit = m_lastTransmitFlag;
    const bool previousModule = m_lastModuleFlag;
    m_lastTransmitFlag = transmitting;
    m_lastModuleFlag = check;
    // Passes a change of the transmit flag, or check going from false to true. After (true,
    // false), another (true, false) is dropped but (true, true) goes through. The flags are stored
    // even for a dropped status, so the next one is compared with the latest, and the hold-off
    // timer is not restarted.
    if (transmitting == previousTransmit && (check == previousModule || !check))
        return;
    // Queued so that the register query and any reload run from the event loop, after the status
    // caller has returned.
    QMetaObject::invokeMethod(this, [this, transmitting, check] { _Evaluate(transmitting, check); },
                              Qt::QueuedConnection);
    m_holdOffTimer.stop();
    if (transmitting)
        m_holdOffTimer.start();
}

void VexaReprogrammerHack::_Evaluate(bool transmitting, bool check) {
    if (!transmitting)
        VexaReprogrammerHackLog().info("Vexa ok.");
    else
        _CheckVexa(check);
}

// With reprogram set the module is reloaded without reading the registers first.
void VexaReprogrammerHack::_CheckVexa(bool reprogram) {
    if (reprogram) {
        _ReprogramResetVexa();
        return;
    }
    SonarCommunication* link = m_machine ? m_machine->GetSonarCommunication() : nullptr;
    if (!link)
        return;
    VexaReprogrammerHackLog().info("Check Vexa registers");
    // simplified() reduces each run of white space to one space, so the split below yields no
    // empty fields between words.
    const QString reply = link->SendCommand(QStringLiteral("getvexareg 0 0")).simplified();
    const int at = reply.indexOf(QLatin1String(kSteerRegister));
    if (at < 0)
        return;
    // Takes the third word from the register name on: "STEER_OFFSET x 65535" gives parts[2] =
    // "65535" and starts the recovery. A word that is not a decimal number counts as no loss.
    const QStringList parts = reply.mid(at, 30).split(QLatin1Char(' '));
    if (parts.size() > 2) {
        bool ok = false;
        const unsigned value = parts[2].toUInt(&ok, 10);
        if (ok && value == 65535u) {
            _ReprogramResetVexa();
            return;
        }
    }
    VexaReprogrammerHackLog().info("Vexa registers ok");
}

void VexaReprogrammerHack::_ReprogramResetVexa() {
    if (m_recoveryInProgress) {
        VexaReprogrammerHackLog().info("VexaReprogrammerHack::_ReprogramResetVexa - Vexa recovery in progress, skip the reprogramming this "
                   "time.");
        return;
    }
    SonarCommunication* link = m_machine ? m_machine->GetSonarCommunication() : nullptr;
    SonarStateManager* state = m_machine ? m_machine->GetSonarStateManager() : nullptr;
    if (!link || !state)
        return;
    // Set after the null checks, so a call that found no link or state manager leaves the next one
    // free to try.
    m_recoveryInProgress = true;
    VexaReprogrammerHackLog().info("Reprogram and reset Vexa");
    link->SendCommand(QStringLiteral("load_vexa /mnt/vexa.rbf"));
    TxPulseSettings tx = state->GetTxSettings();
    // This first SetTx carries the opposite of the stored matched-filter flag; _ResendTransmitter
    // sends the stored one a step later.
    bool inverted = !tx.matched_filter;
    link->SetTx(tx.frequency, tx.bandwidth, tx.amplitude, tx.sweep_time, inverted);
    QTimer::singleShot(m_intervals.recoveryStepMs, this, [this] {
        _ResendTransmitter();
        // The flag is cleared even if the resend returned early, so recovery cannot stay blocked.
        // With the default 2000 ms steps it ends about 4000 ms after the reload.
        QTimer::singleShot(m_intervals.recoveryStepMs, this, [this] { m_recoveryInProgress = false; });
    });
}

void VexaReprogrammerHack::_ResendTransmitter() {
    SonarCommunication* link = m_machine ? m_machine->GetSonarCommunication() : nullptr;
    SonarStateManager* state = m_machine ? m_machine->GetSonarStateManager() : nullptr;
    if (!link || !state)
        return;
    TxPulseSettings tx = state->GetTxSettings();
    link->SetTx(tx.frequency, tx.bandwidth, tx.amplitude, tx.sweep_time, tx.matched_filter);
    float direction = state->GetTxDirection();
    link->SetTxDirection(direction);
    float opening = state->GetTxOpeningAngle();
    link->SetTxOpeningAngle(opening);
    int beams = state->GetTxBeamNumber();
    link->SetTxBeamNumber(beams);
}

#include "moc_VexaReprogrammerHack.cpp"
