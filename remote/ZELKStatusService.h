#pragma once
// The WebSocket status service "ZELKStatus" (port 40803): broadcasts small JSON status messages
// (a "title" and its members) to every connected client and reads nothing they send.
//
// The send operations may be called from any thread: a call from another thread posts itself,
// with a copy of its argument, to the service's thread, where the client list and the last
// statuses sent are kept.

#include "remote/ZELKWebSocketServer.h"

#include "SettingsPanelControls/PeripheralControl/RotatorTypes.h"

#include <QDateTime>
#include <QPointer>

#include <memory>

class QJsonObject;
struct BoatPosition;

struct SystemStatusReport {
    bool force = false;
    bool connected = false;
    bool streaming = false;
    bool recording = false;
    QDateTime startTime;
};

struct VexaStatusReport {
    bool force = false;
    bool isScanning = false;
    int numberOfBeams = 1;
    double openingAngle = 0.0;
    double direction = 0.0;
};

class ZELKStatusService : public ZELKWebSocketServer {
    Q_OBJECT
public:
    explicit ZELKStatusService(QObject* parent);
    ~ZELKStatusService() override;

    void SendBucketPosition(double latitude, double longitude);
    void SendDesignTemplateProgress(int percent);
    void SendRotatorStatus(const Rotator::State& state);
    // Sent when forced or when it differs from the last one sent.
    void SendVexaStatus(const VexaStatusReport& report);
    void SendSystemStatus(const SystemStatusReport& report);

    bool IsNoRotatorMode() const { return m_noRotatorMode; }

signals:
    void NewConnection();

public slots:
    void OnNewBoatPosition(std::shared_ptr<BoatPosition> boatPos);
    void OnNadirDepth(double nadirDepth);

protected slots:
    void _OnNewConnection() override;

private:
    // Whether the call was posted to the service's thread (the caller then returns).
    template <typename F>
    bool _PostedToOwnThread(F&& call);
    // status: a system, Vexa or rotator status, which every client gets; the other messages go
    // only to the clients that have had their status since they came.
    void _Broadcast(const QJsonObject& message, bool status);

    // Last system status sent.
    bool m_connected = false;
    bool m_streaming = false;
    bool m_recording = false;
    QDateTime m_startTime;
    // Last Vexa status sent.
    bool m_isScanning = false;
    int m_numberOfBeams = 1;
    double m_openingAngle = 0.0;
    double m_direction = 0.0;

    const bool m_noRotatorMode;
    // Clients that came since the last rotator status, the end of the status a new client is
    // answered with (NewConnection): the pings' messages wait until they have it, so that a new
    // client hears its status first.
    std::vector<QPointer<QWebSocket>> m_waiting;
};
