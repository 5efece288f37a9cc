#include "Engine/Communicator.h"

#include "Engine/qttelnet.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QMetaEnum>
#include <QPointer>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <log4cpp/Category.hh>

#include <algorithm>
#include <exception>

namespace {
log4cpp::Category& s_communicatorLog = log4cpp::Category::getInstance("Communicator");

// Control text kept while a reply is awaited is bounded; older bytes are dropped beyond this.
constexpr int kMaxReplyBuffer = 1 << 20;
// A repeating data link failure is logged with its count at most this often.
constexpr qint64 kFailureCountLogMs = 60000;
// Slices of a reply wait, between which an interrupt is seen.
constexpr int kWaitSliceMs = 50;

const QRegularExpression kBlankLine(QStringLiteral("\r?\n\r?\n"));

// The first word of a command or reply line.
QString CommandWord(const QString& line) { return line.trimmed().section(QLatin1Char(' '), 0, 0); }

struct LinkNames {
    const char* status;  // name in the socket-state log
    const char* open;
    const char* close;
    const char* connected;
    const char* disconnected;
    const char* error;
    const char* parsed;  // stream name in the parse error line
};

const LinkNames kNames[] = {
    {"control", "Communicator::_ConnectForControl", "Communicator::_DisConnectFromControl",
     "Communicator::_OnControlConnected", "Communicator::_OnControlDisconnected",
     "Communicator::_OnControlSocketError", "control"},
    {"bathy", "Communicator::_ConnectForBathyData", "Communicator::_DisConnectFromBathyData",
     "Communicator::_OnBathyDataConnected", "Communicator::_OnBathyDataDisconnected",
     "Communicator::_OnBathySocketError", "bathy"},
    {"WC", "Communicator::_ConnectForWaterColData", "Communicator::_DisConnectFromWaterColData",
     "Communicator::_OnWaterColDataConnected", "Communicator::_OnWaterColDataDisconnected",
     "Communicator::_OnWatercolSocketError", "water column"},
    {"SN", "Communicator::_ConnectSnippetData", "Communicator::_DisconnectSnippetData",
     "Communicator::_OnSnippetConnected", "Communicator::_OnSnippetDisconnected",
     "Communicator::_OnSnippetSocketError", "snippet"},
    {"SS", "Communicator::_ConnectSideScan", "Communicator::_DisconnectSideScan", "Communicator::_OnSideScanConnected",
     "Communicator::_OnSideScanDisconnected", "Communicator::_OnSideScanSocketError", "side scan"},
};

const quint16 kPorts[] = {Communicator::kControlPort, Communicator::kBathyPort, Communicator::kWaterColumnPort,
                          Communicator::kSnippetPort, Communicator::kSideScanPort};

void CommunicatorInfo(const QString& text) {
    if (s_communicatorLog.isInfoEnabled()) s_communicatorLog.info("%s", text.toStdString().c_str());
}
void Notice(const QString& text) {
    if (s_communicatorLog.isNoticeEnabled()) s_communicatorLog.notice("%s", text.toStdString().c_str());
}
void CommunicatorError(const QString& text) {
    if (s_communicatorLog.isErrorEnabled()) s_communicatorLog.error("%s", text.toStdString().c_str());
}

// Removes a socket from service at once: no more signals, connection aborted. The object itself
// goes by deferred deletion, since the call may come from inside one of its own signals.
void Retire(QTcpSocket* socket, QObject* receiver) {
    if (!socket) return;
    socket->disconnect(receiver);
    socket->abort();
    socket->deleteLater();
}
}  // namespace

const Communicator::LinkHandlers Communicator::s_handlers[Communicator::LinkCount] = {
    {&Communicator::_ConnectForControl, &Communicator::_DisConnectFromControl, &Communicator::_OnControlConnected,
     &Communicator::_OnControlDisconnected, &Communicator::_ReadControlData, &Communicator::_OnControlSocketError},
    {&Communicator::_ConnectForBathyData, &Communicator::_DisConnectFromBathyData,
     &Communicator::_OnBathyDataConnected, &Communicator::_OnBathyDataDisconnected, &Communicator::_ReadBathyData,
     &Communicator::_OnBathySocketError},
    {&Communicator::_ConnectForWaterColData, &Communicator::_DisConnectFromWaterColData,
     &Communicator::_OnWaterColDataConnected, &Communicator::_OnWaterColDataDisconnected,
     &Communicator::_ReadWaterColData, &Communicator::_OnWatercolSocketError},
    {&Communicator::_ConnectSnippetData, &Communicator::_DisconnectSnippetData, &Communicator::_OnSnippetConnected,
     &Communicator::_OnSnippetDisconnected, &Communicator::_ReadSnippetData, &Communicator::_OnSnippetSocketError},
    {&Communicator::_ConnectSideScan, &Communicator::_DisconnectSideScan, &Communicator::_OnSideScanConnected,
     &Communicator::_OnSideScanDisconnected, &Communicator::_ReadSideScan, &Communicator::_OnSideScanSocketError},
};

Communicator::Communicator() : Communicator(Timing()) {}

const QByteArray Communicator::kNotSent("[NotSent]");

Communicator::Communicator(const Timing& timing) : m_timing(timing), m_commandTimeout(timing.initialReplyWaitSecs) {
    m_clock.start();
}

Communicator::~Communicator() {
    for (int link : {SideScan, Snippet, WaterColumn, Bathy, Control}) {
        if (QTcpSocket* s = m_sockets[size_t(link)]) {
            s->disconnect(this);
            delete s;
            m_sockets[size_t(link)] = nullptr;
        }
    }
}

// ---- Opening and closing

void Communicator::ConnectToHost(const QString& host) {
    Notice(QStringLiteral("Connection to ") + host);
    CommunicatorInfo(QStringLiteral("Communicator::ConnectToHost"));
    m_host = host;
    _ConnectForControl();
}

void Communicator::DisconnectFromHost() {
    Notice(QStringLiteral("Disconnecting from ") + m_host);
    CommunicatorInfo(QStringLiteral("Communicator::DisconnectFromHost"));
    _DisConnectFromControl();
}

void Communicator::StartReading() {
    CommunicatorInfo(QStringLiteral("Communicator::StartReading"));
    for (int i = Bathy; i <= SideScan; ++i) {
        const Link link = Link(i);
        if (!m_enabled[link]) continue;
        (this->*s_handlers[link].open)();
        m_reading = true;
    }
}

void Communicator::StopReading() {
    CommunicatorInfo(QStringLiteral("Communicator::StopReading"));
    m_reading = false;
    _DisConnectFromBathyData();
    _DisConnectFromWaterColData();
    _DisconnectSnippetData();
    _DisconnectSideScan();
}

void Communicator::RestartReading() {
    if (m_reading) StartReading();
}

void Communicator::EnableBathyData(bool on) { _EnableLink(Bathy, on); }
void Communicator::EnableWaterColumnData(bool on) { _EnableLink(WaterColumn, on); }
void Communicator::EnableSnippetData(bool on) { _EnableLink(Snippet, on); }
void Communicator::EnableSideScanData(bool on) { _EnableLink(SideScan, on); }

void Communicator::_EnableLink(Link link, bool on) {
    if (m_enabled[link] == on) return;
    m_enabled[link] = on;
    if (!on)
        (this->*s_handlers[link].close)();
    else if (m_reading)
        (this->*s_handlers[link].open)();
}

void Communicator::_ConnectForControl() { _OpenLink(Control); }
void Communicator::_ConnectForBathyData() { _OpenLink(Bathy); }
void Communicator::_ConnectForWaterColData() { _OpenLink(WaterColumn); }
void Communicator::_ConnectSnippetData() { _OpenLink(Snippet); }
void Communicator::_ConnectSideScan() { _OpenLink(SideScan); }
void Communicator::_DisConnectFromControl() { _CloseLink(Control); }
void Communicator::_DisConnectFromBathyData() { _CloseLink(Bathy); }
void Communicator::_DisConnectFromWaterColData() { _CloseLink(WaterColumn); }
void Communicator::_DisconnectSnippetData() { _CloseLink(Snippet); }
void Communicator::_DisconnectSideScan() { _CloseLink(SideScan); }

void Communicator::_OpenLink(Link link) {
    CommunicatorInfo(QString::fromLatin1(kNames[link].open));
    Retire(m_sockets[link], this);
    auto* socket = new QTcpSocket;
    m_sockets[link] = socket;
    m_readConnections[link] = QMetaObject::Connection();
    m_retryPending[link] = false;
    ++m_retryGeneration[link];
    socket->setReadBufferSize(kReadBufferSize);
    const LinkHandlers& handlers = s_handlers[link];
    connect(socket, &QTcpSocket::connected, this, handlers.connected);
    connect(socket, &QTcpSocket::disconnected, this, handlers.disconnected);
    _AttachRead(link);
    connect(socket, &QAbstractSocket::errorOccurred, this, handlers.error);
    if (link == Control) {
        m_commandTimeout = m_timing.initialReplyWaitSecs;
        // A late reply of the previous link cannot arrive on this one.
        m_awaitingReply = false;
        m_replyBuffer.clear();
        m_lateReply = false;
        m_lateCommand.clear();
        m_sentWords.clear();
        if (m_lateTimer) m_lateTimer->stop();
        m_welcomePending = false;
        if (m_welcomeTimer) m_welcomeTimer->stop();
    } else {
        m_lastAttemptMs[link] = m_clock.elapsed();
    }
    socket->connectToHost(m_host, kPorts[link], QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
    if (link == Control) _EmitStatus(Control, SocketState::None);
}

void Communicator::_AttachRead(Link link) {
    QTcpSocket* socket = m_sockets[link];
    if (!socket || m_readConnections[link]) return;
    m_readConnections[link] = connect(socket, &QTcpSocket::readyRead, this, s_handlers[link].read);
}

void Communicator::_CloseLink(Link link) {
    CommunicatorInfo(QString::fromLatin1(kNames[link].close));
    // A closed link is not wanted: a retry still pending for it ends.
    m_retryPending[link] = false;
    ++m_retryGeneration[link];
    if (link == Control) {
        m_welcomePending = false;
        if (m_welcomeTimer) m_welcomeTimer->stop();
    } else {
        _ReportLinkFailures(link, true);
    }
    QTcpSocket* socket = m_sockets[link];
    if (!socket) return;
    if (link == Control) {
        // Closed first, so that a connected link reports its disconnection before the handlers go.
        socket->close();
        socket->disconnect(this);
    } else {
        socket->disconnect(this);
        // close() only defers an attempt still under way (it would connect and then close):
        // such an attempt is aborted.
        if (socket->state() == QAbstractSocket::ConnectedState)
            socket->close();
        else
            socket->abort();
    }
    m_readConnections[link] = QMetaObject::Connection();
}

// ---- Link events

void Communicator::_OnControlConnected() { _OnConnected(Control); }
void Communicator::_OnControlDisconnected() { _OnDisconnected(Control); }
void Communicator::_OnBathyDataConnected() { _OnConnected(Bathy); }
void Communicator::_OnBathyDataDisconnected() { _OnDisconnected(Bathy); }
void Communicator::_OnWaterColDataConnected() { _OnConnected(WaterColumn); }
void Communicator::_OnWaterColDataDisconnected() { _OnDisconnected(WaterColumn); }
void Communicator::_OnSnippetConnected() { _OnConnected(Snippet); }
void Communicator::_OnSnippetDisconnected() { _OnDisconnected(Snippet); }
void Communicator::_OnSideScanConnected() { _OnConnected(SideScan); }
void Communicator::_OnSideScanDisconnected() { _OnDisconnected(SideScan); }
void Communicator::_OnControlSocketError(QAbstractSocket::SocketError error) { _OnSocketError(Control, error); }
void Communicator::_OnBathySocketError(QAbstractSocket::SocketError error) { _OnSocketError(Bathy, error); }
void Communicator::_OnWatercolSocketError(QAbstractSocket::SocketError error) { _OnSocketError(WaterColumn, error); }
void Communicator::_OnSnippetSocketError(QAbstractSocket::SocketError error) { _OnSocketError(Snippet, error); }
void Communicator::_OnSideScanSocketError(QAbstractSocket::SocketError error) { _OnSocketError(SideScan, error); }

void Communicator::_OnConnected(Link link) {
    CommunicatorInfo(QString::fromLatin1(kNames[link].connected));
    if (link == Control) {
        // The head's welcome text, passed on as unsolicited control text, is read to its blank
        // line (it may come in several segments) or until its wait ends; then the link is up.
        // The thread goes on meanwhile.
        m_welcomePending = true;
        m_welcome.clear();
        if (!m_welcomeTimer) {
            m_welcomeTimer = new QTimer(this);
            m_welcomeTimer->setSingleShot(true);
            connect(m_welcomeTimer, &QTimer::timeout, this, &Communicator::_OnWelcomeWaitEnded);
        }
        m_welcomeTimer->start(int(m_commandTimeout.load() * 1000.0));
        if (m_sockets[Control] && m_sockets[Control]->bytesAvailable() > 0) _ReadControlData();
        return;
    } else {
        // A link re-opened by the retry task gets its reader back; the task ends.
        _AttachRead(link);
        m_retryPending[link] = false;
        ++m_retryGeneration[link];
    }
    _EmitStatus(link, SocketState::Connected);
}

void Communicator::_OnWelcomeWaitEnded() {
    if (!m_welcomePending) return;
    if (m_welcome.isEmpty()) {
        // A head that takes the link and says nothing in the whole wait does not answer.
        m_welcomePending = false;
        CommunicatorError(QStringLiteral("The head at %1 sent no welcome text within %2 s").arg(m_host).arg(m_commandTimeout.load()));
        _EmitStatus(Control, SocketState::SocketError);
        return;
    }
    _EndWelcome();
}

void Communicator::_EndWelcome() {
    if (!m_welcomePending) return;
    m_welcomePending = false;
    if (m_welcomeTimer) m_welcomeTimer->stop();
    const QByteArray welcome = m_welcome;
    m_welcome.clear();
    if (!welcome.isEmpty()) emit AsyncControlData(welcome);
    _EmitStatus(Control, SocketState::Connected);
}

void Communicator::_OnDisconnected(Link link) {
    CommunicatorInfo(QString::fromLatin1(kNames[link].disconnected));
    if (link == Control) {
        m_welcomePending = false;
        if (m_welcomeTimer) m_welcomeTimer->stop();
    }
    if (link != Control && m_readConnections[link]) {
        disconnect(m_readConnections[link]);
        m_readConnections[link] = QMetaObject::Connection();
    }
    _EmitStatus(link, SocketState::Disconnected);
}

void Communicator::_OnSocketError(Link link, QAbstractSocket::SocketError error) {
    // A wait that ended without data reports a time-out "error"; the link itself is fine.
    if (error == QAbstractSocket::SocketTimeoutError) return;
    QTcpSocket* socket = m_sockets[link];
    if (link == Control) {
        CommunicatorError(QStringLiteral("Communicator::_OnControlSocketError : ") + QString::number(int(error)));
        CommunicatorError(socket ? socket->errorString() : QString());
    } else if (m_failures[link] == 0) {
        CommunicatorError(QString::fromLatin1(kNames[link].error));
        CommunicatorError(socket ? socket->errorString() : QString());
        m_failures[link] = 1;
        m_failuresLoggedMs[link] = m_clock.elapsed();
    } else {
        _CountLinkFailure(link);
    }
    _EmitStatus(link, SocketState::SocketError);
    if (link != Control) _Reconnect(link);
}

void Communicator::_EmitStatus(Link link, int event) {
    std::shared_ptr<ConnectionStatus> status = _GatherSocketStatus();
    SocketState* entries[] = {&status->control, &status->bathymetry, &status->waterColumn, &status->snippets,
                              &status->sidescan};
    if (event != SocketState::None) entries[link]->event = event;
    emit ConnectionStatusChanged(status);
}

std::shared_ptr<ConnectionStatus> Communicator::_GatherSocketStatus() {
    auto status = std::make_shared<ConnectionStatus>();
    _FillInSocketState(status->control, m_sockets[Control], kNames[Control].status);
    _FillInSocketState(status->waterColumn, m_sockets[WaterColumn], kNames[WaterColumn].status);
    _FillInSocketState(status->bathymetry, m_sockets[Bathy], kNames[Bathy].status);
    _FillInSocketState(status->snippets, m_sockets[Snippet], kNames[Snippet].status);
    _FillInSocketState(status->sidescan, m_sockets[SideScan], kNames[SideScan].status);
    return status;
}

void Communicator::_FillInSocketState(SocketState& state, QTcpSocket* socket, const std::string& name) {
    if (!socket) return;
    state.errorText = socket->errorString();
    const QAbstractSocket::SocketState s = socket->state();
    if (s_communicatorLog.isInfoEnabled()) {
        const char* stateName = QMetaEnum::fromType<QAbstractSocket::SocketState>().valueToKey(s);
        s_communicatorLog.info("Socket State (%s): %s (%d)", name.c_str(), stateName ? stateName : "?", int(s));
    }
    state.state = s == QAbstractSocket::ConnectedState ? SocketState::Connected : SocketState::Disconnected;
}

// ---- Reading

void Communicator::_ReadControlData() {
    try {
        QTcpSocket* socket = m_sockets[Control];
        if (!socket) return;
        if (m_welcomePending) {
            m_welcome.append(socket->readAll());
            if (m_welcome.size() > kMaxReplyBuffer) m_welcome = m_welcome.right(kMaxReplyBuffer);
            // Reported from the event loop: what follows may wait for replies on this socket, which
            // it cannot do inside the socket's own readyRead.
            if (kBlankLine.match(QString::fromLatin1(m_welcome)).hasMatch())
                QMetaObject::invokeMethod(this, &Communicator::_EndWelcome, Qt::QueuedConnection);
            return;
        }
        if (m_awaitingReply) {
            // A reply may come in parts: gather them until the line end.
            m_replyBuffer.append(socket->readAll());
            if (m_replyBuffer.size() > kMaxReplyBuffer) m_replyBuffer = m_replyBuffer.right(kMaxReplyBuffer);
            // The late reply of a timed-out command is in: it is handed on as its answer and the
            // link takes commands again.
            if (m_lateReply && _HasReplyTo(m_lateCommand)) _TakeLateReply();
        } else {
            m_replyBuffer = socket->readAll();
            emit AsyncControlData(m_replyBuffer);
        }
    } catch (...) {
        CommunicatorError(QStringLiteral("ERROR: exception when reading control data"));
    }
}

void Communicator::_ReadBathyData() { _ReadData(Bathy); }
void Communicator::_ReadWaterColData() { _ReadData(WaterColumn); }
void Communicator::_ReadSnippetData() { _ReadData(Snippet); }
void Communicator::_ReadSideScan() { _ReadData(SideScan); }

void Communicator::_ReadData(Link link) {
    QTcpSocket* socket = m_sockets[link];
    if (!socket) return;
    try {
        // What is buffered, in one allocation and one copy (readAll grows its array and copies
        // it again).
        const qint64 available = socket->bytesAvailable();
        if (available <= 0) return;
        const QByteArray data = socket->read(available);
        if (data.isEmpty()) return;
        // Data flows: a series of failures of this link has ended.
        if (m_failures[link] != 0) _ReportLinkFailures(link, true);
        switch (link) {
            case Bathy: emit SonarBathyData(data); break;
            case WaterColumn: emit SonarWaterData(data); break;
            case Snippet: emit SonarSnippetData(data); break;
            case SideScan: emit SideScanData(data); break;
            default: break;
        }
    } catch (const std::exception& e) {
        CommunicatorError(QStringLiteral("ERROR: exception when parsing %1 data").arg(QString::fromLatin1(kNames[link].parsed)));
        CommunicatorError(QString::fromLocal8Bit(e.what()));
    }
}

// ---- Data link retry

void Communicator::_Reconnect(Link link) {
    QTcpSocket* socket = m_sockets[link];
    if (!socket) return;
    // The stored host and the link's fixed port: a link whose first connection failed has no peer.
    CommunicatorInfo(QStringLiteral("Communicator::_Reconnect Address: ") + m_host + QStringLiteral(" Port: ") +
         QString::number(kPorts[link]));
    if (m_host.isEmpty()) {
        CommunicatorError(QStringLiteral("Don't know were to connect to"));
        return;
    }
    // One retry task per socket; further errors while it runs change nothing.
    if (m_retryPending[link]) return;
    m_retryPending[link] = true;
    QPointer<QTcpSocket> guard(socket);
    const unsigned generation = m_retryGeneration[link];
    // A head that closes the link at once is not asked again at once.
    const qint64 sinceLast = m_clock.elapsed() - m_lastAttemptMs[link];
    const int delay = int(std::max<qint64>(0, m_timing.minDataReconnectGapMs - sinceLast));
    QTimer::singleShot(delay, this, [this, link, guard, generation] { _ReconnectTask(link, guard.data(), generation); });
}

void Communicator::_CountLinkFailure(Link link) {
    ++m_failures[link];
    if (m_clock.elapsed() - m_failuresLoggedMs[link] >= kFailureCountLogMs) _ReportLinkFailures(link, false);
}

void Communicator::_ReportLinkFailures(Link link, bool ended) {
    if (m_failures[link] > 1)
        CommunicatorError(QStringLiteral("The %1 link failed %2 more times")
                  .arg(QString::fromLatin1(kNames[link].parsed))
                  .arg(m_failures[link] - 1));
    // A series that goes on is counted anew from here.
    m_failures[link] = ended ? 0 : 1;
    m_failuresLoggedMs[link] = m_clock.elapsed();
}

void Communicator::_ReconnectTask(Link link, QTcpSocket* socket, unsigned generation) {
    // Ends when the socket is gone or replaced, its stream switched off, or the link closed
    // (StopReading) since the task was scheduled.
    if (generation != m_retryGeneration[link]) return;
    if (!socket || socket != m_sockets[link] || !m_enabled[link]) {
        if (socket == m_sockets[link]) m_retryPending[link] = false;
        return;
    }
    // The streams follow the control link: while it is being re-opened they wait for it.
    const bool held = m_holdDataRetries || m_welcomePending;
    const qint64 gap = m_timing.minDataReconnectGapMs - (m_clock.elapsed() - m_lastAttemptMs[link]);
    if (socket->state() == QAbstractSocket::UnconnectedState && !held && gap > 0) {
        QPointer<QTcpSocket> guard(socket);
        QTimer::singleShot(int(gap), this, [this, link, guard, generation] { _ReconnectTask(link, guard.data(), generation); });
        return;
    }
    if (socket->state() == QAbstractSocket::UnconnectedState && !held) {
        CommunicatorInfo(QStringLiteral("Reconnecting to ") + m_host + QStringLiteral(":") + QString::number(kPorts[link]));
        m_lastAttemptMs[link] = m_clock.elapsed();
        socket->connectToHost(m_host, kPorts[link], QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
    }
    if (socket->state() == QAbstractSocket::ConnectedState) {
        m_retryPending[link] = false;
        return;
    }
    QPointer<QTcpSocket> guard(socket);
    QTimer::singleShot(m_timing.dataReconnectMs, this,
                       [this, link, guard, generation] { _ReconnectTask(link, guard.data(), generation); });
}

// ---- Commands

QByteArray Communicator::SendCommandResponse(const QString& command) {
    // A command held back is logged as such, not as sent.
    if (!m_lateReply && !m_welcomePending)
        Notice(QStringLiteral("Communicator::SendCommandResponse: Command Sent: ") + command);
    const QByteArray reply = _SendCommandResponse(command, -1.0);
    Notice(QStringLiteral("Communicator::SendCommandResponse: Response: ") + QString::fromLocal8Bit(reply));
    return reply;
}

QByteArray Communicator::SendCommandResponseTimeout(const QString& command, double timeoutSecs) {
    if (!m_lateReply && !m_welcomePending)
        Notice(QStringLiteral("Communicator::SendCommandResponseTimeout: Command Sent: ") + command +
               QStringLiteral(" with timeout ") + QString::number(timeoutSecs) + QStringLiteral("s"));
    const QByteArray reply = _SendCommandResponse(command, timeoutSecs);
    Notice(QStringLiteral("Communicator::SendCommandResponseTimeout: Response: ") + QString::fromLocal8Bit(reply));
    return reply;
}

QByteArray Communicator::SendCommandResponseQuiet(const QString& command) { return _SendCommandResponse(command, -1.0); }

QByteArray Communicator::_SendCommandResponse(QString command) { return _SendCommandResponse(command, -1.0); }

QByteArray Communicator::_SendCommandResponse(QString command, double timeoutSecs) {
    if (QThread::currentThread() != thread()) {
        QByteArray result;
        if (!QMetaObject::invokeMethod(this, "_SendCommandResponse", Qt::BlockingQueuedConnection,
                                       Q_RETURN_ARG(QByteArray, result), Q_ARG(QString, command)))
            return QByteArray();
        return result;
    }
    QTcpSocket* socket = m_sockets[Control];
    if (!socket) return QByteArray();

    if (command == QLatin1String("on") || command == QLatin1String("off"))
        m_commandTimeout = m_timing.initialReplyWaitSecs;
    const double wait = timeoutSecs > 0 ? timeoutSecs : m_commandTimeout.load();
    const QByteArray timedOut("[Timeout]");

    // Bytes still unread belong to an earlier command (a late reply, dropped) or are unsolicited
    // text (passed on); the poll takes in what the system already holds for us.
    QPointer<QTcpSocket> guard(socket);
    if (socket->state() == QAbstractSocket::ConnectedState) {
        if (socket->bytesAvailable() > 0) _ReadControlData();
        socket->waitForReadyRead(0);
    }
    if (!guard || guard != m_sockets[Control] || guard->state() != QAbstractSocket::ConnectedState) {
        CommunicatorInfo(QStringLiteral("Control link not connected for command \"") + command + QStringLiteral("\""));
        ++m_unanswered;
        return timedOut;
    }
    // One command at a time: the head reads what it holds as one command, and a reply is taken
    // only for the command it answers.
    if (m_welcomePending) {
        CommunicatorInfo(QStringLiteral("Command \"%1\" not sent: the head's welcome is not in yet").arg(command));
        ++m_unanswered;
        return kNotSent;
    }
    if (m_lateReply) {
        Notice(QStringLiteral("Command \"%1\" not sent: the head has not answered \"%2\" yet")
                   .arg(command, m_lateCommand));
        ++m_unanswered;
        return kNotSent;
    }
    if (m_awaitingReply && !m_replyBuffer.isEmpty())
        CommunicatorInfo(QStringLiteral("Discarding %1 stale bytes before command \"%2\"").arg(m_replyBuffer.size()).arg(command));
    m_replyBuffer.clear();
    m_awaitingReply = true;
    m_sentWords.insert(CommandWord(command));
    socket->write(command.toLocal8Bit());

    QElapsedTimer clock;
    clock.start();
    const qint64 waitMs = qint64(wait * 1000.0);
    // The thread is held no longer than the short bound, so that its timers and queued calls
    // (status time-outs, a stop, other commands) never wait behind a silent head.
    const qint64 limitMs = std::min<qint64>(waitMs, std::max(0, m_timing.threadHoldMs));
    bool interrupted = false;
    while (true) {
        if (_HasReplyTo(command)) break;
        const qint64 left = limitMs - clock.elapsed();
        if (left <= 0 || !guard || guard != m_sockets[Control]) break;
        if (m_interrupt.load() && clock.elapsed() >= m_timing.interruptibleAfterMs) {
            interrupted = true;
            break;
        }
        // Bounded slices, so that an interrupt is seen while the head is silent.
        const int slice = int(std::min<qint64>(left, kWaitSliceMs));
        const bool ready = guard->waitForReadyRead(slice);
        if (!guard) break;
        // Inside the socket's own readyRead (a caller run from it) the signal does not come again.
        if (guard->bytesAvailable() > 0) _ReadControlData();
        if (!ready && guard->state() != QAbstractSocket::ConnectedState) break;
    }
    if (!guard || guard != m_sockets[Control] || !_HasReplyTo(command)) {
        ++m_unanswered;
        if (interrupted)
            Notice(QStringLiteral("Wait for the reply to \"%1\" given up after %2 ms for a waiting call")
                       .arg(command)
                       .arg(clock.elapsed()));
        else if (limitMs < waitMs)
            Notice(QStringLiteral("No reply to \"%1\" within %2 ms: not taken, the reply is owed")
                       .arg(command)
                       .arg(limitMs));
        else
            CommunicatorInfo(QStringLiteral("Wait for ready read timed out after ") + QString::number(wait) +
                 QStringLiteral("s for command \"") + command + QStringLiteral("\""));
        if (guard && guard == m_sockets[Control]) {
            // Nothing is written before the late reply is in or the link is renewed.
            m_lateReply = true;
            m_lateCommand = command;
            if (!m_lateTimer) {
                m_lateTimer = new QTimer(this);
                m_lateTimer->setSingleShot(true);
                connect(m_lateTimer, &QTimer::timeout, this, &Communicator::_OnLateReplyLimit);
            }
            // The link is lost once the late-reply limit has passed since the write.
            const qint64 limit = qint64(m_timing.lateReplyLimitSecs * 1000.0);
            m_lateTimer->start(int(std::max<qint64>(0, limit - clock.elapsed())));
        }
        return timedOut;
    }
    const qint64 elapsedMs = clock.elapsed();
    if (guard->bytesAvailable() > 0) m_replyBuffer.append(guard->readAll());
    double next = double(elapsedMs) * 0.1 / 1000.0 + m_commandTimeout.load() * 0.9;
    if (next < m_timing.minReplyWaitSecs) next = m_timing.minReplyWaitSecs;
    m_commandTimeout = next;
    m_awaitingReply = false;
    QByteArray reply = m_replyBuffer;
    m_replyBuffer.clear();
    return reply;
}

bool Communicator::_HasReplyTo(const QString& command) {
    const QString word = CommandWord(command);
    while (true) {
        const int end = m_replyBuffer.indexOf('\n');
        if (end < 0) return false;
        const QString line = QString::fromLocal8Bit(m_replyBuffer.left(end)).trimmed();
        const QString replyWord = CommandWord(line);
        // Heads answer some commands in words of their own ("on": "Turning Tx and ADCs on"): only
        // a line in the word of another command written before is known not to be this one's.
        if (replyWord == word || !m_sentWords.contains(replyWord)) return true;
        CommunicatorInfo(QStringLiteral("Discarding a reply to no command in flight (\"%1\") while awaiting \"%2\"")
                             .arg(line, command));
        m_replyBuffer.remove(0, end + 1);
    }
}

void Communicator::_TakeLateReply() {
    const QString command = m_lateCommand;
    const QByteArray reply = m_replyBuffer;
    CommunicatorInfo(QStringLiteral("Late reply to \"%1\" taken as its answer: %2")
                         .arg(command, QString::fromLocal8Bit(reply).trimmed()));
    m_lateReply = false;
    m_lateCommand.clear();
    if (m_lateTimer) m_lateTimer->stop();
    m_awaitingReply = false;
    m_replyBuffer.clear();
    // Handed on from the event loop: the receiver may send commands, which it cannot do inside
    // the socket's own readyRead.
    QMetaObject::invokeMethod(this, [this, command, reply] { emit LateReply(command, reply); }, Qt::QueuedConnection);
}

void Communicator::_OnLateReplyLimit() {
    if (!m_lateReply) return;
    QTcpSocket* socket = m_sockets[Control];
    if (socket && socket->bytesAvailable() > 0) _ReadControlData();
    if (!m_lateReply) return;
    CommunicatorError(QStringLiteral("The head has not answered \"%1\": the control link is lost").arg(m_lateCommand));
    _EmitStatus(Control, SocketState::SocketError);
}

void Communicator::SendCommandAsync(const QString& command, int timeoutMs) {
    auto* socket = new QTcpSocket(this);
    const QByteArray line = command.toLocal8Bit();
    connect(socket, &QTcpSocket::connected, socket, [socket, line] { socket->write(line); });
    connect(socket, &QTcpSocket::readyRead, this, [this, socket, line] {
        QByteArray bytes = socket->readAll();
        if (bytes.startsWith("Welcome")) {
            // The greeting is dropped; a reply read together with it (the greeting ends with a
            // blank line, "\r\n\n" from some heads, "\r\n\r\n" from others) is kept.
            static const QRegularExpression blankLine(QStringLiteral("\r?\n\r?\n"));
            const QRegularExpressionMatch end = blankLine.match(QString::fromLatin1(bytes));
            if (!end.hasMatch()) return;
            bytes.remove(0, end.capturedEnd());
            if (bytes.isEmpty()) return;
        }
        emit AsyncResult(line + bytes);
    });
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, [socket, timer] {
        socket->disconnect();
        socket->abort();
        socket->deleteLater();
        timer->deleteLater();
    });
    socket->connectToHost(m_host, kControlPort, QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
    timer->start(timeoutMs);
}

void Communicator::SendTelnetCommand(const QString& command) {
    Notice(QStringLiteral("Communicator::SendTelnetCommand: Telnet Command Sent: ") + command);
    QElapsedTimer clock;
    clock.start();
    int counter = 2;
    QEventLoop loop;
    {
        QtTelnet telnet;
        connect(&telnet, &QtTelnet::message, &loop, [&](const QString&) {
            if (counter == 2) {
                telnet.sendData(command + QStringLiteral("\r\n"));
                telnet.sendData(QStringLiteral("\r\n"));
                telnet.tcpSocket()->flush();
                counter = 1;
            } else {
                if (m_timing.telnetPauseMs > 0) QThread::msleep(ulong(m_timing.telnetPauseMs));
                if (counter > 0) --counter;
            }
            if (counter == 0) loop.quit();
        });
        telnet.openConnection(m_host, kTelnetPort);
        QTimer limit;
        limit.setSingleShot(true);
        connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
        limit.start(m_timing.telnetLimitMs);
        if (counter > 0) loop.exec();
        loop.processEvents(QEventLoop::AllEvents, 50);
        telnet.disconnect(&loop);
    }
    CommunicatorInfo(QStringLiteral("Communicator::SendTelnetCommand finished after %1 ms").arg(clock.elapsed()));
}

#include "moc_Communicator.cpp"
