#include "Engine/qttelnet.h"

#include <QList>
#include <QMap>
#include <QPair>
#include <QSocketNotifier>
#include <QTcpSocket>
#include <QtGlobal>

#include <sys/socket.h>

using namespace Common;

namespace {
// A sub-negotiation that has not ended after this many bytes is dropped, so garbage cannot
// hold back the parsing of later text for ever.
constexpr int kMaxSubnegotiation = 65536;

QByteArray Bytes(std::initializer_list<unsigned char> list) {
    QByteArray out;
    for (unsigned char c : list) out.append(char(c));
    return out;
}
}  // namespace

QByteArray QtTelnetAuthNull::answer(const QByteArray& payload) {
    if (payload.size() < 2 || uchar(payload[1]) != SEND) return QByteArray();
    status = AuthSuccess;
    return Bytes({IAC, SB, Authentication, IS, 0, 0, IAC, SE});
}

class QtTelnetPrivate : public QObject {
    Q_OBJECT
public:
    explicit QtTelnetPrivate(QtTelnet* parent);
    ~QtTelnetPrivate() override;

    bool optionState(uchar option) { return optionStates[option]; }
    bool terminalSizeKnown() { return optionState(NAWS) && requestedTerminalSize.isValid(); }
    void sendCommand(const QByteArray& command);
    void sendCommand(uchar command, uchar option) { sendCommand(Bytes({IAC, command, option})); }
    void sendString(const QString& text);
    void sendTerminalSize();

    // Parse the command or text run at data[from]: the bytes taken, 0 when it is incomplete.
    int parseIAC(const QByteArray& data, int from);
    int parseText(const QByteArray& data, int from);
    void parseTerminalType(const QByteArray& payload);
    void parseAuthentication(const QByteArray& payload);
    bool needsReply(uchar command, uchar option);
    bool isAcceptedOption(uchar option);
    static uchar answerFor(uchar command, bool accepted);
    void setOptionState(uchar command, uchar option);
    void deleteNotifier();

    QMap<uchar, bool> optionStates;
    QList<QPair<uchar, uchar>> sentCommands;
    QtTelnet* q;
    QTcpSocket* socket = nullptr;
    QList<QByteArray> pendingData;
    qint64 copiedBytes = 0;  // by the parser: text runs and unfinished commands
    QSocketNotifier* exceptionNotifier = nullptr;
    QSize requestedTerminalSize;
    bool connected = false;
    bool loginDone = false;
    bool triedLogin = false;
    bool triedPassword = false;
    bool firstTry = true;
    // No authenticator types are registered: every offer ends in the null authentication.
    QtTelnetAuth* currentAuth = nullptr;
    bool nullAuth = false;
    QRegExp loginPrompt{QStringLiteral("ogin:\\s*$")};
    QRegExp passwordPrompt{QStringLiteral("assword:\\s*$")};
    QRegExp shellPrompt;
    QString login;
    QString password;

public slots:
    void socketConnected();
    void socketConnectionClosed();
    void socketReadyRead();
    void socketError(QAbstractSocket::SocketError error);
    void socketException(int) {}
};

QtTelnetPrivate::QtTelnetPrivate(QtTelnet* parent) : q(parent) {}

QtTelnetPrivate::~QtTelnetPrivate() {
    deleteNotifier();
    if (socket) {
        socket->disconnect(this);
        delete socket;
    }
    delete currentAuth;
}

void QtTelnetPrivate::deleteNotifier() {
    delete exceptionNotifier;
    exceptionNotifier = nullptr;
}

void QtTelnetPrivate::sendCommand(const QByteArray& command) {
    if (!connected || command.isEmpty()) return;
    if (command.size() == 3) {
        const QPair<uchar, uchar> pair{uchar(command[1]), uchar(command[2])};
        if (sentCommands.contains(pair)) {
            // The peer has just confirmed what we offered; answering would only repeat it.
            sentCommands.removeAll(pair);
            return;
        }
        sentCommands.append(pair);
    }
    socket->write(command);
}

void QtTelnetPrivate::sendString(const QString& text) {
    if (!connected || text.isEmpty()) return;
    socket->write(text.toLocal8Bit());
}

void QtTelnetPrivate::sendTerminalSize() {
    if (!terminalSizeKnown()) return;
    const int w = requestedTerminalSize.width();
    const int h = requestedTerminalSize.height();
    sendCommand(Bytes({IAC, SB, NAWS, uchar((w >> 8) & 0xFF), uchar(w & 0xFF), uchar((h >> 8) & 0xFF), uchar(h & 0xFF),
                       IAC, SE}));
}

bool QtTelnetPrivate::needsReply(uchar command, uchar option) {
    switch (command) {
        case DO: return !optionState(option);
        case DONT: return optionState(option);
        case WILL:
        case WONT: return true;
        default: return false;
    }
}

bool QtTelnetPrivate::isAcceptedOption(uchar option) {
    switch (option) {
        case SuppressGoAhead:
        case Status:
        case Logout:
        case TerminalType:
        case Linemode:
        case Authentication: return true;
        case NAWS: return terminalSizeKnown();
        default: return false;
    }
}

uchar QtTelnetPrivate::answerFor(uchar command, bool accepted) {
    switch (command) {
        case WILL: return accepted ? DO : DONT;
        case DO: return accepted ? WILL : WONT;
        case WONT: return DONT;
        case DONT: return WONT;
        default: return 0;
    }
}

void QtTelnetPrivate::setOptionState(uchar command, uchar option) {
    if (command == DO)
        optionStates[option] = true;
    else if (command == DONT)
        optionStates[option] = false;
    else
        return;
    if (option == NAWS && optionStates[option]) sendTerminalSize();
}

void QtTelnetPrivate::socketConnected() {
    connected = true;
    deleteNotifier();
    exceptionNotifier = new QSocketNotifier(socket->socketDescriptor(), QSocketNotifier::Exception, this);
    connect(exceptionNotifier, &QSocketNotifier::activated, this, &QtTelnetPrivate::socketException);
    sendCommand(WILL, Authentication);
    sendCommand(DO, SuppressGoAhead);
    sendCommand(WILL, Linemode);
    sendCommand(DO, Status);
    if (terminalSizeKnown()) sendCommand(WILL, NAWS);
}

void QtTelnetPrivate::socketConnectionClosed() {
    deleteNotifier();
    if (!connected) return;  // close() has already reported it
    connected = false;
    emit q->loggedOut();
}

void QtTelnetPrivate::socketError(QAbstractSocket::SocketError error) { emit q->connectionError(error); }

void QtTelnetPrivate::socketReadyRead() {
    pendingData.append(socket->readAll());
    QByteArray data;
    for (const QByteArray& chunk : qAsConst(pendingData)) data.append(chunk);
    pendingData.clear();
    // Parsed by index: a token never copies the rest of the buffer.
    int pos = 0;
    while (pos < data.size()) {
        const uchar c = uchar(data[pos]);
        int consumed;
        if (c == DM)
            consumed = 1;
        else if (c == IAC && !(pos + 1 < data.size() && uchar(data[pos + 1]) == IAC))
            consumed = parseIAC(data, pos);
        else
            consumed = parseText(data, pos);
        if (consumed <= 0) {
            // An incomplete command waits for the rest of its bytes.
            const QByteArray rest = data.mid(pos);
            copiedBytes += rest.size();
            pendingData.prepend(rest);
            return;
        }
        pos += consumed;
    }
}

int QtTelnetPrivate::parseIAC(const QByteArray& data, int from) {
    const int size = data.size() - from;
    const char* const bytes = data.constData() + from;
    if (size < 2) return 0;
    const uchar command = uchar(bytes[1]);
    if (command == WILL || command == WONT || command == DO || command == DONT) {
        if (size < 3) return 0;
        const uchar option = uchar(bytes[2]);
        if (command == WONT && option == Logout) {
            q->close();
            return 3;
        }
        if (command == DONT && option == Authentication) {
            if (loginPrompt.isEmpty() && passwordPrompt.isEmpty()) emit q->loggedIn();
            nullAuth = true;
        }
        if (needsReply(command, option)) {
            sendCommand(answerFor(command, isAcceptedOption(option)), option);
            setOptionState(command, option);
        }
        return 3;
    }
    if (command == DM) return 2;
    if (command == SB) {
        if (size <= 3) return 0;
        int end = -1;
        for (int i = 2; i + 1 < size; ++i) {
            if (uchar(bytes[i]) == IAC && uchar(bytes[i + 1]) == SE) {
                end = i;
                break;
            }
        }
        if (end < 0) {
            if (size > kMaxSubnegotiation) {
                qWarning("QtTelnetPrivate::parseIAC: unterminated suboption of %d bytes dropped", size);
                return size;
            }
            return 0;
        }
        const QByteArray payload = data.mid(from + 2, end - 2);
        const int option = payload.isEmpty() ? -1 : uchar(payload[0]);
        if (option == TerminalType)
            parseTerminalType(payload);
        else if (option == NAWS) {
        } else if (option == Authentication)
            parseAuthentication(payload);
        else
            qWarning("QtTelnetPrivate::parseIAC: unknown suboption %d", option);
        return payload.size() + 4;
    }
    // Every other two-byte command (GA, NOP, a stray SE, ...) carries nothing for us.
    return 2;
}

void QtTelnetPrivate::parseTerminalType(const QByteArray& payload) {
    if (payload.size() < 2 || uchar(payload[1]) != SEND) return;
    sendCommand(Bytes({IAC, SB, TerminalType, IS}));
    sendString(QStringLiteral("UNKNOWN"));
    sendCommand(Bytes({IAC, SE}));
}

void QtTelnetPrivate::parseAuthentication(const QByteArray& payload) {
    if (!currentAuth && payload.size() > 1 && uchar(payload[1]) == SEND) {
        // No authenticator types are registered, so no offered type can match.
        currentAuth = new QtTelnetAuthNull;
        nullAuth = true;
        if (loginPrompt.isEmpty() && passwordPrompt.isEmpty()) loginDone = true;
    }
    if (!currentAuth) return;
    const QByteArray answer = currentAuth->answer(payload);
    if (!answer.isEmpty()) sendCommand(answer);
    if (currentAuth->status == QtTelnetAuth::AuthFailure) {
        emit q->loginFailed();
    } else if (currentAuth->status == QtTelnetAuth::AuthSuccess) {
        if (loginPrompt.isEmpty() && passwordPrompt.isEmpty()) emit q->loggedIn();
        if (!nullAuth) loginDone = true;
    }
}

int QtTelnetPrivate::parseText(const QByteArray& data, int from) {
    // The run ends at a zero byte (consumed with it) or before a command; IAC IAC is the data byte 255.
    const int size = data.size() - from;
    const char* const bytes = data.constData() + from;
    QByteArray run;
    int i = 0;
    while (i < size) {
        const uchar c = uchar(bytes[i]);
        if (c == 0) {
            ++i;
            break;
        }
        if (c == IAC) {
            if (i + 1 < size && uchar(bytes[i + 1]) == IAC) {
                run.append(char(IAC));
                i += 2;
                continue;
            }
            break;
        }
        run.append(char(c));
        ++i;
    }
    copiedBytes += run.size();
    QString text = QString::fromLocal8Bit(run);

    if (!loginDone) {
        if (nullAuth && !shellPrompt.isEmpty() && shellPrompt.indexIn(text) != -1) {
            emit q->loggedIn();
            loginDone = true;
        }
        if (!loginDone && nullAuth) {
            if (!loginPrompt.isEmpty() && loginPrompt.indexIn(text) != -1) {
                if (triedLogin || firstTry) {
                    emit q->message(text);
                    text.clear();
                    emit q->loginRequired();
                    firstTry = false;
                    if (!triedLogin) {
                        q->sendData(login);
                        triedLogin = true;
                    }
                } else {
                    q->sendData(login);
                    triedLogin = true;
                }
            }
            if (!passwordPrompt.isEmpty() && passwordPrompt.indexIn(text) != -1) {
                bool stop = false;
                if (triedPassword || firstTry) {
                    emit q->message(text);
                    text.clear();
                    emit q->loginRequired();
                    firstTry = false;
                    stop = triedPassword;
                }
                if (!stop) {
                    q->sendData(password);
                    triedPassword = true;
                    password.fill(QLatin1Char(' '));
                    password.clear();
                }
            }
        }
    }
    if (!text.isEmpty()) emit q->message(text);
    return i;
}

// ---- QtTelnet

QtTelnet::QtTelnet(QObject* parent) : QObject(parent), d(new QtTelnetPrivate(this)) { replaceSocket(new QTcpSocket); }

QtTelnet::~QtTelnet() { delete d; }

void QtTelnet::openConnection(const QString& host, quint16 port) {
    if (d->connected) return;
    d->socket->connectToHost(host, port, QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
}

bool QtTelnet::isConnectionOpen() const { return d->connected; }

qint64 QtTelnet::parserCopiedBytes() const { return d->copiedBytes; }

QTcpSocket* QtTelnet::tcpSocket() const { return d->socket; }

void QtTelnet::replaceSocket(QTcpSocket* socket) {
    if (d->socket) {
        logout();
        d->socket->flush();
        d->socket->disconnect(d);
        delete d->socket;
    }
    d->socket = socket;
    d->connected = false;
    if (!socket) return;
    connect(socket, &QTcpSocket::connected, d, &QtTelnetPrivate::socketConnected);
    connect(socket, &QTcpSocket::disconnected, d, &QtTelnetPrivate::socketConnectionClosed);
    connect(socket, &QTcpSocket::readyRead, d, &QtTelnetPrivate::socketReadyRead);
    connect(socket, &QAbstractSocket::errorOccurred, d, &QtTelnetPrivate::socketError);
}

void QtTelnet::setCredentials(const QString& login, const QString& password) {
    d->login = login;
    d->password = password;
    d->triedLogin = false;
    d->triedPassword = false;
}

void QtTelnet::setLoginPrompt(const QRegExp& pattern) { d->loginPrompt = pattern; }
void QtTelnet::setPasswordPrompt(const QRegExp& pattern) { d->passwordPrompt = pattern; }
void QtTelnet::setShellPrompt(const QRegExp& pattern) { d->shellPrompt = pattern; }

QSize QtTelnet::terminalSize() const { return d->terminalSizeKnown() ? d->requestedTerminalSize : QSize(); }

void QtTelnet::setTerminalSize(const QSize& size) {
    const bool knownBefore = terminalSize().isValid();
    d->requestedTerminalSize = size;
    const bool knownNow = terminalSize().isValid();
    if (knownBefore && knownNow)
        d->sendTerminalSize();
    else if (knownNow)
        d->sendCommand(WILL, NAWS);
    else if (knownBefore)
        d->sendCommand(WONT, NAWS);
}

void QtTelnet::close() {
    if (!d->connected) return;
    d->deleteNotifier();
    d->connected = false;
    d->socket->close();
    emit loggedOut();
}

void QtTelnet::logout() { d->sendCommand(DO, Logout); }

void QtTelnet::sendControl(int control) {
    static const struct {
        uchar command;
        bool sync;
    } table[] = {{GA, false}, {IP, true}, {AYT, true}, {AO, true}, {EC, false},
                 {EL, false}, {BRK, false}, {CEOF, false}, {SUSP, false}, {ABORT, false}};
    if (control < 0 || control > 9) return;
    d->sendCommand(Bytes({IAC, table[control].command}));
    if (table[control].sync) sendSync();
}

void QtTelnet::sendData(const QString& data) {
    if (!d->connected) return;
    const QByteArray bytes = data.toLocal8Bit();
    if (!bytes.isEmpty()) d->socket->write(bytes);
}

void QtTelnet::sendSync() {
    if (!d->connected) return;
    d->socket->flush();
    const int fd = int(d->socket->socketDescriptor());
    const char dm = char(DM);
    if (fd >= 0) ::send(fd, &dm, 1, MSG_OOB);
}

#include "qttelnet.moc"

#include "moc_qttelnet.cpp"
