#include "remote/ZELKWebSocketServer.h"

#include "services/SettingsKeys.h"

#include <QAbstractSocket>
#include <QHostAddress>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>

#include <log4cpp/Category.hh>

#include <algorithm>

namespace {
log4cpp::Category& ZELKWebSocketServerLog() { return log4cpp::Category::getInstance("ZELKWebSocketServer"); }

constexpr auto kTryAgainLater = QWebSocketProtocol::CloseCode(1013);
constexpr int kStallCheckMs = 100;
}  // namespace

ZELKWebSocketServer::ZELKWebSocketServer(const char* name, int port, QObject* parent)
    : QObject(parent),
      m_serverName(QString::fromUtf8(name)),
      m_port(port),
      m_maxMessageBytes(ReadRemoteServicesMaxMessageBytes()),
      m_maxClients(ReadRemoteServicesMaxClients()),
      m_maxQueuedBytes(ReadRemoteServicesMaxQueuedBytes()),
      m_stalledCloseMs(ReadRemoteServicesStalledClientCloseMs()),
      m_stallTimer(new QTimer(this))
{
    m_clock.start();
    m_stallTimer->setInterval(kStallCheckMs);
    connect(m_stallTimer, &QTimer::timeout, this, &ZELKWebSocketServer::_CheckStalledClients);
}

ZELKWebSocketServer::~ZELKWebSocketServer() = default;

bool ZELKWebSocketServer::IsListening() const { return m_server && m_server->isListening(); }

size_t ZELKWebSocketServer::ClientCount() const
{
    return size_t(std::count_if(m_clients.begin(), m_clients.end(), [](const QPointer<QWebSocket>& c) { return !c.isNull(); }));
}

void ZELKWebSocketServer::Start()
{
    // A server of an earlier Start would keep its port open beside the new one.
    delete m_server.data();
    m_server = new QWebSocketServer(m_serverName, QWebSocketServer::NonSecureMode, this);
    connect(m_server.data(), &QWebSocketServer::newConnection, this, &ZELKWebSocketServer::_OnNewConnection);

    const QString address = ReadRemoteServicesListenAddress();
    const std::string name = m_serverName.toStdString();
    QHostAddress host;
    if (!host.setAddress(address)) {
        ZELKWebSocketServerLog().error("%s cannot listen on port %d: \"%s\" is not an IP address", name.c_str(), m_port,
                    address.toStdString().c_str());
        return;
    }
    if (!host.isLoopback())
        ZELKWebSocketServerLog().warn("%s listens on %s, which is not a loopback address: every host that reaches it can use the service",
                   name.c_str(), address.toStdString().c_str());
    if (!m_server->listen(host, quint16(m_port))) {
        ZELKWebSocketServerLog().error("%s cannot listen on %s port %d: %s", name.c_str(), address.toStdString().c_str(), m_port,
                    m_server->errorString().toStdString().c_str());
        return;
    }
    ZELKWebSocketServerLog().info("%s listening on %s port %d", name.c_str(), address.toStdString().c_str(), m_port);
}

QWebSocket* ZELKWebSocketServer::_AddClient()
{
    if (!m_server) return nullptr;
    QWebSocket* socket = m_server->nextPendingConnection();
    if (!socket) return nullptr;
    socket->setParent(this);  // open clients go with the service
    connect(socket, &QWebSocket::disconnected, this, [this, socket] { _RemoveClient(socket); });
    const std::string peer = socket->peerAddress().toString().toStdString();
    m_clients.erase(std::remove(m_clients.begin(), m_clients.end(), nullptr), m_clients.end());
    if (int(m_clients.size()) >= m_maxClients) {
        ZELKWebSocketServerLog().warn("%s refuses the client %s:%d: %d clients already connected", m_serverName.toStdString().c_str(),
                   peer.c_str(), int(socket->peerPort()), m_maxClients);
        socket->close(kTryAgainLater, QStringLiteral("Too many clients"));
        return nullptr;
    }
    socket->setMaxAllowedIncomingFrameSize(quint64(m_maxMessageBytes));
    socket->setMaxAllowedIncomingMessageSize(quint64(m_maxMessageBytes));
    m_clients.emplace_back(socket);
    if (!m_stallTimer->isActive()) m_stallTimer->start();
    // The socket answers pings by itself, past any cap of ours: its queue is looked at after each
    // read, so a client that pings and never reads is closed before its pongs pile up.
    if (auto* tcp = socket->findChild<QAbstractSocket*>()) {
        const QPointer<QWebSocket> watched(socket);
        connect(tcp, &QIODevice::readyRead, this, [this, watched] {
            if (watched) _CloseIfOverfull(watched);
        });
    }
    ZELKWebSocketServerLog().info("%s accepted the client %s:%d", m_serverName.toStdString().c_str(), peer.c_str(),
               int(socket->peerPort()));
    return socket;
}

void ZELKWebSocketServer::_RemoveClient(QWebSocket* socket)
{
    const auto it = std::find(m_clients.begin(), m_clients.end(), socket);
    if (it != m_clients.end()) m_clients.erase(it);
    m_stalledSince.erase(socket);
    if (m_clients.empty()) m_stallTimer->stop();
    socket->deleteLater();
}

bool ZELKWebSocketServer::_Stalled(QWebSocket* socket)
{
    const qint64 queued = socket->bytesToWrite();
    const auto it = m_stalledSince.find(socket);
    // A stall ends only once half the cap is written, so a client that reads nothing stays stalled.
    if (queued <= (it == m_stalledSince.end() ? m_maxQueuedBytes : m_maxQueuedBytes / 2)) {
        if (it != m_stalledSince.end()) {
            ZELKWebSocketServerLog().info("%s: the client %s:%d reads again", m_serverName.toStdString().c_str(),
                       socket->peerAddress().toString().toStdString().c_str(), int(socket->peerPort()));
            m_stalledSince.erase(it);
        }
        return false;
    }
    if (it == m_stalledSince.end()) {
        m_stalledSince.emplace(socket, m_clock.elapsed());
        ZELKWebSocketServerLog().warn("%s: the client %s:%d does not read (%lld bytes queued, at most %lld): messages to it are skipped",
                   m_serverName.toStdString().c_str(), socket->peerAddress().toString().toStdString().c_str(),
                   int(socket->peerPort()), static_cast<long long>(queued), static_cast<long long>(m_maxQueuedBytes));
    }
    return true;
}

bool ZELKWebSocketServer::_Send(QWebSocket* socket, const QByteArray& bytes)
{
    if (!socket || !socket->isValid() || _Stalled(socket)) return false;
    socket->sendBinaryMessage(bytes);
    return true;
}

bool ZELKWebSocketServer::_CloseIfOverfull(QWebSocket* socket)
{
    const qint64 queued = socket->bytesToWrite();
    if (queued <= 2 * m_maxQueuedBytes || socket->state() == QAbstractSocket::UnconnectedState) return false;
    ZELKWebSocketServerLog().warn("%s closes the client %s:%d: %lld bytes wait to be written to it, more than twice the cap of %lld "
               "(its own pongs included)",
               m_serverName.toStdString().c_str(), socket->peerAddress().toString().toStdString().c_str(),
               int(socket->peerPort()), static_cast<long long>(queued), static_cast<long long>(m_maxQueuedBytes));
    // A peer that reads nothing would not read a close frame either.
    socket->abort();
    return true;
}

void ZELKWebSocketServer::_CheckStalledClients()
{
    const qint64 now = m_clock.elapsed();
    const std::vector<QPointer<QWebSocket>> clients = m_clients;
    for (const QPointer<QWebSocket>& client : clients) {
        if (client && _CloseIfOverfull(client)) continue;
        if (!client || !_Stalled(client)) continue;
        const auto it = m_stalledSince.find(client.data());
        if (it == m_stalledSince.end() || it->second < 0 || now - it->second < m_stalledCloseMs) continue;
        ZELKWebSocketServerLog().warn("%s closes the client %s:%d: it read nothing for %lld ms", m_serverName.toStdString().c_str(),
                   client->peerAddress().toString().toStdString().c_str(), int(client->peerPort()),
                   static_cast<long long>(now - it->second));
        it->second = -1;  // closed once
        client->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("Client does not read"));
        // A peer that reads nothing never reads the close either.
        const QPointer<QWebSocket> socket = client;
        QTimer::singleShot(int(std::min<int64_t>(m_stalledCloseMs, 5000)), this, [socket] {
            if (socket && socket->state() != QAbstractSocket::UnconnectedState) socket->abort();
        });
    }
}

#include "moc_ZELKWebSocketServer.cpp"
