/*
 * Records the byte stream of a POS MV logging port through one asynchronous TCP socket, whose
 * signals drive the class. StartLogging starts the base logger and then the connection, and
 * arriving bytes go straight to LogData. Stop and restart share one path: StopLogging drains the
 * socket, stops the base logger and disconnects, and _OnLoggingDisconnected then queues a new
 * start if a restart is pending. The pending flag must therefore be set before RestartLogging is
 * called.
 */
#include "navigation/ApplanixLogger.h"

#include <log4cpp/Category.hh>

#include <QHostAddress>
#include <QTcpSocket>

namespace {

log4cpp::Category& s_applanixLoggerLog = log4cpp::Category::getInstance("ApplanixLogger");

// Seven blanks, the width of "ERROR: ", so that the socket's own text lines up below the message.
const std::string kIndent = "       ";

}  // namespace

ApplanixLogger::ApplanixLogger(std::uint32_t posAddress, std::uint16_t port, const QString& folder,
                               std::int64_t maxFileSize, int timeoutMs, QObject* parent)
    : PositionLogger(folder, maxFileSize, timeoutMs, parent), m_address(posAddress), m_port(port),
      m_socket(new QTcpSocket(this)) {
    connect(m_socket, &QTcpSocket::connected, this, &ApplanixLogger::_OnConnected);
    connect(m_socket, &QTcpSocket::disconnected, this, &ApplanixLogger::_OnLoggingDisconnected);
    // The slot takes an int, so a lambda converts the enum value.
    connect(m_socket, &QAbstractSocket::errorOccurred, this,
            [this](QAbstractSocket::SocketError error) { _OnError(int(error)); });
    connect(m_socket, &QTcpSocket::hostFound, this, &ApplanixLogger::_OnHostFound);
    connect(m_socket, &QTcpSocket::readyRead, this, &ApplanixLogger::_OnReadyRead);
}

ApplanixLogger::~ApplanixLogger() {
    // No handler may run on a half-destroyed logger.
    m_socket->disconnect(this);
    // Closes at once without waiting for unsent data; the socket itself is deleted as a child of
    // this object.
    m_socket->abort();
}

void ApplanixLogger::StartLogging() {
    // Both conditions are needed: a logger that is marked as logging but has no output file goes
    // through the start again.
    if (IsLogging() && HasOutputFile()) return;
    PositionLogger::StartLogging();
    s_applanixLoggerLog.debug("ApplanixLogger::StartLogging. State: " + std::to_string(int(m_socket->state())));
    if (m_socket->state() == QAbstractSocket::UnconnectedState)
        m_socket->connectToHost(QHostAddress(m_address).toString(), m_port, QIODevice::ReadWrite,
                                QAbstractSocket::AnyIPProtocol);
}

void ApplanixLogger::StopLogging(bool clearAll) {
    s_applanixLoggerLog.debug(std::string("ApplanixLogger::StopLogging, clear all flags = ") + (clearAll ? "true" : "false"));
    // Makes a start that is already queued return without effect; a plain restart passes false and
    // leaves it alone.
    if (clearAll) m_restartQueued = false;
    // What has arrived still belongs to the current file.
    if (m_socket->bytesAvailable() > 0) LogData(m_socket->readAll());
    PositionLogger::StopLogging(clearAll);
    _DisconnectLogging();
}

void ApplanixLogger::RestartLogging() {
    s_applanixLoggerLog.debug("ApplanixLogger::RestartLogging");
    // Only stops. The new start comes from _OnLoggingDisconnected, and only while a restart is
    // pending.
    StopLogging(false);
}

void ApplanixLogger::_DisconnectLogging() {
    if (!m_socket) {
        s_applanixLoggerLog.debug("ApplanixLogger::_DisconnectLogging (no pointer)");
        return;
    }
    if (m_socket->state() == QAbstractSocket::ConnectedState) {
        s_applanixLoggerLog.debug("ApplanixLogger::_DisconnectLogging (connected state)");
        // The handler runs through the socket's disconnected signal, possibly after this method
        // has returned.
        m_socket->disconnectFromHost();
        return;
    }
    s_applanixLoggerLog.debug("ApplanixLogger::_DisconnectLogging (not in connected state)");
    // The handler is called by hand below, so the signals of abort() are blocked to keep it from
    // running twice. The block ends before the queued StartLogging uses the socket.
    const QSignalBlocker block(m_socket);
    m_socket->abort();
    _OnLoggingDisconnected();
}

void ApplanixLogger::_OnConnected() {
    s_applanixLoggerLog.debug("Logging port connected.");
    ClearStatusBits(LogConnectionError | LogNoData | LogRestarting);
    SetStatusBits(LogConnected);
}

void ApplanixLogger::_OnLoggingDisconnected() {
    s_applanixLoggerLog.debug("ApplanixLogger::_OnLoggingDisconnected");
    ClearStatusBits(LogConnected);
    if (!IsRestartPending()) return;
    s_applanixLoggerLog.debug("Restarting logging");
    // Uses up the request, so that the next disconnect does not start the logger again.
    SetRestartPending(false);
    SetStatusBits(LogRestarting);
    // Reconnect from the event loop, not from inside the socket's own disconnect handling; a full
    // stop in between cancels it.
    m_restartQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // With two calls queued, the first clears the flag and the second does nothing.
            if (!m_restartQueued) return;
            m_restartQueued = false;
            StartLogging();
        },
        Qt::QueuedConnection);
}

void ApplanixLogger::_OnHostFound() { s_applanixLoggerLog.debug("Logging port host found."); }

void ApplanixLogger::_OnReadyRead() { LogData(m_socket->readAll()); }

void ApplanixLogger::_OnError(int error) {
    SetStatusBits(LogConnectionError);
    const std::string text = m_socket->errorString().toStdString();
    bool restart = false;
    switch (error) {
    case QAbstractSocket::RemoteHostClosedError:
        s_applanixLoggerLog.error("ERROR: The Applanix PosMV host closed the connection! Restart will be attempted.");
        s_applanixLoggerLog.error(kIndent + text);
        restart = true;
        break;
    case QAbstractSocket::HostNotFoundError:
        s_applanixLoggerLog.error("ERROR: The Applanix PosMV host could not be found. Please check the host name!");
        s_applanixLoggerLog.error(kIndent + text);
        break;
    case QAbstractSocket::ConnectionRefusedError:
        s_applanixLoggerLog.error("ERROR: The Applanix PosMV logging refused connection!");
        s_applanixLoggerLog.error(kIndent + text);
        break;
    case QAbstractSocket::NetworkError:
        // The same error code covers a lost link and a failed attempt; the socket state tells them
        // apart for the log text.
        if (m_socket->state() == QAbstractSocket::ConnectedState)
            s_applanixLoggerLog.error("ERROR: Network error - is the network cable connected? Restart will be attempted.");
        else
            s_applanixLoggerLog.error("ERROR: Connection attempt to the Applanix PosMV logging timed out! Restart will be attempted.");
        s_applanixLoggerLog.error(kIndent + text);
        restart = true;
        break;
    default:
        s_applanixLoggerLog.error("ERROR in connection to the Applanix PosMV logging: " + text + " (" + std::to_string(error) + ")");
        break;
    }
    if (restart) {
        // Must come first: without a connection, RestartLogging reaches _OnLoggingDisconnected
        // before it returns, and that reads the flag.
        SetRestartPending(true);
        RestartLogging();
    }
}

#include "moc_ApplanixLogger.cpp"
