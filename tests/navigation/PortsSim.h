#pragma once
// The python POS MV ports (posmv_sim.py ports): commands on its stdin, JSON events on its stdout,
// waited for while the test's event loop runs.

#include "support/PrivateNetwork.h"
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

// Runs the event loop until done() holds or the time is up.
inline bool SpinUntil(const std::function<bool()>& done, int timeoutMs = 10000) {
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

class PortsSim {
public:
    explicit PortsSim(const QStringList& args) {
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start("/usr/bin/python3",
                        QStringList{QString(ZELK_NAV_TEST_DIR) + "/posmv_sim.py", QStringLiteral("ports")} + args);
        m_started = m_process.waitForStarted(10000) && !Wait("ready").isEmpty();
    }
    ~PortsSim() {
        if (m_process.state() == QProcess::Running) {
            Send("quit");
            if (!m_process.waitForFinished(3000)) m_process.kill();
            m_process.waitForFinished(3000);
        }
    }
    bool Started() const { return m_started; }

    void Send(const std::string& command) {
        m_process.write((command + "\n").c_str());
        m_process.waitForBytesWritten(1000);
    }
    // The next event of that name (earlier events of other names are kept).
    QJsonObject Wait(const std::string& event, int timeoutMs = 10000) {
        QJsonObject found;
        SpinUntil(
            [&] {
                _Read();
                for (auto it = m_events.begin(); it != m_events.end(); ++it) {
                    if ((*it)["event"].toString().toStdString() == event) {
                        found = *it;
                        m_events.erase(it);
                        return true;
                    }
                }
                return m_process.state() != QProcess::Running && !m_process.canReadLine();
            },
            timeoutMs);
        return found;
    }
    QJsonObject Command(const std::string& command, const std::string& event) {
        Send(command);
        return Wait(event);
    }
    std::string Errors() { return m_process.readAllStandardError().toStdString(); }

private:
    void _Read() {
        while (m_process.canReadLine())
            m_events.push_back(QJsonDocument::fromJson(m_process.readLine()).object());
    }

    QProcess m_process;
    std::vector<QJsonObject> m_events;
    bool m_started = false;
};
