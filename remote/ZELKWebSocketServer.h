#pragma once
// Base of the WebSocket services: one plain (non-TLS) Qt WebSocket server on the configured
// address and the service's fixed port, and the list of connected client sockets. What a service
// does with a client is left to its _OnNewConnection.
//
// Everything here runs on the thread the object lives on; code on other threads reaches a client
// only by posting to that thread.

#include <QObject>
#include <QPointer>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <vector>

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

    QString m_serverName;
    int m_port;
    QPointer<QWebSocketServer> m_server;
    std::vector<QPointer<QWebSocket>> m_clients;  // oldest first

private:
    void _RemoveClient(QWebSocket* socket);

    int64_t m_maxMessageBytes;
    int m_maxClients;
};
