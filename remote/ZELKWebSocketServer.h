#pragma once
// Base of the WebSocket services: one plain (non-TLS) Qt WebSocket server on the configured
// address and the service's fixed port, and the list of connected client sockets. What a service
// does with a client is left to its _OnNewConnection.
//
// Everything here runs on the thread the object lives on; code on other threads reaches a client
// only by posting to that thread.

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

class QTimer;
class QWebSocket;
class QWebSocketServer;

class ZELKWebSocketServer : public QObject {
    Q_OBJECT
public:
    ZELKWebSocketServer(const char* name, int port, QObject* parent);
    ~ZELKWebSocketServer() override;

    // Whether the last Start opened the listening port.
    bool IsListening() const;
    // The connected clients; on the service's thread only.
    size_t ClientCount() const;

public slots:
    // Listens on the "remote_services" address (loopback by default). A failure is logged;
    // the service then stays silent and the program goes on.
    void Start();

protected slots:
    virtual void _OnNewConnection() = 0;

protected:
    // Takes the next pending connection into the client list and returns it, or null when there
    // is none or the client cap is reached (that client is closed with code 1013).
    QWebSocket* _AddClient();
    // Sends unless the client has more than the queue cap ("remote_services"/"max_queued_bytes",
    // 8 MiB by default) still to be written: then the message is skipped, with one warning per
    // stall, until the queue is back under half the cap. Returns whether the message was queued.
    bool _Send(QWebSocket* socket, const QByteArray& bytes);

    QString m_serverName;
    int m_port;
    QPointer<QWebSocketServer> m_server;
    std::vector<QPointer<QWebSocket>> m_clients;  // oldest first

private slots:
    // A client that stays above the queue cap (its own pongs included) for the stall time
    // ("remote_services"/"stalled_client_close_ms", 10 s by default) is closed with 1008; one
    // above twice the cap is aborted at once.
    void _CheckStalledClients();

private:
    void _RemoveClient(QWebSocket* socket);
    // Aborts (logged with its address) a client with more than twice the queue cap still to be
    // written: its sends stop at the cap, so only its pongs grow the queue that far.
    bool _CloseIfOverfull(QWebSocket* socket);
    // Whether the client is stalled: above the cap, until it is back under half of it. The start
    // of a stall is logged.
    bool _Stalled(QWebSocket* socket);

    int64_t m_maxMessageBytes;
    int m_maxClients;
    int64_t m_maxQueuedBytes;
    int64_t m_stalledCloseMs;
    QTimer* m_stallTimer = nullptr;
    QElapsedTimer m_clock;
    std::map<QWebSocket*, qint64> m_stalledSince;  // ms of m_clock
};
