#pragma once
// One attempt, on its own thread "AutoConnectorThread", to connect again to the heads the
// program was last connected to: every remembered head must still be known with an IP address,
// or nothing is connected. The result comes as one AutoConnect per start (null: nothing to do).
// A remembered head whose discovery reply now names another part number for its serial (an
// exchanged head) is connected as the model it reports, never with the remembered model's settings.

#include "Engine/SonarInfo.h"

#include <QObject>
#include <QString>

#include <functional>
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
    // The discovery reply of the head at an address, or null (no answer in time).
    using Probe = std::function<std::shared_ptr<SonarInfo>(const QString& address)>;
    // The request with every head whose reply names its serial under another part number taken as
    // that reply's record (role and name kept, the former part number noted). Null stays null.
    static std::shared_ptr<ConnectionRequest> AsReported(const std::shared_ptr<ConnectionRequest>& request,
                                                         const Probe& probe);
    // The probe used on the connector's thread (a discovery probe of the address by default).
    void SetProbe(Probe probe) { m_probe = std::move(probe); }

signals:
    void AutoConnect(std::shared_ptr<ConnectionRequest> request);

private slots:
    void _OnThreadStarted();

private:
    std::vector<RememberedSonar> m_rememberedSonars;
    Probe m_probe;
    ThreadedObject* m_thread;
    bool m_started = false;
};
