#include "remote/ZELKWebSocketServer.h"

#include "services/SettingsKeys.h"

#include <QHostAddress>
#include <QWebSocket>
#include <QWebSocketServer>

#include <log4cpp/Category.hh>

#include <algorithm>

namespace {
log4cpp::Category& Log() { return log4cpp::Category::getInstance("ZELKWebSocketServer"); }

constexpr auto kTryAgainLater = QWebSocketProtocol::CloseCode(1013);
}  // namespace

ZELKWebSocketServer::ZELKWebSocketServer(const char* name, int port, QObject* parent)
    : QObject(parent),
      m_serverName(QString::fromUtf8(name)),
      m_port(port),
      m_maxMessageBytes(ReadRemoteServicesMaxMessageBytes()),
      m_maxClients(ReadRemoteServicesMaxClients())
{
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
        Log().error("%s cannot listen on port %d: \"%s\" is not an IP address", name.c_str(), m_port,
                    address.toStdString().c_str());
        return;
    }
    if (!host.isLoopback())
        Log().warn("%s listens on %s, which is not a loopback address: every host that reaches it can use the service",
                   name.c_str(), address.toStdString().c_str());
    if (!m_server->listen(host, quint16(m_port))) {
        Log().error("%s cannot listen on %s port %d: %s", name.c_str(), address.toStdString().c_str(), m_port,
                    m_server->errorString().toStdString().c_str());
        return;
    }
    Log().info("%s listening on %s port %d", name.c_str(), address.toStdString().c_str(), m_port);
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
        Log().warn("%s refuses the client %s:%d: %d clients already connected", m_serverName.toStdString().c_str(),
                   peer.c_str(), int(socket->peerPort()), m_maxClients);
        socket->close(kTryAgainLater, QStringLiteral("Too many clients"));
        return nullptr;
    }
    socket->setMaxAllowedIncomingFrameSize(quint64(m_maxMessageBytes));
    socket->setMaxAllowedIncomingMessageSize(quint64(m_maxMessageBytes));
    m_clients.emplace_back(socket);
    Log().info("%s accepted the client %s:%d", m_serverName.toStdString().c_str(), peer.c_str(),
               int(socket->peerPort()));
    return socket;
}

void ZELKWebSocketServer::_RemoveClient(QWebSocket* socket)
{
    const auto it = std::find(m_clients.begin(), m_clients.end(), socket);
    if (it != m_clients.end()) m_clients.erase(it);
    socket->deleteLater();
}
