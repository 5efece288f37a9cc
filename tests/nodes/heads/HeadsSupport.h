#pragma once
// kestro processes on their own addresses and the namespace guard of the head tests.

#include "support/PrivateNetwork.h"
#include "../NodeTestSupport.h"
#include "../StatusTestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#define REQUIRE_PRIVATE_NETWORK()                                                                   \
    do {                                                                                            \
        if (!InPrivateNetwork()) GTEST_SKIP() << "needs a private network namespace (unshare -rn)"; \
    } while (0)

// One kestro bound to an address, with its own simulation root and log.
class Kestro {
public:
    // Empty when it could not start (the reason in Error()).
    bool Start(const QString& address, const QString& serial) {
        const QString exe = QDir(QCoreApplication::applicationDirPath()).filePath("kestro");
        if (!QFile::exists(exe)) {
            m_error = "kestro is not built beside the test binary";
            return false;
        }
        QDir(m_dir.path()).mkpath("sim/mnt");
        m_proc.setWorkingDirectory(m_dir.path());
        m_proc.setProcessChannelMode(QProcess::MergedChannels);
        m_proc.start(exe, {"-D", m_dir.filePath("sim"), "-L", m_dir.filePath("kestro.log"), "-S", serial, "-N",
                           "62810-1-b", "-B", address});
        if (!m_proc.waitForStarted()) {
            m_error = "kestro did not start";
            return false;
        }
        QByteArray out;
        const bool up = status_test::RunUntil(
            [&] {
                out += m_proc.readAll();
                return out.contains("Starting periodic household process") || m_proc.state() == QProcess::NotRunning;
            },
            15000);
        if (!up || m_proc.state() == QProcess::NotRunning) {
            m_error = out.toStdString();
            return false;
        }
        return true;
    }
    ~Kestro() {
        if (m_proc.state() != QProcess::NotRunning) {
            m_proc.kill();
            m_proc.waitForFinished();
        }
    }
    const std::string& Error() const { return m_error; }

private:
    QTemporaryDir m_dir;
    QProcess m_proc;
    std::string m_error;
};
