/*
 * Fetches source tables and correction streams from an NTRIP caster and relays the corrections to
 * the POS over a local TCP server. Public slots called from another thread queue themselves onto
 * the client's thread, where the sockets, timers and m_status are used. A request is sent when the
 * socket connects; the reply passes the header check, then the chunk parser if needed, and
 * _GNSSData carries the payload to the accepted POS sockets. GGA sentences go back to the caster
 * on a timer. SetRtkServerPeer comes before Start, and Start before a fetch or connect.
 */
#include "navigation/NtripClient.h"

#include "model/ThreadedObject.h"
#include "navigation/NavigationMetaTypes.h"
#include "services/SettingRange.h"
#include "services/static/Branding.h"

#include <QHostAddress>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QUdpSocket>

#include <log4cpp/Category.hh>
#include <log4cpp/Priority.hh>

#include <algorithm>
#include <ctime>
#include <exception>

namespace {

log4cpp::Category& s_ntripClientLog = log4cpp::Category::getInstance("NtripClient");

const qint64 kCasterReadBufferBytes = 256 * 1024;

const char* const kUserAgent = "User-Agent: NTRIP ZELK-GUI/10.4\r\n";

bool OffThread(const QObject* object, const char* name)
{
    const bool off = QThread::currentThread() != object->thread();
    s_ntripClientLog.debug(std::string("NtripClient::") + name + (off ? " - off thread" : " - on thread"));
    return off;
}

QString SocketErrorText(QAbstractSocket::SocketError err, const QString& server)
{
    switch (err) {
    case QAbstractSocket::ConnectionRefusedError:
        return QStringLiteral("NTRIP socket error: Connection to NTRIP caster refused or timed out.");
    case QAbstractSocket::RemoteHostClosedError:
        return QStringLiteral("NTRIP socket error: Connection to NTRIP caster closed.");
    case QAbstractSocket::HostNotFoundError:
        return QStringLiteral("NTRIP socket error: NTRIP caster address not found (") + server + QStringLiteral(").");
    case QAbstractSocket::NetworkError:
        return QStringLiteral("NTRIP socket error: Network error - is the network cable connected?");
    case QAbstractSocket::UnknownSocketError:
        return QStringLiteral("NTRIP socket error: Unknown error in connection to the NTRIP caster.");
    default:
        return QStringLiteral("NTRIP socket error: Error in connection to the NTRIP caster (") +
               QString::number(int(err)) + QStringLiteral(").");
    }
}

// An IPv4 peer accepted on an IPv6 socket shows up as an IPv4-mapped IPv6 address. Converting both
// sides to plain IPv4 lets the peer check compare them; an address with no IPv4 form comes back as
// it is.
QHostAddress Unmapped(const QHostAddress& a)
{
    bool ok = false;
    const quint32 v4 = a.toIPv4Address(&ok);
    return ok ? QHostAddress(v4) : a;
}

}  // namespace

NtripClient::NtripClient() : NtripClient(Intervals()) {}

NtripClient::NtripClient(const Intervals& intervals)
    : m_intervals(intervals),
      m_rtkMaxQueuedBytes(ReadBoundedGuiInteger(QStringLiteral("rtk_server"), QStringLiteral("max_queued_bytes"),
                                                1 << 20, 1024, qint64(1) << 32))
{
    RegisterNavigationMetaTypes();
}

NtripClient::~NtripClient()
{
    // Sockets and timers must be destroyed on the thread they live on, so a running thread does
    // the clean-up before it is stopped. A blocking queued call to one's own thread would
    // deadlock, hence the direct call when the destructor already runs there.
    if (m_thread && m_thread->IsRunning()) {
        if (QThread::currentThread() == thread())
            _Cleanup();
        else
            QMetaObject::invokeMethod(this, "_Cleanup", Qt::BlockingQueuedConnection);
        m_thread->StopThread();
    } else {
        _Cleanup();
    }
    delete m_thread;
    m_thread = nullptr;
}

// StartRtkServer reads the listen address once, so this has to run before Start(). The POS address
// is different: _OnNewConnection reads it for each connection. The return value is the address
// that was finally chosen.
QHostAddress NtripClient::SetRtkServerPeer(const QString& posAddress, const QString& listenAddress)
{
    m_posAddress = QHostAddress(posAddress);
    QHostAddress listen(listenAddress);
    if (listen.isNull() && !listenAddress.trimmed().isEmpty())
        s_ntripClientLog.warn("RTK server listen address '" + listenAddress.toStdString() +
                   "' is not an address; using the route to the POS");
    if (listen.isNull() && !m_posAddress.isNull()) {
        // The local end of the route to the POS; a connected UDP socket sends nothing.
        QUdpSocket probe;
        probe.connectToHost(m_posAddress, 9);
        if (probe.waitForConnected(0) || probe.state() == QAbstractSocket::ConnectedState)
            listen = Unmapped(probe.localAddress());
    }
    // A wildcard, or no address at all, becomes loopback: this method never hands the server a
    // wildcard, and without a listen address or a route to the POS only this machine can reach it.
    if (listen.isNull() || listen == QHostAddress::Any || listen == QHostAddress::AnyIPv4 ||
        listen == QHostAddress::AnyIPv6)
        listen = QHostAddress(QHostAddress::LocalHost);
    m_rtkListenAddress = listen;
    return listen;
}

bool NtripClient::IsReceivingCorrections() const
{
    // Reads atomic mirrors kept by SetConnectionState and SetNoData, so another thread can ask
    // without reading m_status. The answer is already true right after the connection, before a
    // payload arrives, and turns false once the first watchdog fires.
    return m_connectionStateAtomic.load() == 2 && !m_noData5sAtomic.load();
}

// ---------------------------------------------------------------- thread and set-up

void NtripClient::Start()
{
    if (m_thread)
        return;
    m_thread = new ThreadedObject(this, QStringLiteral("NTRIP Thread"));
    connect(m_thread, &ThreadedObject::ThreadStarted, this, &NtripClient::SetUpOnThread);
    StatusLine(log4cpp::Priority::INFO, "Initializing...");
    m_thread->StartThread();
}

void NtripClient::SetUpOnThread()
{
    // Runs on the client's thread, as a QObject's children must live on the same thread as their
    // parent. The RTK server comes first, so its outcome is known before "Ready." is reported.
    StartRtkServer();
    m_socket = new QTcpSocket(this);
    // Corrections come at a few kB/s; a caster that floods waits in the kernel, not in this process.
    m_socket->setReadBufferSize(kCasterReadBufferBytes);
    m_errorLink = connect(m_socket, &QAbstractSocket::errorOccurred, this, &NtripClient::_OnSocketError);
    // Qt calls slots in the order they were connected. These permanent links come before the
    // per-request ones, so _OnConnected clears an old errorText before a request is sent and
    // cannot wipe out the error of a failed send.
    connect(m_socket, &QAbstractSocket::connected, this, &NtripClient::_OnConnected);
    connect(m_socket, &QAbstractSocket::disconnected, this, &NtripClient::_OnDisconnected);
    m_status.initialized = true;
    Emit(NtripStatusHint::Initialized);
    StatusLine(log4cpp::Priority::INFO, "Ready.");
}

void NtripClient::StartRtkServer()
{
    if (m_rtkServer)
        return;
    m_rtkServer = new QTcpServer(this);
    connect(m_rtkServer, &QTcpServer::newConnection, this, &NtripClient::_OnNewConnection);
    // Port 0 lets the system pick a free port, which is then published in rtkServerPort. The
    // server fields are set before the Emit that announces them, because Emit sends a copy of
    // m_status as it is at that moment.
    if (m_rtkServer->listen(m_rtkListenAddress, 0)) {
        if (!m_status.rtkServerError.empty()) {
            m_status.rtkServerError.clear();
            Emit(NtripStatusHint::RtkServerError);
        }
        m_status.rtkServerRunning = true;
        m_status.rtkServerPort = m_rtkServer->serverPort();
        s_ntripClientLog.info("RTK server listens on " + m_rtkListenAddress.toString().toStdString() + " for the POS at " +
                   (m_posAddress.isNull() ? std::string("(none configured)") : m_posAddress.toString().toStdString()));
        StatusLine(log4cpp::Priority::INFO, "RTK server started on port: " + std::to_string(m_status.rtkServerPort) + ".");
        Emit(NtripStatusHint::RtkServerStarted);
        return;
    }
    m_status.rtkServerError = "NTRIP error: Failed at starting RTK server:\n" +
                              m_rtkServer->errorString().toStdString() +
                              "\nThis renders the NTRIP Client unusable.\nPlease restart the " +
                              Branding::GetApplicationName().toStdString() + "!";
    Emit(NtripStatusHint::RtkServerError);
    StatusLine(log4cpp::Priority::ERROR, m_status.rtkServerError);
}

void NtripClient::_OnNewConnection()
{
    if (!m_rtkServer)
        return;
    QTcpSocket* socket = m_rtkServer->nextPendingConnection();
    if (!socket)
        return;
    const QHostAddress peer = Unmapped(socket->peerAddress());
    // With no POS address configured every peer is refused. Both sides are unmapped, so an IPv4
    // POS matches even when the server reports it in IPv6 form.
    if (m_posAddress.isNull() || !peer.isEqual(Unmapped(m_posAddress))) {
        s_ntripClientLog.warn("Refused RTK server connection from " + peer.toString().toStdString() + ", port " +
                   std::to_string(socket->peerPort()) + ": only the POS (" +
                   (m_posAddress.isNull() ? std::string("not configured") : m_posAddress.toString().toStdString()) +
                   ") may connect");
        socket->abort();
        socket->deleteLater();
        return;
    }
    connect(socket, &QAbstractSocket::errorOccurred, this,
            [this, socket](QAbstractSocket::SocketError err) { OnRtkClientError(socket, err); }, Qt::DirectConnection);
    connect(socket, &QAbstractSocket::disconnected, this, [this, socket] { OnRtkClientGone(socket); },
            Qt::DirectConnection);
    connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
    ++m_status.rtkClientCount;
    uint32_t hint = NtripStatusHint::RtkClients;
    if (!m_status.rtkClientError.empty()) {
        m_status.rtkClientError.clear();
        hint |= NtripStatusHint::RtkClientError;
    }
    Emit(hint);
    StatusLine(log4cpp::Priority::INFO, "New connection from " + peer.toString().toStdString() + ", port " +
                                            std::to_string(socket->peerPort()));
    const QMetaObject::Connection writer = connect(this, &NtripClient::_GNSSData, socket,
                                                   [this, socket](const QByteArray& data) { RelayToPos(socket, data); });
    auto it = m_rtkClients.find(socket);
    if (it != m_rtkClients.end()) {
        disconnect(it->second);
        it->second = writer;
    } else {
        m_rtkClients.emplace(socket, writer);
    }
}

void NtripClient::RelayToPos(QTcpSocket* socket, const QByteArray& data)
{
    if (socket->state() != QAbstractSocket::ConnectedState || !socket->isWritable())
        return;
    // A POS that stops reading must not make the relay keep the whole stream. What the kernel still
    // takes is handed over first, so the bytes left queued are the ones the POS did not read.
    socket->flush();
    const qint64 queued = socket->bytesToWrite();
    const bool stalled = m_stalledRtkClients.count(socket) > 0;
    // The limit halves while the client is stalled, so the relay does not flip on and off around
    // one value. With a limit of 1024 bytes, 1025 queued bytes start a stall, 513 still skip the
    // data and 512 resume it. Skipped payloads are dropped, not kept, and the warning appears once
    // per stall. The test comes before the write, so the queue can exceed the limit by one
    // payload.
    if (queued > (stalled ? m_rtkMaxQueuedBytes / 2 : m_rtkMaxQueuedBytes)) {
        if (!stalled) {
            m_stalledRtkClients.insert(socket);
            s_ntripClientLog.warn("The POS does not read the corrections (" + std::to_string(queued) + " bytes queued, at most " +
                       std::to_string(m_rtkMaxQueuedBytes) + "): corrections to it are skipped");
        }
        return;
    }
    if (stalled) {
        m_stalledRtkClients.erase(socket);
        s_ntripClientLog.info("The POS reads the corrections again");
    }
    socket->write(data);
}

void NtripClient::OnRtkClientGone(QTcpSocket* socket)
{
    m_stalledRtkClients.erase(socket);
    auto it = m_rtkClients.find(socket);
    if (it == m_rtkClients.end())
        return;
    disconnect(it->second);
    m_rtkClients.erase(it);
    --m_status.rtkClientCount;
    Emit(NtripStatusHint::RtkClients);
}

void NtripClient::OnRtkClientError(QTcpSocket* socket, QAbstractSocket::SocketError err)
{
    // A close by the peer is only announced; the disconnected signal does the bookkeeping. Other
    // errors stay in rtkClientError until _OnNewConnection accepts the next POS connection and
    // clears them.
    if (err == QAbstractSocket::RemoteHostClosedError) {
        StatusLine(log4cpp::Priority::WARN,
                   "A connection to the RTK Server was closed. If the connection is not re-established shortly, "
                   "please try reconnecting the NTRIP Client.");
        return;
    }
    m_status.rtkClientError = "RTK Server connection error occurred. Will try to re-establish connection. (Socket error " +
                              std::to_string(int(socket->error())) + ": " + socket->errorString().toStdString() + ")";
    Emit(NtripStatusHint::RtkClientError);
    StatusLine(log4cpp::Priority::ERROR, m_status.rtkClientError);
}

void NtripClient::_Cleanup()
{
    // Must run on the thread that owns the sockets. Links go first, so closing cannot start
    // another read or request. Pointers are nulled because CloseConnection can end in
    // _OnDisconnected, which looks at m_ggaTimer, and because a second run has to find nothing to
    // delete.
    StopWatchdogs();
    BreakExchangeLinks();
    if (m_ggaTimer) {
        m_ggaTimer->stop();
        delete m_ggaTimer;
        m_ggaTimer = nullptr;
    }
    if (m_socket) {
        CloseConnection();
        m_socket->close();
        delete m_socket;
        m_socket = nullptr;
    }
    if (m_rtkServer) {
        m_rtkServer->close();
        delete m_rtkServer;
        m_rtkServer = nullptr;
    }
}

// ---------------------------------------------------------------- public slots

void NtripClient::FetchSources(QString server, uint16_t port, bool manualLatLon, double lat, double lon)
{
    if (OffThread(this, "FetchSources")) {
        QMetaObject::invokeMethod(this, "FetchSources", Qt::QueuedConnection, Q_ARG(QString, server),
                                  Q_ARG(uint16_t, port), Q_ARG(bool, manualLatLon), Q_ARG(double, lat),
                                  Q_ARG(double, lon));
        return;
    }
    // The detected version belongs to one caster; 0 means unknown and makes DetectVersion look at
    // the next reply.
    if (server != m_server || port != m_port)
        m_ntripVersion = 0;
    m_server = server;
    m_port = port;
    m_manualLatLon = manualLatLon;
    m_lat = lat;
    m_lon = lon;
    ConnectForSources();
}

void NtripClient::ConnectForSources()
{
    s_ntripClientLog.debug("NtripClient::_ConnectForSources");
    if (!m_socket) {
        s_ntripClientLog.error("NTRIP client is not started");
        return;
    }
    // A request link left from an attempt that never connected would fire on this connection as
    // well and send a second request.
    disconnect(m_dataRequestLink);
    disconnect(m_sourceRequestLink);
    m_sourceRequestLink = connect(m_socket, &QAbstractSocket::connected, this, &NtripClient::_SendSourceRequest);
    StatusLine(log4cpp::Priority::INFO, "Attempting to connect.");
    m_socket->connectToHost(m_server, m_port, QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
    SetConnectionState(1);
    Emit(NtripStatusHint::ConnectionState);
}

void NtripClient::Connect(NtripSource source, QString user, QString pwd, bool manualLatLon, double lat, double lon)
{
    if (OffThread(this, "Connect")) {
        QMetaObject::invokeMethod(this, "Connect", Qt::QueuedConnection, Q_ARG(NtripSource, source),
                                  Q_ARG(QString, user), Q_ARG(QString, pwd), Q_ARG(bool, manualLatLon),
                                  Q_ARG(double, lat), Q_ARG(double, lon));
        return;
    }
    if (!m_socket) {
        s_ntripClientLog.error("NTRIP client is not started");
        return;
    }
    std::string error;
    if (m_socket->state() != QAbstractSocket::UnconnectedState)
        error = "NTRIP error: Trying to connect to NTRIP caster when not disconnected! Please try again.";
    else if (source.mountpoint.isEmpty() || source.inputType == 0)
        error = "NTRIP error: Invalid source selected! Please fetch the sources again.";
    else if (std::any_of(source.mountpoint.begin(), source.mountpoint.end(),
                         [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; }))
        // It goes into the request line: a line break would add to the request.
        error = "NTRIP error: Invalid source selected! The mount point contains control characters.";
    if (!error.empty()) {
        m_status.errorText = error;
        Emit(NtripStatusHint::Error);
        StatusLine(log4cpp::Priority::ERROR, error);
        return;
    }
    // The byte count continues across reconnects to the same mount point and restarts when another
    // one is chosen.
    if (source.mountpoint != m_mountpoint)
        m_status.bytesReceived = 0;
    m_mountpoint = source.mountpoint;
    m_description = source.description;
    m_inputType = source.inputType;
    m_user = user;
    m_password = pwd;
    m_manualLatLon = manualLatLon;
    m_lat = lat;
    m_lon = lon;
    m_status.active = true;
    // Allows _OnDisconnected to report a lost connection. Disconnect, a refused reply, a failed
    // request or an error such as a refused first connection takes it back.
    m_reconnectWanted = true;
    disconnect(m_dataRequestLink);
    m_dataRequestLink = connect(m_socket, &QAbstractSocket::connected, this, &NtripClient::_SendDataRequest);
    StatusLine(log4cpp::Priority::INFO, "Attempting to connect.");
    m_socket->connectToHost(m_server, m_port, QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
    SetConnectionState(1);
    Emit(NtripStatusHint::ConnectionState);
}

void NtripClient::QuickConnect(QString server, uint16_t port, NtripSource source, QString user, QString pwd,
                               bool manualLatLon, double lat, double lon)
{
    if (OffThread(this, "QuickConnect")) {
        QMetaObject::invokeMethod(this, "QuickConnect", Qt::QueuedConnection, Q_ARG(QString, server),
                                  Q_ARG(uint16_t, port), Q_ARG(NtripSource, source), Q_ARG(QString, user),
                                  Q_ARG(QString, pwd), Q_ARG(bool, manualLatLon), Q_ARG(double, lat),
                                  Q_ARG(double, lon));
        return;
    }
    if (server != m_server || port != m_port)
        m_ntripVersion = 0;
    m_server = server;
    m_port = port;
    Connect(source, user, pwd, manualLatLon, lat, lon);
}

void NtripClient::Disconnect()
{
    if (OffThread(this, "Disconnect")) {
        QMetaObject::invokeMethod(this, "Disconnect", Qt::QueuedConnection);
        return;
    }
    // The flags change before the close, since _OnDisconnected can run inside CloseConnection and
    // would otherwise report a lost connection that was ended on request.
    m_status.active = false;
    m_lostConnection = false;
    m_reconnectWanted = false;
    if (m_socket)
        CloseConnection();
}

void NtripClient::UpdateNmeaGGA(std::shared_ptr<NmeaGGA> gga)
{
    // Does its own thread check, so no debug line is written per sentence. Only the latest
    // sentence is kept; GgaText reads it when a request or the timer needs one, and a null pointer
    // counts as no position.
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(this, "UpdateNmeaGGA", Qt::QueuedConnection,
                                  Q_ARG(std::shared_ptr<NmeaGGA>, gga));
        return;
    }
    m_gga = std::move(gga);
}

// ---------------------------------------------------------------- caster connection

void NtripClient::BreakExchangeLinks()
{
    disconnect(m_sourceRequestLink);
    disconnect(m_sourceTableLink);
    disconnect(m_dataRequestLink);
    disconnect(m_dataLink);
}

void NtripClient::CloseConnection()
{
    BreakExchangeLinks();
    // A connected socket writes out its queue and then emits disconnected, which runs
    // _OnDisconnected. Aborting a socket that never connected emits no such signal, so the handler
    // is called directly; otherwise the state would stay at 1.
    if (m_socket->state() == QAbstractSocket::ConnectedState) {
        m_socket->disconnectFromHost();
    } else {
        m_socket->abort();
        _OnDisconnected();
    }
}

void NtripClient::_OnConnected()
{
    RearmWatchdogs();
    m_lostConnection = false;
    SetConnectionState(2);
    uint32_t hint = NtripStatusHint::ConnectionState;
    if (!m_status.errorText.empty()) {
        m_status.errorText.clear();
        hint |= NtripStatusHint::Error;
    }
    Emit(hint);
    // "Connected." waits for the caster to accept the data request (_ReadData).
}

void NtripClient::_OnDisconnected()
{
    StopWatchdogs();
    if (m_ggaTimer)
        m_ggaTimer->stop();
    SetConnectionState(0);
    Emit(NtripStatusHint::ConnectionState);
    StatusLine(log4cpp::Priority::INFO, "Disconnected.");
    // Both flags are needed: the connection was lost, not closed, and a reconnect is still wanted.
    // The signal is all that happens here; this class opens no new connection by itself.
    if (m_lostConnection && m_reconnectWanted)
        emit NtripClientLostConnection();
}

void NtripClient::_OnSocketError(QAbstractSocket::SocketError err)
{
    m_status.errorText = SocketErrorText(err, m_server).toStdString();
    Emit(NtripStatusHint::Error);
    StatusLine(log4cpp::Priority::ERROR, m_status.errorText);
    // connectionState tells a drop from a failed retry. In state 2 the drop sets m_lostConnection,
    // and closing leads to NtripClientLostConnection if a reconnect is wanted. If a retry then
    // fails, m_lostConnection is still set: state 1 closes, which emits the signal again, and
    // state 0 emits it directly.
    if (err == QAbstractSocket::RemoteHostClosedError || err == QAbstractSocket::NetworkError) {
        if (m_status.connectionState == 2) {
            m_lostConnection = true;
            s_ntripClientLog.warn("NTRIP Client lost the connection to the NTRIP caster.");
            CloseConnection();
        } else if (m_lostConnection && m_reconnectWanted) {
            if (m_status.connectionState == 1)
                CloseConnection();
            else if (m_status.connectionState == 0)
                emit NtripClientLostConnection();
        }
        return;
    }
    // For other errors the history decides. A first connection that is refused gives up the
    // reconnect wish and ends without the signal; the same refusal during a retry keeps it, so
    // CloseConnection emits the signal again.
    if (!m_lostConnection)
        m_reconnectWanted = false;
    CloseConnection();
}

std::string NtripClient::SocketErrorSuffix(QAbstractSocket* socket)
{
    return " (Socket error " + std::to_string(int(socket->error())) + ": " + socket->errorString().toStdString() + ")";
}

void NtripClient::_SendSourceRequest()
{
    s_ntripClientLog.debug("NtripClient::_SendSourceRequest");
    disconnect(m_sourceRequestLink);
    m_sourceTableBuffer.clear();
    disconnect(m_sourceTableLink);
    m_sourceTableLink = connect(m_socket, &QIODevice::readyRead, this, &NtripClient::_ReadSourceTable);
    std::string request = "GET / HTTP/1.1\r\nHost: " + m_server.toStdString() + "\r\nNtrip-Version: Ntrip/2.0\r\n";
    request += kUserAgent;
    const std::string gga = GgaText();
    // The sentence must end in CR LF, as AppendNmeaChecksum writes it; that line end closes the
    // header. Without it the Connection field would run on in the same line. With no position the
    // header is left out.
    if (!gga.empty())
        request += "Ntrip-GGA: " + gga;
    request += "Connection: close\r\n\r\n";
    s_ntripClientLog.debug("Sending source table request: " + request);
    const QByteArray bytes = QString::fromStdString(request).toLocal8Bit();
    const qint64 written = m_socket->write(bytes);
    if (written < bytes.size()) {
        std::string text = "NTRIP error: Sending source table request failed, please try again.";
        if (written < 0)
            text += SocketErrorSuffix(m_socket);
        m_status.errorText = text;
        Emit(NtripStatusHint::Error);
        StatusLine(log4cpp::Priority::WARN, text);
        disconnect(m_sourceTableLink);
        m_socket->disconnectFromHost();
    }
}

void NtripClient::_ReadSourceTable()
{
    s_ntripClientLog.debug("NtripClient::_ReadSourceTable");
    const QByteArray bytes = m_socket->readAll();
    if (m_sourceTableBuffer.isEmpty() || !m_sourceTableBuffer.contains("\r\n")) {
        if (!CheckResponse(m_sourceTableBuffer + bytes, false)) {
            disconnect(m_sourceTableLink);
            m_socket->disconnectFromHost();
            return;
        }
    }
    // The end marker can be split between two reads. It has 14 characters, so up to 13 may sit at
    // the end of the old buffer; stepping back 16 covers them without searching the whole table
    // again. With 1000 bytes buffered the search starts at 984, with 5 at 0.
    const int searchFrom = std::max(0, m_sourceTableBuffer.size() - 16);
    if (m_sourceTableBuffer.size() + qint64(bytes.size()) > kMaxSourceTableSize) {
        m_sourceTableBuffer.clear();
        m_status.errorText = "NTRIP error: The source table is larger than " +
                             std::to_string(kMaxSourceTableSize >> 20) + " MiB; download stopped.";
        Emit(NtripStatusHint::Error);
        StatusLine(log4cpp::Priority::WARN, m_status.errorText);
        disconnect(m_sourceTableLink);
        m_socket->disconnectFromHost();
        return;
    }
    m_sourceTableBuffer.append(bytes);
    DetectVersion(m_sourceTableBuffer);
    if (m_sourceTableBuffer.indexOf("ENDSOURCETABLE", searchFrom) >= 0) {
        disconnect(m_sourceTableLink);
        ParseSourceTable();
        m_socket->disconnectFromHost();
    }
}

void NtripClient::ParseSourceTable()
{
    int lines = 0;
    m_sources = ParseNtripSourceTable(m_sourceTableBuffer, &lines);
    if (m_sources.IsEmpty())
        StatusLine(log4cpp::Priority::ERROR, lines == 0 ? "Downloaded an empty source table!"
                                                        : "Downloaded the source table - no source with valid format!");
    else
        StatusLine(log4cpp::Priority::INFO, "Downloaded the source table.");
    emit SourceTableReceived(m_sources);
}

bool NtripClient::CheckResponse(const QByteArray& bytes, bool dataStream)
{
    bool accepted = false;
    // An empty error means no refusal was found, not that the caster accepted; acceptance is
    // reported separately and only clears an old error. A refusal also takes back the reconnect
    // wish, so the same request is not retried against a caster that rejected it.
    const QString error = NtripResponseError(bytes, dataStream, &accepted);
    if (accepted && !m_status.errorText.empty()) {
        m_status.errorText.clear();
        Emit(NtripStatusHint::Error);
    }
    if (error.isEmpty())
        return true;
    m_reconnectWanted = false;
    m_status.errorText = error.toStdString();
    Emit(NtripStatusHint::Error);
    StatusLine(log4cpp::Priority::WARN, m_status.errorText);
    return false;
}

void NtripClient::DetectVersion(const QByteArray& bytes)
{
    if (m_ntripVersion != 0)
        return;
    const int eol = bytes.indexOf("\r\n");
    if (eol < 0)
        return;
    const QByteArray first = bytes.left(eol);
    // A first line such as "SOURCETABLE 200 OK" or "ICY 200 OK" gives version 1, "HTTP/1.1 200 OK"
    // gives 2. Nothing is decided until the line is complete; the result then stays until server
    // or port change.
    m_ntripVersion = first.contains("SOURCETABLE") || first.contains("ICY") ? 1 : 2;
    StatusLine(log4cpp::Priority::INFO, "NTRIP version: " + std::to_string(m_ntripVersion));
}

void NtripClient::_SendDataRequest()
{
    s_ntripClientLog.debug("NtripClient::_SendDataRequest");
    disconnect(m_dataRequestLink);
    // The stream state starts afresh: a half header or half chunk from the connection before would
    // be glued to the new reply.
    m_firstData = true;
    m_headerBuffer.clear();
    m_chunkBuffer.clear();
    m_chunked = false;
    m_streamEnded = false;
    disconnect(m_dataLink);
    m_dataLink = connect(m_socket, &QIODevice::readyRead, this, &NtripClient::_ReadData);
    const std::string gga = GgaText();
    std::string head = "GET /" + m_mountpoint.toStdString() + " HTTP/1.1\r\nHost: " + m_server.toStdString() +
                       "\r\nNtrip-Version: Ntrip/2.0\r\n" + kUserAgent;
    // For version 2 the position travels as a header field. For version 1, and while the version
    // is unknown (0), it follows the blank line as the first data to the caster.
    if (m_ntripVersion == 2 && !gga.empty())
        head += "Ntrip-GGA: " + gga;
    std::string authorization;
    if (!m_user.isEmpty())
        authorization = "Authorization: Basic " + (m_user + QLatin1Char(':') + m_password).toLocal8Bit().toBase64().toStdString() + "\r\n";
    std::string tail = "Connection: close\r\n\r\n";
    if (m_ntripVersion != 2)
        tail += gga;
    // The log line never carries the credentials.
    s_ntripClientLog.debug("Sending data request: " + head + (authorization.empty() ? "" : "Authorization: (not logged)\r\n") + tail);
    const QByteArray bytes = QString::fromStdString(head + authorization + tail).toLocal8Bit();
    const qint64 written = m_socket->write(bytes);
    if (written < bytes.size()) {
        m_reconnectWanted = false;
        std::string text = "NTRIP error: Sending data request failed, please try again.";
        if (written < 0)
            text += SocketErrorSuffix(m_socket);
        m_status.errorText = text;
        Emit(NtripStatusHint::Error);
        StatusLine(log4cpp::Priority::WARN, text);
        disconnect(m_dataLink);
        m_socket->disconnectFromHost();
    }
}

namespace {

bool PrintableHeaderText(const QByteArray& bytes)
{
    for (const char c : bytes)
        if ((static_cast<unsigned char>(c) < 0x20 && c != '\r' && c != '\n' && c != '\t') ||
            static_cast<unsigned char>(c) >= 0x7f)
            return false;
    return true;
}

// Where the reply header ends (the data begins), or -1 while it is not complete. A version 1
// caster may send its status line alone, with no header block, before the data.
int ReplyHeaderEnd(const QByteArray& buffer)
{
    const int blank = buffer.indexOf("\r\n\r\n");
    static const QByteArray icy = QByteArrayLiteral("ICY 200 OK\r\n");
    if (!buffer.startsWith(icy))
        return blank >= 0 ? blank + 4 : -1;
    // Correction data can hold CR LF CR LF by chance, so the blank line counts only if everything
    // before it is printable. "ICY 200 OK" with CR LF CR LF gives 14; the status line followed
    // directly by binary data gives 12, its own length.
    if (blank >= 0 && PrintableHeaderText(buffer.left(blank)))
        return blank + 4;
    return icy.size();
}

// The caster's status line accepts the data request: "HTTP/1.x 200" (version 2) or "ICY 200 OK"
// (version 1).
bool CasterAcceptedLogin(const QByteArray& header)
{
    const QByteArray status = header.left(header.indexOf("\r\n"));
    if (status.startsWith("ICY 200 OK"))
        return true;
    static const QRegularExpression http(QStringLiteral("^HTTP/\\d(\\.\\d)? 200( |$)"));
    return http.match(QString::fromLatin1(status)).hasMatch();
}

}  // namespace

void NtripClient::_ReadData()
{
    QByteArray bytes = m_socket->readAll();
    if (bytes.isEmpty())
        return;
    const bool first = m_firstData;
    if (first) {
        // The reply is checked once its status line is there, and taken once its header is.
        m_headerBuffer.append(bytes);
        const int eol = m_headerBuffer.indexOf("\r\n");
        // A refusal is acted on as soon as its status line is complete, without waiting for the
        // rest of the header. This first test asks for no acceptance flag and changes no status;
        // CheckResponse then repeats it to publish the error.
        if (eol >= 0 && !NtripResponseError(m_headerBuffer.left(eol + 2), true, nullptr).isEmpty()) {
            m_firstData = false;
            CheckResponse(m_headerBuffer, true);
            m_headerBuffer.clear();
            disconnect(m_dataLink);
            m_socket->disconnectFromHost();
            return;
        }
        const int end = eol < 0 ? -1 : ReplyHeaderEnd(m_headerBuffer);
        if (end < 0) {
            if (m_headerBuffer.size() <= kMaxReplyHeaderSize)
                return;  // the rest of the header is on its way
            m_headerBuffer.clear();
            m_reconnectWanted = false;
            m_status.errorText = "NTRIP error: The caster's reply header is longer than " +
                                 std::to_string(kMaxReplyHeaderSize >> 10) + " KiB; connection closed.";
            Emit(NtripStatusHint::Error);
            StatusLine(log4cpp::Priority::WARN, m_status.errorText);
            disconnect(m_dataLink);
            m_socket->disconnectFromHost();
            return;
        }
        s_ntripClientLog.debug("NtripClient::_ReadData - first data after connection");
        m_firstData = false;
        const QByteArray header = m_headerBuffer.left(end);
        bytes = m_headerBuffer.mid(end);
        m_headerBuffer.clear();
        if (!CheckResponse(header, true)) {
            disconnect(m_dataLink);
            m_socket->disconnectFromHost();
            return;
        }
        DetectVersion(header);
        if (CasterAcceptedLogin(header))
            StatusLine(log4cpp::Priority::INFO, "Connected.");
        const int te = header.indexOf("Transfer-Encoding:");
        if (m_ntripVersion == 2 && te >= 0) {
            const int teEnd = header.indexOf("\r\n", te);
            if (header.mid(te, teEnd - te).toLower().contains("chunked"))
                m_chunked = true;
        }
        StartGgaUpload();
    }
    ProcessData(bytes);
    // The parser only sets the flag. Closing waits until payload from the chunks before the end
    // has been passed on.
    if (m_streamEnded)
        EndStreamAsLost(m_streamEndReason);
}

void NtripClient::EndStreamAsLost(const std::string& why)
{
    m_streamEnded = false;
    m_chunkBuffer.clear();
    StatusLine(log4cpp::Priority::WARN, why);
    // An ended stream is treated as a lost connection: set before the close, the flag lets
    // _OnDisconnected emit the signal while a reconnect is wanted.
    m_lostConnection = true;
    CloseConnection();
}

void NtripClient::ProcessData(const QByteArray& data)
{
    if (m_streamEnded)
        return;
    const QByteArray payload = m_chunked ? ParseChunkedData(data) : data;
    // A chunk still incomplete yields no payload and does not rearm the watchdogs, so they measure
    // the time since usable data. bytesReceived likewise counts payload without chunk framing.
    if (payload.isEmpty())
        return;
    RearmWatchdogs();
    m_status.bytesReceived += payload.size();
    emit _GNSSData(payload);
    Emit(NtripStatusHint::BytesReceived);
}

QByteArray NtripClient::ParseChunkedData(const QByteArray& bytes)
{
    QByteArray payload;
    try {
        m_chunkBuffer.append(bytes);
        // Each pass takes one chunk: size in hex, optional extension after a semicolon, CR LF,
        // data, CR LF. For "5;x", CR LF, "ABCDE", CR LF: p is 3, the size 5, dataEnd 3 + 2 + 5 =
        // 10, and the buffer needs 12 bytes; ABCDE is appended and all 12 are removed. A pass
        // either removes at least a line end or leaves the loop, so it terminates.
        for (;;) {
            const int p = m_chunkBuffer.indexOf("\r\n");
            if (p < 0)
                break;
            const int semicolon = m_chunkBuffer.indexOf(';');
            const QByteArray sizeText = m_chunkBuffer.left(semicolon >= 0 && semicolon < p ? semicolon : p).trimmed();
            bool ok = false;
            const qint64 size = sizeText.toLongLong(&ok, 16);
            if (!ok || size < 0) {
                m_chunkBuffer.remove(0, p + 2);
                s_ntripClientLog.warn("NtripClient::_ParseChunkedData Could not parse chunked data. Unkown chunk size. " +
                           std::to_string(p + 2) + " bytes removed.");
                continue;
            }
            if (size == 0) {
                // The last chunk: whatever follows is no correction data.
                m_chunkBuffer.clear();
                m_streamEnded = true;
                m_streamEndReason = "The NTRIP caster ended the correction stream.";
                break;
            }
            const qint64 dataEnd = qint64(p) + 2 + size;
            if (size <= kMaxChunkSize) {
                // Nothing is removed here, so the size line is read again with the next bytes.
                if (dataEnd + 2 > m_chunkBuffer.size())
                    break;  // the remainder is still on its way
                if (m_chunkBuffer.mid(int(dataEnd), 2) == "\r\n") {
                    payload.append(m_chunkBuffer.constData() + p + 2, int(size));
                    m_chunkBuffer.remove(0, int(dataEnd) + 2);
                    continue;
                }
            }
            s_ntripClientLog.warn("NtripClient::_ParseChunkedData Could not parse chunked data. Wrong chunk size. " +
                       std::to_string(p + 2) + " bytes removed.");
            // Only the size line goes; the search for a valid size continues in what followed it,
            // which lets the parser find its way back after damage.
            m_chunkBuffer.remove(0, p + 2);
        }
        // Stops a buffer that never yields a chunk from growing. The limit has to leave room for a
        // whole chunk of kMaxChunkSize with its size line and line ends, or a valid chunk still
        // arriving would be taken for junk.
        if (m_chunkBuffer.size() > kMaxChunkBuffer) {
            m_chunkBuffer.clear();
            m_streamEnded = true;
            m_streamEndReason = "NTRIP error: The chunked stream holds more than " + std::to_string(kMaxChunkBuffer) +
                                " bytes that are no chunk; connection closed.";
        }
    } catch (const std::exception& e) {
        s_ntripClientLog.error(std::string("Error while parsing chunked data: ") + e.what());
    } catch (...) {
        s_ntripClientLog.error("Error while parsing chunked data: Unknown exception");
    }
    return payload;
}

// ---------------------------------------------------------------- watchdogs and GGA upload

void NtripClient::RearmWatchdogs()
{
    // Called on connection and for each payload. New data clears both flags, and both timers
    // restart from zero, so they fire only after an unbroken gap. Firing just sets flags and
    // reports DataAge; the connection stays open.
    if (m_status.noDataFor5s) {
        SetNoData(false, false);
        Emit(NtripStatusHint::DataAge);
    }
    delete m_noData5sTimer;
    delete m_noData10sTimer;
    m_noData5sTimer = new QTimer(this);
    m_noData5sTimer->setSingleShot(true);
    connect(m_noData5sTimer, &QTimer::timeout, this, [this] {
        if (!m_status.noDataFor5s) {
            SetNoData(true, m_status.noDataFor10s);
            Emit(NtripStatusHint::DataAge);
        }
    }, Qt::DirectConnection);
    m_noData5sTimer->start(m_intervals.noData5sMs);
    m_noData10sTimer = new QTimer(this);
    m_noData10sTimer->setSingleShot(true);
    connect(m_noData10sTimer, &QTimer::timeout, this, [this] {
        if (!m_status.noDataFor10s) {
            SetNoData(m_status.noDataFor5s, true);
            Emit(NtripStatusHint::DataAge);
        }
    }, Qt::DirectConnection);
    m_noData10sTimer->start(m_intervals.noData10sMs);
}

void NtripClient::StopWatchdogs()
{
    // Pointers are nulled so that repeated calls and the next RearmWatchdogs do not delete a timer
    // twice. The flags are reset because a closed connection has no data age.
    delete m_noData5sTimer;
    m_noData5sTimer = nullptr;
    delete m_noData10sTimer;
    m_noData10sTimer = nullptr;
    if (m_status.noDataFor5s || m_status.noDataFor10s) {
        SetNoData(false, false);
        Emit(NtripStatusHint::DataAge);
    }
}

void NtripClient::StartGgaUpload()
{
    if (!m_ggaTimer) {
        m_ggaTimer = new QTimer(this);
        m_ggaTimer->setInterval(m_intervals.ggaMs);
        connect(m_ggaTimer, &QTimer::timeout, this, &NtripClient::_SendNmeaGGA);
    }
    // The first sentence goes out at once, as the timer would fire only after a full interval. The
    // timer object survives a disconnect, which just stops it, and is started again with the next
    // stream.
    if (!m_ggaTimer->isActive()) {
        _SendNmeaGGA();
        m_ggaTimer->start();
    }
}

void NtripClient::_SendNmeaGGA()
{
    const std::string text = GgaText();
    if (!m_socket || !m_socket->isWritable())
        return;
    const QByteArray bytes = QString::fromStdString(text).toLocal8Bit();
    const qint64 written = m_socket->write(bytes);
    if (written >= qint64(text.size())) {
        if (!m_status.errorText.empty()) {
            m_status.errorText.clear();
            Emit(NtripStatusHint::Error);
        }
    } else {
        std::string error = "NTRIP error: Sending NMEA GGA message to NTRIP Caster failed. Try reconnecting if no "
                            "NTRIP data is transmitted.";
        if (written < 0)
            error += SocketErrorSuffix(m_socket);
        // A failed upload leaves the connection open and the timer running; the next sentence that
        // goes through clears the message.
        m_status.errorText = error;
        Emit(NtripStatusHint::Error);
        StatusLine(log4cpp::Priority::WARN, error);
    }
    s_ntripClientLog.debug("Sent NMEA GGA message to NTRIP Caster: " + text);
}

std::string NtripClient::GgaText()
{
    // A manual position wins over the one from the POS. A sentence that fails the validity check
    // is reported but still normalized and returned; without a sentence the result is empty.
    if (m_manualLatLon)
        return ComposeGga(m_lat, m_lon);
    if (m_gga) {
        if (!IsValidGga(*m_gga))
            StatusLine(log4cpp::Priority::WARN, "Warning: Invalid NMEA GGA string received from POS");
        return NormalizeGga(*m_gga);
    }
    StatusLine(log4cpp::Priority::WARN, "Warning: No position received from POS.");
    return std::string();
}

// ---------------------------------------------------------------- status

void NtripClient::SetConnectionState(uint8_t state)
{
    // Both copies change together: m_status feeds the emitted status, the atomic feeds
    // IsReceivingCorrections. 0 is disconnected, 1 connecting, 2 connected.
    m_status.connectionState = state;
    m_connectionStateAtomic.store(state);
}

void NtripClient::SetNoData(bool five, bool ten)
{
    m_status.noDataFor5s = five;
    m_status.noDataFor10s = ten;
    m_noData5sAtomic.store(five);
}

void NtripClient::Emit(uint32_t hint)
{
    // Receivers get their own copy, so later changes to m_status do not reach them; fields must
    // therefore be set before the call. The hint may combine several bits, as in _OnConnected.
    emit NtripStatusChanged(std::make_shared<NtripStatus>(m_status), NtripStatusHint::Hint(hint));
}

void NtripClient::StatusLine(int priority, const std::string& text)
{
    s_ntripClientLog.log(log4cpp::Priority::Value(priority), text);
    char stamp[50];
    // localtime_r fills the local struct instead of one shared by the process. If the conversion
    // or the formatting fails, the message goes out without a time stamp; the log call gets the
    // plain text in both cases.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local) && std::strftime(stamp, sizeof stamp, "%F %T", &local) > 0)
        m_status.statusMessage = std::string(stamp) + " - " + text;
    else
        m_status.statusMessage = text;
    Emit(NtripStatusHint::Message);
}

#include "moc_NtripClient.cpp"
