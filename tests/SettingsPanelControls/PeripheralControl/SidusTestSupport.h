#pragma once
// Fixtures of the Sidus tests: an application folder of the test's own with an optional
// calibration file, and the python unit stand-in on one end of a socat pty pair.

#include "services/FilePath.h"
#include "support/PtyPair.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QStringList& list, std::ostream* os) { *os << "[" << list.join(" , ").toStdString() << "]"; }

namespace sidustest {

// Makes a fresh folder the application folder; Calibrate writes config/sidus_calibration.ini.
class AppFolder {
public:
    AppFolder() { OverrideApplicationFolder(m_dir.path()); }
    ~AppFolder() { OverrideApplicationFolder(QString()); }
    void Calibrate(const QByteArray& body)
    {
        QDir(m_dir.path()).mkpath("config");
        QFile f(m_dir.filePath("config/sidus_calibration.ini"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[sidus_unit_calibration]\n" + body);
    }
    void CalibrateAs(const char* type)
    {
        Calibrate(QByteArray("pan_motor_zero_deg_cmd=4095\ntilt_motor_zero_deg_cmd=4095\ncmd_per_deg=11.375\n") +
                  "rotator_type=" + type + "\nspeed_cmd_mult=1\n");
    }
    QString Path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};

// tests/.../sidus_standin.py on the pty end b; the worker opens end a (Port()).
class SidusStandIn {
public:
    explicit SidusStandIn(const QStringList& switches = {})
    {
        if (!m_pty.ok) return;
        m_log = m_pty.dir.filePath("standin.log");
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start("python3", QStringList{ZELK_ROTATOR_TEST_DIR "/sidus_standin.py", m_pty.b, "--log", m_log} +
                                       switches);
        m_ok = m_process.waitForStarted(5000) && QTest::qWaitFor([&] {
                   m_process.waitForReadyRead(20);
                   return m_process.peek(16).startsWith("ready\n");
               }, 10000);
    }
    ~SidusStandIn()
    {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
    bool Ok() const { return m_ok; }
    QString Port() const { return m_pty.a; }
    // Every byte the unit received so far.
    QByteArray Received() const
    {
        QFile f(m_log);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    bool WaitReceived(const QByteArray& bytes, int timeoutMs = 5000) const
    {
        return QTest::qWaitFor([&] { return Received() == bytes; }, timeoutMs);
    }

private:
    PtyPair m_pty;
    QProcess m_process;
    QString m_log;
    bool m_ok = false;
};

}  // namespace sidustest
