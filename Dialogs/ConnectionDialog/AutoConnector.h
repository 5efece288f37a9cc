#pragma once
// One attempt, on its own thread "AutoConnectorThread", to connect again to the heads the
// program was last connected to: every remembered head must still be known with an IP address,
// or nothing is connected. The result comes as one AutoConnect per start (null: nothing to do).

#include "Engine/SonarInfo.h"

#include <QObject>
#include <QString>

#include <memory>
#include <vector>

class ThreadedObject;

class AutoConnector : public QObject {
    Q_OBJECT
public:
    struct RememberedSonar {
        QString sonarId;
        int privilege = 0;
    };

    // Reads the remembered heads; the thread is not started yet.
    AutoConnector();
    ~AutoConnector() override;

    void Start();
    // Stops the thread and waits for it (not from the thread itself). Call before deleting the
    // connector from another thread.
    void StopThread();

    const std::vector<RememberedSonar>& GetRememberedSonars() const { return m_rememberedSonars; }
    // The request for the remembered heads: null when one is unknown or none is remembered.
    static std::shared_ptr<ConnectionRequest> BuildRequest(const std::vector<RememberedSonar>& sonars);

signals:
    void AutoConnect(std::shared_ptr<ConnectionRequest> request);

private slots:
    void _OnThreadStarted();

private:
    std::vector<RememberedSonar> m_rememberedSonars;
    ThreadedObject* m_thread;
    bool m_started = false;
};
