// Shared pieces of the head-pair tests: live machines on the real graph, a scripted head, kestro
// on an address of its own, and the transcript of the commands a machine sends.
#pragma once

#include "Engine/LinkPeers.h"

#include "Engine/SonarInfo.h"
#include "machines/SonarDataMachine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

// Shared by HeadAt() and the -N argument of kestro, so the head a machine expects and the head
// being simulated agree on the part number.
inline const QString kPairPartNumber = QStringLiteral("62810-1-b");

// Every call makes a new object. The defaults describe a primary; the second head of a pair needs
// its own address, serial and a privilege of 1.
inline std::shared_ptr<SonarInfo> HeadAt(const QString& address, const QString& serial = QStringLiteral("1234"),
                                         uint32_t privilege = 0) {
    auto head = std::make_shared<SonarInfo>(address);
    head->SetValue(SonarInfo::PartNumber, kPairPartNumber);
    head->SetValue(SonarInfo::Serial, serial);
    head->SetPrivilege(privilege);
    return head;
}

// The commands one machine sends (its SendingCommand), kept from its own thread.
class Transcript {
public:
    // With a direct connection the lambda runs in the emitting thread at the moment of sending, so
    // the order is kept and no event loop is needed. That is why the lines need a mutex. The
    // lambda holds a bare pointer to this object, which must outlive the machine's last command.
    void Attach(SonarDataMachine* machine) {
        QObject::connect(machine, &SonarDataMachine::SendingCommand, machine,
                         [this](QString command) { Add(command); }, Qt::DirectConnection);
    }
    void Add(const QString& command) {
        QMutexLocker lock(&m_mutex);
        m_lines << command;
    }
    // Returns a copy, so the caller can read it while more commands arrive. Size() taken earlier
    // serves as a mark: with a mark of 7, Lines(7) gives the commands sent after the first seven,
    // or an empty list if there are none.
    QStringList Lines(int from = 0) {
        QMutexLocker lock(&m_mutex);
        return m_lines.mid(from);
    }
    int Size() {
        QMutexLocker lock(&m_mutex);
        return m_lines.size();
    }
    // The lines that start with a word (the word and a blank, or the word alone).
    QStringList With(const QString& word, int from = 0) {
        QStringList out;
        // Goes through Lines(), which locks by itself. QMutex is not recursive by default, so
        // taking the lock here as well would deadlock. "set_tx" matches "set_tx 365.625 68.75" but
        // not a longer word that merely starts with it.
        for (const QString& line : Lines(from))
            if (line == word || line.startsWith(word + QLatin1Char(' '))) out << line;
        return out;
    }

private:
    QMutex m_mutex;
    QStringList m_lines;
};

// Runs the queued work of a machine's thread (twice: work posted by that work runs as well).
inline void Drain(SonarDataMachine* machine) {
    // Each pass posts an empty call and blocks until the machine's thread has reached it, so
    // everything queued before it has run. The thread must be running its event loop, and the
    // caller must be on another thread, or this never returns.
    for (int i = 0; i < 2; ++i) QMetaObject::invokeMethod(machine, [] {}, Qt::BlockingQueuedConnection);
}

// kestro on one loopback address with its own simulation root and log.
class KestroOn {
public:
    // Expected beside the test binary; the pair fixture skips its tests when it is absent.
    static QString Program() { return QDir(QCoreApplication::applicationDirPath()).filePath("kestro"); }
    // Keeps the address and serial so that Restart() can bring back the same head.
    bool Start(const QString& address, const QString& serial) {
        m_address = address;
        m_serial = serial;
        return Restart();
    }
    // Replaces the process but keeps the directory, so the simulation root and log carry over.
    // Changes to extraArgs take effect here, not in a running process.
    bool Restart() {
        Stop();
        proc = std::make_unique<QProcess>();
        QDir(dir.path()).mkpath("sim/mnt");
        proc->setWorkingDirectory(dir.path());
        // Merged so that the ready message is found whichever stream it is written to.
        proc->setProcessChannelMode(QProcess::MergedChannels);
        proc->start(Program(), QStringList{"-B", m_address, "-D", dir.filePath("sim"), "-L", dir.filePath("kestro.log"),
                                           "-S", "#" + m_serial, "-N", kPairPartNumber} +
                                   extraArgs);
        if (!proc->waitForStarted()) return false;
        // Output may arrive in pieces, so it is gathered until the whole message has been seen.
        // Without it before the timeout, the start counts as failed.
        QByteArray out;
        return WaitUntil([&] {
            out += proc->readAll();
            return out.contains("Starting periodic household process");
        });
    }
    // Does nothing when no process was started or it has already ended, so repeated calls are
    // fine. Waiting for the end makes sure the old process has let go of its address before a new
    // one starts.
    void Stop() {
        if (proc && proc->state() != QProcess::NotRunning) {
            proc->kill();
            proc->waitForFinished();
        }
    }
    ~KestroOn() { Stop(); }
    // Declared before the process, so it is destroyed after it: the directory must not vanish
    // under a running kestro.
    QTemporaryDir dir;
    std::unique_ptr<QProcess> proc;
    QStringList extraArgs;

private:
    QString m_address;
    QString m_serial;
};

// A live machine that notes every call the pair makes on it (on the caller's thread), then
// runs it as usual.
class NotingHead : public SonarDataMachine {
public:
    using SonarDataMachine::SonarDataMachine;

    QStringList Calls() {
        QMutexLocker lock(&m_mutex);
        return m_calls;
    }
    // The opening bracket makes this a match on the whole name, not on a prefix.
    QStringList CallsOf(const QString& name) {
        QStringList out;
        for (const QString& c : Calls())
            if (c.startsWith(name + QLatin1Char('('))) out << c;
        return out;
    }
    void Forget() {
        QMutexLocker lock(&m_mutex);
        m_calls.clear();
    }

    // This and the following overrides note the call with its arguments first and then pass it to
    // the base, so the note exists even before the head has acted on it.
    void ChangeDirection(double d) override {
        Note(QStringLiteral("ChangeDirection(%1)").arg(d));
        SonarDataMachine::ChangeDirection(d);
    }
    void ChangeOpeningAngle(double o) override {
        Note(QStringLiteral("ChangeOpeningAngle(%1)").arg(o));
        SonarDataMachine::ChangeOpeningAngle(o);
    }
    void SetGateTilt(double t) override {
        Note(QStringLiteral("SetGateTilt(%1)").arg(t));
        SonarDataMachine::SetGateTilt(t);
    }
    void ChangeTxSettings(TxPulseSettings tx) override {
        // Just the frequency and bandwidth are noted, as in "ChangeTxSettings(365.625,68.75)". A
        // change in another field doesn't show in the text.
        Note(QStringLiteral("ChangeTxSettings(%1,%2)").arg(tx.frequency).arg(tx.bandwidth));
        SonarDataMachine::ChangeTxSettings(tx);
    }
    void ChangePingRate(float r) override {
        Note(QStringLiteral("ChangePingRate(%1)").arg(r));
        SonarDataMachine::ChangePingRate(r);
    }
    void ChangeMaxPingRate(float r) override {
        Note(QStringLiteral("ChangeMaxPingRate(%1)").arg(r));
        SonarDataMachine::ChangeMaxPingRate(r);
    }
    void SetPingAndTriggerMode(PingMode p, TriggerMode::Mode t) override {
        // Modes are noted as plain integers, so tests compare text such as
        // "SetPingAndTriggerMode(3,3)".
        Note(QStringLiteral("SetPingAndTriggerMode(%1,%2)").arg(int(p)).arg(int(t)));
        SonarDataMachine::SetPingAndTriggerMode(p, t);
    }
    void SetTriggerEdge(TriggerEdge e) override {
        Note(QStringLiteral("SetTriggerEdge(%1)").arg(int(e)));
        SonarDataMachine::SetTriggerEdge(e);
    }
    void S7kServerSetPort(uint16_t port) override {
        Note(QStringLiteral("S7kServerSetPort(%1)").arg(port));
        SonarDataMachine::S7kServerSetPort(port);
    }
    void ApplyPredefined(QString name) override {
        // Noted and not passed on, unlike the other overrides: the machine itself doesn't run it.
        Note(QStringLiteral("ApplyPredefined(%1)").arg(name));
    }
    void ChangeLowerFilter(double v) override {
        Note(QStringLiteral("ChangeLowerFilter(%1)").arg(v));
        SonarDataMachine::ChangeLowerFilter(v);
    }
    void ChangeMsbSettings(MsbSettings m) override {
        // The settings are left out of the note, so tests can count these calls but not compare
        // values.
        Note(QStringLiteral("ChangeMsbSettings()"));
        SonarDataMachine::ChangeMsbSettings(m);
    }
    void ChangeMsbSpecificSettings(bool on) override {
        Note(QStringLiteral("ChangeMsbSpecificSettings(%1)").arg(on));
        SonarDataMachine::ChangeMsbSpecificSettings(on);
    }
    void SetMsbDisplayedData(MsbDisplayedFrequency f) override {
        Note(QStringLiteral("SetMsbDisplayedData()"));
        SonarDataMachine::SetMsbDisplayedData(f);
    }
    void ChangeAutoSoundVelocity(bool on) override {
        Note(QStringLiteral("ChangeAutoSoundVelocity(%1)").arg(on));
        SonarDataMachine::ChangeAutoSoundVelocity(on);
    }
    void ChangeSoundVelocity(float v) override {
        Note(QStringLiteral("ChangeSoundVelocity(%1)").arg(v));
        SonarDataMachine::ChangeSoundVelocity(v);
    }

private:
    void Note(const QString& call) {
        // A call from outside may be queued to the machine's thread and come through the same
        // override again there. Dropping calls made on that thread keeps one entry per call of the
        // pair.
        if (QThread::currentThread() == thread()) return;  // the machine's own queued re-entry
        QMutexLocker lock(&m_mutex);
        m_calls << call;
    }
    QMutex m_mutex;
    QStringList m_calls;
};
