#pragma once
// Small Telnet client (RFC 854 with option negotiation) over a Qt TCP socket. It has no
// timers of its own: its users wait for its signals within their own time limits.

#include <QAbstractSocket>
#include <QByteArray>
#include <QObject>
#include <QRegExp>
#include <QSize>
#include <QString>

class QTcpSocket;
class QtTelnetPrivate;

namespace Common {
enum : unsigned char {
    SE = 240,
    NOP = 241,
    DM = 242,
    BRK = 243,
    IP = 244,
    AO = 245,
    AYT = 246,
    EC = 247,
    EL = 248,
    GA = 249,
    SB = 250,
    WILL = 251,
    WONT = 252,
    DO = 253,
    DONT = 254,
    IAC = 255,
    CEOF = 236,
    SUSP = 237,
    ABORT = 238,
    // Options
    SuppressGoAhead = 3,
    Status = 5,
    Logout = 18,
    TerminalType = 24,
    NAWS = 31,
    Linemode = 34,
    Authentication = 37,
    // Sub-negotiation qualifiers
    IS = 0,
    SEND = 1
};
}  // namespace Common

// Authentication of one type, answering the server's sub-negotiation payloads.
class QtTelnetAuth {
public:
    enum State { AuthUnknown = 0, AuthSuccess = 1, AuthFailure = 2 };
    virtual ~QtTelnetAuth() = default;
    virtual QByteArray answer(const QByteArray& payload) = 0;
    int status = AuthUnknown;
};

// The null authentication: accepts a SEND with the "type 0" answer.
class QtTelnetAuthNull : public QtTelnetAuth {
public:
    QByteArray answer(const QByteArray& payload) override;
};

class QtTelnet : public QObject {
    Q_OBJECT
public:
    explicit QtTelnet(QObject* parent = nullptr);
    ~QtTelnet() override;

    enum Control { GoAhead, InterruptProcess, AreYouThere, AbortOutput, EraseCharacter, EraseLine, Break, EndOfFile,
                   Suspend, Abort };

    void openConnection(const QString& host, quint16 port = 23);
    bool isConnectionOpen() const;
    // The bytes the parser copied so far (text runs, unfinished commands kept for the next read):
    // about what arrived, however it is split into tokens.
    qint64 parserCopiedBytes() const;
    QTcpSocket* tcpSocket() const;
    void replaceSocket(QTcpSocket* socket);

    void setCredentials(const QString& login, const QString& password);
    void setLoginPrompt(const QRegExp& pattern);
    void setPasswordPrompt(const QRegExp& pattern);
    void setShellPrompt(const QRegExp& pattern);

    QSize terminalSize() const;
    void setTerminalSize(const QSize& size);
    void setTerminalSize(int width, int height) { setTerminalSize(QSize(width, height)); }

signals:
    void loginRequired();
    void loginFailed();
    void loggedIn();
    void loggedOut();
    void connectionError(QAbstractSocket::SocketError error);
    void message(const QString& data);

public slots:
    void close();
    void logout();
    void sendControl(int control);
    void sendData(const QString& data);
    void sendSync();

private:
    friend class QtTelnetPrivate;
    QtTelnetPrivate* d;
};
