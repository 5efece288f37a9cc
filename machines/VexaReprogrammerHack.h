#pragma once
// Watchdog of a head's steerable transmitter module: on a transmit status it reads the module's
// registers and, when the steering register shows a lost configuration, reloads the module's
// image on the head and sends the transmit settings again. Lives on its machine's thread.

#include <QObject>
#include <QTimer>

#include <functional>

class SonarDataMachine;

class VexaReprogrammerHack : public QObject {
    Q_OBJECT
public:
    struct Intervals {
        int holdOffMs = 5000;       // a repeated transmit status is ignored this long
        int recoveryStepMs = 2000;  // from the reload to the resend, and from there to the end
    };

    explicit VexaReprogrammerHack(SonarDataMachine* machine);
    VexaReprogrammerHack(SonarDataMachine* machine, const Intervals& intervals);

    // The status entry; from any thread (the entry is handed to the object's thread).
    void OnTransmitStatus(bool transmitting, bool check);
    std::function<void(bool, bool)> GetTransmitStatusEntry();

    bool IsRecoveryInProgress() const { return m_recoveryInProgress; }

private:
    void _Evaluate(bool transmitting, bool check);
    void _CheckVexa(bool reprogram);
    void _ReprogramResetVexa();
    void _ResendTransmitter();

    SonarDataMachine* m_machine;
    bool m_recoveryInProgress = false;
    bool m_lastTransmitFlag = false;
    bool m_lastModuleFlag = false;
    QTimer m_holdOffTimer;
    const Intervals m_intervals;
};
