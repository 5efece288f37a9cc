#include "Engine/CommandService.h"

#include "Engine/ICommandService.h"
#include "services/SettingsKeys.h"

#include <QBuffer>
#include <QImage>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <log4cpp/Category.hh>

#include <algorithm>

namespace {
log4cpp::Category& s_commandServiceLog = log4cpp::Category::getInstance("CommandService");

// The short application title shown in the banner.
const char* const kApplicationName = "Zelk GUI";
void Info(const QString& text) {
    if (s_commandServiceLog.isInfoEnabled()) s_commandServiceLog.info("%s", text.toStdString().c_str());
}
void Warn(const QString& text) {
    if (s_commandServiceLog.isWarnEnabled()) s_commandServiceLog.warn("%s", text.toStdString().c_str());
}
void Error(const QString& text) {
    if (s_commandServiceLog.isErrorEnabled()) s_commandServiceLog.error("%s", text.toStdString().c_str());
}
QString Peer(const QTcpSocket* s) { return s->peerAddress().toString() + QStringLiteral(":") + QString::number(s->peerPort()); }

// A socket that closed meanwhile (its peer left while a command ran) takes nothing: false then.
bool IsWritable(const QTcpSocket* s) {
    return s && s->isWritable() && s->state() == QAbstractSocket::ConnectedState;
}

const QStringList kListenerLines{"+++AT@ZU0\n", "+++ATZ4\n", "+++AT!RC5\n", "+++AT!RT500\n"};
const QStringList kImageLines{"+++AT@ZU0\n", "+++ATZ4\n", "+++AT@ZL100000\n", "+++AT!RC5\n", "+++AT!RT500\n"};
const QStringList kPurgeLines{"+++ATZ4\n"};
}  // namespace

CommandService::CommandService(ICommandService* executor) : CommandService(executor, Timing()) {}

CommandService::CommandService(ICommandService* executor, const Timing& timing)
    : m_executor(executor), m_timing(timing) {
    _ConnectListener();
    _CreateServers();
}

CommandService::~CommandService() {
    m_commandServer->close();
    delete m_imageLink.data();
    delete m_listenerLink;
    delete m_commandServer;  // also its pending and accepted children
    delete m_imageServer;
    QMutexLocker lock(&m_mutex);
    m_wedgeData.reset();
}

QString CommandService::Banner() {
    return QStringLiteral("\r\nWelcome to Lumeo: The ") + QLatin1String(kApplicationName) +
           QStringLiteral(" Interface\r\nType 'help' for a list of commands\r\nType 'exit' to quit\r\n\r\n");
}

void CommandService::SetWedgeData(std::shared_ptr<const QImage> wedgeImage) {
    QMutexLocker lock(&m_mutex);
    m_wedgeData = std::move(wedgeImage);
}

void CommandService::SetParams(const CommandServiceParams& params) { m_params = params; }

quint16 CommandService::CommandPort() const { return m_commandServer->serverPort(); }
quint16 CommandService::ImagePort() const { return m_imageServer->serverPort(); }

bool CommandService::Start(bool on) {
    if (!on) {
        m_commandServer->close();
        m_imageServer->close();
        return false;
    }
    const bool openedCommand = !m_commandServer->isListening();
    if (openedCommand && !m_commandServer->listen(m_listenAddress, quint16(m_params.command_port))) {
        Error(QStringLiteral("Command server cannot listen on %1:%2: %3")
                  .arg(m_listenAddress.toString())
                  .arg(m_params.command_port)
                  .arg(m_commandServer->errorString()));
        return false;
    }
    if (!m_imageServer->isListening() && !m_imageServer->listen(m_listenAddress, quint16(m_params.image_port))) {
        Error(QStringLiteral("Image server cannot listen on %1:%2: %3")
                  .arg(m_listenAddress.toString())
                  .arg(m_params.image_port)
                  .arg(m_imageServer->errorString()));
        // A failed start leaves nothing listening that it opened.
        if (openedCommand) m_commandServer->close();
        return false;
    }
    Info(QStringLiteral("Command service listening on %1, ports %2 and %3")
             .arg(m_listenAddress.toString())
             .arg(m_commandServer->serverPort())
             .arg(m_imageServer->serverPort()));
    return true;
}

// ---- modem lines

void CommandService::_RunModemLines(QTcpSocket* socket, QStringList lines, std::function<void()> done) {
    if (!socket) return;
    if (lines.isEmpty()) {
        if (done) done();
        return;
    }
    const QString line = lines.takeFirst();
    if (!IsWritable(socket)) {
        Warn(QStringLiteral("Modem link closed before the line ") + line.trimmed() + QStringLiteral(" was sent"));
        return;
    }
    socket->write(line.toLatin1());
    socket->flush();
    // The modem's answer (or the wait) leads to the next line; its content plays no part.
    auto* timer = new QTimer(socket);
    timer->setSingleShot(true);
    auto next = std::make_shared<std::function<void()>>();
    auto connection = std::make_shared<QMetaObject::Connection>();
    *next = [this, socket, timer, lines, done, connection] {
        disconnect(*connection);
        timer->stop();
        timer->deleteLater();
        socket->readAll();
        _RunModemLines(socket, lines, done);
    };
    *connection = connect(socket, &QTcpSocket::readyRead, timer, [next] { (*next)(); });
    connect(timer, &QTimer::timeout, timer, [next] { (*next)(); });
    timer->start(m_timing.modemReplyWaitMs);
}

// ---- listener link

void CommandService::_ConnectListener() {
    delete m_listenerLink;
    m_listenerLink = new QTcpSocket(this);
    const QString host = ReadCommandListenerHost();
    const quint16 port = ReadCommandListenerPort();
    QTcpSocket* link = m_listenerLink;
    // Qt reads no more from the peer than one line's worth ahead of what was taken.
    link->setReadBufferSize(m_timing.maxLineBytes);
    connect(link, &QTcpSocket::connected, this, [this, link] {
        Info(QStringLiteral("Command listener link connected to ") + Peer(link));
        _RunModemLines(link, kListenerLines, [this, link] {
            connect(link, &QTcpSocket::readyRead, this, &CommandService::_OnListenerCommand);
            if (link->bytesAvailable() > 0) _OnListenerCommand();
        });
    });
    if (host.isEmpty()) return;
    link->connectToHost(host, port);
}

void CommandService::_OnListenerCommand() {
    if (!m_listenerLink) return;
    if (m_listenerPurging) {
        m_listenerLink->readAll();
        m_listenerPurging = false;
        return;
    }
    _ProcessLines(m_listenerLink, _TakeLines(m_listenerBuffer, m_listenerLink->readAll(), m_listenerLink));
    // Peers that send no line end: the rest runs once the link has been quiet a moment.
    if (m_listenerBuffer.bytes.isEmpty() && !m_listenerBuffer.dropping) return;
    if (!m_listenerIdle) {
        m_listenerIdle = new QTimer(this);
        m_listenerIdle->setSingleShot(true);
        connect(m_listenerIdle, &QTimer::timeout, this, [this] {
            // A quiet link ends an overlong line too: what follows is a new command.
            m_listenerBuffer.dropping = false;
            if (m_listenerBuffer.bytes.isEmpty() || !m_listenerLink) return;
            const QByteArray chunk = m_listenerBuffer.bytes;
            m_listenerBuffer.bytes.clear();
            _ProcessCommand(m_listenerLink, chunk);
        });
    }
    m_listenerIdle->start(m_timing.listenerIdleMs);
}

// ---- servers

void CommandService::_CreateServers() {
    m_commandServer = new QTcpServer;
    connect(m_commandServer, &QTcpServer::newConnection, this, &CommandService::_OnAcceptConnection);
    m_imageServer = new QTcpServer;
    connect(m_imageServer, &QTcpServer::newConnection, this, &CommandService::_OnAcceptImageConnection);
}

void CommandService::_OnAcceptConnection() {
    while (QTcpSocket* client = m_commandServer->nextPendingConnection()) {
        Info(QStringLiteral("Command client connected from ") + Peer(client));
        client->setReadBufferSize(m_timing.maxLineBytes);
        connect(client, &QTcpSocket::readyRead, this, &CommandService::_OnIncomingCommand);
        connect(client, &QTcpSocket::disconnected, this, &CommandService::_OnDisconnected);
        client->write(Banner().toLocal8Bit());
    }
}

void CommandService::_OnAcceptImageConnection() {
    while (QTcpSocket* client = m_imageServer->nextPendingConnection()) {
        Info(QStringLiteral("Image client connected from ") + Peer(client));
        connect(client, &QTcpSocket::disconnected, this, &CommandService::_OnDisconnected);
        QMutexLocker lock(&m_mutex);
        m_imageClients.push_back(client);
    }
}

void CommandService::_OnDisconnected() {
    auto* socket = qobject_cast<QTcpSocket*>(sender());
    if (!socket) return;
    {
        QMutexLocker lock(&m_mutex);
        auto it = std::find(m_imageClients.begin(), m_imageClients.end(), socket);
        if (it != m_imageClients.end()) m_imageClients.erase(it);
        m_stalledImageClients.remove(socket);
    }
    m_lineBuffers.remove(socket);
    socket->disconnect(this);
    socket->close();
    socket->deleteLater();
}

void CommandService::_OnIncomingCommand() {
    auto* socket = qobject_cast<QTcpSocket*>(sender());
    if (!socket) return;
    const QList<QByteArray> lines = _TakeLines(m_lineBuffers[socket], socket->readAll(), socket);
    _ProcessLines(socket, lines);  // false: the client left, its buffer with it
}

QList<QByteArray> CommandService::_TakeLines(LineBuffer& buffer, const QByteArray& incoming,
                                             const QTcpSocket* peer) const {
    QList<QByteArray> lines;
    const int cap = m_timing.maxLineBytes;
    int pos = 0;
    while (pos < incoming.size()) {
        const int lineEnd = incoming.indexOf('\n', pos);
        const int end = lineEnd < 0 ? incoming.size() : lineEnd + 1;
        if (buffer.dropping) {
            if (lineEnd >= 0) buffer.dropping = false;
            pos = end;
            continue;
        }
        const int content = (lineEnd < 0 ? end : lineEnd) - pos;
        if (qint64(buffer.bytes.size()) + content > cap) {
            Warn(QStringLiteral("Command line of more than %1 bytes from %2 dropped").arg(cap).arg(Peer(peer)));
            buffer.bytes.clear();
            buffer.dropping = lineEnd < 0;  // the rest of the line is dropped as it comes
            pos = end;
            continue;
        }
        buffer.bytes.append(incoming.constData() + pos, end - pos);
        if (lineEnd >= 0) {
            lines << buffer.bytes;
            buffer.bytes.clear();
        }
        pos = end;
    }
    return lines;
}

bool CommandService::_ProcessLines(QTcpSocket* socket, const QList<QByteArray>& lines) {
    for (const QByteArray& line : lines)
        if (!_ProcessCommand(socket, line)) return false;
    return true;
}

bool CommandService::_ProcessCommand(QTcpSocket* socket, const QByteArray& bytes) {
    QString word = QString::fromUtf8(bytes);
    word.remove(QLatin1Char('\n'));
    word.remove(QLatin1Char('\r'));
    if (word == QLatin1String("exit")) {
        if (socket != m_listenerLink) {
            Info(QStringLiteral("Command client ") + Peer(socket) + QStringLiteral(" leaves"));
            m_lineBuffers.remove(socket);
            socket->disconnect(this);
            // The replies still queued (the banner, the lines before "exit") leave first.
            if (socket->state() != QAbstractSocket::UnconnectedState)
                connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
            socket->disconnectFromHost();
            if (socket->state() == QAbstractSocket::UnconnectedState)
                socket->deleteLater();
            return false;
        }
        return true;
    }
    if (word == QLatin1String("send_wedge_image")) {
        _SendWedgeImage();
        return true;
    }
    if (word == QLatin1String("send_whole_image")) {
        _SendWholeImage();
        return true;
    }
    const QPointer<QTcpSocket> guard(socket);
    const QString reply = m_executor ? m_executor->ExecuteCommand(QString::fromUtf8(bytes))
                                     : QStringLiteral("Unknown command: ") + word;
    if (!guard || !IsWritable(socket)) {
        Info(QStringLiteral("Command client left before the reply to ") + word);
        return false;
    }
    socket->write((reply + QStringLiteral("\r\n")).toLocal8Bit());
    return true;
}

// ---- images

QTcpSocket* CommandService::_NewImageLink() {
    delete m_imageLink.data();
    auto* link = new QTcpSocket(this);
    m_imageLink = link;
    return link;
}

void CommandService::_ForgetImageLink(QTcpSocket* link) {
    if (!link) return;
    link->flush();
    connect(link, &QTcpSocket::disconnected, link, &QObject::deleteLater);
    link->disconnectFromHost();
    if (link->state() == QAbstractSocket::UnconnectedState) link->deleteLater();
    if (m_imageLink == link) m_imageLink = nullptr;
}

void CommandService::_SendWedgeImage() {
    const QString host = ReadLeakageImageHost();
    const quint16 port = ReadLeakageImageHostPort();
    QTcpSocket* link = _NewImageLink();
    connect(link, &QTcpSocket::connected, this, &CommandService::_OnSendImageConnection);
    connect(link, &QAbstractSocket::errorOccurred, this, [link](QAbstractSocket::SocketError) {
        Error(QStringLiteral("Image host link: ") + link->errorString());
    });
    link->connectToHost(host, port);
}

void CommandService::_OnSendImageConnection() {
    auto* link = qobject_cast<QTcpSocket*>(sender());
    if (!link) return;
    std::shared_ptr<const QImage> image;
    {
        QMutexLocker lock(&m_mutex);
        image = m_wedgeData;
    }
    QByteArray bytes;
    if (image && !image->isNull()) {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (!image->save(&buffer, "JPG")) bytes.clear();
    }
    if (bytes.isEmpty()) {
        Error(QStringLiteral("Failed to save image"));
        bytes = "Failed to save image";
    }
    if (IsWritable(link))
        link->write(bytes);
    else
        Error(QStringLiteral("Image host link closed before the image was sent"));
    _ForgetImageLink(link);
}

void CommandService::_SendWholeImage() {
    auto* source = new QTcpSocket(this);
    source->setReadBufferSize(2097152);
    auto image = std::make_shared<QByteArray>();
    auto* idle = new QTimer(source);
    idle->setSingleShot(true);
    auto finish = [this, source, image, idle] {
        image->append(source->readAll());
        idle->stop();
        source->disconnect(this);
        source->close();
        source->deleteLater();
        if (image->isEmpty()) {
            Warn(QStringLiteral("Image source closed without sending an image"));
            return;
        }
        _ForwardWholeImage(*image);
        image->clear();
    };
    connect(source, &QTcpSocket::readyRead, this, [source, image, idle, this] {
        image->append(source->readAll());
        idle->start(m_timing.imageIdleMs);
    });
    connect(idle, &QTimer::timeout, this, finish);
    connect(source, &QTcpSocket::disconnected, this, finish);
    connect(source, &QAbstractSocket::errorOccurred, this, [source, image](QAbstractSocket::SocketError e) {
        if (e == QAbstractSocket::RemoteHostClosedError) return;
        Error(QStringLiteral("Image source: ") + source->errorString());
        if (image->isEmpty()) source->deleteLater();
    });
    source->connectToHost(QStringLiteral("localhost"), m_timing.imageSourcePort);
}

void CommandService::_ForwardWholeImage(const QByteArray& image) {
    {
        QMutexLocker lock(&m_mutex);
        for (QTcpSocket* client : m_imageClients) {
            // A client that does not take its images gets no more until it has taken the old ones.
            const qint64 backlog = client->bytesToWrite();
            if (backlog > m_timing.maxImageClientBacklog) {
                if (!m_stalledImageClients.contains(client)) {
                    m_stalledImageClients.insert(client);
                    Warn(QStringLiteral("Image client %1 has %2 bytes not yet taken, more than %3: images skipped "
                                        "until it takes them")
                             .arg(Peer(client))
                             .arg(backlog)
                             .arg(m_timing.maxImageClientBacklog));
                }
                continue;
            }
            if (m_stalledImageClients.remove(client))
                Info(QStringLiteral("Image client ") + Peer(client) + QStringLiteral(" takes images again"));
            if (!IsWritable(client)) continue;
            if (client->write(image) != image.size()) Error(QStringLiteral("Image client ") + Peer(client) + " failed");
            client->flush();
        }
    }
    const QString host = ReadLeakageImageHost();
    const quint16 port = ReadLeakageImageHostPort();
    QTcpSocket* link = _NewImageLink();
    connect(link, &QTcpSocket::connected, this, [this, link, image] {
        _RunModemLines(link, kImageLines, [this, link, image] {
            if (IsWritable(link))
                link->write(image);
            else
                Error(QStringLiteral("Image host link closed before the image was sent"));
            _ForgetImageLink(link);
        });
    });
    link->connectToHost(host, port);
}

void CommandService::PurgeModemBuffers() {
    if (m_listenerLink && m_listenerLink->state() == QAbstractSocket::ConnectedState) {
        // The modem's answer to the purge is not a command: the next read (or the wait) drops it.
        m_listenerLink->write(kPurgeLines.first().toLatin1());
        m_listenerLink->flush();
        m_listenerPurging = true;
        QTimer::singleShot(m_timing.modemReplyWaitMs, this, [this] { m_listenerPurging = false; });
    }
    QTcpSocket* link = m_imageLink;
    auto purge = [this](QTcpSocket* l) {
        QPointer<QTcpSocket> guard(l);
        _RunModemLines(l, kPurgeLines, [this, guard] { _ForgetImageLink(guard.data()); });
    };
    if (link && link->state() == QAbstractSocket::ConnectedState) {
        purge(link);
        return;
    }
    const QString host = ReadLeakageImageHost();
    const quint16 port = ReadLeakageImageHostPort();
    link = _NewImageLink();
    connect(link, &QTcpSocket::connected, this, [purge, link] { purge(link); });
    QTimer::singleShot(m_timing.purgeConnectWaitMs, link, [this, link] {
        if (link->state() != QAbstractSocket::ConnectedState) {
            Error(QStringLiteral("Image host link for the purge did not connect"));
            _ForgetImageLink(link);
        }
    });
    link->connectToHost(host, port);
}

#include "moc_CommandService.cpp"
